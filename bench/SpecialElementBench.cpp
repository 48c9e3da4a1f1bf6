// The window container and the tabbed search. Needs a display (xvfb-run).
//
// ContainerWindow: a window whose view holds one window container embedding a window of 200
// text entries (4 box sizers) on the same record, made by GetInstance and destroyed; beside
// DirectEmbedding: an empty window of the same table and the 200-entry window made under it by
// GetInstance directly, as the container makes it.
// TabbedSearchWindow: a window holding a tabbed search of 10 entries of 3 tabs each (a search
// window of 5 entries and a result window of 10 entries per tab); beside DirectTabbedWindows:
// the empty window, then the same 60 windows made by GetInstance directly under two panels of a
// splitter, the result windows of each entry as the pages of a notebook.
// Both pairs in one run; the ratios are what counts.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/WindowContainer.h"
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

constexpr int32_t kRecords = 10;
constexpr uint32_t kEntries = 10;
constexpr uint32_t kTabs = 3;
const TableId kTable = TableId::From(5);
const WindowId kContainerHost = WindowId::From(1);
const WindowId kEmbedded = WindowId::From(2);
const WindowId kPlainHost = WindowId::From(3);
const WindowId kSearchWindow = WindowId::From(4);
const WindowId kResultWindow = WindowId::From(5);
const WindowId kTabbedHost = WindowId::From(6);

void StoreTextView(const WindowId& window, int32_t sizers, int32_t perSizer)
{
    elementbench::StoreBoxedView(window, kTable, sizers, perSizer,
                                 [](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t e) {
                                     row.SetNormalEntryType(NormalGuiElement::TextType);
                                     row.SetFieldTableId(kTable);
                                     row.SetFieldSubTableIndex(SubTableIndex::From(e % 2));
                                     row.SetFieldType(Configuration::TextFieldType);
                                 });
}

void StoreSpecial(const elementbench::BoxedView& view, const SpecialEntryType& type, const Buffer& blob)
{
    ConfigurableWindowGUISpecialEntryAccess row;
    row.SetWindowEntryID(view.entry);
    row.SetParentGUISizerID(DbId(DbId::NEW_ID));
    row.SetSpecialEntryType(type);
    row.SetDisplayOrder(Int32(10));
    row.SetDisplayData(blob);
    row.Save(true);
}

// The cache with the table's records 1 .. 10, the table type and the window types, made once.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

private:
    Definition() : m_folders("special-element-bench", true)
    {
        linked_records::CreateNamedRecords(m_folders, kTable, kRecords);
        StoreTextView(kEmbedded, 4, 50);
        StoreTextView(kPlainHost, 1, 0);
        StoreTextView(kSearchWindow, 1, 5);
        StoreTextView(kResultWindow, 1, 10);
        StoreSpecial(elementbench::StoreBoxedView(kContainerHost, kTable, 1, 0,
                                                  [](ConfigurableWindowGUIEntryAccess&, int32_t, int32_t) {}),
                     SpecialGuiElement::WindowContainerType,
                     WindowContainer::MakeConfiguration(kEmbedded, RelationPath(),
                                                        elementbench::Record(MyString("conteneur"))));
        MyArray<TabbedSearchElement::Entry_t> entries;
        for (uint32_t e = 0; e < kEntries; ++e) {
            TabbedSearchElement::Entry_t entry;
            entry.name = MyString("entree %u", e);
            for (uint32_t t = 0; t < kTabs; ++t) {
                entry.searchWindows.AddElement(kSearchWindow);
                entry.resultWindows.AddElement(kResultWindow);
                entry.tabNames.AddElement(MyString("tab %u", t));
            }
            entries.AddElement(entry);
        }
        Buffer tabbed = elementbench::Record(MyString("recherche"));
        TabbedSearchElement::WriteEntries(tabbed, entries);
        StoreSpecial(elementbench::StoreBoxedView(kTabbedHost, kTable, 1, 0,
                                                  [](ConfigurableWindowGUIEntryAccess&, int32_t, int32_t) {}),
                     SpecialGuiElement::TabbedSearchType, tabbed);
    }

    BenchFolders m_folders;
};

Window* Open(wxWindow* parent, const WindowId& window, const DbId& record, Window* parentWindow = nullptr)
{
    return Window::GetInstance(nullptr, false, parent, window, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
                               record, MyArray<TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(),
                               Window::AddCallback_t(), parentWindow, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

template <class Build>
void RunWindows(benchmark::State& state, Build&& build)
{
    Definition::Get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    frame->Show();
    for (auto _ : state) {
        Window* window = build(frame);
        benchmark::DoNotOptimize(window);
        delete window;
    }
    delete frame;
}

void ContainerWindow(benchmark::State& state)
{
    RunWindows(state, [](wxWindow* frame) { return Open(frame, kContainerHost, DbId(1, 0)); });
}
BENCHMARK(ContainerWindow)->Unit(benchmark::kMillisecond);

void DirectEmbedding(benchmark::State& state)
{
    RunWindows(state, [](wxWindow* frame) {
        Window* host = Open(frame, kPlainHost, DbId(1, 0));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* panel = new wxPanel(host->GetSelectedEntryWindow(), wxID_ANY);
        Window* embedded = Open(panel, kEmbedded, DbId(DbId::NEW_ID), host);
        sizer->Add(embedded, 1, wxEXPAND, 0);
        panel->SetSizer(sizer);
        sizer->Fit(panel);
        return host;
    });
}
BENCHMARK(DirectEmbedding)->Unit(benchmark::kMillisecond);

void TabbedSearchWindow(benchmark::State& state)
{
    RunWindows(state, [](wxWindow* frame) { return Open(frame, kTabbedHost, DbId(1, 0)); });
}
BENCHMARK(TabbedSearchWindow)->Unit(benchmark::kMillisecond);

void DirectTabbedWindows(benchmark::State& state)
{
    RunWindows(state, [](wxWindow* frame) {
        Window* host = Open(frame, kPlainHost, DbId(1, 0));
        auto* splitter = new wxSplitterWindow(host->GetSelectedEntryWindow(), wxID_ANY);
        auto* left = new wxPanel(splitter, wxID_ANY);
        auto* right = new wxPanel(splitter, wxID_ANY);
        auto* leftSizer = new wxBoxSizer(wxVERTICAL);
        auto* rightSizer = new wxBoxSizer(wxVERTICAL);
        for (uint32_t e = 0; e < kEntries; ++e) {
            auto* searches = new wxPanel(left, wxID_ANY);
            auto* searchSizer = new wxBoxSizer(wxVERTICAL);
            auto* notebook = new wxNotebook(right, wxID_ANY);
            for (uint32_t t = 0; t < kTabs; ++t) {
                Window* search = Open(searches, kSearchWindow, DbId(DbId::NEW_ID));
                searchSizer->Add(search, 1, wxEXPAND, 0);
                search->Show(t == 0);
                notebook->AddPage(Open(notebook, kResultWindow, DbId(DbId::NEW_ID)), "tab", t == 0);
            }
            searches->SetSizer(searchSizer);
            leftSizer->Add(searches, 1, wxEXPAND, 0);
            rightSizer->Add(notebook, 1, wxEXPAND, 0);
            searches->Show(e == 0);
            notebook->Show(e == 0);
        }
        left->SetSizer(leftSizer);
        right->SetSizer(rightSizer);
        splitter->SplitVertically(left, right, 280);
        return host;
    });
}
BENCHMARK(DirectTabbedWindows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
