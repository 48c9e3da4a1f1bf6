// The list result base and its list view on real cards: the stored section, the designer's
// rows, the search cycle with its scripts, the row menu, sorting, refreshes and the per-user
// state.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyTimestamp.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/ListResultTestSupport.h"

namespace listresulttest {
namespace {

using entrytest::kInteger;
using entrytest::kName;
using Menu = CW::ListResultInterface::Menu;
using Row = CW::ViewConfigurator::ParameterEntry_t;
using Cell = CW::ViewConfigurator::ParameterValue_t;

void ClickColumn(CW::ListResultBaseElement& view, int column)
{
    wxListEvent event(wxEVT_LIST_COL_CLICK, view.GetId());
    event.SetEventObject(&view);
    event.m_col = column;
    view.GetEventHandler()->ProcessEvent(event);
}

void SendLineEvent(CW::ListResultBaseElement& view, wxEventType type, long line)
{
    wxListEvent event(type, view.GetId());
    event.SetEventObject(&view);
    event.m_itemIndex = line;
    view.GetEventHandler()->ProcessEvent(event);
}

// --- the stored section ---------------------------------------------------------------------

struct SectionCase {
    uint32_t version;
    size_t labels;
    bool scripts;
};

TEST_F(ListResultTest, SectionVersionsReadTheirFieldsAndTheViewSection)
{
    const std::vector<SectionCase> cases = {
        {CW::ListResultInterface::PARAMETERS_VERSION, 2, true},
        {CW::ListResultInterface::PARAMETERS_VERSION_MENUS, 2, false},
        {CW::ListResultInterface::PARAMETERS_VERSION_VIEW_ONLY, 0, false},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.version);
        SectionShape shape;
        shape.columns = {kName, kInteger};
        shape.menu = {{"Ouvrir", Buffer(100u)}, {"Imprimer", Buffer(100u)}};
        shape.pre = "a = 1";
        shape.post = "b = 2";
        shape.replace = "c = 3";
        shape.version = c.version;
        CW::ListResultBaseElement::ParametersCallback_t view{entrytest::kCards, {}};
        const auto read = CW::ListResultInterface::ParseListResultInterfaceParameters(
            Section(shape), Callback<Buffer>(Callback<Buffer>::StaticCallBackWithUserData<
                                            CW::ListResultBaseElement::ParametersCallback_t*>(
                               [](const Buffer& b, CW::ListResultBaseElement::ParametersCallback_t*& data) {
                                   CW::ListResultBaseElement::ParseParametersCallback(b, *data);
                               },
                               &view)));
        EXPECT_EQ(view.parameters.titles.GetSize(), 2u);
        EXPECT_EQ(read.menuLabels.GetSize(), c.labels);
        EXPECT_EQ(read.menuActions.GetSize(), c.labels);
        EXPECT_EQ(entrytest::S(read.preSearchScript), c.scripts ? "a = 1" : "");
        EXPECT_EQ(entrytest::S(read.postSearchScript), c.scripts ? "b = 2" : "");
        EXPECT_EQ(entrytest::S(read.replaceSearchScript), c.scripts ? "c = 3" : "");
    }
}

TEST_F(ListResultTest, UnknownOrEmptySectionGivesDefaultsAndBadListsRaise)
{
    for (const Buffer& section : {Buffer(100u), Buffer(100u) << uint32_t(7) << uint32_t(1)}) {
        int calls = 0;
        uint32_t size = 99;
        const auto read = CW::ListResultInterface::ParseListResultInterfaceParameters(
            section, Callback<Buffer>(Callback<Buffer>::StaticCallBackWithUserData<std::pair<int*, uint32_t*>>(
                         [](const Buffer& b, std::pair<int*, uint32_t*>& out) {
                             ++*out.first;
                             *out.second = b.GetSize();
                         },
                         {&calls, &size})));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(size, 0u) << "the view takes its defaults from an empty buffer";
        EXPECT_EQ(read.menuLabels.GetSize(), 0u);
    }
    Buffer bad(100u);
    bad << CW::ListResultInterface::PARAMETERS_VERSION;
    MyString().Serialise(bad);
    bad << uint32_t(2) << uint32_t(0);
    EXPECT_THROW(CW::ListResultInterface::ParseListResultInterfaceParameters(bad, Callback<Buffer>()), DeserialiseError);
}

TEST_F(ListResultTest, SavedSectionIsTheCurrentVersionAndReadsBack)
{
    SectionShape shape;
    shape.columns = {kName};
    shape.menu = {{"Ouvrir", Buffer(100u) << int32_t(5)}};
    shape.post = "x = 1";
    shape.version = CW::ListResultInterface::PARAMETERS_VERSION_MENUS;
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    const Buffer saved = made->Save();
    uint32_t version = 0;
    saved >> version;
    EXPECT_EQ(version, CW::ListResultInterface::PARAMETERS_VERSION);
    saved.ResetSeekPosition();
    shape.version = CW::ListResultInterface::PARAMETERS_VERSION;
    shape.post.clear();
    const Buffer expected = Section(shape);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.GetDataPtr()), saved.GetSize()),
              std::string(reinterpret_cast<const char*>(expected.GetDataPtr()), expected.GetSize()));
}

// --- the designer's rows --------------------------------------------------------------------

TEST_F(ListResultTest, MenuCountRowResizesTheConfiguredEntries)
{
    SectionShape shape;
    shape.columns = {kName};
    shape.menu = {{"Un", Buffer(100u) << int32_t(1)}, {"Deux", Buffer(100u)}, {"Trois", Buffer(100u)}};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    MyArray<Row> rows = made->Rows();
    // Resultats, the count, two rows per entry, three scripts.
    ASSERT_EQ(rows.GetSize(), 1u + 1u + 6u + 3u);
    EXPECT_EQ(entrytest::S(rows.GetElement(0).name), "Resultats");
    EXPECT_EQ(entrytest::S(rows.GetElement(1).name), "Menu : Nb entrees");
    EXPECT_EQ(rows.GetElement(1).value.number, 3);
    EXPECT_EQ(rows.GetElement(1).maximum, 100);
    EXPECT_EQ(entrytest::S(rows.GetElement(4).name), "Menu 2 : label");
    EXPECT_EQ(entrytest::S(rows.GetElement(5).name), "Menu 2 : action");
    EXPECT_EQ(entrytest::S(rows.GetElement(8).name), "Scripts : Pre");
    EXPECT_EQ(entrytest::S(rows.GetElement(10).name), "Scripts : Replace");

    // The action cells: "..." for a configured action, nothing for an empty one.
    for (uint32_t r : {3u, 5u}) {
        CW::CustomSelector::DisplayStringData_t shown(rows.GetElement(r).value.customText);
        rows.GetElement(r).displayCallback(shown);
        EXPECT_EQ(entrytest::S(shown.displayText), r == 3 ? "..." : "");
    }

    Cell count;
    count.number = 1;
    made->Set(1, count);
    EXPECT_EQ(made->GetParameters().menuLabels.GetSize(), 1u);
    EXPECT_EQ(made->GetParameters().menuActions.GetSize(), 1u);
    EXPECT_EQ(entrytest::S(made->GetParameters().menuLabels.GetElement(0)), "Un");
    count.number = 4;
    made->Set(1, count);
    ASSERT_EQ(made->GetParameters().menuLabels.GetSize(), 4u);
    EXPECT_EQ(entrytest::S(made->GetParameters().menuLabels.GetElement(3)), "");
    EXPECT_EQ(made->GetParameters().menuActions.GetElement(3).GetSize(), 0u);
    // The rows after the count address the new entries: entry 4's label is row 1 + 7.
    Cell label;
    label.text = MyString("Quatre");
    made->Set(8, label);
    EXPECT_EQ(entrytest::S(made->GetParameters().menuLabels.GetElement(3)), "Quatre");
    Cell script;
    script.script = MyString("y = 2");
    made->Set(1 + 8 + 2, script);
    EXPECT_EQ(entrytest::S(made->GetParameters().postSearchScript), "y = 2");
}

// --- the search cycle -------------------------------------------------------------------------

TEST_F(ListResultTest, ScriptsChangeCriteriaRowsOrReplaceTheSearch)
{
    StoreCard({{kName, "Martin"}});
    StoreCard({{kName, "Bernard"}});
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Column(made->View(), 0), (std::vector<std::string>{"Bernard", "Dupont", "Martin"}));
    const int plain = made->searches;

    // Pre narrows the criteria the element searches with.
    Cell pre;
    pre.script = MyString(
        "SearchCriterionAddCriterion(search_criterion_id, RelationPathGetRoot(), 3, 1, 0, 0, "
        "SearchCriterionGetStringCriterion(SearchCriterionGetCriterionTypeEquals(), 'Martin'))");
    made->Set(1 + 1, pre);
    made->View().RefreshContent();
    EXPECT_EQ(made->searches, plain + 1);
    EXPECT_EQ(Column(made->View(), 0), (std::vector<std::string>{"Martin"}));

    // Post changes the rows the search gave.
    pre.script = MyString();
    made->Set(2, pre);
    Cell post;
    post.script = MyString("SearchCriterionSetSearchResultEntry(search_result_id, 0, 1, 'Zorro')");
    made->Set(3, post);
    made->View().RefreshContent();
    EXPECT_EQ(made->View().GetItemCount(), 3);
    EXPECT_EQ(Column(made->View(), 0).back(), "Zorro");

    // Replace runs instead of the search, from the previous rows; Pre and Post do not run.
    const int before = made->searches;
    post.script = MyString("error('post must not run')");
    made->Set(3, post);
    Cell replace;
    replace.script = MyString("SearchCriterionSuppressSearchResultRow(search_result_id, 0)");
    made->Set(4, replace);
    made->View().RefreshContent();
    EXPECT_EQ(made->searches, before);
    EXPECT_EQ(made->View().GetItemCount(), 2);
    made->View().RefreshContent();
    EXPECT_EQ(made->View().GetItemCount(), 1);
}

TEST_F(ListResultTest, RepeatedIdentityShowsTheMessageAndEmptiesTheList)
{
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->View().GetItemCount(), 1);
    made->search = [](CW::SearchCriterions& criterions) {
        TestList::Rows_t rows = criterions.PerformSearch(false);
        rows.AddElement(rows.GetElement(0));
        return rows;
    };
    wxTEST_DIALOG(made->View().RefreshContent(),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refresh error"));
    EXPECT_EQ(made->View().GetItemCount(), 0);
    EXPECT_EQ(made->View().GetResults().GetSize(), 0u);
    made->search = nullptr;
    made->View().RefreshContent();
    EXPECT_EQ(made->View().GetItemCount(), 1) << "the next search starts afresh";
}

std::vector<std::string>& RaisedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepRaisedLine(const MyString& text)
{
    RaisedLines().push_back(entrytest::S(text));
}

// The row of a search without any cell, where an identity text would stand.
constexpr const char* kNoCell = "<no cell>";

struct IdentityCase {
    std::vector<std::string> texts;
    // "listed", "message" (a repeated identity), or the function whose error is raised.
    std::string outcome;
};

// The identities a search's rows are filed under are ExtractID's, in every form a row can
// carry (signed, white space first, a piece too long to read where it stands, the synchronised
// form with its local part, the new-record one), a large search's read in parts as a small
// one's, and rows alike in the sorted column stand in the order of their identities; the first
// unreadable row in order decides: an identity ExtractID refuses (logged once, however many
// parts meet one) or a row without a cell raises, a repeated identity before it shows the
// message instead.
TEST_F(ListResultTest, IdentitiesAreExtractIdsAndTheFirstUnreadableRowDecides)
{
    const std::vector<IdentityCase> cases = {
        {{"5", "+6", " 7", "0000000000000000000000000000000000008", "1|2|3|9", "10", "11", "-12", "13"}, "listed"},
        {{"13", "5", "-1", "1|2|3|9", "-12", "7"}, "listed"},
        {{"5", "6", "x7", "8", "9", "10", "11", "12 ", "13"}, "ExtractID"},
        {{"5", "6", "7", "8", "1|2", "10", "11", "12", "x"}, "ExtractID"},
        {{"5", "6", "5", "x", "9", "10", "11", "12", "13"}, "message"},
        {{"5", "6", "7", "x", "9", "10", "5", "12", "13"}, "ExtractID"},
        {{"5", "6", kNoCell, "8", "9", "x", "11", "12", "13"}, "GetElement"},
    };
    const uint32_t inParts = CW::ListResultInterface::ResultCollection::rowsIdentifiedInParts;
    const uint32_t inRuns = CW::ListResultBaseElement::rowsSortedInRuns;
    SectionShape shape;
    shape.columns = {kName};
    for (const uint32_t threshold : {inParts, 1u}) {
        CW::ListResultInterface::ResultCollection::rowsIdentifiedInParts = threshold;
        CW::ListResultBaseElement::rowsSortedInRuns = threshold == 1 ? 1 : inRuns;
        for (const IdentityCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.texts[2] << " .. " << c.texts.back() << ", parts from " << threshold);
            TestList* made = MakeList(Section(shape));
            ASSERT_NE(made, nullptr);
            made->search = [&c](CW::SearchCriterions&) {
                TestList::Rows_t rows;
                for (const std::string& text : c.texts) {
                    MyArray<MyString> row;
                    if (text != kNoCell) {
                        row.AddElement(MyString("%s", text.c_str()));
                        row.AddElement(MyString("N"));
                    }
                    rows.AddElement(row);
                }
                return rows;
            };
            RaisedLines().clear();
            const MyException::LineWriter previous = MyException::SetLineWriter(&KeepRaisedLine);
            std::string raised;
            try {
                if (c.outcome == "message") {
                    wxTEST_DIALOG(made->View().RefreshContent(),
                                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refresh error"));
                } else {
                    made->View().RefreshContent();
                }
            } catch (const MyException& error) {
                raised = entrytest::S(error.GetFunctionName());
            }
            MyException::SetLineWriter(previous);
            CW::ListResultBaseElement& view = made->View();
            if (c.outcome == "listed") {
                EXPECT_EQ(raised, "");
                ASSERT_EQ(view.GetItemCount(), static_cast<int>(c.texts.size()));
                for (uint32_t row = 0; row < c.texts.size(); ++row)
                    EXPECT_EQ(entrytest::S(view.GetEntryIdFromEntryId(row).Marshall()),
                              entrytest::S(CW::SearchCriterions::ExtractID(MyString("%s", c.texts[row].c_str())).Marshall()))
                        << c.texts[row];
                const int32_t ascending = view.GetSortDirection() == 1 ? 1 : -1;
                for (long line = 1; line < view.GetItemCount(); ++line)
                    EXPECT_EQ(view.GetEntryIdFromEntryId(view.GetElementIdByListIndex(line - 1))
                                      .Compare(view.GetEntryIdFromEntryId(view.GetElementIdByListIndex(line))),
                              -ascending)
                        << line;
            } else if (c.outcome == "message") {
                EXPECT_EQ(raised, "");
                EXPECT_EQ(view.GetResults().GetSize(), 0u);
            } else {
                EXPECT_EQ(raised, c.outcome);
                EXPECT_EQ(std::count_if(RaisedLines().begin(), RaisedLines().end(),
                                        [&c](const std::string& line) { return line.find(c.outcome) != std::string::npos; }),
                          1);
            }
            DropList();
        }
    }
    CW::ListResultInterface::ResultCollection::rowsIdentifiedInParts = inParts;
    CW::ListResultBaseElement::rowsSortedInRuns = inRuns;
}

// A list finds each of its records by identity, records whose identities share a slot of its
// index (79 slots for a few rows: ids 79 apart) and those placed past them included, in a
// larger search too, and tells a repeated identity wherever the repeat stands. An index
// made empty grows as rows are filed.
TEST_F(ListResultTest, EachListedRecordIsFoundByItsIdentityAndNoOtherIs)
{
    struct Case {
        std::vector<int32_t> listed;
        std::vector<int32_t> absent;
        bool repeated;
    };
    std::vector<int32_t> many;
    for (int32_t id = 1; id <= 400; ++id)
        many.push_back(id * 79 + 5);
    const std::vector<Case> cases = {
        {{5, 84, 163, 6, 7}, {242, 8, 4, -5}, false},
        {{78, 157, 0, 79}, {1, 236}, false},
        {many, {5, 401 * 79 + 5, 6}, false},
        {{5, 84, 163, 84}, {}, true},
        {{5, 6, 7, 8, 5}, {}, true},
    };
    SectionShape shape;
    shape.columns = {kName};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listed.size() << " rows from " << c.listed.front());
        TestList* made = MakeList(Section(shape));
        ASSERT_NE(made, nullptr);
        made->search = [&c](CW::SearchCriterions&) {
            TestList::Rows_t rows;
            for (const int32_t id : c.listed) {
                MyArray<MyString> row;
                row.AddElement(MyString("%d", static_cast<int>(id)));
                row.AddElement(MyString("N"));
                rows.AddElement(row);
            }
            return rows;
        };
        CW::ListResultBaseElement& view = made->View();
        if (c.repeated) {
            wxTEST_DIALOG(view.RefreshContent(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refresh error"));
            EXPECT_EQ(view.GetResults().GetSize(), 0u);
            EXPECT_FALSE(view.ElementIsHandled(DbId(c.listed.front(), 0)));
        } else {
            view.RefreshContent();
            ASSERT_EQ(view.GetResults().GetSize(), c.listed.size());
            for (uint32_t row = 0; row < c.listed.size(); ++row) {
                EXPECT_TRUE(view.ElementIsHandled(DbId(c.listed[row], 0))) << c.listed[row];
                EXPECT_EQ(entrytest::S(view.GetElementByID(DbId(c.listed[row], 0)).GetElement(0)),
                          std::to_string(c.listed[row]));
            }
            for (const int32_t id : c.absent) {
                EXPECT_FALSE(view.ElementIsHandled(DbId(id, 0))) << id;
                EXPECT_THROW(view.GetElementByID(DbId(id, 0)), MyException) << id;
            }
        }
        DropList();
    }
    MyArray<DbId> ids;
    CW::ListResultInterface::ResultCollection::Index_t grown;
    for (uint32_t row = 0; row < 500; ++row) {
        ids.AddElement(DbId(static_cast<int32_t>(row * 79), row % 3));
        EXPECT_TRUE(grown.Insert(row, ids));
    }
    ids.AddElement(DbId(79, 1));
    EXPECT_FALSE(grown.Insert(500, ids)) << "a repeated identity";
    for (uint32_t row = 0; row < 500; ++row)
        EXPECT_EQ(grown.Get(ids.GetElement(row), ids), row);
    EXPECT_FALSE(grown.Exists(DbId(79, 0), ids));
}

// --- the row menu ---------------------------------------------------------------------------

std::vector<std::pair<int64_t, int64_t>>& ActionRuns()
{
    static std::vector<std::pair<int64_t, int64_t>> runs;
    return runs;
}

void RunAction(const CW::TopLevelWindow::ActionCallbackData_t& data, int32_t& tag)
{
    ActionRuns().push_back({tag, data.relationId == DbId(DbId::NEW_ID) ? 0 : 1});
}

Callback<CW::TopLevelWindow::ActionCallbackData_t> ActionFactory(const Buffer& data)
{
    int32_t tag = 0;
    data >> tag;
    return Callback<CW::TopLevelWindow::ActionCallbackData_t>(
        Callback<CW::TopLevelWindow::ActionCallbackData_t>::StaticCallBackWithUserData<int32_t>(&RunAction, tag));
}

bool NoEdit(wxWindow*, Buffer&)
{
    return false;
}

void ChooseItem(CW::ListResultBaseElement& view, uint32_t item)
{
    wxCommandEvent event(wxEVT_MENU, view.GetMenu().GetItems().GetElement(item)->GetId());
    view.GetEventHandler()->ProcessEvent(event);
}

TEST_F(ListResultTest, MenuShowsProgramEntriesThenConfiguredActions)
{
    const CW::ActionHandlerId type = CW::ActionHandlerId::From(4601);
    CW::MenuAndToolBar::ActionHandlerManager::RegisterActionHandler(type, MyString("Test"), &ActionFactory, &NoEdit,
                                                                   nullptr);
    ActionRuns().clear();
    SectionShape shape;
    shape.columns = {kName};
    shape.menu = {{"L1", CW::MenuAndToolBar::ActionHandlerManager::MakeStoredForm(type, Buffer(100u) << int32_t(1))},
                 {"L2", CW::MenuAndToolBar::ActionHandlerManager::MakeStoredForm(type, Buffer(100u) << int32_t(2))}};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);

    std::vector<std::string> called;
    Menu menu;
    const auto record = [&called](const char* name) {
        return [&called, name](const Menu::CallbackData_t&) { called.push_back(name); };
    };
    using Cb = Callback<Menu::CallbackData_t>;
    auto a = record("A");
    auto b = record("B");
    menu.AddEntry(MyString("A"), MyString("aide A"),
                  Cb(Cb::StaticCallBackWithUserData<decltype(a)*>([](const Menu::CallbackData_t& d, decltype(a)*& f) { (*f)(d); }, &a)));
    menu.AddSpacer();
    menu.AddEntry(MyString("B"), MyString("aide B"),
                  Cb(Cb::StaticCallBackWithUserData<decltype(b)*>([](const Menu::CallbackData_t& d, decltype(b)*& f) { (*f)(d); }, &b)));
    made->AssignMenu(menu);

    const Menu& shown = made->View().GetMenu();
    ASSERT_TRUE(shown.IsConstructed());
    std::vector<std::string> labels;
    for (wxMenuItem* item : shown.GetMenu()->GetMenuItems())
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().ToStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "-", "B", "-", "L1", "L2"}));
    EXPECT_EQ(shown.GetMenu()->GetMenuItems()[2]->GetHelp(), "aide B");

    ChooseItem(made->View(), 1);
    EXPECT_EQ(called, (std::vector<std::string>{"B"}));
    ChooseItem(made->View(), 3);
    ASSERT_EQ(ActionRuns().size(), 1u);
    EXPECT_EQ(ActionRuns()[0].first, 2) << "the second configured action";

    // Misuse.
    EXPECT_THROW(Menu copy(shown), MyException);
    Menu other;
    EXPECT_THROW(other = shown, MyException);
    wxCommandEvent stray(wxEVT_MENU, wxWindow::NewControlId());
    EXPECT_NO_THROW(made->View().GetEventHandler()->ProcessEvent(stray)) << "an unbound id reaches no handler";
}

TEST_F(ListResultTest, MenuOnlyWithRelationOpensNothingWithoutOne)
{
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape), true);
    ASSERT_NE(made, nullptr);
    Menu menu;
    menu.AddEntry(MyString("A"), MyString(), Callback<Menu::CallbackData_t>());
    made->AssignMenu(menu);
    SendLineEvent(made->View(), wxEVT_LIST_ITEM_RIGHT_CLICK, 0);
    EXPECT_EQ(made->View().GetMenu().GetCallbackData().entryId, DbId(DbId::NEW_ID)) << "no pop-up";
}

// --- sorting --------------------------------------------------------------------------------

TEST_F(ListResultTest, ColumnClicksSortNumbersByValueAndTiesByIdentity)
{
    const DbId nine = StoreCard({{kName, "beta"}, {kInteger, "9"}});
    const DbId ten = StoreCard({{kName, "Alpha"}, {kInteger, "10"}});
    const DbId word = StoreCard({{kName, "gamma"}, {kInteger, "x"}});
    const DbId nineToo = StoreCard({{kName, "Delta"}, {kInteger, "9"}});
    SectionShape shape;
    shape.columns = {kName, kInteger};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    CW::ListResultBaseElement& view = made->View();
    // The list's style: a virtual report list; the click-toggles-box bit stays the checked
    // list's own and never reaches the toolkit, where it would mean a full repaint on resize.
    EXPECT_TRUE(view.HasFlag(wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES));
    EXPECT_TRUE(view.ChecksOnSelect());
    EXPECT_FALSE(view.HasFlag(wxFULL_REPAINT_ON_RESIZE));
    ASSERT_EQ(view.GetColumnCount(), 2);
    wxListItem title;
    title.SetMask(wxLIST_MASK_TEXT);
    view.GetColumn(1, title);
    EXPECT_EQ(title.GetText(), "Nombre");

    // The header's arrow says the order shown: (column, ascending).
    const auto arrow = [&] { return std::make_pair(view.GetSortIndicator(), view.IsAscendingSortIndicator()); };
    // Column 0 ascending, case aside.
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"Alpha", "beta", "Delta", "Dupont", "gamma"}));
    EXPECT_EQ(arrow(), std::make_pair(0, true));
    // A new column starts ascending; numbers by value, non-numbers after them.
    ClickColumn(view, 1);
    EXPECT_EQ(view.GetSortColumn(), 1u);
    EXPECT_EQ(Column(view, 1), (std::vector<std::string>{"9", "9", "10", "42", "x"}));
    EXPECT_EQ(Shown(view), (std::vector<int64_t>{nine.GetId(), nineToo.GetId(), ten.GetId(), card.GetId(), word.GetId()}))
        << "equal values in identity order";
    EXPECT_EQ(arrow(), std::make_pair(1, true));
    ClickColumn(view, 1);
    EXPECT_EQ(Column(view, 1), (std::vector<std::string>{"x", "42", "10", "9", "9"}));
    EXPECT_EQ(arrow(), std::make_pair(1, false));
    view.RefreshContent();
    EXPECT_EQ(Shown(view).front(), word.GetId()) << "the same after a refresh";
    ClickColumn(view, -1);
    EXPECT_EQ(view.GetSortColumn(), 1u);
    EXPECT_EQ(arrow(), std::make_pair(1, false));
}

// A text column sorts as MyString's case-insensitive comparison: 'a'-'z' as 'A'-'Z', bytes from
// 0x80 (accented letters of Windows-1252) before ASCII, a prefix before its longer texts.
TEST_F(ListResultTest, TextColumnsSortCaseAsideAccentedBytesFirstAndPrefixesFirst)
{
    std::map<std::string, int64_t> ids;
    for (const char* name : {"_x", "zoe", "Zo\xE9", "Zo", "ab", "\xC9mile"})
        ids[name] = StoreCard({{kName, name}}).GetId();
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    const std::vector<std::string> order = {"\xC9mile", "ab", "Dupont", "Zo", "Zo\xE9", "zoe", "_x"};
    std::vector<int64_t> expected;
    for (const std::string& name : order)
        expected.push_back(name == "Dupont" ? card.GetId() : ids[name]);
    EXPECT_EQ(Shown(made->View()), expected);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(MyString("%s", order[i - 1].c_str()).Compare(MyString("%s", order[i].c_str()), false), 0)
            << "the order MyString gives: " << i;
    ClickColumn(made->View(), 0);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Shown(made->View()), expected);
}

// The order a user reads, row by row from the cells themselves: numbers (integer, float,
// bitwise) by value before every non-number; dates and hours as read, an unreadable one as the
// empty one; date-times by value before the texts that are none; every other type by the text
// its cell shows (`shown`), case aside as MyString's Compare; ties by identity.
int ExpectedOrder(const entrytest::Slot& slot, const MyString& x, const MyString& y, const MyString& shownX,
                  const MyString& shownY)
{
    using C = CW::Configuration;
    const CW::FieldType t = slot.Type();
    const auto valuesFirst = [&](auto a, auto b, const auto& read) -> int {
        const bool aValue = read(x, a);
        const bool bValue = read(y, b);
        if (aValue && bValue)
            return a < b ? -1 : (b < a ? 1 : 0);
        if (aValue != bValue)
            return aValue ? -1 : 1;
        return x.Compare(y, false);
    };
    if (t == C::IntegerFieldType || t == C::FloatFieldType || t == C::BitwiseBoolFieltType) {
        return valuesFirst(0.0, 0.0, [](const MyString& text, double& value) {
            char* end = nullptr;
            value = std::strtod(text.GetCString(), &end);
            if (end == text.GetCString())
                return false;
            while (*end == ' ')
                ++end;
            return *end == '\0';
        });
    }
    if (t == C::DateTimeFieltType) {
        return valuesFirst(MyTimestamp(), MyTimestamp(), [](const MyString& text, MyTimestamp& value) {
            try {
                value = MyTimestamp::GetFromDbString(text, SQLITE_STATEMENT);
                return !text.IsEmpty();
            } catch (const MyException&) {
                return false;
            }
        });
    }
    CW::SearchCriterions::StoredTemporals temporals;
    if (t == C::DateFieldType || t == C::OptionalDateFieldType) {
        MyDate a;
        MyDate b;
        temporals.ReadDate(x, a);
        temporals.ReadDate(y, b);
        return a.Compare(b);
    }
    if (t == C::TimeFieldType) {
        MyHour a;
        MyHour b;
        temporals.ReadHour(x, a);
        temporals.ReadHour(y, b);
        return a.Compare(b);
    }
    return shownX.Compare(shownY, false);
}

struct OrderCase {
    entrytest::Slot slot;
    std::vector<std::string> stored;
};

// Every type a list column can show, over texts that tell orders apart (case, letters beside
// the signs between 'Z' and 'a', Windows-1252 bytes from 0x80, prefixes, texts alike past their
// first 8 and 16 bytes, 0x80 bytes where a shorter text ends, empty texts, ties), numbers beside
// non-numbers (9 and 10), dates, hours and date-times across years with unreadable ones, line
// breaks a multi-line cell shows as blanks, booleans stored otherwise than "1" or "0", value
// lists whose labels order otherwise than their entries: the lines stand in exactly the order
// of the cell-by-cell comparison, both ways.
TEST_F(ListResultTest, EverySortedColumnKeepsTheOrderOfTheCellByCellComparison)
{
    const std::string date1 = entrytest::S(MyDate(5, 1, 2020).ToDbString(SQLITE_STATEMENT));
    const std::string date2 = entrytest::S(MyDate(31, 12, 1999).ToDbString(SQLITE_STATEMENT));
    const std::string hour1 = entrytest::S(MyHour(9, 30, 0).ToDbString(SQLITE_STATEMENT));
    const std::string hour2 = entrytest::S(MyHour(23, 5, 59).ToDbString(SQLITE_STATEMENT));
    const std::vector<std::string> texts = {"",  "_x",     "zoe", "Zo\xE9", "Zo",      "ab",     "AB", "Ab",  "\xC9mile",
                                            "a", "[crochet", "Z",  "z",      "\x80uro", "\xE9t\xE9", "ab", "Dupond",
                                            "\x80", "Zo\x80", "Dupontel-Martin", "dupontel-martine", "DUPONTEL-MARTIN",
                                            "Dupontel-Martin\x80", "Dupontel-Martine\x80", "Dupontel-Martinez",
                                            "dupontel-martinez-lopez", "DUPONTEL-MARTINEZ-LOPEZ", "Dupontel-Martinez-Lope",
                                            "Dupontel-Martine\x80\x80", "Dupontel-Marti\x80\x80", "Dupontel-Marti"};
    // Shown with each "\r\n", "\r" and "\n" as one blank.
    std::vector<std::string> lines = texts;
    lines.insert(lines.end(), {"a\r\nb", "a\nc", "a b", "a\ra", "Dupontel-Martine\r\nz", "Dupontel-Martine\nb",
                               "Dupontel-Martine a", "\n", "\r\n\r\n"});
    const std::string unset = entrytest::S(MyDate::INVALID_DATE.ToDbString(SQLITE_STATEMENT));
    const std::vector<OrderCase> cases = {
        {entrytest::kName, texts},
        {entrytest::kCity, texts},
        {entrytest::kFax, texts},
        {entrytest::kPhone, texts},
        {entrytest::kEMail, texts},
        {entrytest::kFormatted, texts},
        {entrytest::kNotes, lines},
        {entrytest::kInteger, {"10", "9", "-3", "", "abc", "ABC", "1e3", " 7", "7 ", "007", "2.5", "10", "x9"}},
        {entrytest::kFloat, {"1.5", "-0.25", "", "x", "1,5", "3", "0.0", "-0", "inf", "1.50"}},
        {entrytest::kBits, {"10", "9", "", "2", "x", "10", "0"}},
        {entrytest::kDate, {date1, date2, "", "pas une date", date1, "2020-13-45", date2}},
        {entrytest::kOptionalDate, {date1, unset, date2, "", unset, "pas une date", date2}},
        {entrytest::kHour, {hour1, hour2, "", "midi", hour1, "25:61:00"}},
        {kStamp, {"2024-03-05 10:00:00", "2023-12-31 23:59:59", "2024-3-5 9:00:00", "", "pas une date",
                  "1999-01-01 00:00:00", "2024-03-05 10:00:00", "2024-03-05", "abc 10:00:00"}},
        {entrytest::kBool, {"1", "0", "", "x", "1", "'1'", "0"}},
        {entrytest::kSex, {"Homme", "Femme", "<Autre & co>", "", "Femme", "Homme"}},
    };
    // One card per row of the longest case, each with its row of every case.
    size_t cards = 0;
    for (const OrderCase& c : cases)
        cards = std::max(cards, c.stored.size());
    // Every case's list, sorted in one run and, with the threshold lowered, in runs merged
    // afterwards (with 3 rows, some runs are empty).
    const uint32_t inRuns = CW::ListResultBaseElement::rowsSortedInRuns;
    const auto checkOrders = [&](size_t stored) {
        for (const uint32_t threshold : {inRuns, 1u}) {
            CW::ListResultBaseElement::rowsSortedInRuns = threshold;
            for (const OrderCase& c : cases) {
                SCOPED_TRACE(testing::Message() << c.slot.label << ", " << stored << " cards, runs from " << threshold);
                SectionShape shape;
                shape.columns = {c.slot};
                TestList* made = MakeList(Section(shape));
                ASSERT_NE(made, nullptr);
                CW::ListResultBaseElement& view = made->View();
                std::vector<int64_t> shown = Shown(view);
                ASSERT_EQ(shown.size(), stored + 1) << "the stored cards and the fixture's own";
                struct Row {
                    MyString stored;
                    MyString shown;
                    int64_t id;
                };
                std::vector<Row> expected;
                for (long line = 0; line < static_cast<long>(shown.size()); ++line)
                    expected.push_back({view.GetElementByID(DbId(shown[line])).GetElement(1),
                                        MyString(view.OnGetItemText(line, 0)),
                                        shown[line]});
                std::sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
                    const int order = ExpectedOrder(c.slot, a.stored, b.stored, a.shown, b.shown);
                    return order != 0 ? order < 0 : a.id < b.id;
                });
                std::vector<int64_t> expectedIds;
                for (const Row& row : expected)
                    expectedIds.push_back(row.id);
                EXPECT_EQ(shown, expectedIds);
                ClickColumn(view, 0);
                std::reverse(expectedIds.begin(), expectedIds.end());
                EXPECT_EQ(Shown(view), expectedIds);
                // Ascending again: the direction is kept per user for the next case's list.
                ClickColumn(view, 0);
                DropList();
            }
        }
        CW::ListResultBaseElement::rowsSortedInRuns = inRuns;
    };
    for (size_t i = 0; i < cards; ++i) {
        std::vector<std::pair<entrytest::Slot, std::string>> texts;
        for (const OrderCase& c : cases)
            if (i < c.stored.size())
                texts.emplace_back(c.slot, c.stored[i]);
        StoreCard(texts);
        if (i == 1)
            checkOrders(i + 1);
    }
    checkOrders(cards);
}

// The highlight belongs to a record, not to a line: a click on a column, a refresh and the
// program's own "this record is the current one" move it to where the record now stands.
TEST_F(ListResultTest, TheHighlightStaysOnItsRecordWhereverTheOrderPutsIt)
{
    const DbId martin = StoreCard({{kName, "Martin"}});
    StoreCard({{kName, "Aaron"}});
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    CW::ListResultBaseElement& view = made->View();
    ASSERT_EQ(Column(view, 0), (std::vector<std::string>{"Aaron", "Dupont", "Martin"}));
    auto highlighted = [&] {
        MyArray<DbId> selection;
        view.GetMultipleSelection(selection);
        return Ids(selection);
    };
    view.ShowAsCurrent(martin);
    EXPECT_EQ(highlighted(), (std::vector<int64_t>{martin.GetId()}));
    EXPECT_EQ(view.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 2);
    ClickColumn(view, 0);
    ASSERT_EQ(Column(view, 0), (std::vector<std::string>{"Martin", "Dupont", "Aaron"}));
    EXPECT_EQ(highlighted(), (std::vector<int64_t>{martin.GetId()}));
    EXPECT_EQ(view.GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_EQ(view.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 0);
    // A new record shown beside the list: no line is the current one.
    view.ShowAsCurrent(DbId(DbId::NEW_ID));
    EXPECT_TRUE(highlighted().empty());
    view.ShowAsCurrent(card);
    EXPECT_EQ(highlighted(), (std::vector<int64_t>{card.GetId()}));
}

// A list without columns shows no line, though it holds its rows: the record made current then,
// or highlighted when its column went, is highlighted on its line once a column lists the rows
// again. Nothing is asked of a line the list does not have (the toolkit's assertion fails).
TEST_F(ListResultTest, AHighlightWithoutItsLineWaitsForTheNextColumn)
{
    const DbId martin = StoreCard({{kName, "Martin"}});
    const DbId aaron = StoreCard({{kName, "Aaron"}});
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    // As a search window's list searches: its rows are found under no column too.
    made->search = [](CW::SearchCriterions& criterions) { return criterions.PerformSearch(true); };
    CW::ListResultBaseElement& view = made->View();
    const auto columns = [&](const std::vector<Slot>& slots) {
        Cell cell;
        cell.fieldSelection = Columns(slots);
        made->Set(0, cell);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        int lines;
        std::vector<int64_t> highlighted;
        long focused;
    } steps[] = {
        {"a record made current", [&] { view.ShowAsCurrent(martin); }, 3, {martin.GetId()}, 2},
        {"the last column removed", [&] { columns({}); }, 0, {}, -1},
        {"another record made current", [&] { view.ShowAsCurrent(aaron); }, 0, {}, -1},
        {"a search", [&] { view.RefreshContent(); }, 0, {}, -1},
        {"the first column added", [&] { columns({kName}); }, 3, {aaron.GetId()}, 0},
        {"the column removed and added again", [&] { columns({}); columns({kName}); }, 3, {aaron.GetId()}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        view.Update();
        EXPECT_EQ(view.GetItemCount(), step.lines);
        MyArray<DbId> selection;
        view.GetMultipleSelection(selection);
        EXPECT_EQ(Ids(selection), step.highlighted);
        EXPECT_EQ(view.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), step.focused);
    }
}

TEST_F(ListResultTest, DateAndTimeColumnsSortByTheirValues)
{
    // Ordered by the date and time values the stored texts hold.
    const DbId early = StoreCard({{entrytest::kDate, "2023-12-31"}, {entrytest::kHour, "08:30:00"}});
    const DbId late = StoreCard({{entrytest::kDate, "2025-01-02"}, {entrytest::kHour, "23:00:00"}});
    SectionShape shape;
    shape.columns = {entrytest::kDate, entrytest::kHour};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Shown(made->View()), (std::vector<int64_t>{early.GetId(), card.GetId(), late.GetId()}));
    ClickColumn(made->View(), 1);
    EXPECT_EQ(Shown(made->View()), (std::vector<int64_t>{early.GetId(), card.GetId(), late.GetId()}));
    ClickColumn(made->View(), 1);
    EXPECT_EQ(Shown(made->View()), (std::vector<int64_t>{late.GetId(), card.GetId(), early.GetId()}));
}

// A stored text that is no date or hour (a script's, an import's, a peer's) sorts as the empty
// one (1 January 2000, 00:00:00); the list opens and sorts the rest.
TEST_F(ListResultTest, AnUnreadableDateOrHourSortsAsAnEmptyOne)
{
    const DbId early = StoreCard({{entrytest::kDate, "2023-12-31"}, {entrytest::kHour, "08:30:00"}});
    const DbId bad = StoreCard({{entrytest::kDate, "abc"}, {entrytest::kHour, "abc"}});
    const DbId empty = StoreCard({{entrytest::kDate, "1999-12-31"}, {entrytest::kHour, ""}});
    SectionShape shape;
    shape.columns = {entrytest::kDate, entrytest::kHour};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Shown(made->View()), (std::vector<int64_t>{empty.GetId(), bad.GetId(), early.GetId(), card.GetId()}));
    ClickColumn(made->View(), 1);
    EXPECT_EQ(Shown(made->View()), (std::vector<int64_t>{bad.GetId(), empty.GetId(), early.GetId(), card.GetId()}));
    ClickColumn(made->View(), 1);
    EXPECT_EQ(Shown(made->View()), (std::vector<int64_t>{card.GetId(), early.GetId(), empty.GetId(), bad.GetId()}));
    made->View().RefreshContent();
    EXPECT_EQ(made->View().GetItemCount(), 4);
}

TEST_F(ListResultTest, StoredSortColumnAndWidthsAreKeptPerUser)
{
    const DbId second = StoreCard({{kName, "Abel"}});
    SectionShape shape;
    shape.columns = {kName, kInteger};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    const MyString section = made->View().GetUserSection();
    made->View().SetColumnWidth(0, 123);
    ClickColumn(made->View(), 0);  // descending
    DropList();
    EXPECT_EQ(ConfigurationManager::ReadLong(section, MyString("clolumn_0_width")), 123);
    EXPECT_EQ(ConfigurationManager::ReadLong(section, MyString("sorted_column_direction")), 0);

    struct Case {
        int32_t stored;
        uint32_t column;
        std::vector<int64_t> order;
    };
    const std::vector<Case> cases = {
        {-3, 0u, {card.GetId(), second.GetId()}},  // column 0 descending: Dupont, Abel
        {5, 5u, {second.GetId(), card.GetId()}},   // no such column: identities, descending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ConfigurationManager::WriteLong(section, MyString("sorted_column"), c.stored);
        made = MakeList(Section(shape));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->View().GetColumnWidth(0), 123);
        // The last column takes what is left of the list's width.
        EXPECT_GE(made->View().GetColumnWidth(0) + made->View().GetColumnWidth(1), made->View().GetClientSize().x);
        EXPECT_EQ(made->View().GetSortColumn(), c.column);
        EXPECT_EQ(Shown(made->View()), c.order);
        // The stored order shows in the header, on a column the list has.
        EXPECT_EQ(made->View().GetSortIndicator(), c.column < 2 ? static_cast<int>(c.column) : -1);
        EXPECT_FALSE(c.column < 2 && made->View().IsAscendingSortIndicator());
        DropList();
    }
}

// The width each column needs: its title's and its shown texts' widths in the list's own font,
// measured here on a fresh device context, the list's margin beside each and its border.
int NeededWidth(CW::ListResultBaseElement& view)
{
    wxClientDC dc(&view);
    dc.SetFont(view.GetFont());
    int needed = view.GetSize().x - view.GetClientSize().x;
    for (int c = 0; c < view.GetColumnCount(); ++c) {
        wxListItem title;
        title.SetMask(wxLIST_MASK_TEXT);
        view.GetColumn(c, title);
        int widest = dc.GetTextExtent(title.GetText()).x;
        for (long line = 0; line < view.GetItemCount(); ++line)
            widest = std::max(widest, dc.GetTextExtent(view.OnGetItemText(line, c)).x);
        needed += widest + 16;
    }
    return needed;
}

// The widths measured once are kept for the process, by font: a list searched again, in
// another font, in the first font again and with a text changed in place needs what its texts
// measure in its font then. One list throughout: a list closed keeps its widths per user.
TEST_F(ListResultTest, EachColumnNeedsWhatItsTextsMeasureInTheListsFont)
{
    const DbId martin = StoreCard({{kName, "Martin"}, {kInteger, "7"}});
    SectionShape shape;
    shape.columns = {kName, kInteger};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    CW::ListResultBaseElement& view = made->View();
    const wxFont shown = view.GetFont();
    const struct {
        const char* what;
        wxFont font;
        const char* renamed;
    } cases[] = {
        {"first search", shown, nullptr},
        {"searched again", shown, nullptr},
        {"twice as large", shown.Scaled(2.0f), nullptr},
        {"bold", shown.Bold(), nullptr},
        {"the first font again", shown, nullptr},
        {"a name changed in place", shown.Scaled(2.0f), "Martin-Delacroix de la Fontaine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetFont(c.font);
        view.RefreshContent();
        if (c.renamed != nullptr) {
            ConfigurableWindowDataAccess record(entrytest::kCards, martin, false);
            record.SetTextEntries(MyString("%s", c.renamed), kName.Sub(), kName.Index());
            record.Save(true, false);
            ASSERT_EQ(Column(view, 0), (std::vector<std::string>{"Dupont", c.renamed}));
        }
        EXPECT_EQ(view.GetNeededWidth(), NeededWidth(view));
    }
}

// The best height holds six lines below the header in the font the list has when asked: a
// larger font set after a first layout is measured, and the first font again gives the first
// height.
TEST_F(ListResultTest, TheBestHeightHoldsSixLinesInTheListsFont)
{
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    CW::ListResultBaseElement& view = made->View();
    const wxFont shown = view.GetFont();
    std::vector<int> heights;
    // Its own font, three times as large, its own again.
    for (const float scale : {1.0f, 3.0f, 1.0f}) {
        SCOPED_TRACE(scale);
        view.SetFont(shown.Scaled(scale));
        heights.push_back(view.GetBestSize().y);
        EXPECT_GE(heights.back(), 7 * (view.GetCharHeight() + 8));
    }
    EXPECT_EQ(heights.back(), heights.front());
}

// --- refreshes and choices --------------------------------------------------------------------

TEST_F(ListResultTest, RefreshKeepsTheSelectionAndChangesUpdateInPlace)
{
    const DbId martin = StoreCard({{kName, "Martin"}});
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    CW::ListResultBaseElement& view = made->View();
    ASSERT_EQ(Column(view, 0), (std::vector<std::string>{"Dupont", "Martin"}));
    view.SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

    StoreCard({{kName, "Aaron"}});
    view.RefreshContent();
    ASSERT_EQ(Column(view, 0), (std::vector<std::string>{"Aaron", "Dupont", "Martin"}));
    MyArray<DbId> selection;
    view.GetMultipleSelection(selection);
    EXPECT_EQ(Ids(selection), (std::vector<int64_t>{martin.GetId()}));
    EXPECT_EQ(view.GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);

    // A field change of a shown record: its line only, no search, no move.
    const int searches = made->searches;
    {
        ConfigurableWindowDataAccess record(entrytest::kCards, martin, false);
        record.SetTextEntries(MyString("Abbott"), kName.Sub(), kName.Index());
        record.Save(true, false);
    }
    EXPECT_EQ(made->searches, searches);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"Aaron", "Dupont", "Abbott"}));

    // Removing a record that is not shown leaves the list; a shown one searches again.
    made->search = [martin](CW::SearchCriterions& criterions) {
        TestList::Rows_t rows = criterions.PerformSearch(false);
        TestList::Rows_t kept;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            if (CW::SearchCriterions::ExtractID(rows.GetElement(i).GetElement(0)).GetId() != martin.GetId())
                kept.AddElement(rows.GetElement(i));
        return kept;
    };
    view.RefreshContent();
    const int shown = made->searches;
    CW::TableRelation::DeleteTableEntry(martin);
    EXPECT_EQ(made->searches, shown);
    const DbId aaron = view.GetEntryIdFromEntryId(view.GetElementIdByListIndex(0));
    CW::TableRelation::DeleteTableEntry(aaron);
    EXPECT_EQ(made->searches, shown + 1);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"Dupont"}));
}

// The designer's change of the columns of a list that shows records: the records are listed
// again under the new columns, the first one added, one more, one taken away, the last one
// taken away; with a search that finds the rows under no column (a search window's list) and
// with one that finds none then, which the first column added must search again. Mended: the
// rows read for the former columns were measured under the new ones, past their end.
TEST_F(ListResultTest, TheDesignersColumnChangesListTheRecordsAgain)
{
    StoreCard({{kName, "Martin"}, {kInteger, "10"}});
    StoreCard({{kName, "Bernard"}, {kInteger, "7"}});
    const struct {
        const char* what;
        bool rowsWithoutColumns;
    } searches[] = {{"rows found under no column", true}, {"no row found under no column", false}};
    const struct {
        const char* what;
        std::vector<Slot> from;
        std::vector<Slot> to;
    } cases[] = {
        {"the first column", {}, {kName}},
        {"a second column", {kName}, {kName, kInteger}},
        {"a column taken away", {kName, kInteger}, {kName}},
        {"the last column taken away", {kName}, {}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.what);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SectionShape shape;
            shape.columns = c.from;
            TestList* made = MakeList(Section(shape));
            ASSERT_NE(made, nullptr);
            const bool withRows = s.rowsWithoutColumns;
            made->search = [withRows](CW::SearchCriterions& criterions) { return criterions.PerformSearch(withRows); };
            CW::ListResultBaseElement& view = made->View();
            view.RefreshContent();
            ASSERT_EQ(view.GetResults().GetSize(), c.from.empty() && !withRows ? 0u : 3u);
            Cell columns;
            columns.fieldSelection = Columns(c.to);
            EXPECT_NO_THROW(made->Set(0, columns));
            EXPECT_EQ(view.GetColumnCount(), static_cast<int>(c.to.size()));
            // No line without a column: the toolkit cannot draw one.
            EXPECT_EQ(view.GetItemCount(), c.to.empty() ? 0 : 3) << "the records are not listed under the new columns";
            if (!c.to.empty()) {
                EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"Bernard", "Dupont", "Martin"}));
            }
            DropList();
        }
    }
}

TEST_F(ListResultTest, ActivationChoosesTheLineUnlessBoxesAreShown)
{
    const DbId martin = StoreCard({{kName, "Martin"}});
    SectionShape shape;
    shape.columns = {kName};
    TestList* made = MakeList(Section(shape));
    ASSERT_NE(made, nullptr);
    SendLineEvent(made->View(), wxEVT_LIST_ITEM_ACTIVATED, 1);
    ASSERT_EQ(made->chosen.size(), 1u);
    EXPECT_EQ(made->chosen[0].GetId(), martin.GetId());

    made = MakeList(Section(shape), false, true);
    ASSERT_NE(made, nullptr);
    SendLineEvent(made->View(), wxEVT_LIST_ITEM_ACTIVATED, 1);
    EXPECT_TRUE(made->chosen.empty());
    made->View().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    made->View().Check(1, true);
    MyArray<DbId> selection;
    made->View().GetMultipleSelection(selection);
    EXPECT_EQ(Ids(selection), (std::vector<int64_t>{martin.GetId()})) << "the ticked lines, not the selected";
}

// --- every kind of column -----------------------------------------------------------------

void UpperCased(const CW::Configuration::GetStringValueFromDbValueCallback_t& record)
{
    MyString text(record.dbValue);
    text.ToUpper();
    const_cast<MyString&>(record.result) = text;
}

// A field type of a plug-in, on the bank of a built-in one.
void RegisterPluginType(const CW::FieldType& bankOf, int32_t id, const char* label,
                        const Callback<CW::Configuration::GetStringValueFromDbValueCallback_t>& fromDb)
{
    CW::Configuration::FieldTypeInfo info = CW::Configuration::GetFielTypeInfoById(bankOf);
    info.id = CW::FieldType::FromRaw(id);
    info.label = MyString("%s", label);
    CW::Configuration::RegisterFieldType(info, {}, fromDb);
}

// Whatever its field's type, a column leaves every record listed, the other columns in their
// places, and sorts: a picture shows "N/A", a type whose plug-in is gone its stored text.
TEST_F(ListResultTest, EveryKindOfColumnListsTheRecordsAndSorts)
{
    using C = CW::Configuration;
    RegisterPluginType(C::TextFieldType, 500, "Code", &UpperCased);
    RegisterPluginType(C::ImageFieldType, 501, "Scan", {});
    const Slot code{C::TextStorageType, 1, 5, CW::FieldType::FromRaw(500), "Code"};
    const Slot scan{C::BufferStorageType, 0, 0, CW::FieldType::FromRaw(501), "Scan"};
    // Kept in the table's type as the plug-in left it; nobody registers it now.
    const Slot gone{C::TextStorageType, 1, 6, CW::FieldType::FromRaw(502), "Disparu"};
    {
        ConfigurableWindowTypeAccess type(ConfigurableWindowTypeAccess::GetById(entrytest::kCards).GetElement(0).Id);
        const CW::SimplifiedIndex slot = ConfigurableWindowTypeAccess::GetTextEntriesSimplifiedIndex(
            C::FullIndex_t(gone.Sub(), gone.Index()));
        type.SetTextEntriesUsed(Bool(true), slot);
        type.SetTextEntriesLabels(MyString("%s", gone.label), slot);
        type.SetTextEntriesTypes(gone.Type(), slot);
        type.Save(true);
    }
    const struct {
        Slot column;
        const char* stored;  // null: nothing stored
        const char* shown;
    } cases[] = {
        {kName, "Zoe", "Zoe"},
        {entrytest::kNotes, "a\nb", "a b"},
        {entrytest::kEMail, "z@x.fr", "z@x.fr"},
        {entrytest::kPhone, "0102", "0102"},
        {entrytest::kFax, "0103", "0103"},
        {kInteger, "7", "7"},
        {entrytest::kFloat, "1.5", "1.5"},
        {entrytest::kFormatted, "riche", "riche"},
        {entrytest::kBool, "1", "oui"},
        {entrytest::kDate, "2024-03-05", "05-03-2024"},
        {entrytest::kOptionalDate, "2024-03-05", "05-03-2024"},
        {entrytest::kHour, "09:05:00", "09h05"},
        {entrytest::kBits, "3", "3"},
        {entrytest::kCity, "Lyon", "Lyon"},
        {entrytest::kSex, "Femme", "Femme"},
        {entrytest::kPhoto, nullptr, "N/A"},
        {kStamp, "2024-03-05 09:05:00", "2024-03-05 09:05:00"},
        {code, "abc", "ABC"},
        {scan, nullptr, ""},
        {gone, "zz", "zz"},
    };
    size_t cards = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column.label);
        std::vector<std::pair<Slot, std::string>> texts{{kName, "Zoe"}};
        if (c.stored != nullptr && c.column.Type() != kName.Type())
            texts.emplace_back(c.column, c.stored);
        const DbId zoe = StoreCard(texts);
        ++cards;
        SectionShape shape;
        shape.columns = {c.column, kName};
        TestList* made = MakeList(Section(shape));
        ASSERT_NE(made, nullptr);
        CW::ListResultBaseElement& view = made->View();
        for (int click = 0; click < 3; ++click) {
            const std::vector<int64_t> shown = Shown(view);
            ASSERT_EQ(shown.size(), cards) << "after " << click << " clicks";
            const size_t line = static_cast<size_t>(std::find(shown.begin(), shown.end(), zoe.GetId()) - shown.begin());
            ASSERT_LT(line, shown.size());
            EXPECT_EQ(Column(view, 0)[line], c.shown);
            EXPECT_EQ(Column(view, 1)[line], "Zoe");
            ClickColumn(view, 0);
        }
    }
    const std::string logged = ReadFileBytes(DataDir() / "exceptions.log");
    EXPECT_EQ(CountOccurrences(logged, "the field type 502 is not registered"), 1u) << logged;
}

}  // namespace
}  // namespace listresulttest
