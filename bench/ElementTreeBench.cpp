// The element tree. Needs a display (xvfb-run).
//
// WindowFromDefinitionWarm: a window of 1,000 field entries in 20 box sizers built from its
// definition rows on a cache made by the packaged script (children through the sizer children
// cache, then the first layout), the cache already filled; beside DirectControls: the same
// panel, sizers and controls (text control and hidden label per entry) made and laid out
// directly, in one run.
// WindowFromDefinitionCold: the same with the cache emptied before each build; beside
// QueriesAndDirectControls: the four facade queries of every sizer and one identity completion
// per element, then the direct build.
// WindowByGetInstance: the configurable window of a window type whose default selector names
// that view, made by GetInstance (type row, selector, view), the cache filled; beside
// TypeReadsAndDirectControls: the same type, selector and view reads, the queries of every
// sizer, then the direct build.
// LargeWindowFromDefinition: the warm build at the bound on a window's elements (20 box sizers
// and their entries), beside LargeDirectControls: the same made directly.
// BesideDirect/sizers/per_sizer/tabs: a warm build and the same controls made directly, in turns
// in one run: the window of 1,000 entries (20 x 50), the same whose stored tab orders run
// backwards in each sizer (tabs 1: made directly in that tab order, laid out in display order),
// one box sizer at the bound on a sizer's children, and 20 box sizers at the bound on a
// window's elements. Forms past that bound are built only up to it, and so are not compared.
// OpenAtTheBound: the window at the bound on a window's elements opened (warm build, shown,
// closed) and the same controls made directly, in turns; "seconds" is the opening's mean, what
// the bound is set by.
// ElementChangeThroughTree: OnTriggerElementChange on the window's root (no scripts) beside
// ElementChangeDirect: OnElementChanged of the 1,000 entries called directly.

#include <chrono>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"

namespace {

using namespace ConfigurableWindow;
using elementbench::BenchEntry;
using elementbench::kBenchEntry;
using elementbench::Record;

constexpr int32_t kSizers = 20;
constexpr int32_t kEntriesPerSizer = 50;
constexpr int32_t kAtTheBound = static_cast<int32_t>(StoredTreeWalk::kMaxChildren);
// 20 sizers and their entries make up the bound on a window's elements.
constexpr int32_t kLargeEntriesPerSizer = static_cast<int32_t>(StoredTreeWalk::kMaxElements) / kSizers - 1;
static_assert(kSizers * (kLargeEntriesPerSizer + 1) == static_cast<int32_t>(StoredTreeWalk::kMaxElements));

// The definition: one window entry, 20 top-level box sizers of 50 entries each.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    DbId entry;
    DbId selectorId;
    std::vector<DbId> sizers;
    FieldType fieldType;

private:
    Definition() : m_folders("element-tree-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(
            kBenchEntry, MyArray<FieldType>(), MyArray<FieldType>(), MyString("Bench"), &BenchEntry::Instanciate, nullptr);
        fieldType = Configuration::GetAllFieldTypes().GetElement(0).id;
        const elementbench::BoxedView view = Store(WindowId::From(1), kEntriesPerSizer);
        entry = view.entry;
        selectorId = view.selectorId;
        sizers = view.sizers;
        m_display = ConfigurableWindowWindowEntryAccess::GetDisplayData(entry);
    }

    // With `backwards`, entry e of a sizer of n has tab order n - e.
    elementbench::BoxedView Store(const WindowId& window, int32_t perSizer, int32_t nbSizers = kSizers,
                                  bool backwards = false)
    {
        return elementbench::StoreBoxedView(
            window, Configuration::INVALID_TABLE_ID, nbSizers, perSizer,
            [this, perSizer, backwards](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t e) {
                row.SetNormalEntryType(kBenchEntry);
                row.SetFieldTableId(TableId::From(1));
                row.SetFieldSubTableIndex(SubTableIndex::From(static_cast<uint32_t>(e % 10)));
                row.SetFieldType(fieldType);
                if (backwards) {
                    row.SetDisplayData(elementbench::Record(MyString("entry %d", static_cast<int>(e)), Element::NO_LABEL,
                                                            static_cast<uint32_t>(perSizer - e)));
                }
            });
    }

public:
    const Buffer& Display() const { return m_display; }

    // The view at the bound on a window's elements (window type 2), stored at the first call.
    const DbId& LargeEntry()
    {
        if (!m_largeStored) {
            m_largeStored = true;
            m_large = Store(WindowId::From(2), kLargeEntriesPerSizer).entry;
            m_largeDisplay = ConfigurableWindowWindowEntryAccess::GetDisplayData(m_large);
        }
        return m_large;
    }
    const Buffer& LargeDisplay() const { return m_largeDisplay; }

    struct View_t {
        DbId entry;
        Buffer display;
    };
    // The view of `nbSizers` box sizers of `perSizer` entries (tab orders backwards in each
    // sizer or not), stored at the first call.
    const View_t& Shaped(int32_t nbSizers, int32_t perSizer, bool backwards)
    {
        const auto key = std::make_tuple(nbSizers, perSizer, backwards);
        auto found = m_shaped.find(key);
        if (found == m_shaped.end()) {
            const WindowId type = WindowId::From(static_cast<int32_t>(10 + m_shaped.size()));
            const DbId stored = Store(type, perSizer, nbSizers, backwards).entry;
            found = m_shaped.emplace(key, View_t{stored, ConfigurableWindowWindowEntryAccess::GetDisplayData(stored)}).first;
        }
        return found->second;
    }

private:
    BenchFolders m_folders;
    Buffer m_display;
    bool m_largeStored = false;
    DbId m_large;
    Buffer m_largeDisplay;
    std::map<std::tuple<int32_t, int32_t, bool>, View_t> m_shaped;
};

wxFrame* NewFrame()
{
    return new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
}

// The window built from its definition in `frame`.
SelectedEntryWindow* BuildWindow(wxFrame* frame, ConfigurableWindow::ConfigurableWindow*& host, bool large = false)
{
    host = new ConfigurableWindow::ConfigurableWindow();
    host->Create(frame, wxID_ANY);
    auto* window = new SelectedEntryWindow(host, host, nullptr);
    Definition& definition = Definition::Get();
    if (large)
        window->Build(definition.LargeEntry(), definition.LargeDisplay());
    else
        window->Build(definition.entry, definition.Display());
    return window;
}

// The window of `view` built in `frame`.
SelectedEntryWindow* BuildView(wxFrame* frame, const Definition::View_t& view)
{
    auto* host = new ConfigurableWindow::ConfigurableWindow();
    host->Create(frame, wxID_ANY);
    auto* window = new SelectedEntryWindow(host, host, nullptr);
    window->Build(view.entry, view.display);
    return window;
}

// The same panel, sizers and controls made directly (with `backwards`, made in the tab order
// of a view whose tab orders run backwards in each sizer).
void BuildDirectly(wxFrame* frame, int32_t perSizer = kEntriesPerSizer, int32_t nbSizers = kSizers,
                   bool backwards = false)
{
    elementbench::BuildBoxedControls(
        frame, nbSizers, perSizer, [](wxWindow* panel, int32_t, int32_t) { return new wxTextCtrl(panel, wxID_ANY); },
        backwards);
}

// Whether the entries of every box sizer of `window` come in its panel's list last to first.
bool TabOrderRunsBackwards(SelectedEntryWindow* window)
{
    const wxWindowList& siblings = window->GetChildren();
    for (uint32_t s = 0; s < window->GetNbChildren(); ++s) {
        Element* sizer = window->GetChild(s);
        int previous = -1;
        for (uint32_t e = sizer->GetNbChildren(); e-- > 0;) {
            const int place = siblings.IndexOf(sizer->GetChild(e)->GetWindowPtrForParent());
            if (place <= previous)
                return false;
            previous = place;
        }
    }
    return true;
}

// One direct build, its frame deleted outside the timing.
void BuildDirectlyOnce(benchmark::State& state, int32_t perSizer = kEntriesPerSizer)
{
    wxFrame* frame = NewFrame();
    BuildDirectly(frame, perSizer);
    state.PauseTiming();
    delete frame;
    state.ResumeTiming();
}

void EmptyCache()
{
    // Any write through one of the four facades empties the cache.
    ConfigurableWindowGUISizerAccess sizer(Definition::Get().sizers.front());
    sizer.SetDisplayOrder(Int32(sizer.GetDisplayOrder().GetValue() == 0 ? 100 : 0));
    sizer.Save(true);
}

// Builds from the definition (the large one or not), after one build that fills the cache.
void WarmBuilds(benchmark::State& state, bool large)
{
    ConfigurableWindow::ConfigurableWindow* host = nullptr;
    delete NewFrame();
    {
        wxFrame* frame = NewFrame();
        BuildWindow(frame, host, large);
        delete frame;
    }
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        benchmark::DoNotOptimize(BuildWindow(frame, host, large));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}

void WindowFromDefinitionWarm(benchmark::State& state)
{
    Definition::Get();
    WarmBuilds(state, false);
}
BENCHMARK(WindowFromDefinitionWarm)->Unit(benchmark::kMillisecond);

void DirectControls(benchmark::State& state)
{
    for (auto _ : state) {
        BuildDirectlyOnce(state);
    }
}
BENCHMARK(DirectControls)->Unit(benchmark::kMillisecond);

// The same at the bound on a window's elements (20 box sizers under one panel), the cache filled.
void LargeWindowFromDefinition(benchmark::State& state)
{
    Definition::Get().LargeEntry();
    WarmBuilds(state, true);
}
BENCHMARK(LargeWindowFromDefinition)->Unit(benchmark::kMillisecond);

void LargeDirectControls(benchmark::State& state)
{
    for (auto _ : state) {
        BuildDirectlyOnce(state, kLargeEntriesPerSizer);
    }
}
BENCHMARK(LargeDirectControls)->Unit(benchmark::kMillisecond);

// A view's warm build and its direct counterpart in turns, each going first every other time
// so that both meet the same load; frames deleted between turns, untimed. Reports "ratio"
// (elapsed) and "cpu_ratio" (this thread's CPU time), the program's over the direct one's.
void BesideDirect(benchmark::State& state)
{
    const int32_t nbSizers = static_cast<int32_t>(state.range(0));
    const int32_t perSizer = static_cast<int32_t>(state.range(1));
    const bool backwards = state.range(2) != 0;
    const Definition::View_t& view = Definition::Get().Shaped(nbSizers, perSizer, backwards);
    wxFrame* frame = NewFrame();
    // The warm-up build fills the cache; its tab order is checked once.
    const bool ordered = !backwards || TabOrderRunsBackwards(BuildView(frame, view));
    delete frame;
    if (!ordered) {
        state.SkipWithError("tab order not set");
        return;
    }
    frame = nullptr;
    inturns::RunInTurnsEachAfter(
        state,
        [&] {
            delete frame;
            frame = NewFrame();
        },
        [&] { return BuildView(frame, view) != nullptr; },
        [&] {
            BuildDirectly(frame, perSizer, nbSizers, backwards);
            return true;
        });
    delete frame;
}
// Two iterations, so that each side goes first once.
BENCHMARK(BesideDirect)
    ->Args({kSizers, kEntriesPerSizer, 0})
    ->Args({kSizers, kEntriesPerSizer, 1})
    ->Args({1, kAtTheBound, 0})
    ->Args({kSizers, kLargeEntriesPerSizer, 0})
    ->ArgNames({"sizers", "per_sizer", "tabs"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void OpenAtTheBound(benchmark::State& state)
{
    const Definition::View_t& view = Definition::Get().Shaped(kSizers, kLargeEntriesPerSizer, false);
    delete NewFrame();
    {
        wxFrame* frame = NewFrame();
        BuildView(frame, view);
        delete frame;
    }
    double opening = 0;
    inturns::RunInTurns(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            wxFrame* frame = NewFrame();
            SelectedEntryWindow* window = BuildView(frame, view);
            frame->Show();
            const bool whole = window->GetNbChildren() == static_cast<uint32_t>(kSizers);
            delete frame;
            opening += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return whole;
        },
        [&] {
            wxFrame* frame = NewFrame();
            BuildDirectly(frame, kLargeEntriesPerSizer);
            frame->Show();
            delete frame;
            return true;
        },
        "window not whole");
    state.counters["seconds"] = opening / static_cast<double>(state.iterations());
}
// Two iterations, so that each side goes first once.
BENCHMARK(OpenAtTheBound)->Iterations(2)->Unit(benchmark::kMillisecond);

void WindowFromDefinitionCold(benchmark::State& state)
{
    Definition::Get();
    ConfigurableWindow::ConfigurableWindow* host = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyCache();
        state.ResumeTiming();
        wxFrame* frame = NewFrame();
        benchmark::DoNotOptimize(BuildWindow(frame, host));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(WindowFromDefinitionCold)->Unit(benchmark::kMillisecond);

// The four facade queries of every sizer and one identity completion per element.
void ReadDefinitionRows()
{
    elementbench::ReadDefinitionRows(Definition::Get().entry, Definition::Get().sizers);
}

void QueriesAndDirectControls(benchmark::State& state)
{
    Definition::Get();
    for (auto _ : state) {
        ReadDefinitionRows();
        BuildDirectlyOnce(state);
    }
}
BENCHMARK(QueriesAndDirectControls)->Unit(benchmark::kMillisecond);

ConfigurableWindow::ConfigurableWindow* OpenByGetInstance(wxFrame* frame)
{
    using Window = ConfigurableWindow::ConfigurableWindow;
    return Window::GetInstance(nullptr, false, frame, WindowId::From(1), nullptr, DbId(DbId::NEW_ID), false,
                               DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(),
                               Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

void WindowByGetInstance(benchmark::State& state)
{
    Definition::Get();
    {
        wxFrame* frame = NewFrame();
        OpenByGetInstance(frame);
        delete frame;
    }
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        benchmark::DoNotOptimize(OpenByGetInstance(frame));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(WindowByGetInstance)->Unit(benchmark::kMillisecond);

void TypeReadsAndDirectControls(benchmark::State& state)
{
    const Definition& definition = Definition::Get();
    for (auto _ : state) {
        elementbench::ReadTypeSelectorAndView(WindowId::From(1), definition.selectorId, definition.entry);
        ReadDefinitionRows();
        BuildDirectlyOnce(state);
    }
}
BENCHMARK(TypeReadsAndDirectControls)->Unit(benchmark::kMillisecond);

// The window and its entries for the change benchmarks, built once.
struct ChangeFixture {
    ChangeFixture()
    {
        frame = NewFrame();
        window = BuildWindow(frame, host);
        for (uint32_t s = 0; s < window->GetNbChildren(); ++s) {
            Element* sizer = window->GetChild(s);
            for (uint32_t e = 0; e < sizer->GetNbChildren(); ++e)
                entries.push_back(static_cast<BenchEntry*>(sizer->GetChild(e)));
        }
    }
    wxFrame* frame;
    ConfigurableWindow::ConfigurableWindow* host = nullptr;
    SelectedEntryWindow* window;
    std::vector<BenchEntry*> entries;
};

ChangeFixture& Changes()
{
    static ChangeFixture fixture;
    return fixture;
}

void ElementChangeThroughTree(benchmark::State& state)
{
    ChangeFixture& fixture = Changes();
    const BenchEntry& first = *fixture.entries.front();
    for (auto _ : state)
        fixture.window->OnTriggerElementChange(RelationPath(), TableId::From(1), first.GetHandledEntryStorageType(),
                                               SubTableId::From(0), SubTableIndex::From(3));
    benchmark::DoNotOptimize(BenchEntry::changes);
}
BENCHMARK(ElementChangeThroughTree)->Unit(benchmark::kMicrosecond);

void ElementChangeDirect(benchmark::State& state)
{
    ChangeFixture& fixture = Changes();
    const DbStorageType storage = fixture.entries.front()->GetHandledEntryStorageType();
    for (auto _ : state) {
        for (BenchEntry* entry : fixture.entries)
            entry->OnElementChanged(RelationPath(), TableId::From(1), storage, SubTableId::From(0), SubTableIndex::From(3));
    }
    benchmark::DoNotOptimize(BenchEntry::changes);
}
BENCHMARK(ElementChangeDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGuiBenchmark(argc, argv))
        return 1;
    wxLog::EnableLogging(false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Changes().frame != nullptr)
        delete Changes().frame;
    EndGuiBenchmark();
    return 0;
}
