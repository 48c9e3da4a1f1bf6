// Windows of many children at one level. Needs a display (xvfb-run).
//
// WideDescription/<orders>/<n>: the description of a window type whose view holds n spacers at
// its top level, their display orders all equal (0), ascending (1) or descending (2), the rows
// written straight into the cache as a peer would; beside QueriesAndJson/<n>: the view's four
// children queries and one JSON object per row appended directly. Past the bound on a sizer's
// children only the first are described.
// WideBuild/<orders>/<n>: that view built (rows through the children cache), laid out, shown
// and closed, at 10,000 and 100,000 (each order at 10,000, equal orders at 100,000): the bound
// keeps the first children. Beside it DirectSpacers/<n>: n 1 x 1 windows in one toolkit box
// sizer of a plain scrolled window, made, laid out, shown and closed directly, at the bound.
// WideBesideDirect: the first opening of 100,000 (rows read from the database), built, shown
// and closed, and the direct making of the spacers the bound keeps, in turns in one run;
// "seconds" is the opening's mean.
// ManyBoxes/boxes/per_box: views of `boxes` top-level box sizers of `per_box` spacers each, the
// rows written as a peer would, built (rows through the children cache), shown and closed: the
// bound on a window's elements keeps the first in display order, whatever the number of boxes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"

namespace {

using namespace ConfigurableWindow;

// One window type a (orders, n) pair, each with one view of n top-level spacers.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    struct View_t {
        WindowId type;
        DbId entry;
    };
    const View_t& View(int64_t orders, int64_t n)
    {
        auto found = m_views.find({orders, n});
        if (found != m_views.end())
            return found->second;
        const WindowId type = WindowId::From(static_cast<int32_t>(m_views.size() + 1));
        const DbId entry = NewView(type, "large");
        const DbId& identity = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(entry);
        const std::string order = orders == 0 ? "0" : orders == 1 ? "i" : std::to_string(n) + " - i";
        const std::string statement =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
            ") INSERT INTO ConfigurableWindowGUISizer (WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, "
            "SizerType, ParentGUISizerID_BV, ParentGUISizerID_CID, ParentGUISizerID_CEID, DisplayOrder, DisplayData, "
            "DbSyncID, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
            "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) SELECT " +
            std::to_string(identity.GetBackupVersion()) + ", " + std::to_string(identity.GetClientID()) + ", " +
            std::to_string(identity.GetLocalId()) + ", -3, -1, -1, -1, " + order + ", X'', -1, 0, 0, 0, 5, 6, " +
            std::to_string(m_rows) + " + i FROM n";
        LocalCacheDatabase().Execute(MyString::OfBytes(statement.data(), static_cast<uint32_t>(statement.size())));
        m_rows += n;
        return m_views.emplace(std::make_pair(orders, n), View_t{type, entry}).first->second;
    }

    // The view of `boxes` box sizers of `perBox` spacers each, stored at the first call.
    const View_t& Boxes(int64_t boxes, int64_t perBox)
    {
        auto found = m_boxes.find({boxes, perBox});
        if (found != m_boxes.end())
            return found->second;
        const WindowId type = WindowId::From(static_cast<int32_t>(1000 + m_boxes.size()));
        const DbId entry = NewView(type, "boxes");
        const DbId& identity = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(entry);
        const std::string owner = std::to_string(identity.GetBackupVersion()) + ", " +
                                  std::to_string(identity.GetClientID()) + ", " + std::to_string(identity.GetLocalId());
        const std::string columns =
            " INSERT INTO ConfigurableWindowGUISizer (WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, "
            "SizerType, ParentGUISizerID_BV, ParentGUISizerID_CID, ParentGUISizerID_CEID, DisplayOrder, DisplayData, "
            "DbSyncID, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
            "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) SELECT " + owner + ", ";
        const std::string base = std::to_string(m_rows);
        const std::string b = "WITH RECURSIVE b(b) AS (SELECT 1 UNION ALL SELECT b + 1 FROM b WHERE b < " +
                              std::to_string(boxes) + ")";
        const std::string i = ", i(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM i WHERE i < " + std::to_string(perBox) + ")";
        Execute(b + columns + "-5, -1, -1, -1, b, X'', -1, 0, 0, 0, 5, 6, " + base + " + b FROM b");
        Execute(b + i + columns + "-3, 5, 6, " + base + " + b, " + std::to_string(perBox) + " - i, X'', -1, 0, 0, 0, 5, 6, " +
                base + " + " + std::to_string(boxes) + " + (b - 1) * " + std::to_string(perBox) + " + i FROM b, i");
        m_rows += boxes + boxes * perBox;
        return m_boxes.emplace(std::make_pair(boxes, perBox), View_t{type, entry}).first->second;
    }

private:
    // A window type named `name` with one empty view; answers the view's row.
    static DbId NewView(WindowId type, const char* name)
    {
        ConfigurableWindowWindowTypeAccess typeRow;
        typeRow.SetWindowId(type);
        typeRow.SetName(MyString("%s", name));
        typeRow.Save(true);
        ConfigurableWindowWindowEntryAccess view;
        view.SetWindowId(type);
        view.SetDisplayData(Buffer(100u));
        view.Save(true);
        return view.GetConfigurableWindowWindowEntryID();
    }

    static void Execute(const std::string& statement)
    {
        LocalCacheDatabase().Execute(MyString::OfBytes(statement.data(), static_cast<uint32_t>(statement.size())));
    }

    Definition() : m_folders("wide-tree-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
    }

    BenchFolders m_folders;
    std::map<std::pair<int64_t, int64_t>, View_t> m_views;
    std::map<std::pair<int64_t, int64_t>, View_t> m_boxes;
    int64_t m_rows = 0;
};

wxFrame* NewFrame()
{
    return new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
}

// The view built, shown and closed; whether the bound kept its children.
bool BuildShowAndClose(const Definition::View_t& view, const Buffer& display, int64_t n)
{
    wxFrame* frame = NewFrame();
    auto* host = new ConfigurableWindow::ConfigurableWindow();
    host->Create(frame, wxID_ANY);
    auto* window = new SelectedEntryWindow(host, host, nullptr);
    window->Build(view.entry, display);
    const bool kept = window->GetNbChildren() == std::min<int64_t>(n, StoredTreeWalk::kMaxChildren);
    frame->Show();
    delete frame;
    return kept;
}

void DirectSpacersOnce(int64_t n)
{
    wxFrame* frame = NewFrame();
    auto* panel = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    auto* box = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(box);
    for (int64_t i = 0; i < n; ++i)
        box->Add(new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0), 0, wxALL, 5);
    panel->Freeze();
    panel->Layout();
    box->FitInside(panel);
    panel->Thaw();
    frame->Show();
    delete frame;
}

void WideBuild(benchmark::State& state)
{
    const Definition::View_t& view = Definition::Get().View(state.range(0), state.range(1));
    const Buffer display = ConfigurableWindowWindowEntryAccess::GetDisplayData(view.entry);
    for (auto _ : state) {
        // The rows come from the children cache, as for every opening after the first.
        state.PauseTiming();
        SizerChildrenCache::GetChildren(view.entry, DbId(DbId::NEW_ID));
        state.ResumeTiming();
        if (!BuildShowAndClose(view, display, state.range(1))) {
            state.SkipWithError("children not bounded");
            return;
        }
    }
    state.counters["children"] = static_cast<double>(state.range(1));
}
BENCHMARK(WideBuild)
    ->ArgsProduct({{0, 1, 2}, {10000}})
    ->Args({0, 100000})
    ->ArgNames({"orders", "n"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void ManyBoxes(benchmark::State& state)
{
    const int64_t boxes = state.range(0);
    const int64_t perBox = state.range(1);
    const Definition::View_t& view = Definition::Get().Boxes(boxes, perBox);
    const Buffer display = ConfigurableWindowWindowEntryAccess::GetDisplayData(view.entry);
    // The boxes the bound keeps, each counted with its spacers.
    const int64_t kept = std::min<int64_t>(
        boxes, (StoredTreeWalk::kMaxElements + perBox) / (perBox + 1));
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        auto* host = new ConfigurableWindow::ConfigurableWindow();
        host->Create(frame, wxID_ANY);
        auto* window = new SelectedEntryWindow(host, host, nullptr);
        window->Build(view.entry, display);
        const bool bounded = window->GetNbChildren() == kept;
        frame->Show();
        delete frame;
        if (!bounded) {
            state.SkipWithError("elements not bounded");
            return;
        }
    }
    state.counters["elements"] = static_cast<double>(std::min<int64_t>(boxes * (perBox + 1), StoredTreeWalk::kMaxElements));
}
BENCHMARK(ManyBoxes)
    ->ArgsProduct({{10, 20, 40, 100, 1000}, {1000}})
    ->ArgNames({"boxes", "per_box"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void DirectSpacers(benchmark::State& state)
{
    for (auto _ : state)
        DirectSpacersOnce(state.range(0));
}
BENCHMARK(DirectSpacers)
    ->Arg(StoredTreeWalk::kMaxChildren)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void WideBesideDirect(benchmark::State& state)
{
    const int64_t n = 100000;
    const Definition::View_t& view = Definition::Get().View(0, n);
    const Buffer display = ConfigurableWindowWindowEntryAccess::GetDisplayData(view.entry);
    // A write through a definition facade empties the children cache: each build reads its
    // rows from the database, as the first opening does.
    const Definition::View_t& other = Definition::Get().View(0, 1);
    ConfigurableWindowGUISizerAccess written;
    written.SetWindowEntryID(other.entry);
    written.SetParentGUISizerID(DbId(DbId::NEW_ID));
    written.SetSizerType(SizerElement::SpacerSizer);
    written.SetDisplayOrder(Int32(0));
    written.SetDisplayData(Buffer(100u));
    written.Save(true);
    double program = 0;
    inturns::RunInTurnsEachAfter(
        state,
        [&] {
            written.SetDisplayOrder(Int32(written.GetDisplayOrder().GetValue() == 0 ? 1 : 0));
            written.Save(true);
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            const bool kept = BuildShowAndClose(view, display, n);
            program += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return kept;
        },
        [&] {
            DirectSpacersOnce(StoredTreeWalk::kMaxChildren);
            return true;
        },
        "children not bounded");
    state.counters["seconds"] = program / static_cast<double>(state.iterations());
}
// Two iterations, so that each side goes first once.
BENCHMARK(WideBesideDirect)->Iterations(2)->Unit(benchmark::kMillisecond);

void WideDescription(benchmark::State& state)
{
    const Definition::View_t& view = Definition::Get().View(state.range(0), state.range(1));
    for (auto _ : state) {
        HtmlGeneratorGlobalData_t global;
        HtmlGeneratorGeneratedData_t generated(global);
        SelectedEntryWindow::GenerateHtml(view.type, generated);
        benchmark::DoNotOptimize(generated.json.Size());
    }
}
BENCHMARK(WideDescription)
    ->ArgsProduct({{0, 1, 2}, {10000, 100000}})
    ->ArgNames({"orders", "n"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void QueriesAndJson(benchmark::State& state)
{
    const Definition::View_t& view = Definition::Get().View(0, state.range(0));
    const DbId top(DbId::NEW_ID);
    for (auto _ : state) {
        const LocalCacheReadScope reading;
        const auto sizers = ConfigurableWindowGUISizerAccess::GetByWindowAndParent(view.entry, top);
        benchmark::DoNotOptimize(ConfigurableWindowGUIEntryAccess::GetBySizer(view.entry, top).GetSize());
        benchmark::DoNotOptimize(ConfigurableWindowGUISpecialEntryAccess::GetBySizer(view.entry, top).GetSize());
        benchmark::DoNotOptimize(ConfigurableWindowTableLinkEntryAccess::GetBySizer(view.entry, top).GetSize());
        MyString json("[");
        for (uint32_t i = 0; i < sizers.GetSize(); ++i) {
            const Element::ElementConfiguration_t record = Element::ParseElementConfiguration(sizers.GetElement(i).DisplayData);
            json.Append(i > 0 ? ",{\"type\":\"spacer\",\"element\":%s}" : "{\"type\":\"spacer\",\"element\":%s}",
                        HtmlGeneratorGeneratedData_t::ConvertToJson(record).GetCString());
        }
        json << "]";
        benchmark::DoNotOptimize(json.Size());
    }
}
BENCHMARK(QueriesAndJson)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
