#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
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

const int kAnyEvent = LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET;
// How often the watch looks again while it waits for the hook it set.
const auto kTick = std::chrono::milliseconds(100);

// What scopes hold. Never destroyed: the watch still waits on them while the process's statics
// go (destroying a condition variable that a thread waits on blocks). The rest is plain storage.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_wake = *new std::condition_variable;
int g_scopes = 0;
// Until when the watch sleeps: a bound due earlier wakes it, a later one waits for it to wake.
Clock::time_point g_sleepsUntil = Clock::time_point::max();
lua_Hook g_hook = nullptr;
char g_name[256];
// The thread that runs script code, written by the GUI thread only, and the one the watch is
// setting the hook on: a coroutine left is no longer the watch's to touch, as the collector may
// free it, so leaving one waits while the watch hooks it. Each side writes its own, then reads
// the other's, with a full barrier in between; where the system offers it (membarrier), the
// watch's barrier covers the GUI thread too, which then switches threads at the cost of plain
// stores. Set before the watch starts.
std::atomic<lua_State*> g_running{nullptr};
std::atomic<lua_State*> g_hooking{nullptr};
bool g_sharedBarrier = false;

bool RegisterSharedBarrier()
{
    const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
           syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

void FullBarrier()
{
    if (!g_sharedBarrier || syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Written by the GUI thread only, read by the watch.
std::atomic<Clock::rep> g_due{0};
std::atomic<bool> g_away{false};
std::atomic<uint64_t> g_looks{0};
std::atomic<clockid_t> g_cpuClock{CLOCK_THREAD_CPUTIME_ID};
// The watch set the hook and no look has come since: a thread that starts or goes back to
// running script code gets it too, as the one it was set on may be left before its next event.
std::atomic<bool> g_requested{false};

Clock::time_point DueTime() { return Clock::time_point(Clock::duration(g_due.load())); }

void Look() noexcept
{
    g_requested.store(false, std::memory_order_relaxed);
    g_looks.store(g_looks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// On the watch's thread, with g_lock held.
void HookRunning()
{
    lua_State* thread = g_running.load();
    if (thread == nullptr || g_hook == nullptr)
        return;
    g_hooking.store(thread, std::memory_order_relaxed);
    FullBarrier();
    if (g_running.load(std::memory_order_relaxed) == thread)
        lua_sethook(thread, g_hook, kAnyEvent, 1);
    g_hooking.store(nullptr, std::memory_order_release);
}

// On the GUI thread: script code runs on `thread` from now. A thread left may go once this
// returns. A request of the watch not looked at yet goes to the new thread too: the one it was
// set on may have been left before its next event.
void RunOn(lua_State* thread) noexcept
{
    lua_State* const left = g_running.load(std::memory_order_relaxed);
    g_running.store(thread, std::memory_order_relaxed);
    if (g_sharedBarrier)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
    while (left != nullptr && g_hooking.load(std::memory_order_acquire) == left)
        std::this_thread::yield();
    if (thread != nullptr && g_requested.load(std::memory_order_relaxed)) {
        const lua_Hook hook = g_hook;
        if (hook != nullptr)
            lua_sethook(thread, hook, kAnyEvent, 1);
    }
}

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
// log is gone already. The log names the class "Lua" in front of `line` by itself.
[[noreturn]] void EndProcess(const std::string& line)
{
    std::fprintf(stderr, "Lua : %s\n", CodePage::ToUtf8(line).c_str());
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
    std::unique_lock<std::mutex> lock(g_lock);
    // The look count when the hook was set, and since when it has not come while the GUI thread
    // was not away (on both clocks).
    bool requested = false;
    uint64_t looks = 0;
    Clock::time_point since;
    Clock::duration cpuSince{};
    for (;;) {
        if (g_scopes == 0) {
            requested = false;
            g_sleepsUntil = Clock::time_point::max();
            g_wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = DueTime();
        if (now < due) {
            requested = false;
            g_sleepsUntil = due;
            g_wake.wait_until(lock, due);
            continue;
        }
        if (!requested || g_looks.load() != looks) {
            requested = true;
            looks = g_looks.load();
            since = now;
            cpuSince = CpuTime();
            g_requested.store(true);
            HookRunning();
        } else if (g_away.load()) {
            since = now;
            cpuSince = CpuTime();
        } else if (now - since >= kMargin && (CpuTime() - cpuSince) * 2 >= now - since) {
            const auto past = std::chrono::duration_cast<std::chrono::milliseconds>(now - due).count();
            const std::string line = std::string("the script ") + g_name + " has been busy " +
                                     std::to_string(past) +
                                     " ms past its time bound where no hook can stop it (a finalizer, which the "
                                     "collector runs with the hooks off) : the program stops at once";
            lock.unlock();
            EndProcess(line);
        }
        g_sleepsUntil = now + kTick;
        g_wake.wait_for(lock, kTick);
    }
}

}  // namespace

Scope::Scope(const std::string& name, lua_State* thread, lua_Hook hook, Clock::time_point due)
{
    static const bool started = [] {
        g_sharedBarrier = RegisterSharedBarrier();
        std::thread(&Watch).detach();
        return true;
    }();
    (void)started;
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
        g_cpuClock.store(clock);
    const std::lock_guard<std::mutex> lock(g_lock);
    if (g_scopes++ == 0)
        std::snprintf(g_name, sizeof g_name, "%s", name.c_str());
    g_hook = hook;
    m_thread = g_running.load();
    m_away = SetAway(false);
    m_due = DueTime();
    g_due.store(due.time_since_epoch().count());
    Look();
    RunOn(thread);
    if (due < g_sleepsUntil)
        g_wake.notify_one();
}

Scope::~Scope()
{
    const std::lock_guard<std::mutex> lock(g_lock);
    --g_scopes;
    SetAway(m_away);
    g_due.store(m_due.time_since_epoch().count());
    RunOn(m_thread);
    // The outer run's look may be due already, and the watch may sleep past it.
    if (g_scopes > 0 && m_due < g_sleepsUntil)
        g_wake.notify_one();
}

Place Enter(lua_State* thread) noexcept
{
    const Place outer{g_running.load(std::memory_order_relaxed), SetAway(false)};
    RunOn(thread);
    return outer;
}

void Leave(const Place& outer) noexcept
{
    SetAway(outer.away);
    RunOn(outer.thread);
}

bool SetAway(bool away) noexcept
{
    const bool was = g_away.load(std::memory_order_relaxed);
    g_away.store(away, std::memory_order_relaxed);
    return was;
}

// A bound that moves later needs no wake-up: the watch finds it when it wakes at the earlier one.
void Due(Clock::time_point due) noexcept
{
    g_due.store(due.time_since_epoch().count(), std::memory_order_relaxed);
    Look();
}

void Reached() noexcept
{
    g_away.store(false, std::memory_order_relaxed);
    Look();
}

}  // namespace LuaWatchdog
