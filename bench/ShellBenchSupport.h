#pragma once

// What the benchmarks of the program's start share: running the event loop until a window is
// on screen, letting closed windows go, and the timed start itself (launch, start, shown main
// window) with its steps reported as counters. Needs a display (xvfb-run).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include "bench/BenchSupport.h"
#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"
#include "ConfigurableWindow/src/Application/ApplicationObject.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "Utilities/MyStaticInitialisator.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"

namespace shell_bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop until `window` is on screen (10 s at most).
inline void WaitShown(wxWindow& window)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
    while (!window.IsShownOnScreen() && Clock::now() < limit) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
}

inline void DrainEvents()
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int round = 0; round < 100 && (loop.Pending() || wxTheApp->HasPendingEvents()); ++round) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    wxTheApp->ProcessIdle();
}

// The program's package made of the packaged creation script, and a new application's cache
// made from it in "<system temporary folder>/<prefix>.XXXXXX", removed at the end.
struct PackageCache {
    explicit PackageCache(const std::string& prefix)
    {
        std::ifstream in(KYL_TULVO_SCHEMA_SCRIPT, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        package.information = {"Zorvane", "0"};
        package.script = bytes.str();
        temporary = std::filesystem::temp_directory_path();
        std::string pattern = (temporary / (prefix + ".XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        cache = root / "Tulvo.db3";
        MyStaticInitialisator registry;
        std::string error;
        if (!Application::CreateLocalDatabase(package.script, cache.string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    ~PackageCache()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    PackageCache(const PackageCache&) = delete;
    PackageCache& operator=(const PackageCache&) = delete;

    Application::EmbeddedPackage package;
    // The system's temporary folder: each run's folders point TMPDIR into themselves.
    std::filesystem::path temporary;
    std::filesystem::path root;
    std::filesystem::path cache;
};

// The package's cache with `records` records of table 1 in ConfigurableWindowTableData.
struct RecordsCache : PackageCache {
    RecordsCache(const std::string& prefix, int records) : PackageCache(prefix)
    {
        sqlite3* connection = nullptr;
        sqlite3_open(cache.c_str(), &connection);
        const std::string rows =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(records) +
            ") INSERT INTO ConfigurableWindowTableData (TableId, DbSyncID, DbSyncInsertedBackupVersion, "
            "DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, DbSyncRemovedFromServer, "
            "DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, DbSyncLocallyDeleted, "
            "DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) "
            "SELECT 1, -1, 0, 0, i, 0, 0, -1, -1, 0, 0, 1, 0, 0, i FROM n";
        char* failure = nullptr;
        if (sqlite3_exec(connection, rows.c_str(), nullptr, nullptr, &failure) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", failure != nullptr ? failure : "the records were not written");
            std::abort();
        }
        sqlite3_close(connection);
    }
};

// A home (run folders "<prefix>.XXXXXX") with the application installed on a copy of the cache
// and `configuration` as its "config.txt", the process prepared as the program does it.
inline std::unique_ptr<BenchFolders> InstalledHome(const PackageCache& setting, const std::string& prefix,
                                                   const std::string& configuration)
{
    setenv("TMPDIR", setting.temporary.c_str(), 1);
    auto folders = std::make_unique<BenchFolders>(prefix, false);
    const std::filesystem::path application = folders->Root() / "KYL_HOME" / "Applications" / "Zorvane";
    std::filesystem::create_directories(application);
    std::filesystem::copy_file(setting.cache, application / "Tulvo.db3");
    std::ofstream(application / "config.txt") << configuration;
    std::string error;
    Application::PrepareProcess(error);
    return folders;
}

// Each iteration: a home made by `home` (untimed), then the package's application launched,
// started and its main window shown (timed); then the exit path and `after` (untimed).
// Counters launch_ms, start_ms and show_ms per start.
inline void TimeStarts(benchmark::State& state, const Application::EmbeddedPackage& package,
                       const std::function<std::unique_ptr<BenchFolders>()>& home,
                       const std::function<void()>& after = {})
{
    double launch = 0, start = 0, show = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<BenchFolders> folders = home();
        ConfigurableWindow::MainWindow::ResetMenuCategories();
        state.ResumeTiming();

        const Clock::time_point t0 = Clock::now();
        std::string folder, error;
        Application::PrepareApplicationFolder(package, nullptr, folder, error);
        auto launcher = std::make_unique<Application::ApplicationLaunch>(package.information, folder);
        if (launcher->Launch(package.script) != Application::ApplicationLaunch::Launched) {
            state.SkipWithError(launcher->Message().c_str());
            break;
        }
        const Clock::time_point t1 = Clock::now();
        auto application = std::make_unique<Application::ApplicationObject>(std::move(launcher), nullptr);
        if (!application->Start()) {
            state.SkipWithError("the start stopped");
            break;
        }
        const Clock::time_point t2 = Clock::now();
        WaitShown(ConfigurableWindow::MainWindow::GetInstance());
        const Clock::time_point t3 = Clock::now();
        launch += Milliseconds(t0, t1);
        start += Milliseconds(t1, t2);
        show += Milliseconds(t2, t3);

        state.PauseTiming();
        application->Exit(0);
        DrainEvents();
        application.reset();
        ConfigurableWindow::MainWindow::ResetMenuCategories();
        folders.reset();
        if (after)
            after();
        state.ResumeTiming();
    }
    state.counters["launch_ms"] = benchmark::Counter(launch, benchmark::Counter::kAvgIterations);
    state.counters["start_ms"] = benchmark::Counter(start, benchmark::Counter::kAvgIterations);
    state.counters["show_ms"] = benchmark::Counter(show, benchmark::Counter::kAvgIterations);
}

}  // namespace shell_bench
