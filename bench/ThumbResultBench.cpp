// The thumbnail view. Needs a display (xvfb-run).
//
// ThumbScrollStep: a thumbnail view of 1,000 results of a table, each thumbnail a configured
// window of two text entries, laid out as a 2 x 4 grid and scrolled one row further per
// iteration (wrapping at the end): the pool switches its eight windows to the new records.
// DirectChangeEntry: the same eight configured windows moved by ChangeEntry to the same
// records, without the grid, the pool or the scroll bar, in the same run.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbResultBaseElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;
using Window = ConfigurableWindow::ConfigurableWindow;

constexpr int32_t kResults = 1000;
constexpr int32_t kCols = 2;
constexpr int32_t kRows = 4;
const TableId kTable = TableId::From(5);
const WindowId kHostWindow = WindowId::From(1);
const WindowId kThumbWindow = WindowId::From(2);

// The cache with the table's records 1 .. 1,000, the table type, the thumbnail's window type
// and an empty host window type, made once.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

private:
    Definition() : m_folders("thumb-result-bench", true)
    {
        linked_records::CreateNamedRecords(m_folders, kTable, kResults);
        elementbench::StoreBoxedView(kThumbWindow, kTable, 1, 2,
                                     [](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t e) {
                                         row.SetNormalEntryType(NormalGuiElement::TextType);
                                         row.SetFieldTableId(kTable);
                                         row.SetFieldSubTableIndex(SubTableIndex::From(e));
                                         row.SetFieldType(Configuration::TextFieldType);
                                     });
        elementbench::StoreBoxedView(kHostWindow, kTable, 1, 0, [](ConfigurableWindowGUIEntryAccess&, int32_t, int32_t) {});
    }

    BenchFolders m_folders;
};

Window* Open(wxWindow* parent, const WindowId& window, const DbId& record)
{
    return Window::GetInstance(nullptr, false, parent, window, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
                               record, MyArray<TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(),
                               Window::AddCallback_t(), nullptr, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

// The least owner: its search answers records 1 .. 1,000.
class BenchOwner : public ListResultInterface {
public:
    explicit BenchOwner(SelectedEntryWindow* window)
        : ListResultInterface(window, nullptr, window, false,
                              CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t(), kTable, RelationPath(),
                              RelationId::Zero(), kTable, TableLinkEntryType::From(-3))
    {
        Hide();
    }
    MyArray<MyArray<MyString>> PerformSearch(SearchCriterions&) override
    {
        MyArray<MyArray<MyString>> rows;
        for (int32_t i = 1; i <= count; ++i) {
            MyArray<MyString> row;
            row.AddElement(MyString("%d", i));
            rows.AddElement(row);
        }
        return rows;
    }
    DbId GetRelationId(const DbId&) override { return DbId(DbId::INVALID_ID); }
    void OnItemSelected(const DbId&) override {}
    ResultCollection* GetListPtr() override { return view; }
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    MyString GetDefaultName() override { return MyString("%s", "vignettes"); }
    void ChangeEntry() override {}

    ResultCollection* view = nullptr;
    int32_t count = 0;
};

void ThumbScrollStep(benchmark::State& state)
{
    Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    Window* host = Open(frame, kHostWindow, DbId(DbId::NEW_ID));
    auto* owner = new BenchOwner(host->GetSelectedEntryWindow());
    auto* view = new ThumbResultBaseElement(frame, *owner);
    owner->view = view;
    Buffer section(100u);
    section << ThumbResultBaseElement::CONFIGURATION_VERSION;
    kThumbWindow.Serialise(section);
    view->LoadConfiguration(section);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    // A first, empty search makes the first thumbnail, whose size the view measures: fixed here
    // so that the grid is 2 x 4 whatever the entries' natural size.
    view->RefreshContent();
    const wxSize element(160, 60);
    view->GetAllChildren().GetElement(0)->GetWindow()->SetMinSize(element);
    owner->count = kResults;
    view->RefreshContent();
    const wxSize wanted(kCols * element.x + element.x / 2, kRows * element.y + element.y / 2);
    frame->SetClientSize(frame->GetClientSize() + wanted - view->GetScrolledWindow()->GetClientSize());
    view->GetScrolledWindow()->SetClientSize(wanted);
    view->OnResize();
    if (view->GetDisplayedChildren().GetSize() != kCols * kRows)
        state.SkipWithError("the grid is not 2 x 4");

    const int32_t lastRow = kResults / kCols;
    int32_t row = 0;
    for (auto _ : state) {
        row = row + 1 < lastRow ? row + 1 : 0;
        wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, view->GetScrollBar()->GetId(), row, wxVERTICAL);
        event.SetEventObject(view->GetScrollBar());
        view->GetScrollBar()->GetEventHandler()->ProcessEvent(event);
    }
    state.counters["children"] = static_cast<double>(view->GetAllChildren().GetSize());
    state.counters["shown"] = static_cast<double>(view->GetDisplayedChildren().GetSize());
    // The owner goes with the host window inside the frame.
    delete frame;
}
BENCHMARK(ThumbScrollStep)->Unit(benchmark::kMicrosecond);

void DirectChangeEntry(benchmark::State& state)
{
    Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    auto* panel = new wxPanel(frame);
    auto* grid = new wxGridSizer(kRows, kCols, 0, 0);
    std::vector<Window*> windows;
    for (int32_t i = 0; i < kCols * kRows; ++i) {
        windows.push_back(Open(panel, kThumbWindow, DbId(DbId::NEW_ID)));
        grid->Add(windows.back(), 1, wxALL, 0);
    }
    panel->SetSizer(grid);
    frame->Show();
    const int32_t lastRow = kResults / kCols;
    int32_t row = 0;
    for (auto _ : state) {
        row = row + 1 < lastRow ? row + 1 : 0;
        const int32_t first = std::min(row * kCols, kResults - kCols * kRows);
        for (int32_t i = 0; i < kCols * kRows; ++i)
            windows[static_cast<size_t>(i)]->ChangeEntry(DbId(first + i + 1, 0),
                                                         MyArray<TableRelation::LinkedTableInfo_t>());
    }
    for (Window* window : windows)
        window->Cleanup();
    delete frame;
}
BENCHMARK(DirectChangeEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
