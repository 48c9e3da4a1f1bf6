// The one-to-X entry in both forms on a card window opened through GetInstance: the partner the
// window loads along the extended path, picks written at once on a stored card and parked on a
// new one, the window's save refused without partner, the save keeping the card's first row,
// and the choice list over the target table.

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/OnePartnerTestSupport.h"

namespace onepartnertest {
namespace {

using Text = CW::OneToXEntry::OneToXEntryText;
using Choice = CW::OneToXEntry::OneToXEntryChoice;

// The user picks item `index` of the list as the toolkit reports it.
void ChooseItem(wxChoice& list, int index)
{
    list.SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(index);
    list.HandleWindowEvent(event);
}

std::vector<std::string> Items(wxChoice& list)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetString(i).ToStdString());
    return items;
}

class OneToXEntryTest : public OnePartnerTest {
protected:
    Text* OpenText(const DbId& record, const CW::RelationId& relation = kManager)
    {
        TextSection section;
        section.display = NameAlong(Backward(relation));
        AddLink(CW::TableLinkElement::OneToXTxtType, relation, Blob("Responsable", section.Write()));
        return Open(entrytest::kOrdinary, record) != nullptr ? Only<Text>() : nullptr;
    }
    Choice* OpenChoice(const DbId& record, const CW::RelationId& relation = kManager)
    {
        AddLink(CW::TableLinkElement::OneToXChoiceType, relation, Blob("Responsable", ChoiceSection(NameOfTarget())));
        return Open(entrytest::kOrdinary, record) != nullptr ? Only<Choice>() : nullptr;
    }
    // The rows of kManager for `cardId`, as the target names in the facade's order.
    std::vector<std::string> ManagersOf(const DbId& cardId)
    {
        std::vector<std::string> out;
        const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(kManager, cardId);
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(NameOf(rows.GetElement(i).Table1));
        return out;
    }
    static const std::vector<std::string>& Sorted()
    {
        static const std::vector<std::string> names{"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
        return names;
    }
};

TEST_F(OneToXEntryTest, ThePartnerComesFromTheWindowAlongTheExtendedPath)
{
    Link(kManager, targets[2], card);
    const DbId lonely = Card("Seul");
    {
        Text* text = OpenText(card);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->GetExtendedPath() == Backward(kManager));
        EXPECT_EQ(text->GetValue().ToStdString(), "Delta");
        EXPECT_TRUE(text->GetCurrentTargetWindow() == targets[2]);
        EXPECT_TRUE(text->GetStoredPartner() == targets[2]);
        EXPECT_FALSE(text->OneToManyFromSelectorIsModified());
        EXPECT_TRUE(text->OneToManyFromSelectorIsHandled(kManager));
        EXPECT_FALSE(text->OneToManyFromSelectorIsHandled(kGroup));
        // After a load the entry answers for its relation.
        MyArray<CW::RelationId> pending;
        pending.AddElement(kVoid);
        pending.AddElement(kManager);
        text->ResetOneToManyFromSelector(pending, opened->GetDataHandler()->GetLinkedTablesInfo());
        ASSERT_EQ(pending.GetSize(), 1u);
        EXPECT_EQ(pending.GetElement(0), kVoid);
        EXPECT_TRUE(text->GetStoredPartner() == targets[2]);
        Close();
    }
    {
        Choice* choice = OpenChoice(card);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(Items(*choice), Sorted());
        EXPECT_EQ(choice->GetSelection(), 3);
        EXPECT_TRUE(choice->GetCurrentTargetWindow() == targets[2]);
        Close();
    }
    // A stored card without partner: nothing shown, nothing written.
    for (bool asChoice : {false, true}) {
        SCOPED_TRACE(asChoice);
        if (asChoice) {
            Choice* choice = OpenChoice(lonely);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
            EXPECT_FALSE(choice->IsPartnerModified());
        } else {
            Text* text = OpenText(lonely);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetValue().ToStdString(), S(TranslatedString("N/A")));
        }
        Close();
        EXPECT_EQ(ManagersOf(lonely), std::vector<std::string>());
    }
    EXPECT_EQ(ManagersOf(card), (std::vector<std::string>{"Delta"}));
}

TEST_F(OneToXEntryTest, APickOnAStoredCardIsWrittenAtOnce)
{
    const DbId row = Link(kManager, targets[2], card);
    {
        Text* text = OpenText(card);
        ASSERT_NE(text, nullptr);
        text->OnTargetWindowChanged(text->ChangeTargetWindow(targets[4]));
        EXPECT_EQ(ManagersOf(card), (std::vector<std::string>{"Bravo"}));
        EXPECT_EQ(text->GetValue().ToStdString(), "Bravo");
        EXPECT_FALSE(text->IsPartnerModified());
        EXPECT_FALSE(text->OneToManyFromSelectorIsModified());
        Close();
    }
    {
        Choice* choice = OpenChoice(card);
        ASSERT_NE(choice, nullptr);
        ASSERT_EQ(choice->GetSelection(), 1);
        ChooseItem(*choice, 4);
        EXPECT_EQ(ManagersOf(card), (std::vector<std::string>{"Echo"}));
        EXPECT_FALSE(choice->IsPartnerModified());
        Close();
    }
    // The card's row was kept and moved, not replaced.
    const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(kManager, card);
    ASSERT_EQ(rows.GetSize(), 1u);
    EXPECT_TRUE(rows.GetElement(0).Id == row);
}

// Mended: picking again the partner already stored wrote nothing but was named by the
// question as a link that stays.
TEST_F(OneToXEntryTest, OnlyAPickThatWritesIsNamedAsStoredApart)
{
    Link(kManager, targets[2], card);
    Text* text = OpenText(card);
    ASSERT_NE(text, nullptr);
    text->OnTargetWindowChanged(text->ChangeTargetWindow(targets[2]));
    EXPECT_EQ(opened->GetDataHandler()->GetStoredApart().GetSize(), 0u);
    text->OnTargetWindowChanged(text->ChangeTargetWindow(targets[4]));
    EXPECT_EQ(opened->GetDataHandler()->GetStoredApart().GetSize(), 1u);
    EXPECT_EQ(ManagersOf(card), (std::vector<std::string>{"Bravo"}));
    Close();
}

TEST_F(OneToXEntryTest, APickOnANewCardIsParkedUntilTheWindowSaves)
{
    for (bool asChoice : {false, true}) {
        SCOPED_TRACE(asChoice);
        const size_t cards = Count(entrytest::kCards);
        CW::OneToXEntry* entry = nullptr;
        if (asChoice) {
            Choice* choice = OpenChoice(DbId(DbId::NEW_ID));
            ASSERT_NE(choice, nullptr);
            // A new card takes the first item, parked.
            EXPECT_EQ(choice->GetSelection(), 0);
            EXPECT_TRUE(choice->GetCurrentTargetWindow() == targets[1]);
            EXPECT_TRUE(choice->IsPartnerModified());
            ChooseItem(*choice, 2);
            entry = choice;
        } else {
            Text* text = OpenText(DbId(DbId::NEW_ID));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetValue().ToStdString(), S(TranslatedString("N/A")));
            text->OnTargetWindowChanged(text->ChangeTargetWindow(targets[3]));
            EXPECT_EQ(text->GetValue().ToStdString(), "Charlie");
            entry = text;
        }
        EXPECT_TRUE(entry->IsPartnerModified());
        EXPECT_TRUE(entry->OneToManyFromSelectorIsModified());
        EXPECT_EQ(Count(entrytest::kCards), cards);
        EXPECT_TRUE(opened->GetDataAccessor(Backward(kManager), kTargets).GetConfigurableWindowData() == targets[3]);

        ASSERT_TRUE(opened->Save(true));
        const DbId saved = opened->GetDataAccessor(CW::RelationPath(), entrytest::kCards).GetConfigurableWindowData();
        EXPECT_EQ(Count(entrytest::kCards), cards + 1);
        EXPECT_EQ(ManagersOf(saved), (std::vector<std::string>{"Charlie"}));
        EXPECT_FALSE(entry->IsPartnerModified());
        Close();
    }
}

// A new card whose save's answer was lost, found stored since with the link its transaction
// wrote: the pick that link holds counts as stored (the next save writes nothing for it);
// where the database holds another partner, the pick stays pending and the next save writes it.
TEST_F(OneToXEntryTest, APickFoundStoredCountsAsStoredAnotherStaysPending)
{
    struct Case {
        const char* name;
        size_t stored;  // the target the database links the card to
        bool pending;
    };
    for (const Case& c : {Case{"the pick is stored", 3, false}, Case{"another partner is stored", 2, true}}) {
        SCOPED_TRACE(c.name);
        Text* text = OpenText(DbId(DbId::NEW_ID));
        ASSERT_NE(text, nullptr);
        text->OnTargetWindowChanged(text->ChangeTargetWindow(targets[3]));
        ASSERT_TRUE(text->OneToManyFromSelectorIsModified());
        ConfigurableWindowDataAccess& record = opened->GetDataAccessor(CW::RelationPath(), entrytest::kCards);
        record.Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
        const DbId saved = record.GetConfigurableWindowData();
        ASSERT_GE(saved.GetId(), 0);
        Link(kManager, targets[c.stored], saved);
        // Shown as the rollback left it: the pick, over whatever the link's notice showed.
        text->ChangeTargetWindow(targets[3]);

        text->TakeStoredOneToManyFromSelector();
        EXPECT_EQ(text->OneToManyFromSelectorIsModified(), c.pending);
        ASSERT_TRUE(opened->Save(true));
        EXPECT_EQ(ManagersOf(saved), (std::vector<std::string>{"Charlie"}));
        EXPECT_FALSE(text->OneToManyFromSelectorIsModified());
        Close();
    }
}

TEST_F(OneToXEntryTest, TheWindowsSaveIsRefusedWithoutPartner)
{
    Text* text = OpenText(DbId(DbId::NEW_ID));
    ASSERT_NE(text, nullptr);
    const size_t cards = Count(entrytest::kCards);
    std::string message;
    bool saved = true;
    wxTEST_DIALOG(saved = opened->Save(true), KeepMessage(message));
    EXPECT_FALSE(saved);
    EXPECT_EQ(message, S(TranslatedString("Sauvegarde de l'entree actuelle")) + "|" +
                           S(MyString(KYL_GET_TRANSLATION("Vous n'avez pas complete le champ \"%s\" !"), "Responsable")));
    EXPECT_EQ(Count(entrytest::kCards), cards);
    guitest::NoDialog none;
    EXPECT_FALSE(text->CanSaveOneToManyFromSelector(true));
}

TEST_F(OneToXEntryTest, TheSaveKeepsTheCardsFirstRow)
{
    const DbId first = Link(kManager, targets[2], card);
    // A second row for the card, as a merge of two workstations' links can leave it (the
    // links' own bookkeeping would drop it if it went through the facade).
    const DbId other = Card("Autre");
    const DbId second = Link(kManager, targets[0], other);
    Run("UPDATE ConfigurableWindowRelationData SET (Table2_BV, Table2_CID, Table2_CEID) = (SELECT Table2_BV, "
        "Table2_CID, Table2_CEID FROM ConfigurableWindowRelationData WHERE entry_id = " +
        std::to_string(first.GetLocalId()) + ") WHERE entry_id = " + std::to_string(second.GetLocalId()));
    ASSERT_EQ(ManagersOf(card), (std::vector<std::string>{"Delta", "Echo"}));

    Text* text = OpenText(card);
    ASSERT_NE(text, nullptr);
    text->OnTargetWindowChanged(text->ChangeTargetWindow(targets[4]));
    const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(kManager, card);
    ASSERT_EQ(rows.GetSize(), 1u);
    EXPECT_TRUE(rows.GetElement(0).Id == first);
    EXPECT_EQ(NameOf(rows.GetElement(0).Table1), "Bravo");
    // Saving again with nothing changed writes nothing.
    const std::string before = One("SELECT DbSyncLastModifiedTimeStamp || '/' || DbSyncLocallyModified FROM "
                                   "ConfigurableWindowRelationData WHERE entry_id = " +
                                   std::to_string(first.GetLocalId()));
    text->SaveOneToManyFromSelector();
    EXPECT_EQ(One("SELECT DbSyncLastModifiedTimeStamp || '/' || DbSyncLocallyModified FROM "
                  "ConfigurableWindowRelationData WHERE entry_id = " + std::to_string(first.GetLocalId())),
              before);
}

TEST_F(OneToXEntryTest, TheChoiceListFollowsTheTargetTableWithoutWriting)
{
    Link(kManager, targets[2], card);
    Choice* choice = OpenChoice(card);
    ASSERT_NE(choice, nullptr);
    {
        ConfigurableWindowDataAccess alpha(kTargets, targets[1], false);
        alpha.SetTextEntries(MyString("Zulu"), entrytest::kName.Sub(), entrytest::kName.Index());
        alpha.Save(true, false);
    }
    EXPECT_EQ(Items(*choice), (std::vector<std::string>{"Bravo", "Charlie", "Delta", "Echo", "Zulu"}));
    EXPECT_EQ(choice->GetSelection(), 2);
    // The partner removed elsewhere (its link first, or the card would go with it): the list
    // selects nothing and writes nothing.
    ConfigurableWindowRelationDataAccess(ConfigurableWindowRelationDataAccess::GetByTable2(kManager, card).GetElement(0).Id)
        .Remove();
    CW::TableRelation::DeleteTableEntry(targets[2]);
    EXPECT_EQ(choice->GetCount(), 4u);
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ManagersOf(card), std::vector<std::string>());
    // Picking the item already shown does nothing; another one writes.
    ChooseItem(*choice, 0);
    EXPECT_EQ(ManagersOf(card), (std::vector<std::string>{"Bravo"}));
}

// A display string's entries: constant texts and fields of the target's card.
using Display = MyArray<CW::ConfigurableStringConfiguration::Entry_t>;
Display Shown(std::initializer_list<std::variant<const char*, entrytest::Slot>> parts)
{
    Display entries(50u);
    for (const auto& part : parts) {
        if (const auto* text = std::get_if<const char*>(&part)) {
            entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("%s", *text)));
            continue;
        }
        const entrytest::Slot& slot = std::get<entrytest::Slot>(part);
        entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfField(
            CW::Configuration::FieldEntry_t(CW::RelationPath(), slot.Type(), kTargets, slot.Sub(), slot.Index())));
    }
    return entries;
}

// Each target's label is its display string as the record shows it, whichever fields it
// names, a target without its field row and an unsaved edit of an open target included.
TEST_F(OneToXEntryTest, TheChoiceListShowsEachTargetAsItsRecordReadsIt)
{
    using entrytest::kBool;
    using entrytest::kCity;
    using entrytest::kDate;
    using entrytest::kEMail;
    using entrytest::kInteger;
    using entrytest::kName;
    for (size_t i = 0; i < targets.size(); ++i) {
        ConfigurableWindowDataAccess record(kTargets, targets[i], false);
        record.SetTextEntries(MyString("%d", static_cast<int>(i + 1)), kInteger.Sub(), kInteger.Index());
        record.SetTextEntries(MyString("t%d@x.fr", static_cast<int>(i + 1)), kEMail.Sub(), kEMail.Index());
        record.SetPhoneticTextEntries(MyString("Ville %d", static_cast<int>(i + 1)), kCity.Sub(), kCity.Index());
        record.SetBooleanEntries(Bool(i % 2 == 0), kBool.Sub(), kBool.Index());
        record.SetDateEntries(MyDate(static_cast<uint8_t>(i + 1), 3, 2024), kDate.Sub(), kDate.Index());
        record.Save(false, false);
    }
    const std::string echo = std::to_string(targets[0].GetLocalId());
    struct Case {
        const char* what;
        Display display;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases{
        {"texts and numbers", Shown({"No ", kInteger, " ", kName}),
         {"No 1 Echo", "No 2 Alpha", "No 3 Delta", "No 4 Charlie", "No 5 Bravo"}},
        {"phonetic text", Shown({kCity, " / ", kEMail}),
         {"Ville 1 / t1@x.fr", "Ville 2 / t2@x.fr", "Ville 3 / t3@x.fr", "Ville 4 / t4@x.fr", "Ville 5 / t5@x.fr"}},
        {"typed fields", Shown({kName, " ", kBool, " ", kDate}),
         {"Alpha Non 02-03-2024", "Bravo Oui 05-03-2024", "Charlie Non 04-03-2024", "Delta Oui 03-03-2024",
          "Echo Oui 01-03-2024"}},
        {"constant", Shown({"x"}), {"x", "x", "x", "x", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddLink(CW::TableLinkElement::OneToXChoiceType, kManager, Blob("Responsable", ChoiceSection(c.display)));
        Choice* choice = Open(entrytest::kOrdinary, card) != nullptr ? Only<Choice>() : nullptr;
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(Items(*choice), c.items);
    }

    AddLink(CW::TableLinkElement::OneToXChoiceType, kManager,
            Blob("Responsable", ChoiceSection(Shown({kName, " ", kInteger}))));
    Choice* choice = Open(entrytest::kOrdinary, card) != nullptr ? Only<Choice>() : nullptr;
    ASSERT_NE(choice, nullptr);
    // Echo's text row gone: its record gets a fresh one, as moving a record onto it makes.
    Run("DELETE FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND TableDataID_CEID = " + echo);
    // Alpha edited in an open record, not saved: the list shows the edit.
    ConfigurableWindowDataAccess alpha(kTargets, targets[1], false);
    alpha.SetTextEntries(MyString("Zoe"), kName.Sub(), kName.Index());
    choice->OnDatabaseChangeCallback(nullptr, nullptr);
    EXPECT_EQ(Items(*choice), (std::vector<std::string>{" ", "Bravo 5", "Charlie 4", "Delta 3", "Zoe 2"}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND "
                  "DbSyncLocallyDeleted = 0 AND TableDataID_CEID = " + echo),
              "1");
}

TEST_F(OneToXEntryTest, AnEmptyTargetTableGivesNoPartnerAndNoCall)
{
    StoreVoidRelation();
    Choice* choice = OpenChoice(card, kVoid);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetCount(), 0u);
    EXPECT_TRUE(choice->GetCurrentTargetWindow() == DbId::INVALID_ID);
    EXPECT_FALSE(choice->IsPartnerModified());
    guitest::NoDialog none;
    EXPECT_FALSE(choice->CanSaveOneToManyFromSelector(true));
    Close();

    Choice* onNew = OpenChoice(DbId(DbId::NEW_ID), kVoid);
    ASSERT_NE(onNew, nullptr);
    EXPECT_TRUE(onNew->GetCurrentTargetWindow() == DbId::INVALID_ID);
    EXPECT_FALSE(onNew->IsPartnerModified());
}

}  // namespace
}  // namespace onepartnertest
