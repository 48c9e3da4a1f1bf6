// The table entry (a combo box of the field's value list) and the table search entry (a list
// of check boxes) on the card table's "Sexe" field: which windows offer them, the list's order,
// picks written into the record, stored records shown without being written (unset values and
// rows gone from the list included), the first value for new records, the criteria of search
// windows and the description texts.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace {

using namespace entrytest;
using CW::NormalGuiElement;
using CW::TableEntry;
using CW::TableSearchEntry;

// Opens windows on a host frame from gui-entry rows stored by each test, then acts on the controls
// as a user would and compares three places: the control, the open window's record and the
// database. The helpers serve that path: rows are added to or removed from the value list and
// cards stored before a window opens, a pick goes through the control's own event, and the result
// is read back from the record or, after a save, from storage. Entry rows and list changes have to
// come before the window is opened, since the tests look at the controls it builds. Expected item
// numbers are positions in the shown list, so they shift when a test adds or removes list rows.
class TableEntryTest : public EntryTest {
protected:
    // Gives the first entry of type T with that name, or null if none was built; needed where a
    // window holds several entries of one type, while Only serves the tests with a single one.
    template <class T>
    T* Named(const char* name) const
    {
        for (T* entry : All<T>())
            if (S(entry->GetName()) == name)
                return entry;
        return nullptr;
    }
    // The user picks item `item`, as the toolkit reports it.
    static void Pick(TableEntry& entry, int item)
    {
        // In wxWidgets SetSelection changes the control without sending an event, so the selection
        // alone would never reach the entry's handler. The event is therefore built by hand, with
        // the same item number in it.
        entry.SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, entry.GetId());
        event.SetEventObject(&entry);
        event.SetInt(item);
        // The event is processed at once, not queued, so the record can be checked as soon as Pick
        // returns.
        entry.ProcessWindowEvent(event);
    }
    // Takes the toolkit's common item interface, so that one helper reads both the combo box and
    // the check-box list.
    static std::vector<std::string> Items(const wxItemContainerImmutable& control)
    {
        std::vector<std::string> items;
        for (unsigned i = 0; i < control.GetCount(); ++i)
            items.push_back(control.GetString(i).utf8_string());
        return items;
    }
    // A value-list row of the card table's field, after the fixture's three.
    static DbId AddToList(const char* name, int32_t displayOrder)
    {
        // The name serves as the row's value too. It goes through "%s" so that a percent sign in
        // it would not be read as a format.
        ConfigurableWindowTableContentAccess row;
        row.SetTableId(kCards);
        row.SetSubTableId(kSex.Sub());
        row.SetSubTableIndex(kSex.Index());
        row.SetName(MyString("%s", name));
        row.SetValue(MyString("%s", name));
        row.SetDisplayOrder(Int32(displayOrder));
        row.Save(true);
        // The identity returned is the one made by the foreign-key function, not the row's bare
        // number: Same compares the synchronised parts and refuses an id that lacks them.
        return DbId(ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(
            row.GetConfigurableWindowTableContentID()));
    }
    static void RemoveFromList(const DbId& value)
    {
        ConfigurableWindowTableContentAccess row(value, false);
        row.Remove();
    }
    // A new stored card whose table field holds `value` (unset for DbId::NEW_ID).
    DbId StoreCardWith(const DbId& value, const char* name)
    {
        const DbId stored = StoreCard({{kName, name}});
        // For NEW_ID the field is not written at all, so the card stands for a record whose value
        // was never chosen, not for one where an empty choice was saved.
        if (value.GetId() != DbId::NEW_ID) {
            ConfigurableWindowDataAccess record(kCards, stored, false);
            record.SetTableEntries(value, kSex.Sub(), kSex.Index());
            record.Save(true, false);
        }
        return stored;
    }
    DbId StoredValue(const DbId& stored)
    {
        // A new access object is made on each call, so this reads what is in the database;
        // RecordValue reads the open window's record, which may hold a pick not saved yet.
        return ConfigurableWindowDataAccess(kCards, stored, true).GetTableEntries(kSex.Sub(), kSex.Index());
    }
    DbId RecordValue() { return Record().GetTableEntries(kSex.Sub(), kSex.Index()); }
    // False as soon as either id has no synchronised identity, so two unset ids are not the same
    // either. EXPECT_FALSE(Same(...)) thus also holds for an unset value, and a check that an
    // unset value did not change has to compare the Marshall texts instead.
    static bool Same(const DbId& a, const DbId& b)
    {
        return a.HasDbSyncFK() && b.HasDbSyncFK() && a.GetBackupVersion() == b.GetBackupVersion() &&
               a.GetClientID() == b.GetClientID() && a.GetLocalId() == b.GetLocalId();
    }
    // The id is wrapped in DbSyncDbId before it is written; the search tests hand the buffer over
    // as a default search value in this form.
    static Buffer Serialised(const DbId& id)
    {
        Buffer buffer(100u);
        DbSyncDbId(id).Serialise(buffer);
        return buffer;
    }
};

TEST_F(TableEntryTest, BothKindsAreOfferedWhereTheyBelongAndBuildOnTableFieldsOnly)
{
    const auto offered = [](bool forSearch) {
        std::vector<int32_t> types;
        // The answer is compared as a whole vector, so the order of registration counts as well as
        // the kinds: an ordinary window is offered the combo box alone, a search window the combo
        // box and then the check boxes.
        const auto entries = CW::ConfigurableWindow::GetRegisteredNormalEntriesForFieldType(Configuration::TableFieldType, forSearch);
        for (uint32_t i = 0; i < entries.GetSize(); ++i)
            types.push_back(entries.GetElement(i).type.Val());
        return types;
    };
    EXPECT_EQ(offered(false), std::vector<int32_t>{NormalGuiElement::TableType.Val()});
    EXPECT_EQ(offered(true),
              (std::vector<int32_t>{NormalGuiElement::TableType.Val(), NormalGuiElement::TableSearchType.Val()}));

    AddEntry(kSearch, NormalGuiElement::TableType, kSex, Blob("liste"));
    AddEntry(kSearch, NormalGuiElement::TableSearchType, kSex, Blob("cases"));
    // A slot of the table bank in a sub-table the card type does not have.
    const Slot beyond{Configuration::TableStorageType, 2, 0, Configuration::TableFieldType, "Hors"};
    AddEntry(kSearch, NormalGuiElement::TableType, beyond, Blob("liste hors type"));
    AddEntry(kSearch, NormalGuiElement::TableSearchType, beyond, Blob("cases hors type"));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    // Two rows of each kind were stored, one on the field and one on the slot the card type lacks;
    // a count of one shows that the latter built nothing and did not stop the window from opening.
    EXPECT_EQ(All<TableEntry>().size(), 1u);
    EXPECT_EQ(All<TableSearchEntry>().size(), 1u);
    TableSearchEntry* boxes = Named<TableSearchEntry>("cases");
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(Items(*boxes), (std::vector<std::string>{"Femme", "Homme", "<Autre & co>"}));
    for (unsigned i = 0; i < boxes->GetCount(); ++i)
        EXPECT_FALSE(boxes->IsChecked(i));
    // The identities run parallel to the boxes: number 1 is the row shown as "Homme". A tick can
    // only be turned into the right identity while both keep the same order.
    ASSERT_EQ(boxes->GetIdentities().GetSize(), 3u);
    EXPECT_TRUE(Same(boxes->GetIdentities().GetElement(1), male));
    TableEntry* list = Named<TableEntry>("liste");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetParameters().GetSize(), list->GetNbCommonParameters()) << "no rows of its own";
    dialoganswers::Screenshot(frame, "table-entries");
}

TEST_F(TableEntryTest, TheListIsInDisplayOrderThenByRowAndAPickWritesItsRow)
{
    const DbId zebra = AddToList("Zebre", 0);    // same order as "Femme", later row
    const DbId first = AddToList("Avant", -1);
    AddEntry(kOrdinary, NormalGuiElement::TableType, kSex, Blob("sexe"));
    AddEntry(kOrdinary, NormalGuiElement::TableType, kSex, Blob("sexe bis"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    TableEntry* entry = Named<TableEntry>("sexe");
    ASSERT_NE(entry, nullptr);
    // Sorted by display order first: "Avant" with -1, then the two rows with 0, where "Femme" was
    // stored before "Zebre", then the fixture's other two.
    EXPECT_EQ(Items(*entry), (std::vector<std::string>{"Avant", "Femme", "Zebre", "Homme", "<Autre & co>"}));
    // The two added rows stand before "Homme", which moves it from item 1 to item 3; the selection
    // has to be found by identity, not by a fixed position.
    EXPECT_EQ(entry->GetSelection(), 3) << "the stored value";
    EXPECT_EQ(entry->GetValue().utf8_string(), "Homme");
    // Filling the list and selecting the stored row must not count as an edit, or merely opening a
    // card would leave it with a change to save.
    EXPECT_FALSE(Record().IsModified());

    Pick(*entry, 2);
    EXPECT_TRUE(Same(RecordValue(), zebra));
    EXPECT_EQ(Named<TableEntry>("sexe bis")->GetSelection(), 2) << "the field's other entry follows";
    EXPECT_EQ(entry->GetSelection(), 2);
    Pick(*entry, 2);
    EXPECT_TRUE(Same(RecordValue(), zebra)) << "picking the selected item again keeps it";
    // A pick changes the record only; it takes the Save that follows to bring "Avant" into the
    // database, which StoredValue then reads.
    Pick(*entry, 0);
    ASSERT_TRUE(opened->Save(false));
    EXPECT_TRUE(Same(StoredValue(card), first));
}

TEST_F(TableEntryTest, StoredRecordsAreShownWithoutBeingWrittenAndNewOnesTakeTheFirstValue)
{
    AddEntry(kOrdinary, NormalGuiElement::TableType, kSex, Blob("sexe"));
    const DbId unset = StoreCardWith(DbId(DbId::NEW_ID), "Sans");
    const DbId gone = StoreCardWith(other, "Parti");
    // Removed after the card was stored with it, so the card keeps an identity that the list no
    // longer offers. From here on the list has two items, "Femme" and "Homme".
    RemoveFromList(other);

    const struct {
        const char* what;
        DbId record;
        bool readOnlyHost;
    } stored[] = {
        {"unset value", unset, false},
        {"row no longer listed", gone, false},
        {"unset value, read-only", unset, true},
        {"listed value, read-only", card, true},
    };
    for (const auto& c : stored) {
        // Whether the host is read-only is given when the frame is made, so each case needs a
        // frame of its own; the old one is deleted with what it holds.
        delete frame;
        frame = new HostFrame(c.readOnlyHost);
        frame->SetSize(wxSize(800, 900));
        ASSERT_NE(Open(kOrdinary, c.record), nullptr) << c.what;
        TableEntry* entry = Only<TableEntry>();
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(Items(*entry), (std::vector<std::string>{"Femme", "Homme"})) << c.what;
        EXPECT_EQ(entry->IsEnabled(), !c.readOnlyHost) << c.what;
        // The fixture's card holds "Homme", item 1 of the two left. The unset and the unlisted
        // value both have no item, so nothing may be selected, not even the first row.
        const int expected = c.record == card ? 1 : wxNOT_FOUND;
        EXPECT_EQ(entry->GetSelection(), expected) << c.what;
        // Reports a change of the root record's table, which makes the entry load its value again;
        // a first row slipped in at that point would alter a stored card unasked.
        opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
        EXPECT_EQ(entry->GetSelection(), expected) << c.what << ": a reload shows the same";
        EXPECT_EQ(entry->GetValue().empty(), expected == wxNOT_FOUND) << c.what;
        EXPECT_FALSE(Record().IsModified()) << c.what;
        Close();
    }
    EXPECT_FALSE(Same(StoredValue(unset), female)) << "the unset value stays unset";
    EXPECT_TRUE(Same(StoredValue(gone), other)) << "the unlisted row stays stored";

    // A new record takes the first value as default and value, without counting as a change;
    // a pick survives a reload.
    delete frame;
    frame = new HostFrame(false);
    frame->SetSize(wxSize(800, 900));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    TableEntry* entry = Only<TableEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSelection(), 0);
    // Unlike a stored card, the new one has the value in its record as soon as it is shown, so
    // saving without touching the list would store "Femme".
    EXPECT_TRUE(Same(RecordValue(), female));
    EXPECT_FALSE(Record().IsModified());
    Pick(*entry, 1);
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(entry->GetSelection(), 1);
    ASSERT_TRUE(opened->Save(false));
    // The id is asked of the record after the save, because the window was opened with NEW_ID and
    // the card has its own identity only once stored.
    EXPECT_TRUE(Same(StoredValue(Record().GetConfigurableWindowData()), male));

    // With an empty list nothing is selected and nothing written, new record or not.
    RemoveFromList(female);
    // "Autre" went at the start of the test, so with these two the list is empty.
    RemoveFromList(male);
    for (const DbId& record : {card, DbId(DbId::NEW_ID)}) {
        ASSERT_NE(Open(kOrdinary, record), nullptr);
        entry = Only<TableEntry>();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetCount(), 0u);
        EXPECT_EQ(entry->GetSelection(), wxNOT_FOUND);
        EXPECT_FALSE(Record().IsModified());
        // An event carrying wxNOT_FOUND (-1) must be ignored: used as an index into an empty list
        // it would read outside it.
        Pick(*entry, wxNOT_FOUND);
        EXPECT_FALSE(Record().IsModified()) << "no item, nothing written";
    }
    Close();
    // The card still holds "Homme" although its row is gone, which shows that opening it over an
    // empty list left the stored value alone.
    EXPECT_TRUE(Same(StoredValue(card), male));
}

TEST_F(TableEntryTest, TheSearchComboGivesIdentityEqualsOnlyOnceSomethingIsSelected)
{
    const DbId femaleCard = StoreCardWith(female, "Martin");
    StoreCardWith(DbId(DbId::NEW_ID), "Sans");
    AddEntry(kSearch, NormalGuiElement::TableType, kSex, Blob("sexe"));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    TableEntry* entry = Only<TableEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSelection(), wxNOT_FOUND) << "a search starts unrestricted";
    EXPECT_FALSE(Criteria().HasCriterions());

    // A default search value selects its row without writing the search record, and stays
    // through a reload; one naming no listed row selects the first.
    const DbId before = RecordValue();
    // "Autre" is item 2 of the three, so the identity in the buffer, not the first row, decides
    // the selection.
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kSex), Serialised(other));
    EXPECT_EQ(entry->GetSelection(), 2);
    // Compared as texts because the search record's value may be unset, and Same gives false for
    // unset ids even when they are equal.
    EXPECT_EQ(RecordValue().Marshall(), before.Marshall());
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(entry->GetSelection(), 2);
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kSex),
                                                                     Serialised(DbId(true, 999, 0, 9, 9, 999)));
    EXPECT_EQ(entry->GetSelection(), 0);
    // The fallback to item 0 is a real restriction, not just a display: the search gives the
    // "Femme" card and leaves out the "Homme" and the unset one.
    EXPECT_EQ(Found(), std::vector<int32_t>{femaleCard.GetId()});

    // Returns a pointer into the criteria it is given, so the caller must keep them in a variable
    // for as long as it uses the result. Null means no criterion on the field, or more than one;
    // Exists is asked at both levels before Get.
    const auto criterionOf = [](const CW::SearchCriterions& criteria) -> const CW::SearchCriterions::Criterion* {
        const auto& bank = criteria.GetSearchTree().TableEntries;
        if (!bank.Exists(kSex.Sub()) || !bank.Get(kSex.Sub()).Exists(kSex.Index()))
            return nullptr;
        const auto& list = bank.Get(kSex.Sub()).Get(kSex.Index());
        return list.GetSize() == 1 ? &list.GetElement(0) : nullptr;
    };
    Pick(*entry, 1);
    {
        const CW::SearchCriterions criteria = Criteria();
        const CW::SearchCriterions::Criterion* criterion = criterionOf(criteria);
        ASSERT_NE(criterion, nullptr);
        EXPECT_EQ(criterion->Type, CW::SearchCriterions::IdEquals);
        EXPECT_TRUE(Same(criterion->Id, male));
        // The identity travels in Id alone; the text value and the list of identities, which the
        // check boxes use, stay empty.
        EXPECT_TRUE(criterion->Value.IsEmpty());
        EXPECT_EQ(criterion->GetNbIdElements(), 0u);
    }
    EXPECT_EQ(Found(), std::vector<int32_t>{card.GetId()});

    // Text typed into the box selects nothing.
    entry->SetValue("Hom");
    EXPECT_EQ(entry->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(Criteria().HasCriterions());
    Buffer bad(100u);
    bad << uint32_t{12345};
    // Four bytes that are no serialised identity: the entry raises the error instead of selecting
    // the first row, as it does for a readable identity that is not listed.
    EXPECT_THROW(entry->OnSetDefaultSearchParameterValue(bad), DeserialiseError);
}

TEST_F(TableEntryTest, TheCheckBoxesGiveIdentityInUnlessNoneOrAllAreTicked)
{
    const DbId femaleCard = StoreCardWith(female, "Martin");
    const DbId otherCard = StoreCardWith(other, "Autre");
    StoreCardWith(DbId(DbId::NEW_ID), "Sans");
    AddEntry(kSearch, NormalGuiElement::TableSearchType, kSex, Blob("cases"));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    TableSearchEntry* entry = Only<TableSearchEntry>();
    ASSERT_NE(entry, nullptr);

    // No tick and three ticks out of three both mean no restriction, so cards with an unset value
    // are not shut out when everything is ticked. Ticking 2 and then 0 still lists "Femme" before
    // "Autre": the identities follow the order of the boxes, not that of the ticks.
    const struct {
        std::vector<unsigned> ticked;
        std::vector<DbId> listed;  // empty: no criterion
        std::vector<int32_t> found;
    } cases[] = {
        {{}, {}, {}},
        {{0, 1, 2}, {}, {}},
        {{2, 0}, {female, other}, {femaleCard.GetId(), otherCard.GetId()}},
        {{1}, {male}, {card.GetId()}},
    };
    for (const auto& c : cases) {
        // The same control serves all the cases, so the ticks of the previous one are cleared
        // first.
        for (unsigned i = 0; i < entry->GetCount(); ++i)
            entry->Check(i, false);
        for (unsigned i : c.ticked)
            entry->Check(i, true);
        const CW::SearchCriterions criteria = Criteria();
        const std::string what = std::to_string(c.ticked.size()) + " ticked";
        if (c.listed.empty()) {
            EXPECT_FALSE(criteria.HasCriterions()) << what;
            continue;
        }
        const auto& list = criteria.GetSearchTree().TableEntries.Get(kSex.Sub()).Get(kSex.Index());
        ASSERT_EQ(list.GetSize(), 1u) << what;
        const CW::SearchCriterions::Criterion& criterion = list.GetElement(0);
        EXPECT_EQ(criterion.Type, CW::SearchCriterions::IdIn) << what;
        // The criterion's own identity stays unset; the ticked rows are in its element list, even
        // when there is just one, as in the last case.
        EXPECT_EQ(criterion.GetDbId().Marshall(), DbId().Marshall()) << what;
        ASSERT_EQ(criterion.GetNbIdElements(), c.listed.size()) << what;
        for (uint32_t i = 0; i < c.listed.size(); ++i)
            EXPECT_TRUE(Same(criterion.GetIdElement(i), c.listed[i])) << what << " #" << i;
        std::vector<int32_t> expected = c.found;
        // Sorted so that the comparison does not depend on the order in which the cards were
        // stored.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Found(), expected) << what;
    }

    // It never touches the record, not even for a default search value.
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kSex), Serialised(female));
    EXPECT_FALSE(Record().IsModified());
    // The last case left box 1 ticked. The default value named "Femme", box 0, so a tick there
    // would show that the entry had taken it.
    for (unsigned i = 0; i < entry->GetCount(); ++i)
        EXPECT_EQ(entry->IsChecked(i), i == 1) << i;
}

TEST_F(TableEntryTest, DescriptionsListTheValuesBase64InJsonAndEscapedInHtml)
{
    const DbId combo = AddEntry(kOrdinary, NormalGuiElement::TableType, kSex, Blob("Sexe <&>"));
    const DbId boxes = AddEntry(kSearch, NormalGuiElement::TableSearchType, kSex, Blob("Sexe"));
    // Sits on another table's field whose value list is empty, for the description of an entry
    // without choices.
    const DbId empty = AddEntry(kOrdinary, NormalGuiElement::TableType, kSex, Blob("Vide"), kOtherTable);
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_1");
    // The three descriptions share this counter and take one number each, in the order of the
    // calls: 7, 8 and 9, which leaves 10 at the end. Changing that order would change the expected
    // ids.
    global.nextHtmlId = 7;
    const Description one = DescribeEntry(&TableEntry::HtmlGenerator, combo, global);
    const Description two = DescribeEntry(&TableSearchEntry::HtmlGenerator, boxes, global);
    const Description three = DescribeEntry(&TableEntry::HtmlGenerator, empty, global);
    // The element part is built from the stored row with the program's own conversion, so this
    // test fixes only the text around it and the entry's own "config".
    const auto element = [](const DbId& row) {
        return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
            CW::Element::ParseElementConfiguration(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData())));
    };
    const std::string f = S(CW::HtmlGeneratorExportId(female)), m = S(CW::HtmlGeneratorExportId(male)),
                      o = S(CW::HtmlGeneratorExportId(other));
    const auto b64 = [](const char* name) { return S(Base64::EncodeStr(MyString("%s", name))); };
    // Names are Base64 in the JSON, so "<Autre & co>" needs no escaping there; the HTML options
    // carry it as "&lt;Autre &amp; co&gt;".
    const std::string choices = "{\"id\":\"" + f + "\",\"name\":\"" + b64("Femme") + "\"},{\"id\":\"" + m +
                                "\",\"name\":\"" + b64("Homme") + "\"},{\"id\":\"" + o + "\",\"name\":\"" +
                                b64("<Autre & co>") + "\"}";
    const std::string options = "<option value='" + f + "'>Femme</option><option value='" + m +
                                "'>Homme</option><option value='" + o + "'>&lt;Autre &amp; co&gt;</option></select>";

    EXPECT_EQ(one.json, "{\"type\":\"table-entry\",\"element\":" + element(combo) +
                            ",\"config\":{\"field\":\"_-10,3,0,0\", \"choices\":[" + choices + "]},\"children\":[]}");
    EXPECT_EQ(one.label, "<label for='input_7'>Sexe &lt;&amp;&gt;</label>");
    EXPECT_TRUE(one.hasLabel);
    // With no record at hand, the first row's identity stands as both value and default value,
    // while db_value is empty.
    EXPECT_EQ(one.html, "<select id='select_7' writable='1' window='view_1' class='field table_entry' "
                        "field='_-10,3,0,0' value='" + f + "' default_value='" + f + "' db_value=''>" + options);
    EXPECT_EQ(two.json, "{\"type\":\"table-search-entry\",\"element\":" + element(boxes) +
                            ",\"config\":{\"field\":\"_-10,3,0,0\", \"choices\":[" + choices + "]},\"children\":[]}");
    // The check-box kind is described by the same select as the combo box, class included; the
    // type in the JSON is what tells them apart.
    EXPECT_EQ(two.html, "<select id='select_8' writable='1' window='view_1' class='field table_entry' "
                        "field='_-10,3,0,0' value='" + f + "' default_value='" + f + "' db_value=''>" + options);
    EXPECT_EQ(three.json, "{\"type\":\"table-entry\",\"element\":" + element(empty) +
                              ",\"config\":{\"field\":\"_-10,4,0,0\", \"choices\":[]},\"children\":[]}");
    // Without rows there is no first identity to fall back on, so value and default value are
    // empty and the select closes at once.
    EXPECT_EQ(three.html, "<select id='select_9' writable='1' window='view_1' class='field table_entry' "
                          "field='_-10,4,0,0' value='' default_value='' db_value=''></select>");
    EXPECT_EQ(global.nextHtmlId, 10u);
}

}  // namespace
