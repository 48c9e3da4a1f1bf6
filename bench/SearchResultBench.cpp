// The search result entry's listing. Needs a display (xvfb-run).
//
// SearchResultListing: a search window whose text entry selects 10,000 of 100,000 records
// ("g3" in a field holding "g0" .. "g9"), and a search result entry listing them by name:
// per iteration "Chercher" (the window's criteria, the search, the index, the sort, the
// redraw bookkeeping) and the texts of the first page.
// DirectSearchAndSort: SearchCriterions::PerformSearch of the very criteria the window gives,
// then std::sort of the rows by the list's comparison (name, ties by identity) and the texts
// of the same first page, in the same run.
// SearchWindowOpening: the search screen opened with "g" in its entry, which every record
// matches, "Chercher" listing all 100,000 and the texts of the first page; its window made and
// laid out in each iteration (closed untimed).
// SearchWindowShown: the same opening, then the event loop (its idle time included, as the
// program's loop runs it) until the list's lines have been painted with the rows placed.
// HeaderClickSort: a header click on the list of all 100,000 (the click's handler: the sort,
// the highlight kept, the lines refreshed), the name column's or the group's (ten values,
// every other tie decided by the record), each click turning the direction; with the sort's
// runs (range 1) or one sort on the calling thread (range 0).
// SortThreadStarts: what a large list's sort starts beside its work, timed alone: two rounds
// (its keys, its runs) of three threads that do nothing, each joined.
// SortThreadWakes: the same two rounds on the threads the sort keeps waiting (RunInParts),
// part 0 on the calling thread.
// RawOrderedQuery: the very statement that search runs, with ORDER BY on the listed name,
// through sqlite3 on a connection of its own, every cell copied out, in the same run.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/PartsOnThreads.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;
using Window = ConfigurableWindow::ConfigurableWindow;

constexpr int32_t kRecords = 100000;
constexpr long kPageLines = 25;
const TableId kListedTable = TableId::From(5);
const WindowId kSearchScreen = WindowId::From(1);

// The element's stored form: no prefix flags, the common record, the list's section (name and
// group columns, no menu, no script), then its own sub-section with "Annuler recherche si
// vide" (the window opens on an empty list).
Buffer ListingDisplayData()
{
    Buffer data(100u);
    data << SearchResultEntryBase::VERSION << false;
    MyString().Serialise(data);
    const Buffer record = elementbench::Record(MyString("resultats"));
    data.PushPod(record.GetSize(), record.GetDataPtr());
    GridCellFieldsSelector::DatabaseValue_t columns(kListedTable);
    for (int32_t index = 0; index < 2; ++index) {
        columns.fields.AddElement(Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, kListedTable,
                                                             SubTableId::From(0), SubTableIndex::From(index)));
        columns.names.AddElement(MyString(index == 0 ? "nom" : "groupe"));
    }
    data << ListResultInterface::PARAMETERS_VERSION;
    GridCellFieldsSelector::FromDbValueToString(columns).Serialise(data);
    MyArray<Buffer>(50u).Serialise(data);
    MyArray<MyString>(50u).Serialise(data);
    for (int i = 0; i < 3; ++i)
        MyString().Serialise(data);
    data << SearchResultEntryBase::VERSION << false << false << false;
    SearchResultEntryBase::StringEntries_t(50u).Serialise(data);
    SearchResultEntryBase::StringEntries_t(50u).Serialise(data);
    data << true;
    MyString().Serialise(data);
    return data;
}

// The cache with the records (names in the reverse order of the ids, so that the sort moves
// them), the table type and the search screen's definition, made once.
class ListingDefinition {
public:
    static ListingDefinition& Get()
    {
        static ListingDefinition definition;
        return definition;
    }
    std::string CachePath() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }

private:
    ListingDefinition() : m_folders("search-result-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string(),
                    {IdentityStatement(),
                     FillStatement("ConfigurableWindowTableData", 1, kRecords,
                                   std::string("TableId") + linked_records::kSyncColumns,
                                   std::to_string(kListedTable.Val()) + linked_records::kSyncValues),
                     FillStatement("ConfigurableWindowTableDataText", 1, kRecords,
                                   std::string("TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
                                               "SubTableId, TextEntries_0, TextEntries_1") +
                                       linked_records::kSyncColumns,
                                   "1, 2, i, " + std::to_string(kListedTable.Val()) + ", 0, 'nom ' || (" +
                                       std::to_string(kRecords) + " - i), 'g' || (i % 10)" +
                                       linked_records::kSyncValues)});
        ConfiguredTableTypes::Store(kListedTable.Val(), "Fiches", {{0, 1}, {}, {}, {}},
                                    {{Configuration::TextStorageType, 0, 0, "nom", Configuration::TextFieldType},
                                     {Configuration::TextStorageType, 0, 1, "groupe", Configuration::TextFieldType}});
        const elementbench::BoxedView view = elementbench::StoreBoxedView(
            kSearchScreen, kListedTable, 1, 1, [](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t) {
                row.SetNormalEntryType(NormalGuiElement::TextType);
                row.SetFieldTableId(kListedTable);
                row.SetFieldSubTableIndex(SubTableIndex::From(1));
                row.SetFieldType(Configuration::TextFieldType);
            });
        // A search screen: its entry's text is a criterion, never written into a record.
        const auto types = ConfigurableWindowWindowTypeAccess::GetByWindowId(kSearchScreen);
        ConfigurableWindowWindowTypeAccess type(types.GetElement(0).Id);
        type.SetIsForSearch(Bool(true));
        type.Save(true);
        ConfigurableWindowTableLinkEntryAccess link;
        link.SetWindowEntryID(view.entry);
        link.SetParentGUISizerID(view.sizers.front());
        link.SetTableLinkEntryType(TableLinkElement::SearchResultType);
        link.SetFieldRelationPath(RelationPath());
        link.SetFieldRelationId(Configuration::INVALID_RELATION_ID);
        link.SetDisplayOrder(Int32(1));
        link.SetDisplayData(ListingDisplayData());
        link.Save(true);
    }

    BenchFolders m_folders;
};

template <class T>
T* FindChild(wxWindow* window)
{
    if (auto* found = dynamic_cast<T*>(window))
        return found;
    for (wxWindow* child : window->GetChildren())
        if (T* found = FindChild<T>(child))
            return found;
    return nullptr;
}

// The search screen opened in a frame, "g3" typed into its entry.
struct SearchScreen {
    explicit SearchScreen(const char* typed = "g3")
    {
        ListingDefinition::Get();
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        window = Window::GetInstance(nullptr, false, frame, kSearchScreen, nullptr, DbId(DbId::NEW_ID), false,
                                     DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(),
                                     Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                                     MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
        entry = window != nullptr ? FindChild<SearchResultEntryBase>(window) : nullptr;
        if (auto* text = window != nullptr ? FindChild<TextEntry>(window) : nullptr)
            text->SetValue(typed);
        frame->Show();
    }
    ~SearchScreen()
    {
        if (window != nullptr)
            window->Cleanup();
        delete frame;
    }

    wxFrame* frame;
    Window* window;
    SearchResultEntryBase* entry;
};

void SearchResultListing(benchmark::State& state)
{
    SearchScreen screen;
    if (screen.entry == nullptr) {
        state.SkipWithError("the search screen has no search result");
        return;
    }
    auto* view = dynamic_cast<ListResultBaseElement*>(screen.entry->GetListPtr());
    size_t characters = 0;
    for (auto _ : state) {
        screen.entry->Search();
        for (long line = 0; line < kPageLines && line < view->GetItemCount(); ++line)
            for (long column = 0; column < 2; ++column)
                characters += view->OnGetItemText(line, column).length();
    }
    state.counters["listed"] = static_cast<double>(view->GetItemCount());
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(SearchResultListing)->Unit(benchmark::kMillisecond);

void DirectSearchAndSort(benchmark::State& state)
{
    SearchScreen screen;
    if (screen.entry == nullptr) {
        state.SkipWithError("the search screen has no search result");
        return;
    }
    SearchCriterions criteria(kListedTable);
    screen.entry->GetListPtr()->AppendSearchResults(criteria);
    screen.window->GetSelectedEntryWindow()->GetSearchCriterions(criteria, RelationPath());
    size_t characters = 0;
    size_t listed = 0;
    for (auto _ : state) {
        const MyArray<MyArray<MyString>> rows = criteria.PerformSearch(true);
        std::vector<DbId> ids;
        ids.reserve(rows.GetSize());
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            ids.push_back(SearchCriterions::ExtractID(rows.GetElement(i).GetElement(0)));
        std::vector<uint32_t> order(rows.GetSize());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const int byName = rows.GetElement(a).GetElement(1).Compare(rows.GetElement(b).GetElement(1), false);
            return (byName != 0 ? byName : ids[a].Compare(ids[b])) < 0;
        });
        for (long line = 0; line < kPageLines && static_cast<size_t>(line) < order.size(); ++line)
            for (uint32_t column = 1; column <= 2; ++column)
                characters += rows.GetElement(order[static_cast<size_t>(line)]).GetElement(column).Size();
        listed = order.size();
    }
    state.counters["listed"] = static_cast<double>(listed);
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(DirectSearchAndSort)->Unit(benchmark::kMillisecond);

void SearchWindowOpening(benchmark::State& state)
{
    size_t characters = 0;
    long listed = 0;
    for (auto _ : state) {
        auto screen = std::make_unique<SearchScreen>("g");
        if (screen->entry == nullptr) {
            state.SkipWithError("the search screen has no search result");
            return;
        }
        screen->entry->Search();
        auto* view = dynamic_cast<ListResultBaseElement*>(screen->entry->GetListPtr());
        for (long line = 0; line < kPageLines && line < view->GetItemCount(); ++line)
            for (long column = 0; column < 2; ++column)
                characters += view->OnGetItemText(line, column).length();
        listed = view->GetItemCount();
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = static_cast<double>(listed);
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(SearchWindowOpening)->Unit(benchmark::kMillisecond);

void SearchWindowShown(benchmark::State& state)
{
    long listed = 0;
    for (auto _ : state) {
        auto screen = std::make_unique<SearchScreen>("g");
        if (screen->entry == nullptr) {
            state.SkipWithError("the search screen has no search result");
            return;
        }
        screen->entry->Search();
        auto* view = dynamic_cast<ListResultBaseElement*>(screen->entry->GetListPtr());
        wxWindow* lines = LinesWindow(*view);
        // A paint with the lines placed: the drawing window's scrolled height holds the rows.
        bool shown = false;
        lines->Bind(wxEVT_PAINT, [&shown, lines](wxPaintEvent& event) {
            event.Skip();
            shown = shown || lines->GetVirtualSize().y > 10 * lines->GetClientSize().y;
        });
        if (!RunLoopUntil([&shown] { return shown; })) {
            state.SkipWithError("the list was never painted with its rows");
            return;
        }
        listed = view->GetItemCount();
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(SearchWindowShown)->Unit(benchmark::kMillisecond);

void HeaderClickSort(benchmark::State& state)
{
    const int column = static_cast<int>(state.range(0));
    const uint32_t inRuns = ListResultBaseElement::rowsSortedInRuns;
    if (state.range(1) == 0)
        ListResultBaseElement::rowsSortedInRuns = UINT32_MAX;
    {
        SearchScreen screen("g");
        if (screen.entry == nullptr) {
            state.SkipWithError("the search screen has no search result");
        } else {
            screen.entry->Search();
            auto* view = dynamic_cast<ListResultBaseElement*>(screen.entry->GetListPtr());
            wxListEvent click(wxEVT_LIST_COL_CLICK, view->GetId());
            click.SetEventObject(view);
            click.m_col = column;
            size_t characters = 0;
            for (auto _ : state) {
                view->GetEventHandler()->ProcessEvent(click);
                characters += view->OnGetItemText(0, column).length();
            }
            state.counters["listed"] = static_cast<double>(view->GetItemCount());
            benchmark::DoNotOptimize(characters);
        }
    }
    ListResultBaseElement::rowsSortedInRuns = inRuns;
}
BENCHMARK(HeaderClickSort)
    ->ArgNames({"column", "runs"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

void SortThreadStarts(benchmark::State& state)
{
    int done = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            std::vector<std::thread> threads;
            for (uint32_t part = 1; part < ListResultBaseElement::kSortRuns; ++part)
                threads.emplace_back([&done] { benchmark::DoNotOptimize(done); });
            for (std::thread& thread : threads)
                thread.join();
        }
    }
}
BENCHMARK(SortThreadStarts)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SortThreadWakes(benchmark::State& state)
{
    int done = 0;
    const auto nothing = [&done](uint32_t) { benchmark::DoNotOptimize(done); };
    for (auto _ : state) {
        RunInParts(ListResultBaseElement::kSortRuns, nothing);
        RunInParts(ListResultBaseElement::kSortRuns, nothing);
    }
}
BENCHMARK(SortThreadWakes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RawOrderedQuery(benchmark::State& state)
{
    std::string statement;
    {
        SearchScreen screen("g");
        if (screen.entry == nullptr) {
            state.SkipWithError("the search screen has no search result");
            return;
        }
        SearchCriterions criteria(kListedTable);
        screen.entry->GetListPtr()->AppendSearchResults(criteria);
        screen.window->GetSelectedEntryWindow()->GetSearchCriterions(criteria, RelationPath());
        // The rows in the list's order: its name column, ties by record.
        statement = std::string("SELECT * FROM (") + criteria.BuildStatement().GetCString() +
                    ") ORDER BY \"Result0\", \"ID\"";
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ListingDefinition::Get().CachePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt* query = Prepare(db, statement);
    std::vector<std::vector<std::string>> rows;
    for (auto _ : state) {
        rows.clear();
        while (sqlite3_step(query) == SQLITE_ROW) {
            std::vector<std::string>& cells = rows.emplace_back(static_cast<size_t>(sqlite3_column_count(query)));
            for (size_t c = 0; c < cells.size(); ++c) {
                const unsigned char* text = sqlite3_column_text(query, static_cast<int>(c));
                if (text != nullptr)
                    cells[c].assign(reinterpret_cast<const char*>(text),
                                    static_cast<size_t>(sqlite3_column_bytes(query, static_cast<int>(c))));
            }
        }
        sqlite3_reset(query);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["listed"] = static_cast<double>(rows.size());
    sqlite3_finalize(query);
    sqlite3_close(db);
}
BENCHMARK(RawOrderedQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
