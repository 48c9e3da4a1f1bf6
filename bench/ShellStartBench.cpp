// The program's start on a cache of 100,000 records, from the launch to the shown main window,
// beside opening the same cache with the SQLite engine and showing an empty frame. Each step of
// the start is reported as a counter (milliseconds per start). Needs a display (xvfb-run).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "bench/BenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/ShellBenchSupport.h"
#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"
#include "ConfigurableWindow/src/Application/ApplicationObject.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"

namespace {

namespace fs = std::filesystem;
using shell_bench::WaitShown;
using shell_bench::DrainEvents;

constexpr int kRecords = 100000;

// The installed application's cache with its records, made once; each start copies it.
struct Setting : shell_bench::RecordsCache {
    Setting() : RecordsCache("shell-start-bench", kRecords) {}
};

Setting& GetSetting()
{
    return RunSetting<Setting>();
}

// A home with the application installed on a copy of the cache.
std::unique_ptr<BenchFolders> InstalledHome(const Setting& setting)
{
    return shell_bench::InstalledHome(setting, "shell-start-run", "[General]\nData_Dir=.\n");
}

void ShellStartToShownMainWindow(benchmark::State& state)
{
    const Setting& setting = GetSetting();
    shell_bench::TimeStarts(state, setting.package, [&setting] { return InstalledHome(setting); });
}
BENCHMARK(ShellStartToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The raw counterpart: the engine opens the same cache, an empty frame shows.
void OpenCacheAndShowEmptyFrame(benchmark::State& state)
{
    const Setting& setting = GetSetting();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<BenchFolders> home = InstalledHome(setting);
        const fs::path application = home->Root() / "KYL_HOME" / "Applications" / "Zorvane";
        ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", application.c_str()));
        state.ResumeTiming();

        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo())
            .Execute("SELECT count(*) FROM ConfigurableWindowTableData");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Zorvane", wxDefaultPosition, wxSize(800, 500));
        frame->Show();
        WaitShown(*frame);

        state.PauseTiming();
        frame->Destroy();
        DrainEvents();
        home.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenCacheAndShowEmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
