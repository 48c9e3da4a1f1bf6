#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

namespace LuaWatchdog {

namespace {

using Clock = std::chrono::steady_clock;

// Written by the GUI thread only; read by the watch.
std::atomic<uint64_t> g_beats{0};
std::atomic<int> g_away{0};
std::atomic<int> g_awayAtBeat{0};
std::atomic<int> g_scopes{0};
std::atomic<int64_t> g_boundMs{0};
std::atomic<clockid_t> g_cpuClock{CLOCK_THREAD_CPUTIME_ID};
// Plain storage: the watch may still read it while the process's statics go.
std::mutex g_nameLock;
char g_name[256];

// The GUI thread's processor time; zero when it cannot be read.
Clock::duration CpuTime()
{
    timespec spent{};
    if (clock_gettime(g_cpuClock.load(), &spent) != 0)
        return Clock::duration::zero();
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// The road of a second termination signal: the line is written on a thread of its own (a
// thread that does not come back may hold the log), given a second, and the process ends. The
// standard error stream gets it too: at the program's end, where the interpreters close, the
// log is gone already.
[[noreturn]] void EndProcess(const std::string& line)
{
    std::fprintf(stderr, "%s\n", CodePage::ToUtf8(line).c_str());
    std::fflush(stderr);
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    std::thread([written, line] {
        MyException::Log("Lua", MyException::ERROR, MyString("%s", line.c_str()));
        written->set_value();
    }).detach();
    done.wait_for(std::chrono::seconds(1));
    std::_Exit(1);
}

[[noreturn]] void Watch()
{
    const auto tick = std::chrono::milliseconds(200);
    uint64_t beats = g_beats.load();
    bool stalled = false;
    Clock::time_point since;
    Clock::duration cpuSince{};
    for (;;) {
        std::this_thread::sleep_for(tick);
        const uint64_t now = g_beats.load();
        if (g_scopes.load() == 0 || now != beats || !stalled) {
            beats = now;
            stalled = g_scopes.load() != 0;
            since = Clock::now();
            cpuSince = CpuTime();
            continue;
        }
        const Clock::duration quiet = Clock::now() - since;
        const bool away = g_away.load() != g_awayAtBeat.load();
        if (quiet < std::chrono::milliseconds(g_boundMs.load()) + (away ? kAwayMargin : kMargin) ||
            (CpuTime() - cpuSince) * 2 < quiet)
            continue;
        std::string name;
        {
            const std::lock_guard<std::mutex> lock(g_nameLock);
            name.assign(g_name);
        }
        EndProcess("Lua : the script " + name + " has run for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count()) +
                   " ms where its watch cannot stop it (a finalizer the collector calls unwatched) : "
                   "the program stops at once");
    }
}

}  // namespace

Scope::Scope(const std::string& name, std::chrono::milliseconds bound)
{
    static const bool started = [] {
        std::thread(&Watch).detach();
        return true;
    }();
    (void)started;
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
        g_cpuClock.store(clock);
    if (g_scopes.load() == 0) {
        g_away.store(0);
        g_boundMs.store(bound.count());
        const std::lock_guard<std::mutex> lock(g_nameLock);
        std::snprintf(g_name, sizeof g_name, "%s", name.c_str());
    }
    Beat();
    g_scopes.fetch_add(1);
}

Scope::~Scope()
{
    g_scopes.fetch_sub(1);
    Beat();
}

Away::Away() noexcept { g_away.store(g_away.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

Away::~Away() { g_away.store(g_away.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed); }

void Beat() noexcept
{
    g_awayAtBeat.store(g_away.load(std::memory_order_relaxed), std::memory_order_relaxed);
    g_beats.store(g_beats.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace LuaWatchdog
