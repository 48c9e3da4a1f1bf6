// The zero-or-one entries (both sides of a relation) in the text form, on a card window opened
// through GetInstance: what they show, their buttons, the immediate writes and the relation
// rows they follow.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/OnePartnerTestSupport.h"

namespace onepartnertest {
namespace {

using Entry = CW::ZeroOrOneToXEntry;

// One side of a relation as the entry sees it.
struct Side {
    const char* name;
    CW::TableLinkEntryType kind;
    CW::RelationId relation;
    // Tells which end of a link row holds the card. The helpers below choose between Table1 and
    // Table2 by it, so a wrong value would link and read the wrong ends.
    bool cardIsTable1;
    CW::TableId targetTable;
};
const std::vector<Side>& Sides()
{
    // The two sides mirror each other: in kGroup's rows the target is table 1 and the card table
    // 2, in kAnnex's the card comes first. The list is static, so references such as
    // Sides().front() stay valid throughout a test.
    static const std::vector<Side> sides{
        {"zero-or-one-to-x", CW::TableLinkElement::ZeroOrOneToXType, kGroup, false, kTargets},
        {"x-to-zero-or-one", CW::TableLinkElement::XToZeroOrOneType, kAnnex, true, kAnnexes},
    };
    return sides;
}

// The user presses `button` as the toolkit reports it.
void Press(wxButton* button)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    // Handled on the spot, not queued: when Press returns, the handlers have run, including any
    // modal dialog they opened. A step that answers such a dialog must therefore be in place
    // before the call.
    button->HandleWindowEvent(click);
}

// Sets what the entry shows against what is stored: the links are written and read through the
// relation's facade, beside the entry, so neither can vouch for itself.
class ZeroOrOneEntry : public OnePartnerTest {
protected:
    // A link of the card and `target` on `side`.
    DbId LinkOn(const Side& side, const DbId& cardId, const DbId& target)
    {
        // Callers pass the card and then the target on both sides; the swap into table order
        // happens only here.
        return side.cardIsTable1 ? Link(side.relation, cardId, target) : Link(side.relation, target, cardId);
    }
    // The rows of the side's relation, each as "<target>" for the card "Dupont" (else
    // "<target>@<card>").
    std::vector<std::string> Partners(const Side& side)
    {
        std::vector<std::string> out;
        const auto rows = ConfigurableWindowRelationDataAccess::GetAll(side.relation);
        for (uint32_t i = 0; i < rows.GetSize(); ++i) {
            const auto& row = rows.GetElement(i);
            const std::string cardName = NameOf(side.cardIsTable1 ? row.Table1 : row.Table2);
            const std::string target = NameOf(side.cardIsTable1 ? row.Table2 : row.Table1);
            // A link of the card "Lie" to Alpha reads "Alpha@Lie", and one of a card without a
            // name to Charlie reads "Charlie@".
            out.push_back(cardName == "Dupont" ? target : target + "@" + cardName);
        }
        // Sorted so that expectations don't depend on storage order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Gives null when the window doesn't open, so callers check the result before using it.
    Entry* OpenOn(const Side& side, const DbId& record, const TextSection& section = TextSection(),
                  uint32_t readWrite = 0)
    {
        TextSection shown = section;
        // With an empty display the partners' texts could not be told apart, so the target's name
        // is filled in. It is taken from the side's own target table, as the two sides point to
        // different tables.
        if (shown.display.GetSize() == 0)
            shown.display = NameOfTarget(side.targetTable);
        // The element has to be stored before the window opens, since the window builds its
        // entries from the stored rows.
        AddLink(side.kind, side.relation, Blob("Lien", shown.Write(), readWrite));
        if (Open(entrytest::kOrdinary, record) == nullptr)
            return nullptr;
        return Only<Entry>();
    }
    // What the user's pick in the selection dialog leads to.
    static void Pick(Entry& entry, const DbId& partner)
    {
        // Both calls are needed: the first changes the partner, and its result goes to the second,
        // which reacts to the change. If the first throws on a refused id, the second is not
        // reached.
        entry.OnTargetWindowChanged(entry.ChangeTargetWindow(partner));
    }
    std::string Shown(Entry& entry) { return entry.GetValue().ToStdString(); }
    // The side's five target records.
    const std::vector<DbId>& T(const Side& side) const { return side.cardIsTable1 ? annexes : targets; }
};

TEST_F(ZeroOrOneEntry, ShowsThePartnerOfTheRecordsLinkOrNA)
{
    for (const Side& side : Sides()) {
        SCOPED_TRACE(side.name);
        // A card of its own, so the fixture's card stays without a link for the second half.
        const DbId linked = Card("Lie");
        const DbId row = LinkOn(side, linked, T(side)[1]);
        Entry* entry = OpenOn(side, linked);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Shown(*entry), "Alpha");
        EXPECT_TRUE(entry->GetLinkRow() == row);
        EXPECT_EQ(entry->OwnSideIsTable1(), side.cardIsTable1);
        // The window's own save never waits for the entry.
        EXPECT_FALSE(entry->OneToManyFromSelectorIsHandled(side.relation));
        EXPECT_TRUE(entry->CanSaveOneToManyFromSelector(false));

        Close();
        // The earlier entry went with its closed window, so the pointer is fetched anew.
        entry = OpenOn(side, card);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Shown(*entry), S(TranslatedString("N/A")));
        // The absence of a partner is INVALID_ID, the same value a pick of none passes in.
        EXPECT_TRUE(entry->GetCurrentTargetWindow() == DbId::INVALID_ID);
        Close();
    }
}

// An id of neither form (a cut identity) is refused before anything changes: the entry keeps
// its partner, and its later picks and the window's save go on.
TEST_F(ZeroOrOneEntry, ARefusedTargetChangesNothing)
{
    const DbId neither = DbId::UnMarshall(MyString("%s", "0-7-0-0-0-0-0"));
    // Checks the premise: an id with either form could be a usable target, and the refusal below
    // would prove nothing.
    ASSERT_FALSE(neither.HasNormal() || neither.HasDbSyncFK());
    for (const Side& side : Sides()) {
        SCOPED_TRACE(side.name);
        LinkOn(side, card, T(side)[1]);
        Entry* entry = OpenOn(side, card);
        ASSERT_NE(entry, nullptr);
        // Called directly and not through Pick, as the exception has to come from the change
        // itself, before the reaction to it.
        EXPECT_THROW(entry->ChangeTargetWindow(neither), DbId::InvalidData);
        EXPECT_TRUE(entry->GetCurrentTargetWindow() == T(side)[1]);
        EXPECT_EQ(Shown(*entry), "Alpha");
        // A valid pick after the refusal shows that no half-made change is left behind: Bravo
        // takes Alpha's place in a single row, and the window still saves.
        Pick(*entry, T(side)[4]);
        EXPECT_EQ(Partners(side), (std::vector<std::string>{"Bravo"}));
        EXPECT_TRUE(entry->CanSaveOneToManyFromSelector(false));
        EXPECT_TRUE(opened->Save(false));
        Close();
    }
}

// No window save takes place here: the rows are read right after each pick, and the entry must
// already count as unmodified.
TEST_F(ZeroOrOneEntry, APickIsWrittenAtOnceAndNoneRemovesOnlyTheLinkRow)
{
    for (const Side& side : Sides()) {
        SCOPED_TRACE(side.name);
        LinkOn(side, card, T(side)[1]);
        Entry* entry = OpenOn(side, card);
        ASSERT_NE(entry, nullptr);

        Pick(*entry, T(side)[4]);
        // One name and not two: the new partner replaces the old link instead of joining it.
        EXPECT_EQ(Partners(side), (std::vector<std::string>{"Bravo"}));
        EXPECT_EQ(Shown(*entry), "Bravo");
        EXPECT_FALSE(entry->IsPartnerModified());
        // The check above found a single row, so element 0 is the entry's own. The entry must know
        // its current id, because following or removing the link depends on it.
        EXPECT_TRUE(entry->GetLinkRow() == ConfigurableWindowRelationDataAccess::GetAll(side.relation).GetElement(0).Id);

        // INVALID_ID stands for choosing nobody. Only the link row goes; the target records are
        // counted and read again below.
        Pick(*entry, DbId(DbId::INVALID_ID));
        EXPECT_EQ(Partners(side), std::vector<std::string>());
        EXPECT_EQ(Shown(*entry), S(TranslatedString("N/A")));
        EXPECT_FALSE(entry->IsPartnerModified());
        // Former partners stay, also on the side whose relation owns its to-records.
        EXPECT_EQ(Count(side.targetTable), 5u);
        EXPECT_EQ(NameOf(T(side)[1]), "Alpha");
        EXPECT_EQ(NameOf(T(side)[4]), "Bravo");
        Close();
    }
}

// A link row needs the id of a stored card, which a new record doesn't have yet. The pick must
// therefore save the card before it writes the link.
TEST_F(ZeroOrOneEntry, ANewRecordIsCreatedByThePickThenLinked)
{
    for (const Side& side : Sides()) {
        SCOPED_TRACE(side.name);
        Entry* entry = OpenOn(side, DbId(DbId::NEW_ID));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Shown(*entry), S(TranslatedString("N/A")));
        // Counted after the window is open, so a record created by merely opening it would not
        // pass for the one made by the pick.
        const size_t cards = Count(entrytest::kCards);
        Pick(*entry, T(side)[3]);
        EXPECT_EQ(Count(entrytest::kCards), cards + 1);
        EXPECT_EQ(Partners(side), (std::vector<std::string>{"Charlie@"}));
        EXPECT_EQ(Shown(*entry), "Charlie");
        Close();
        ConfigurableWindowRelationDataAccess(ConfigurableWindowRelationDataAccess::GetAll(side.relation).GetElement(0).Id)
            .Remove();
    }
}

// The entry must react to inserts, moves and removals of link rows made outside it, but only where
// they touch its own relation and its own record.
TEST_F(ZeroOrOneEntry, FollowsTheRowsOfItsRelationForItsRecordOnly)
{
    for (const Side& side : Sides()) {
        SCOPED_TRACE(side.name);
        const DbId other = Card("Autre fiche");
        const DbId own = LinkOn(side, card, T(side)[1]);
        Entry* entry = OpenOn(side, card);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(Shown(*entry), "Alpha");

        // Each step changes rows through the facade, as any window or the synchronisation does.
        const auto moveTarget = [&](const DbId& row, const DbId& target) {
            // Loads the existing row and saves it again, so its id stays while one end changes.
            // The entry therefore has to compare the row's ends; watching only for added and
            // removed rows would miss this.
            ConfigurableWindowRelationDataAccess access(row, false);
            side.cardIsTable1 ? access.SetTable2(target) : access.SetTable1(target);
            access.Save(true);
        };
        const auto moveCard = [&](const DbId& row, const DbId& cardId) {
            ConfigurableWindowRelationDataAccess access(row, false);
            side.cardIsTable1 ? access.SetTable1(cardId) : access.SetTable2(cardId);
            access.Save(true);
        };
        // Filled by the second step and read by later ones through the reference capture, so the
        // steps can't be reordered freely.
        DbId othersRow;
        struct Step {
            const char* what;
            std::function<void()> change;
            std::string shown;
        };
        const std::string none = S(TranslatedString("N/A"));
        // Each step starts from what the previous one left. Alpha stays until the card's own row
        // moves to Charlie. When that row goes to the other card the entry shows N/A, and when it
        // comes back it shows Charlie again, as the row kept its target.
        const std::vector<Step> steps{
            {"a row of another relation", [&] { Link(kManager, targets[2], card); }, "Alpha"},
            {"a row of another record", [&] { othersRow = LinkOn(side, other, T(side)[0]); }, "Alpha"},
            {"another record's row moved to another target", [&] { moveTarget(othersRow, T(side)[2]); }, "Alpha"},
            {"the link moved to another target", [&] { moveTarget(own, T(side)[3]); }, "Charlie"},
            {"another record's row removed", [&] { ConfigurableWindowRelationDataAccess(othersRow).Remove(); },
             "Charlie"},
            {"the link moved to another record", [&] { moveCard(own, other); }, none},
            {"a row moved to the record", [&] { moveCard(own, card); }, "Charlie"},
            {"the link removed", [&] { ConfigurableWindowRelationDataAccess(own).Remove(); }, none},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            // Read directly after the change, without reopening or reloading: the entry is updated
            // by the time the facade's call returns.
            EXPECT_EQ(Shown(*entry), step.shown);
        }
        Close();
    }
}

// The button needs both the flag and an edition window.
TEST_F(ZeroOrOneEntry, TheEditButtonShowsOnlyWhenItCanOpenThePartner)
{
    struct Case {
        bool canSelectIfExists;
        bool editionOn;
        bool shown;
    };
    const Side& side = Sides().front();
    // All four combinations, of which only the first shows the button: an edition window without
    // the flag is not enough, and neither is the flag without a window.
    for (const Case& c : std::vector<Case>{{true, true, true}, {true, false, false}, {false, true, false},
                                           {false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.canSelectIfExists) + std::to_string(c.editionOn));
        TextSection section;
        section.canSelectIfExists = c.canSelectIfExists;
        if (c.editionOn)
            section.edition = Target("Edition", kTargets, false, kTargetRecord);
        Entry* entry = OpenOn(side, card, section);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->IsEditButtonShown(), c.shown);
        // Tabbing reaches the buttons, never the text.
        CW::TabOrderTable_t order;
        entry->ConfigureTabOrder(order);
        // The ASSERTs guard the lookups that follow. The panel is the single stop listed, which
        // keeps the text field itself out of the tab order.
        ASSERT_TRUE(order.Exists(1));
        ASSERT_EQ(order.Get(1).GetSize(), 1u);
        EXPECT_EQ(order.Get(1).GetElement(0), static_cast<wxWindow*>(entry->GetButtonPanel()));
        EXPECT_TRUE(entry->IsEditable() == false);
        Close();
    }
}

// The default section has no window switched on, so pressing the button can only end in a message.
TEST_F(ZeroOrOneEntry, ChooseWithoutAnyWindowTellsTheUser)
{
    const Side& side = Sides().front();
    Entry* entry = OpenOn(side, card);
    ASSERT_NE(entry, nullptr);
    std::string text;
    // Title and text arrive joined by "|", which is why the expected string is put together the
    // same way.
    wxTEST_DIALOG(Press(entry->GetChooseButton()), KeepMessage(text));
    EXPECT_EQ(text, S(TranslatedString("Selection d'un element")) + "|" +
                        S(TranslatedString("Aucune fenetre de recherche ou de creation n'est configuree pour ce champ !")));
    EXPECT_EQ(Partners(side), std::vector<std::string>());
}

// The dialog's hosted search window, as the user reaches it.
CW::ConfigurableWindow& HostedOf(wxDialog* dialog)
{
    // The dialog has to be a SelectionDialog with a hosted window, since both results are
    // dereferenced directly.
    return *dynamic_cast<CW::SelectionDialog*>(dialog)->GetConfigurableWindow();
}

// One open entry goes through all the answers, so their order counts: the first two must keep
// Alpha, the third replaces it with Delta, and "Aucun" then removes Delta's link.
TEST_F(ZeroOrOneEntry, TheSelectionDialogsAnswers)
{
    const Side& side = Sides().front();
    LinkOn(side, card, T(side)[1]);
    TextSection section;
    section.selection = Target("Selection", kTargets, true, kTargetSearch);
    Entry* entry = OpenOn(side, card, section);
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* answer;
        std::function<void(wxDialog*)> step;
        std::vector<std::string> partners;
        std::string shown;
    };
    const std::vector<Case> cases{
        // A new record asked for, and no creation window: nothing was chosen.
        {"new record", [](wxDialog* dialog) { HostedOf(dialog).TriggerNewCallbacks(); }, {"Alpha"}, "Alpha"},
        {"Cancel", [](wxDialog* dialog) { dialog->EndModal(wxID_CANCEL); }, {"Alpha"}, "Alpha"},
        {"a record",
         [this, &side](wxDialog* dialog) {
             // The hosted search window reports the record through its edit callbacks, and the
             // dialog takes the reported id as the user's choice.
             CW::ConfigurableWindow::EditData_t data;
             data.ids.AddElement(T(side)[2]);
             HostedOf(dialog).TriggerEditCallbacks(data);
         },
         {"Delta"}, "Delta"},
        {"Aucun",
         [](wxDialog* dialog) {
             // The button is looked up by its translated label, so the test follows the language
             // in force.
             for (wxButton* button : guitest::All<wxButton>(dialog))
                 if (button->GetLabel().ToStdString() == S(TranslatedString("Aucun")))
                     Press(button);
         },
         {}, S(TranslatedString("N/A"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        {
            // The step is registered before the press, because the press returns only after the
            // dialog has closed. The inner block ends the helper before the results are checked.
            RunModal modal;
            modal.Then(c.step);
            Press(entry->GetChooseButton());
        }
        EXPECT_EQ(Partners(side), c.partners);
        EXPECT_EQ(Shown(*entry), c.shown);
    }
}

// With the flag on, the button would change the partner, which read-only forbids, so no dialog may
// appear. With the flag off and a partner present, it opens the edition window, which stays
// allowed.
TEST_F(ZeroOrOneEntry, ReadOnlyBlocksSelectingNotOpening)
{
    const Side& side = Sides().front();
    LinkOn(side, card, T(side)[1]);
    struct Case {
        bool canSelectIfExists;
        bool opensEdition;
    };
    for (const Case& c : std::vector<Case>{{true, false}, {false, true}}) {
        SCOPED_TRACE(c.canSelectIfExists);
        TextSection section;
        // Both windows are switched on in both cases, so the flag alone decides the outcome.
        section.selection = Target("Selection", kTargets, true, kTargetSearch);
        section.edition = Target("Edition", kTargets, false, kTargetRecord);
        section.canSelectIfExists = c.canSelectIfExists;
        Entry* entry = OpenOn(side, card, section, CW::Element::READ_ONLY);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->IsReadOnlyEntry());
        std::vector<std::string> titles;
        if (c.opensEdition) {
            RunModal modal;
            // Records each dialog's title and cancels it; the size of the list then shows that
            // exactly one dialog came up.
            modal.Then([&](wxDialog* dialog) {
                titles.push_back(dialog->GetTitle().ToStdString());
                dialog->EndModal(wxID_CANCEL);
            });
            Press(entry->GetChooseButton());
        } else {
            guitest::NoDialog none;
            Press(entry->GetChooseButton());
        }
        EXPECT_EQ(titles.size(), c.opensEdition ? 1u : 0u);
        // Holds in both cases: opening the partner and cancelling must leave the link as it was.
        EXPECT_EQ(Partners(side), (std::vector<std::string>{"Alpha"}));
        Close();
    }
}

}  // namespace
}  // namespace onepartnertest
