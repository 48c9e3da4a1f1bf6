#pragma once

// What the result-list tests stand on: the field entries' world (a real "Tulvo.db3" from the
// packaged script, the card table with a field of every kind, an ordinary and a search window
// opened through GetInstance), plus a small list element derived from ListResultInterface that
// shows the cards in a ListResultBaseElement, placed in the opened window. Its search is the
// plain search of the prepared criteria unless a test replaces it; it records what reaches it.
//
//   ListResultTest fixture:
//     DbId a = StoreCard({{entrytest::kName, "Martin"}, {entrytest::kInteger, "10"}});
//     TestList* list = MakeList(Section({entrytest::kName, entrytest::kInteger}));
//     EXPECT_EQ(Column(*list, 0), (std::vector<std::string>{...}));

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/sizer.h>

#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace listresulttest {

namespace CW = ConfigurableWindow;
using entrytest::Slot;

// A date-time field, which the card table's type does not declare: a list reads its column
// all the same.
inline const Slot kStamp{CW::Configuration::TextStorageType, 1, 4, CW::Configuration::DateTimeFieltType,
                         "Horodatage"};

// A list of the card table, its view a ListResultBaseElement filling the panel.
class TestList : public CW::ListResultInterface {
public:
    using Rows_t = MyArray<MyArray<MyString>>;

    TestList(CW::SelectedEntryWindow* window, bool menuOnlyWithRelation = false, bool withCheckBoxes = false);

    // The element's section, read as a stored configuration is (ends with a search).
    void Load(const Buffer& section) { OnLoadConfiguration(section); }
    Buffer Save()
    {
        Buffer section(100u);
        OnSaveConfiguration(section);
        return section;
    }
    MyArray<CW::ViewConfigurator::ParameterEntry_t> Rows()
    {
        MyArray<CW::ViewConfigurator::ParameterEntry_t> rows;
        OnAppendParameters(rows);
        return rows;
    }
    void Set(uint32_t row, const CW::ViewConfigurator::ParameterValue_t& value)
    {
        OnSetParameter(row, value);
    }
    using CW::ListResultInterface::AssignMenu;

    CW::ListResultBaseElement& View() { return *view; }

    // --- ListResultInterface ---------------------------------------------------------------
    Rows_t PerformSearch(CW::SearchCriterions& criterions) override;
    DbId GetRelationId(const DbId& entry) override;
    void OnItemSelected(const DbId& entry) override { chosen.push_back(entry); }
    ResultCollection* GetListPtr() override { return view; }

    // --- element tree ------------------------------------------------------------------------
    void ChangeEntry() override {}
    void OnGetSearchCriterions(CW::SearchCriterions&, const CW::RelationPath&) override {}
    MyString GetDefaultName() override { return MyString("Liste"); }

    // Replaces the plain search when set.
    std::function<Rows_t(CW::SearchCriterions&)> search;
    int searches = 0;
    // The criteria of the last search, as given.
    std::vector<CW::SearchCriterions> criteria;
    std::vector<DbId> chosen;
    // Relation rows by record local id; others have DbId::INVALID_ID.
    std::map<int64_t, DbId> relations;

private:
    CW::ListResultBaseElement* view;
};

// The list's section: version 45789, the columns of `slots` (their labels as titles), the
// configured menu entries and the three scripts; `version` 82136 leaves the scripts out and 0
// the lists too.
struct SectionShape {
    std::vector<Slot> columns;
    std::vector<std::pair<std::string, Buffer>> menu;
    std::string pre, post, replace;
    uint32_t version = CW::ListResultInterface::PARAMETERS_VERSION;
};
// The column selection of `slots` on the card table.
inline CW::GridCellFieldsSelector::DatabaseValue_t Columns(const std::vector<Slot>& slots)
{
    CW::GridCellFieldsSelector::DatabaseValue_t columns(entrytest::kCards);
    for (const Slot& slot : slots) {
        columns.fields.AddElement(entrytest::FieldOf(slot));
        columns.names.AddElement(MyString("%s", slot.label));
    }
    return columns;
}

// The section of `shape` (inline, like Columns: programs without the list fixture use them).
inline Buffer Section(const SectionShape& shape)
{
    Buffer section(100u);
    section << shape.version;
    CW::GridCellFieldsSelector::FromDbValueToString(Columns(shape.columns)).Serialise(section);
    if (shape.version == 0)
        return section;
    MyArray<Buffer> actions;
    MyArray<MyString> labels;
    for (const auto& [label, action] : shape.menu) {
        labels.AddElement(MyString("%s", label.c_str()));
        actions.AddElement(action);
    }
    actions.Serialise(section);
    labels.Serialise(section);
    if (shape.version == CW::ListResultInterface::PARAMETERS_VERSION) {
        MyString("%s", shape.pre.c_str()).Serialise(section);
        MyString("%s", shape.post.c_str()).Serialise(section);
        MyString("%s", shape.replace.c_str()).Serialise(section);
    }
    return section;
}

// The shown texts of column `column`, line by line.
std::vector<std::string> Column(const CW::ListResultBaseElement& view, long column);
// The local ids of the records shown, line by line.
std::vector<int64_t> Shown(CW::ListResultBaseElement& view);
// The local ids of `ids`.
std::vector<int64_t> Ids(const MyArray<DbId>& ids);

// The element tree's view of the world, with a list in the opened ordinary window.
class ListResultTest : public entrytest::EntryTest {
protected:
    void TearDown() override;
    // Opens the ordinary window on the stored card (once) and puts a new list in it, loaded
    // with `section`. The list lives until the test ends or DropList.
    TestList* MakeList(const Buffer& section, bool menuOnlyWithRelation = false, bool withCheckBoxes = false);
    void DropList();

    TestList* list = nullptr;
};

}  // namespace listresulttest
