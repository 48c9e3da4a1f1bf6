// The to-many entry on the field entries' real "Tulvo.db3" world: the window's card (table 3)
// lists the records of table 4 linked to it through a one-to-many and a many-to-many relation,
// with links written through the facade. The link step (asking before it replaces, one
// transaction), the refresh per link notification, the menu and the unlink rules, the read-only
// rule and the category tabs. Questions are answered through wxTEST_DIALOG.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/ListResultTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/SearchResultTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using CW::Configuration;
using CW::XToManyEntry;
using entrytest::kName;
using entrytest::kSex;
using xtomanytest::kSource;
using xtomanytest::kTarget;

using xtomanytest::kManyToMany;
using xtomanytest::kOneToMany;
using Links_t = MyArray<ConfigurableWindowRelationDataAccess::SearchResult_t>;

// The entry's section: the list's (columns: the target's name), then its own settings.
Buffer EntrySection(const XToManyEntry::Parameters_t& settings, bool tabbed)
{
    // One column, the target's name, is what the list shows, so column 0 holds the values that the
    // tests compare. The field is taken from kName and then given the target's tableId, because
    // the list reads table 4 and not the card's own table.
    CW::GridCellFieldsSelector::DatabaseValue_t columns(kTarget);
    columns.fields.AddElement(entrytest::FieldOf(kName));
    columns.fields.GetElement(0).tableId = kTarget;
    columns.names.AddElement(MyString("Nom"));
    return xtomanytest::EntrySection(columns, settings, tabbed);
}

// Fixture holding one entry at a time inside the opened window. A test stores its targets and
// links, calls Make, then reads the list through Names or calls the entry's handlers directly.
// Make can be called again in the same test to swap the entry for one with other settings.
class XToManyEntryTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        // The base setup runs first because the relation types are written to the database it
        // prepares. Both types must be stored before Make: for a relation without its type row,
        // such as 99 in the last test, Make gives null.
        entrytest::EntryTest::SetUp();
        xtomanytest::StoreRelation(kOneToMany, CW::TableRelation::OneToMany);
        xtomanytest::StoreRelation(kManyToMany, CW::TableRelation::ManyToMany);
    }
    void TearDown() override
    {
        // The entry goes before the base teardown, since it was built inside the window that the
        // base fixture keeps in `opened`.
        Drop();
        entrytest::EntryTest::TearDown();
    }

    // A value of the target table's category list.
    static DbId Category(const char* name, int32_t order)
    {
        // The value belongs to the list behind kSex, but under the target table, and `order`
        // decides its place among the tabs. The id is read after Save. It is the id of the value's
        // own row: a target record refers to it through GetConfigurableWindowTableContentFK, as
        // the tabs test does.
        ConfigurableWindowTableContentAccess row;
        row.SetTableId(kTarget);
        row.SetSubTableId(kSex.Sub());
        row.SetSubTableIndex(kSex.Index());
        row.SetName(MyString("%s", name));
        row.SetValue(MyString("%s", name));
        row.SetDisplayOrder(Int32(order));
        row.Save(true);
        return row.GetConfigurableWindowTableContentID();
    }

    // The entry on `relation` in the ordinary window opened on `record` (the stored card
    // unless given), built as the window's factory builds it, with `settings`.
    XToManyEntry* Make(const CW::RelationId& relation, const XToManyEntry::Parameters_t& settings, bool tabbed = false,
                       const DbId& record = DbId(DbId::INVALID_ID))
    {
        // The former entry is removed before the window can be opened anew, so no entry outlives
        // the window it was built in.
        Drop();
        // INVALID_ID stands for "no record given" and falls back to the stored card. An explicit
        // record, NEW_ID included, opens the window again; without one, an already opened window
        // is kept with whatever record it shows, which lets a test call Make repeatedly on the
        // same card.
        if (opened == nullptr || !(record == DbId::INVALID_ID))
            Open(entrytest::kOrdinary, record == DbId::INVALID_ID ? card : record);
        // Without a window there is nothing to build in. Callers wrap Make in ASSERT_NE, so the
        // test stops there instead of using a null entry.
        if (opened == nullptr)
            return nullptr;
        entry = xtomanytest::BuildEntry(*opened, relation, entrytest::Blob("Consultations", EntrySection(settings, tabbed)),
                                        tabbed);
        return entry;
    }
    void Drop()
    {
        // The null check lets Make and TearDown call this whether or not an entry exists. The
        // pointer is cleared before the pending events run, so nothing handled there can reach the
        // destroyed entry through the fixture.
        if (entry == nullptr)
            return;
        entry->Destroy();
        entry = nullptr;
        guitest::ProcessPendingEvents();
    }
    // Needs an entry from a successful Make. The names come in the list's row order, so tests that
    // are not about order sort them before comparing.
    std::vector<std::string> Names() const { return listresulttest::Column(*entry->GetListPtr(), 0); }

    // The handled record is the stored card. `single` says that the row may keep one link in this
    // relation, `confirm` that the user is asked before other links are replaced.
    XToManyEntry::AddCallback_t Step(const CW::RelationId& relation, bool single, bool confirm) const
    {
        return xtomanytest::LinkStep(relation, card, single, confirm);
    }

    // Null until Make succeeds and again after Drop. The entry is a window, so it is released with
    // Destroy and not with delete.
    XToManyEntry* entry = nullptr;
};

// Runs the same link step on one target row under different relations, flags and answers. Each
// case rewrites the starting links and then compares the full set of link ends, so an extra link
// left behind shows as well as a missing one.
TEST_F(XToManyEntryTest, TheLinkStepAsksBeforeItReplacesAndReplacesInOneGo)
{
    const DbId other = StoreCard({{kName, "Autre"}});
    const DbId third = StoreCard({{kName, "Troisieme"}});
    // The pairs in Ends are (card id, target id), so {o, r} reads "Autre is linked to Visite".
    const int32_t c = card.GetId(), o = other.GetId(), t = third.GetId();
    using Ends = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* what;
        CW::RelationId relation;
        bool single, confirm;
        int answer;  // 0: no question expected
        Ends after;
        // The default lets the other cases leave this member out; the last case alone sets it.
        bool linkedHere = false;  // the row's links: to the handled record instead of the two others
    };
    const DbId row = xtomanytest::StoreTarget("Visite");
    const int32_t r = row.GetId();
    const Case cases[] = {
        {"many-to-many: added beside the others, no question", kManyToMany, false, true, 0, {{o, r}, {t, r}, {c, r}}},
        {"single link, No: every link stays, the extra one too", kOneToMany, true, true, wxID_NO, {{o, r}, {t, r}}},
        {"single link, Yes: only the new link", kOneToMany, true, true, wxID_YES, {{c, r}}},
        {"single link, no question set: replaced", kOneToMany, true, false, 0, {{c, r}}},
        {"single link, already linked here (a new row's window links it): no question, one link", kOneToMany, true,
         true, 0, {{c, r}}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The row is shared by the cases, so the links of the previous one are wiped first.
        // Otherwise the {c, r} left by one case would count as an existing link in the next.
        Run("DELETE FROM ConfigurableWindowRelationData");
        // Two links to other cards are the usual start, which a single-link relation would not
        // normally hold: replacing must then remove both, from {o, r}, {t, r} to {c, r}. With
        // linkedHere the start is already {c, r}, and the step must neither ask nor add a second
        // one.
        xtomanytest::StoreLink(test.relation, test.linkedHere ? card : other, row);
        if (!test.linkedHere)
            xtomanytest::StoreLink(test.relation, third, row);
        if (test.answer != 0) {
            // wxExpectModal closes the question with the given answer and the macro fails the test
            // if no such dialog appears. No and Yes thus take the two branches from the same
            // starting links.
            wxTEST_DIALOG(XToManyEntry::OnAddCallback(row, Step(test.relation, test.single, test.confirm)),
                          wxExpectModal<wxMessageDialog>(test.answer).Describe("the replacement question"));
        } else {
            XToManyEntry::OnAddCallback(row, Step(test.relation, test.single, test.confirm));
        }
        // The vectors are compared in order: in the many-to-many case the new {c, r} is expected
        // after the two links stored before it.
        EXPECT_EQ(xtomanytest::LinkEnds(test.relation), test.after);
    }
}

TEST_F(XToManyEntryTest, AFailedLinkStepIsUndoneWholeAndAnOpenTransactionIsJoined)
{
    const DbId other = StoreCard({{kName, "Autre"}});
    const DbId row = xtomanytest::StoreTarget("Visite");
    xtomanytest::StoreLink(kOneToMany, other, row);
    // The state that the three parts below must each end with: the one link from "Autre" to
    // "Visite".
    const auto before = xtomanytest::LinkEnds(kOneToMany);

    // Without a handled record there is nothing to link to: nothing changes.
    XToManyEntry::AddCallback_t unsaved = Step(kOneToMany, true, false);
    // The step is single and unconfirmed, so it would remove the old link without a question if it
    // went on. The unchanged links therefore prove that it stops before the removal.
    unsaved.handledRecord = DbId(DbId::NEW_ID);
    XToManyEntry::OnAddCallback(row, unsaved);
    EXPECT_EQ(xtomanytest::LinkEnds(kOneToMany), before);

    // The database refuses the new link after the old one was removed: the old one comes back.
    Run("CREATE TRIGGER RefuseLinks BEFORE INSERT ON ConfigurableWindowRelationData BEGIN "
        "SELECT RAISE(ABORT, 'refused'); END");
    // The trigger blocks inserts but not deletes, so the failure comes midway through the
    // replacement. The error must reach the caller, and the next check shows that the step has
    // closed the transaction it opened itself.
    EXPECT_ANY_THROW(XToManyEntry::OnAddCallback(row, Step(kOneToMany, true, false)));
    EXPECT_FALSE(ConfigurableWindowRelationDataAccess::IsInTransaction());
    EXPECT_EQ(xtomanytest::LinkEnds(kOneToMany), before);
    Run("DROP TRIGGER RefuseLinks");

    // Inside the caller's transaction the step writes there: the caller's rollback undoes it.
    ConfigurableWindowRelationDataAccess::BeginTransaction();
    XToManyEntry::OnAddCallback(row, Step(kOneToMany, true, false));
    // Still open after the step: it must neither commit nor end a transaction that the caller
    // began, or the rollback below could no longer bring the old link back.
    EXPECT_TRUE(ConfigurableWindowRelationDataAccess::IsInTransaction());
    ConfigurableWindowRelationDataAccess::RollbackTransaction();
    EXPECT_EQ(xtomanytest::LinkEnds(kOneToMany), before);
}

TEST_F(XToManyEntryTest, TheListFollowsTheLinksOfTheShownRecordOnly)
{
    // "Beta" starts without a link, so it can appear in the list only through the changes made by
    // the cases.
    const DbId a = xtomanytest::StoreTarget("Alpha"), b = xtomanytest::StoreTarget("Beta");
    xtomanytest::StoreLink(kManyToMany, card, a);
    ASSERT_NE(Make(kManyToMany, XToManyEntry::Parameters_t(kSource, kTarget)), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha"}));

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> shown;
    };
    // Filled by the second case and read by the third, which moves that very link. The lambdas
    // capture it by reference, so the cases depend on running in the order written.
    DbId added;
    const DbId other = StoreCard({{kName, "Autre"}});
    const Case cases[] = {
        {"a link of another record: not shown", [&] { xtomanytest::StoreLink(kManyToMany, other, b); }, {"Alpha"}},
        {"a link added", [&] { added = xtomanytest::StoreLink(kManyToMany, card, b); }, {"Alpha", "Beta"}},
        {"a link moved to another record",
         [&] {
             ConfigurableWindowRelationDataAccess link(added);
             link.SetTable1(other);
             link.Save(false);
         },
         {"Alpha"}},
        {"a link deleted",
         [&] {
             ConfigurableWindowRelationDataAccess link(ConfigurableWindowRelationDataAccess::GetByTable1Table2(
                                                           kManyToMany, card, a)
                                                           .GetElement(0)
                                                           .Id);
             link.Remove();
         },
         {}},
    };
    // The entry is not rebuilt between cases and no events are pumped: the names are read straight
    // after the change, so the list must have refreshed during the save or removal itself. The
    // expected names build up accordingly, Alpha, then Alpha and Beta, then Alpha, then none.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test.change();
        std::vector<std::string> shown = Names();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, test.shown);
    }
    // Alpha's link was deleted by the last case, so the lookup for a row without a link answers
    // INVALID_ID.
    EXPECT_EQ(entry->GetRelationId(a), DbId(DbId::INVALID_ID));
}

// The designer's column steps on a list of three linked records, set through the element's row
// as the layout editor sets it, plain and in tabs: no line once the last column is removed, the
// three records under the first column added again.
TEST_F(XToManyEntryTest, TheLinkedRecordsComeBackUnderTheFirstColumnAddedAgain)
{
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        xtomanytest::StoreLink(kManyToMany, card, xtomanytest::StoreTarget(name));
    // Builds the column setting as a parameter value. With `named` false the selection still
    // carries the target table but has no field, which is the state after the last column is
    // removed.
    const auto columns = [](bool named) {
        CW::ViewConfigurator::ParameterValue_t cell;
        cell.fieldSelection = CW::GridCellFieldsSelector::DatabaseValue_t(kTarget);
        if (named) {
            cell.fieldSelection.fields.AddElement(entrytest::FieldOf(kName));
            cell.fieldSelection.fields.GetElement(0).tableId = kTarget;
            cell.fieldSelection.names.AddElement(MyString("Nom"));
        }
        return cell;
    };
    // The remove and add pair is run twice, so the records must also return after a list that has
    // already been emptied and refilled once.
    const struct {
        const char* what;
        bool named;
        std::vector<std::string> shown;
    } steps[] = {
        {"the last column removed", false, {}},
        {"the first column added", true, {"Alpha", "Beta", "Gamma"}},
        {"the last column removed again", false, {}},
        {"the first column added again", true, {"Alpha", "Beta", "Gamma"}},
    };
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "in tabs" : "plain");
        ASSERT_NE(Make(kManyToMany, XToManyEntry::Parameters_t(kSource, kTarget), tabbed), nullptr);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            // The column selection is the first parameter after the common ones, so the number of
            // common parameters is its index.
            entry->SetParameter(entry->GetNbCommonParameters(), columns(step.named));
            entry->GetListPtr()->Update();
            EXPECT_EQ(entry->GetListPtr()->GetColumnCount(), step.named ? 1 : 0);
            std::vector<std::string> shown = Names();
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, step.shown);
        }
    }
}

TEST_F(XToManyEntryTest, MenuAndUnlinkFollowTheSettingsTheRelationAndTheReadOnlyState)
{
    XToManyEntry::Parameters_t settings(kSource, kTarget);
    ASSERT_NE(Make(kManyToMany, settings), nullptr);
    // Default settings have no edit target and no canSuppress, so there is nothing to put in the
    // menu.
    EXPECT_EQ(entry->GetListPtr()->GetMenu().GetEntries().GetSize(), 0u) << "neither edit nor unlink: no menu";

    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    uint32_t index = 0;
    // Parameter 0 of the edit target is its flag; switching it on is enough for the "Editer" line.
    // Together with canSuppress this gives three menu entries, as the spacer between the two
    // counts as one.
    settings.editTarget.SetParameter(index, on);
    settings.canSuppress = true;
    ASSERT_NE(Make(kManyToMany, settings), nullptr);
    const auto& entries = entry->GetListPtr()->GetMenu().GetEntries();
    ASSERT_EQ(entries.GetSize(), 3u);
    EXPECT_EQ(xtomanytest::S(entries.GetElement(0).label), "Editer");
    EXPECT_TRUE(entries.GetElement(1).spacer);
    EXPECT_EQ(xtomanytest::S(entries.GetElement(2).label), "Supprimer");

    struct Case {
        const char* what;
        CW::RelationId relation;
        bool readOnly;
        bool linkGone, rowGone;
    };
    const Case cases[] = {
        {"read only: nothing", kOneToMany, true, false, false},
        {"many-to-many: only the link", kManyToMany, false, true, false},
        {"one-to-many: the listed record with its link", kOneToMany, false, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new target and link per case, so a row removed by one case cannot affect the checks of
        // the next.
        const DbId row = xtomanytest::StoreTarget("Liee");
        const DbId link = xtomanytest::StoreLink(test.relation, card, row);
        ASSERT_NE(Make(test.relation, settings), nullptr);
        // Read only is set after the entry is built and before the removal. The handler is called
        // directly below, so it must refuse by itself and cannot rely on a disabled control.
        entry->CheckReadOnly(test.readOnly);
        EXPECT_EQ(entry->GetSelectButton()->IsEnabled(), !test.readOnly);
        EXPECT_EQ(entry->GetRelationId(row), link);
        CW::ListResultInterface::Menu::CallbackData_t data;
        data.entryId = row;
        data.relationId = entry->GetRelationId(row);
        entry->OnSuppressAssociation(data);
        EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetByTable1Table2(test.relation, card, row).GetSize() == 0,
                  test.linkGone);
        // A row counts as gone when it is deleted or only marked with DbSyncLocallyDeleted.
        // COALESCE turns a null mark into 0, so an unmarked row still counts as present: count "1"
        // gives rowGone false, count "0" gives true.
        EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " +
                      std::to_string(row.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0") == "0",
                  test.rowGone);
    }
    // A shown row whose link went meanwhile: nothing to remove, nothing raised.
    CW::ListResultInterface::Menu::CallbackData_t gone;
    // The entry is the last case's, one-to-many and writable, where a removal would take the
    // record too. The row never had a link, so its relation id is INVALID_ID.
    gone.entryId = xtomanytest::StoreTarget("Sans lien");
    gone.relationId = entry->GetRelationId(gone.entryId);
    EXPECT_NO_THROW(entry->OnSuppressAssociation(gone));
}

// Mended: a link removed from the list is gone at once, yet the question after a failed save
// warned that every change since the last save would be lost; the window's handler keeps it named
// until a save completes.
TEST_F(XToManyEntryTest, ALinkRemovedAtOnceIsNamedByTheQuestionUntilTheNextSave)
{
    XToManyEntry::Parameters_t settings(kSource, kTarget);
    settings.canSuppress = true;
    const DbId row = xtomanytest::StoreTarget("Liee");
    xtomanytest::StoreLink(kManyToMany, card, row);
    ASSERT_NE(Make(kManyToMany, settings), nullptr);
    CW::ConfigurableWindowDataHandler* handler = opened->GetDataHandler();
    ASSERT_NE(handler, nullptr);
    // The link above was stored through the facade and not through the entry, so the handler has
    // nothing to name yet.
    EXPECT_EQ(handler->GetStoredApart().GetSize(), 0u);
    CW::ListResultInterface::Menu::CallbackData_t data;
    data.entryId = row;
    data.relationId = entry->GetRelationId(row);
    entry->OnSuppressAssociation(data);
    ASSERT_EQ(handler->GetStoredApart().GetSize(), 1u);
    // The table's name is read from the database, so the expected text follows whatever table 4 is
    // called there.
    const std::string name = One("SELECT Name FROM ConfigurableWindowTableType WHERE TableId = " +
                                 std::to_string(kTarget.Val()));
    EXPECT_EQ(xtomanytest::S(handler->GetStoredApart().GetElement(0)), "liens vers \"" + name + "\"");
    // The full stop right after the name shows that these links close the list of what remains.
    EXPECT_NE(xtomanytest::S(CW::ConfigurableWindow::LoseUnsavedChangesText(handler->GetStoredApart()))
                  .find("restent : liens vers \"" + name + "\"."),
              std::string::npos);
    // A completed save empties the list, so a later question no longer names the removed link.
    EXPECT_TRUE(opened->Save(false));
    EXPECT_EQ(handler->GetStoredApart().GetSize(), 0u);
}

TEST_F(XToManyEntryTest, ReadOnlyButtonsAndTheSelectionWithoutTarget)
{
    XToManyEntry::Parameters_t settings(kSource, kTarget);
    ASSERT_NE(Make(kManyToMany, settings), nullptr);
    ASSERT_NE(entry->GetAddButton(), nullptr);
    entry->CheckReadOnly(true);
    EXPECT_TRUE(entry->IsReadOnly());
    EXPECT_FALSE(entry->GetAddButton()->IsEnabled());
    EXPECT_FALSE(entry->GetSelectButton()->IsEnabled());
    EXPECT_TRUE(entry->GetListPtr()->IsEnabled()) << "the list stays usable";
    // Read only: the select click does nothing (no message either).
    wxCommandEvent click(wxEVT_BUTTON);
    // Calling the handler directly bypasses the disabled button, so this checks the handler's own
    // read-only test.
    entry->OnSelect(click);

    entry->CheckReadOnly(false);
    EXPECT_TRUE(entry->GetSelectButton()->IsEnabled());
    // With no selection target set, the button stays enabled and the click answers with this
    // message.
    wxTEST_DIALOG(entry->OnSelect(click),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("La fenetre de selection n'est pas configuree !"));
}

TEST_F(XToManyEntryTest, ButtonsShowAsTheirTargetsAndAddSavesANewRecordFirst)
{
    XToManyEntry::Parameters_t settings(kSource, kTarget);
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    uint32_t index = 0;
    settings.selectionTarget.SetParameter(index, on);
    settings.selectLabel = MyString("Choisir");
    // NEW_ID makes Make open the window on a card that is not stored yet.
    ASSERT_NE(Make(kManyToMany, settings, false, DbId(DbId::NEW_ID)), nullptr);
    EXPECT_FALSE(entry->GetAddButton()->IsShown()) << "no add target";
    EXPECT_TRUE(entry->GetSelectButton()->IsShown());
    EXPECT_EQ(entry->GetSelectButton()->GetLabel(), "Choisir");

    EXPECT_TRUE(entry->GetHandledRecord() == DbId::NEW_ID);
    EXPECT_TRUE(Names().empty()) << "a new record has no links";
    wxCommandEvent click(wxEVT_BUTTON);
    // The add button is hidden here, so its handler is called directly. A link needs a stored
    // record at both ends, which is why the card gets its id first.
    entry->OnNewC(click);
    EXPECT_FALSE(entry->GetHandledRecord() == DbId::NEW_ID) << "the add click stores the new record";
}

// Mended: the add and select buttons saved the window's record through its own save, past
// the window's save check: a new card was created (and a stored one written) with the last date
// accepted while the screen showed a refused one. Each button now asks the record's save,
// which refuses with the date's message and writes nothing; the date mended, the button saves
// (the select button then says that it has no selection window).
TEST_F(XToManyEntryTest, TheButtonsNeverWriteTheRecordWhileADateTextOfTheWindowIsRefused)
{
    Buffer dateSection(100u);
    dateSection << CW::DateEntry::VERSION << CW::DateEntry::DEFAULT_NONE << static_cast<uint32_t>(0);
    // The date entry is added before the first Make, which opens the window, so that Named finds
    // it there.
    AddEntry(entrytest::kOrdinary, CW::NormalGuiElement::DateType, entrytest::kDate, entrytest::Blob("date", dateSection));
    XToManyEntry::Parameters_t settings(kSource, kTarget);
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    uint32_t index = 0;
    // With the add target on, the add button is shown and can take the focus in `leave`.
    settings.addTarget.SetParameter(index, on);
    const auto cards = [this] { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId = 3"); };
    const std::string before = cards();
    // To the list's add button, as a click moves it: the toolkit names it for the focus at once.
    const auto leave = [this](wxTextCtrl& text) {
        entry->GetAddButton()->SetFocus();
        wxFocusEvent event(wxEVT_KILL_FOCUS, text.GetId());
        event.SetEventObject(&text);
        text.ProcessWindowEvent(event);
    };
    // The stored card must come first: its pass adds no row, so `before` still holds when the new
    // card is tried. The second pass ends with one card more.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "the stored card" : "a new card");
        ASSERT_NE(Make(kManyToMany, settings, false, stored ? card : DbId(DbId::NEW_ID)), nullptr);
        ASSERT_NE(entry->GetAddButton(), nullptr);
        auto* date = Named<CW::DateEntry>("date");
        ASSERT_NE(date, nullptr);
        wxTextCtrl& text = *date->GetTextCtrl();
        // Read again in each pass, because the first one ends by storing 1990-02-28 on the card.
        const std::string storedDate = StoredText(entrytest::kDate, card);
        Record().SetTextEntries(MyString("Essai"), kName.Sub(), kName.Index());
        text.SelectAll();
        // February has no 31st day, so the text has a valid form but names no date.
        text.WriteText("31/02/1990");
        // The events are processed inside the macro, so a message shown only after the focus
        // handler returns is still caught.
        wxTEST_DIALOG({
            leave(text);
            guitest::ProcessPendingEvents();
        }, wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refusal at focus loss"));
        for (wxButton* button : {entry->GetAddButton(), entry->GetSelectButton()}) {
            SCOPED_TRACE(button->GetLabel().utf8_string());
            wxTEST_DIALOG(searchresulttest::Press(*button),
                          wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Date invalide"));
            // A new card must still be NEW_ID after the refusal: the button may not store it in
            // order to have something to link to.
            EXPECT_TRUE(entry->GetHandledRecord() == (stored ? card : DbId(DbId::NEW_ID)));
            EXPECT_EQ(cards(), before);
            // (A stored record's edits are live: its name is written by the next search.)
            EXPECT_EQ(StoredText(entrytest::kDate, card), storedDate);
            EXPECT_EQ(text.GetValue(), "31/02/1990");
        }
        text.SelectAll();
        text.WriteText("28/02/1990");
        leave(text);
        // Only the add target is configured, so the select button reports its missing window, but
        // after the save has gone through. The checks below find the record stored with the name
        // and date typed on screen, 28/02/1990 being kept as 1990-02-28.
        wxTEST_DIALOG(searchresulttest::Press(*entry->GetSelectButton()),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("La fenetre de selection n'est pas configuree !"));
        const DbId saved = entry->GetHandledRecord();
        ASSERT_FALSE(saved == DbId::NEW_ID) << "the select click stores the record";
        EXPECT_EQ(StoredText(kName, saved), "Essai");
        EXPECT_EQ(StoredText(entrytest::kDate, saved), "1990-02-28");
        EXPECT_EQ(cards(), std::to_string(std::stoi(before) + (stored ? 0 : 1)));
    }
}

TEST_F(XToManyEntryTest, TabsListTheCategoryValuesAfterTousAndFollowTheValueList)
{
    const DbId first = Category("Bilan", 0);
    const DbId second = Category("Suivi", 1);
    const auto fk = [](const DbId& id) {
        return DbId(ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(id));
    };
    // A and B carry one category each and C none, so C can be found under "Tous" alone.
    xtomanytest::StoreLink(kOneToMany, card, xtomanytest::StoreTarget("A", fk(first)));
    xtomanytest::StoreLink(kOneToMany, card, xtomanytest::StoreTarget("B", fk(second)));
    xtomanytest::StoreLink(kOneToMany, card, xtomanytest::StoreTarget("C"));

    XToManyEntry::Parameters_t settings(kSource, kTarget);
    Configuration::FieldEntry_t category = entrytest::FieldOf(kSex);
    // The category must be a field of the listed table, hence the tableId of the target in place
    // of the one from kSex.
    category.tableId = kTarget;
    settings.categoryField.fields.AddElement(category);
    ASSERT_NE(Make(kOneToMany, settings, true), nullptr);
    wxNotebook* tabs = entry->GetNotebook();
    ASSERT_NE(tabs, nullptr);
    // `tabs` is captured by reference, so after it is reassigned near the end of the test the same
    // lambda reads the new notebook.
    const auto titles = [&] {
        std::vector<std::string> found;
        for (size_t i = 0; i < tabs->GetPageCount(); ++i)
            found.push_back(tabs->GetPageText(i).ToStdString());
        return found;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Tous", "Bilan", "Suivi"}));
    EXPECT_EQ(Names().size(), 3u);

    struct Case {
        int page;
        std::vector<std::string> shown;
    };
    // Pages 1, 2, then 0: each step is a real change of page, and the last shows that going back
    // to "Tous" lifts the filter.
    for (const Case& test : {Case{1, {"A"}}, Case{2, {"B"}}, Case{0, {"A", "B", "C"}}}) {
        SCOPED_TRACE(test.page);
        tabs->SetSelection(test.page);
        guitest::ProcessPendingEvents();
        wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, tabs->GetId(), test.page);
        entry->OnPageChanged(changed);
        std::vector<std::string> shown = Names();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, test.shown);
        EXPECT_EQ(entry->GetCurrentPage(), static_cast<uint32_t>(test.page));
    }

    // A new value of the list: the tabs are rebuilt and show "Tous".
    tabs->SetSelection(1);
    wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, tabs->GetId(), 1);
    entry->OnPageChanged(changed);
    Category("Urgence", 2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Tous", "Bilan", "Suivi", "Urgence"}));
    EXPECT_EQ(entry->GetCurrentPage(), 0u);
    EXPECT_EQ(Names().size(), 3u);

    // A field that is not a table field: "Tous" alone, the category dropped, no filter.
    XToManyEntry::Parameters_t wrong(kSource, kTarget);
    Configuration::FieldEntry_t name = entrytest::FieldOf(kName);
    name.tableId = kTarget;
    wrong.categoryField.fields.AddElement(name);
    ASSERT_NE(Make(kOneToMany, wrong, true), nullptr);
    // Make has destroyed the former entry with its notebook, so the pointer is fetched again
    // before the titles are read.
    tabs = entry->GetNotebook();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Tous"}));
    EXPECT_EQ(entry->GetSettings().categoryField.fields.GetSize(), 0u);
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(XToManyEntryTest, InstanciatorsNeedATypeRowAndNameTheRelation)
{
    // SetUp stores no type row for 99, so no entry is built and the fixture's pointer stays null,
    // which Drop accepts.
    EXPECT_EQ(Make(CW::RelationId::From(99), XToManyEntry::Parameters_t(kSource, kTarget)), nullptr);
    struct Case {
        CW::RelationId relation;
        bool tabbed, single;
    };
    for (const Case& test : {Case{kOneToMany, false, true}, Case{kManyToMany, true, false}}) {
        ASSERT_NE(Make(test.relation, XToManyEntry::Parameters_t(kSource, kTarget), test.tabbed), nullptr);
        EXPECT_EQ(entry->IsTabbed(), test.tabbed);
        EXPECT_EQ(entry->GetNotebook() != nullptr, test.tabbed);
        // The single-link rule comes from the stored relation type: true for one-to-many, false
        // for many-to-many. The tabs are chosen separately by the caller.
        EXPECT_EQ(entry->SingleLink(), test.single);
        EXPECT_TRUE(entry->HandledOnFirstSide());
        EXPECT_EQ(entry->GetTableAssociationType(), test.relation);
        EXPECT_EQ(entry->GetDefaultName(), CW::TableRelation::GetDependencyFromName(test.relation));
    }
}

}  // namespace
