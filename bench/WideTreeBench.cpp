// Windows of many children at one level. Needs a display (xvfb-run).
//
// WideDescription/<orders>/<n>: the description of a window type whose view holds n spacers at
// its top level, their display orders all equal (0), ascending (1) or descending (2), the rows
// written straight into the cache as a peer would; beside QueriesAndJson/<n>: the view's four
// children queries and one JSON object per row appended directly. The ratio that matters is
// that of n = 100,000 to n = 10,000.
// WideBuild/<orders>/<n>: that view built (rows through the children cache) and laid out, at
// 10,000 and 100,000 (each order at 10,000, equal orders at 100,000): linear, the ratio that
// counts being that of 100,000 to 10,000. Beside it DirectSpacers/<n>: the same n 1 x 1
// windows in one toolkit box sizer of a plain scrolled window, made and laid out directly.
// That one stays quadratic (each window the toolkit adds walks two lists of all its siblings,
// each one it places walks one, and its box sizer's layout starts over for each fixed item),
// so it runs at 10,000 and 30,000 only: 100,000 takes it well over ten minutes a run. Windows
// are destroyed first to last outside the timing, without the toolkit's check after each one.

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
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/GuiBenchSupport.h"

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
        ConfigurableWindowWindowTypeAccess typeRow;
        typeRow.SetWindowId(type);
        typeRow.SetName(MyString("large"));
        typeRow.Save(true);
        ConfigurableWindowWindowEntryAccess view;
        view.SetWindowId(type);
        view.SetDisplayData(Buffer(100u));
        view.Save(true);
        const DbId entry = view.GetConfigurableWindowWindowEntryID();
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

private:
    Definition() : m_folders("wide-tree-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
    }

    BenchFolders m_folders;
    std::map<std::pair<int64_t, int64_t>, View_t> m_views;
    int64_t m_rows = 0;
};

wxFrame* NewFrame()
{
    return new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
}

// The toolkit's own destruction checks after each child that it left the list, a walk over
// all the rest: first to last without that check, so that a run at 100,000 ends in time.
void DeleteWide(wxFrame* frame, wxWindow* panel)
{
    if (panel != nullptr) {
        while (!panel->GetChildren().IsEmpty())
            panel->GetChildren().GetFirst()->GetData()->wxWindowBase::Destroy();
    }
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
        wxFrame* frame = NewFrame();
        auto* host = new ConfigurableWindow::ConfigurableWindow();
        host->Create(frame, wxID_ANY);
        state.ResumeTiming();
        auto* window = new SelectedEntryWindow(host, host, nullptr);
        window->Build(view.entry, display);
        benchmark::DoNotOptimize(window);
        state.PauseTiming();
        DeleteWide(frame, nullptr);
        state.ResumeTiming();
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

void DirectSpacers(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        wxFrame* frame = NewFrame();
        state.ResumeTiming();
        auto* panel = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
        auto* box = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(box);
        for (int64_t i = 0; i < state.range(0); ++i)
            box->Add(new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0), 0, wxALL, 5);
        panel->Freeze();
        panel->Layout();
        box->FitInside(panel);
        panel->Thaw();
        state.PauseTiming();
        DeleteWide(frame, panel);
        state.ResumeTiming();
    }
}
BENCHMARK(DirectSpacers)
    ->Arg(10000)
    ->Arg(30000)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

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
