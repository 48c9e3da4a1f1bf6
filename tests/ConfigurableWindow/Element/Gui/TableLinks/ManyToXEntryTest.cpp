// The many-to-X entry in the ordinary window of the "Tulvo.db3" world, on the card table as
// its relations' Table2 end: what it lists, its default name and forms, "Supprimer" removing
// the link alone (never the window's own record), and its descriptions.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/notebook.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ManyToXEntry.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/ListResultTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using CW::ManyToXEntry;
using CW::XToManyEntry;
using entrytest::kCards;
using entrytest::kName;
using entrytest::kOtherTable;

// Relations from table 4 (Table1) to the card table (Table2), one per kind that keeps its
// Table2 end with a link (1 -> * and 1 -> 0..1 delete it with the link) and a many-to-many one.
const CW::RelationId kParentOf = CW::RelationId::From(80);
const CW::RelationId kOptionalParentOf = CW::RelationId::From(81);
const CW::RelationId kSharedWith = CW::RelationId::From(82);
// SetUp stores no type row for this id; the tests use it for an entry whose relation cannot be
// resolved.
const CW::RelationId kUntyped = CW::RelationId::From(83);

// The card table is put on the Table2 side, so a window on a card sees the relation from its far
// end and lists records of the other table.
void StoreBackwardRelation(const CW::RelationId& id, const CW::RelationType& type)
{
    ConfigurableWindowRelationTypeAccess row;
    row.SetRelationId(id);
    row.SetRelationType(type);
    row.SetTable1Id(kOtherTable);
    row.SetTable2Id(kCards);
    row.Save(true);
}

// The entry's section: the list's (the listed records' name), then settings that allow
// unlinking, with no question.
Buffer ManyToXSection(bool tabbed)
{
    CW::GridCellFieldsSelector::DatabaseValue_t columns(kOtherTable);
    columns.fields.AddElement(entrytest::FieldOf(kName));
    // FieldOf is given only the slot, so the field's table is set here to that of the listed
    // records, not the card's.
    columns.fields.GetElement(0).tableId = kOtherTable;
    columns.names.AddElement(MyString("Nom"));
    XToManyEntry::Parameters_t settings(kCards, kOtherTable);
    // Seen from the Table2 end, this is expected to come out as the right to unlink: the
    // description test below looks for can_unlink true and can_suppress false.
    settings.canSuppress = true;
    return xtomanytest::EntrySection(columns, settings, tabbed);
}

class ManyToXEntryTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        entrytest::EntryTest::SetUp();
        StoreBackwardRelation(kParentOf, CW::TableRelation::OneToMany);
        StoreBackwardRelation(kOptionalParentOf, CW::TableRelation::OneToZeroOrOne);
        StoreBackwardRelation(kSharedWith, CW::TableRelation::ManyToMany);
    }

    // A stored row of the entry on `relation` in the ordinary view, then the window opened on
    // the card; the entry built there (null when the window built none).
    ManyToXEntry* OpenWith(const CW::RelationId& relation, bool tabbed = false)
    {
        // The row has to be stored before the window is opened, because the entry under test is
        // built from it at opening. A test that calls this again must first close the window and
        // remove the row.
        ConfigurableWindowTableLinkEntryAccess row;
        row.SetWindowEntryID(ordinaryView);
        row.SetParentGUISizerID(DbId(DbId::NEW_ID));
        row.SetTableLinkEntryType(tabbed ? CW::TableLinkElement::TabbedManyToXType
                                         : CW::TableLinkElement::NormalManyToXType);
        row.SetFieldRelationPath(CW::RelationPath());
        row.SetFieldRelationId(relation);
        row.SetDisplayOrder(Int32(1000));
        row.SetDisplayData(entrytest::Blob("Parents", ManyToXSection(tabbed)));
        row.Save(true);
        // Read after the save, once the new row has its id; Describe and the clean-up in the
        // tests' loops rely on it.
        rowId = row.GetConfigurableWindowTableLinkEntryID();
        if (Open(entrytest::kOrdinary, card) == nullptr)
            return nullptr;
        const std::vector<ManyToXEntry*> made = All<ManyToXEntry>();
        // Null also when several entries were built, for example when a row of an earlier pass is
        // still stored, so a leftover shows up as a failure and not as a test of the wrong entry.
        return made.size() == 1 ? made.front() : nullptr;
    }
    static std::vector<int64_t> Listed(ManyToXEntry& entry)
    {
        // Takes the ids from the list's result rows, not from the displayed text, so the check
        // does not depend on the columns.
        std::vector<int64_t> ids;
        const auto& rows = entry.GetListPtr()->GetResults();
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            ids.push_back(CW::ListResultInterface::ResultCollection::GetEntryIdFromEntry(rows.GetElement(i)).GetId());
        return ids;
    }
    // Whether `record` of `table` is still stored.
    static bool Stored(const CW::TableId& table, const DbId& record)
    {
        // Searches the whole table with no criterion and looks for the id among the results, so
        // the answer comes from the database and not from the open window.
        CW::SearchCriterions all(table);
        all.AddResult(CW::RelationPath(), table, kName.bank, kName.Sub(), kName.Index());
        const auto rows = all.PerformSearch(true);
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            if (CW::SearchCriterions::ExtractID(rows.GetElement(i).GetElement(0)).GetId() == record.GetId())
                return true;
        return false;
    }
    std::string Describe(CW::ConfigurableWindow::TableLinkHtmlGenerator_t generator)
    {
        // Runs a generator on the stored row alone, with no entry object: the configuration is
        // read back through rowId, so OpenWith must have stored a row first. The description is
        // expected in the JSON, with the HTML left empty.
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorTableLinkElementData_t data;
        data.id = rowId;
        data.configuration = ConfigurableWindowTableLinkEntryAccess::GetDisplayData(rowId);
        CW::HtmlGeneratorGeneratedData_t generated(global);
        generator(data, generated);
        EXPECT_TRUE(generated.html.IsEmpty());
        return xtomanytest::S(generated.json);
    }

    DbId rowId;
};

// Stores a record of table 4 named `name`.
DbId StoreParent(const char* name)
{
    return xtomanytest::StoreTarget(name);
}

DbId StoreBackwardLink(const CW::RelationId& relation, const DbId& parent, const DbId& child)
{
    // The parent goes first because it is the Table1 end; swapping the two would link the records
    // the wrong way round.
    return xtomanytest::StoreLink(relation, parent, child);
}

TEST_F(ManyToXEntryTest, ListsTheTable1RecordsLinkedToTheWindowsRecord)
{
    const DbId parent = StoreParent("Parent");
    const DbId stranger = StoreParent("Autre");
    const DbId other = StoreCard({{kName, "Autre fiche"}});
    StoreBackwardLink(kParentOf, parent, card);
    // A second link of the same relation, but to another card: a list that ignored the window's
    // record would show this parent too.
    StoreBackwardLink(kParentOf, stranger, other);
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "plain");
        ManyToXEntry* entry = OpenWith(kParentOf, tabbed);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Listed(*entry), std::vector<int64_t>{parent.GetId()});
        EXPECT_EQ(entry->IsTabbed(), tabbed);
        EXPECT_EQ(entry->GetNotebook() != nullptr, tabbed);
        EXPECT_FALSE(entry->HandledOnFirstSide());
        EXPECT_FALSE(entry->SingleLink());
        EXPECT_EQ(entry->GetTargetTable(), kOtherTable);
        EXPECT_EQ(xtomanytest::S(entry->GetDefaultName()), xtomanytest::S(CW::TableRelation::GetDependencyToName(kParentOf)));
        Close();
        // Without this the next pass would find two entry rows in the view and OpenWith would
        // return null.
        ConfigurableWindowTableLinkEntryAccess(rowId).Remove();
    }
    OpenWith(kUntyped);
    // Asks the window itself, because a null from OpenWith could also mean that it did not open or
    // that it built several entries.
    EXPECT_TRUE(All<ManyToXEntry>().empty()) << "a relation without type row builds no entry";
}

TEST_F(ManyToXEntryTest, SupprimerRemovesTheLinkAloneAndNeverTheWindowsRecord)
{
    // The three kinds differ in what removing a link may take with it. The first two could delete
    // their Table2 record, which here is the window's own card, so each must show that the card
    // survives.
    for (const CW::RelationId& relation : {kParentOf, kOptionalParentOf, kSharedWith}) {
        SCOPED_TRACE(relation.Val());
        const DbId parent = StoreParent("Parent");
        const DbId link = StoreBackwardLink(relation, parent, card);
        ManyToXEntry* entry = OpenWith(relation);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(Listed(*entry), std::vector<int64_t>{parent.GetId()});
        // The listed record has to lead to the id of its link row, since that id is what the
        // removal below is given.
        EXPECT_EQ(entry->GetRelationId(parent).GetId(), link.GetId());
        CW::ListResultInterface::Menu::CallbackData_t data;
        data.entryId = parent;
        data.relationId = entry->GetRelationId(parent);
        entry->OnSuppressAssociation(data);
        // The link's removal is checked first, then both of its ends, so a removal that went too
        // far is told apart from one that did nothing.
        EXPECT_TRUE(xtomanytest::LinkEnds(relation).empty()) << "the link is gone";
        EXPECT_TRUE(Stored(kCards, card)) << "the window's own record stays";
        EXPECT_TRUE(Stored(kOtherTable, parent)) << "so does the listed record";
        // Read from the same entry without reopening the window, so the list must have refreshed
        // itself.
        EXPECT_TRUE(Listed(*entry).empty()) << "the list follows the link's removal";
        Close();
        ConfigurableWindowTableLinkEntryAccess(rowId).Remove();
    }
}

TEST_F(ManyToXEntryTest, DescriptionsAreSeenFromTheTable2End)
{
    // Needed only to store the row and set rowId; the window is closed before any description is
    // made.
    OpenWith(kParentOf);
    Close();
    const std::string plain = Describe(&ManyToXEntry::HtmlGeneratorNormal);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(plain.rfind("{\"type\":\"many-to-x\",\"element\":", 0), 0u) << plain;
    // The target is table 4, the listed records, and the linked table is 3, the card's. The
    // relation is expected to be reported as forward even though the entry stands on its Table2
    // end.
    for (const std::string& part :
         {std::string("\"target_table\":4,\"target_relation_is_forward\":true,\"linked_table\":3,"),
          std::string("\"can_suppress\":false,\"shall_confirm_suppression\":false,"),
          std::string("\"can_unlink\":true,\"shall_confirm_unlink\":false,"), std::string("},\"children\":[]}")})
        EXPECT_NE(plain.find(part), std::string::npos) << part << " in " << plain;
    const std::string tabbed = Describe(&ManyToXEntry::HtmlGeneratorTabbed);
    EXPECT_EQ(tabbed.rfind("{\"type\":\"many-to-x-tab\",\"element\":", 0), 0u) << tabbed;
    EXPECT_NE(tabbed.find("\"config\":{\"results\":[{\"name\":\"Nom\","), std::string::npos) << tabbed;
    // The expected ending is 17 characters long, so the comparison covers exactly the tail: the
    // columns close and no children follow.
    EXPECT_EQ(tabbed.substr(tabbed.size() - 17), "]},\"children\":[]}");
    EXPECT_EQ(tabbed.find("target_"), std::string::npos) << "the tabbed form describes its columns alone";

    // Repoints the stored row at the relation without a type. This comes last because the earlier
    // descriptions read the same row.
    ConfigurableWindowTableLinkEntryAccess row(rowId);
    row.SetFieldRelationId(kUntyped);
    row.Save(true);
    EXPECT_EQ(Describe(&ManyToXEntry::HtmlGeneratorNormal), "") << "no type row: no description, no failure";
}

}  // namespace
