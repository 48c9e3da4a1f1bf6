// The program's start timed from outside: the process spawned on an installed application whose
// cache holds 100,000 records, until its main window is viewable on the display; beside, in
// turns in the same run, a plain program built in this tree that links only the toolkit and
// shows an empty frame of the main window's size (PlainFrameProgram.cpp). Both are watched
// through the display's own map notifications, so the loader, the toolkit's start and the
// program's start all count. Each process is ended by SIGTERM after it is timed (untimed).
// Each iteration installs one home and starts each program twice on it: the cache's first start
// (which writes what a first start writes) and a later one, the user's usual start.
// Counters "ratio" (spawn to viewable window) and "cpu_ratio" (CPU time of each process's whole
// short life, which a busy machine disturbs less): the program's over the plain program's, for
// the later start; "first_ratio" and "first_cpu_ratio" for the first. "main_ms", "plain_ms",
// "main_cpu_ms" and "plain_cpu_ms" per later start, and the same with "first_" per first start.
// Needs a display (xvfb-run).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/ShellBenchSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
// The main window's title: the application's name.
const char* const kTitle = "Zorvane";

// The installed application's cache with its records, made once; each start copies it.
struct Setting : shell_bench::RecordsCache {
    Setting() : RecordsCache("process-start-bench", kRecords) {}
};

Setting& GetSetting()
{
    return RunSetting<Setting>();
}

// A viewable top-level window of one process, as the display reports it.
struct Shown {
    double milliseconds = 0;
    // The CPU time of the process's whole life (its start, a moment shown, its exit), which a
    // busy machine disturbs less than the elapsed time.
    double cpuMilliseconds = 0;
    int width = 0;
    int height = 0;
    std::string title;
    Window window = None;
};

// Watches the display for top-level windows being mapped.
class MapWatch {
public:
    MapWatch() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            std::abort();
        m_pid = XInternAtom(m_display, "_NET_WM_PID", False);
        m_name = XInternAtom(m_display, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~MapWatch() { XCloseDisplay(m_display); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    // Spawns `argv`, then waits (20 s at most) until a window of that process whose title is
    // `title` is viewable. With `settle`, the window's size is read again a second later, once
    // its layout is done. The process is ended and reaped before the return; false when it did
    // not show such a window.
    bool TimeStart(const std::vector<std::string>& argv, const std::string& title, Shown& shown, bool settle = false)
    {
        XSync(m_display, True);
        std::vector<char*> pointers;
        for (const std::string& argument : argv)
            pointers.push_back(const_cast<char*>(argument.c_str()));
        pointers.push_back(nullptr);
        const Clock::time_point start = Clock::now();
        pid_t child = 0;
        if (::posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
            return false;
        const bool found = WaitViewable(child, title, start, shown);
        if (found && settle) {
            ::poll(nullptr, 0, 1000);
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, shown.window, &attributes) != 0) {
                shown.width = attributes.width;
                shown.height = attributes.height;
            }
        }
        shown.cpuMilliseconds = End(child, found);
        return found;
    }

private:
    // SIGTERM takes the program's orderly exit; what has not ended 10 s later is killed. The
    // CPU time (user and system, of every thread) of the process's life, in milliseconds.
    static double End(pid_t child, bool gently)
    {
        int status = 0;
        rusage usage{};
        bool ended = false;
        if (gently) {
            ::kill(child, SIGTERM);
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
            while (!ended && Clock::now() < limit) {
                ended = ::wait4(child, &status, WNOHANG, &usage) == child;
                if (!ended)
                    ::poll(nullptr, 0, 10);
            }
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
        }
        auto milliseconds = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec * 1e-3; };
        return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    }

    bool WaitViewable(pid_t child, const std::string& title, Clock::time_point start, Shown& shown)
    {
        const Clock::time_point limit = start + std::chrono::seconds(20);
        pollfd watched{ConnectionNumber(m_display), POLLIN, 0};
        while (Clock::now() < limit) {
            if (XPending(m_display) == 0) {
                ::poll(&watched, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const Window window = event.xmap.window;
            if (WindowPid(window) != child)
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, window, &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            const std::string name = WindowTitle(window);
            if (name != title)
                continue;
            shown.window = window;
            shown.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            shown.width = attributes.width;
            shown.height = attributes.height;
            shown.title = name;
            return true;
        }
        return false;
    }

    long WindowPid(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, window, m_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && count == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        return pid;
    }

    std::string WindowTitle(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, m_name, 0, 1024, False, m_utf8, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        return title;
    }

    Display* m_display;
    Atom m_pid;
    Atom m_name;
    Atom m_utf8;
};

// A fresh home with the application installed on a copy of the cache; the spawned program
// finds it through the environment that BenchFolders sets.
std::unique_ptr<BenchFolders> InstalledHome(const Setting& setting)
{
    setenv("TMPDIR", setting.temporary.c_str(), 1);
    auto folders = std::make_unique<BenchFolders>("process-start-run", false);
    const fs::path application = folders->Root() / "KYL_HOME" / "Applications" / "Zorvane";
    fs::create_directories(application);
    fs::copy_file(setting.cache, application / "Tulvo.db3");
    std::ofstream(application / "config.txt") << "[General]\nData_Dir=.\n";
    return folders;
}

// Spawn-to-window and CPU milliseconds, summed over the iterations, of one start of one side.
struct Totals {
    double elapsed = 0;
    double cpu = 0;
};

void ProgramStartBesidePlainFrame(benchmark::State& state)
{
    Setting& setting = GetSetting();
    MapWatch watch;
    // The main window's size, from one start before the timed ones.
    Shown main;
    {
        std::unique_ptr<BenchFolders> home = InstalledHome(setting);
        if (!watch.TimeStart({KYL_PROGRAM}, kTitle, main, true)) {
            state.SkipWithError("the program showed no window");
            return;
        }
    }
    const std::vector<std::string> program = {KYL_PROGRAM};
    const std::vector<std::string> plain = {KYL_PLAIN_FRAME_PROGRAM, kTitle, std::to_string(main.width),
                                            std::to_string(main.height)};
    // [start: first, later][side: program, plain]
    Totals totals[2][2];
    bool programFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<BenchFolders> home = InstalledHome(setting);
        state.ResumeTiming();
        for (int start = 0; start < 2; ++start) {
            for (int turn = 0; turn < 2; ++turn) {
                const int side = programFirst == (turn == 0) ? 0 : 1;
                Shown shown;
                if (!watch.TimeStart(side == 0 ? program : plain, kTitle, shown)) {
                    state.SkipWithError(side == 0 ? "the main window was not shown" : "the plain frame was not shown");
                    return;
                }
                totals[start][side].elapsed += shown.milliseconds;
                totals[start][side].cpu += shown.cpuMilliseconds;
            }
        }
        state.PauseTiming();
        home.reset();
        state.ResumeTiming();
        programFirst = !programFirst;
    }
    const char* const prefixes[2] = {"first_", ""};
    for (int start = 0; start < 2; ++start) {
        const Totals& ours = totals[start][0];
        const Totals& theirs = totals[start][1];
        const std::string prefix = prefixes[start];
        if (theirs.elapsed > 0 && theirs.cpu > 0) {
            state.counters[prefix + "ratio"] = ours.elapsed / theirs.elapsed;
            state.counters[prefix + "cpu_ratio"] = ours.cpu / theirs.cpu;
        }
        state.counters[prefix + "main_ms"] = benchmark::Counter(ours.elapsed, benchmark::Counter::kAvgIterations);
        state.counters[prefix + "plain_ms"] = benchmark::Counter(theirs.elapsed, benchmark::Counter::kAvgIterations);
        state.counters[prefix + "main_cpu_ms"] = benchmark::Counter(ours.cpu, benchmark::Counter::kAvgIterations);
        state.counters[prefix + "plain_cpu_ms"] = benchmark::Counter(theirs.cpu, benchmark::Counter::kAvgIterations);
    }
    state.SetLabel(std::to_string(main.width) + "x" + std::to_string(main.height));
}
BENCHMARK(ProgramStartBesidePlainFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
