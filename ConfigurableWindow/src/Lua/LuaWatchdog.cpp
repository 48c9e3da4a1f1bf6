#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace LuaWatchdog {

namespace detail {

std::atomic<lua_State*> g_running{nullptr};
std::atomic<bool> g_requested{false};

}  // namespace detail

namespace {

const int kAnyEvent = LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET;
// How often the watch looks again while it waits for the hook it asked for.
const auto kTick = std::chrono::milliseconds(100);
// The signal that has the GUI thread hook its running thread: one of the real-time signals,
// which nothing else of the process uses.
const int kHookSignal = SIGRTMIN + 3;
const char kBoxProgram[] = "KylScriptBusyBox";

// What scopes hold. Never destroyed: the watch still waits on them while the process's statics
// go (destroying a condition variable that a thread waits on blocks). The rest is plain storage.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_wake = *new std::condition_variable;
int g_scopes = 0;
// Until when the watch sleeps: a bound due earlier wakes it, a later one waits for it to wake.
Clock::time_point g_sleepsUntil = Clock::time_point::max();
char g_name[256];
// The GUI thread, for the signal and for its scheduling state.
std::atomic<pthread_t> g_gui;
pid_t g_guiTask = 0;
// A scope is open (g_gui names the thread that opened it): what a request to end the program,
// from another thread, reads before it signals.
std::atomic<bool> g_watching{false};

// Written by the GUI thread only; the signal's handler, on that thread, reads g_running (Enter's,
// in the header) and g_hook.
using detail::g_running;
std::atomic<lua_Hook> g_hook{nullptr};
std::atomic<Clock::rep> g_due{0};
std::atomic<Mark> g_mark{Mark::Script};
std::atomic<uint64_t> g_looks{0};
using detail::g_requested;
using detail::RunOn;

Clock::time_point DueTime() { return Clock::time_point(Clock::duration(g_due.load())); }

void Look() noexcept
{
    g_requested.store(false, std::memory_order_relaxed);
    g_looks.store(g_looks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// On the GUI thread, between any two of its instructions, as lua.c's handler: lua_sethook is the
// one call of the library made for this.
void HookRunning(int)
{
    const int savedErrno = errno;
    lua_State* const thread = g_running.load(std::memory_order_relaxed);
    const lua_Hook hook = g_hook.load(std::memory_order_relaxed);
    if (thread != nullptr && hook != nullptr)
        lua_sethook(thread, hook, kAnyEvent, 1);
    errno = savedErrno;
}

// From any thread, or in a signal's handler (Platform::RequestTermination's listener): the
// request reaches the script code that runs now by the watch's own road, its signal. Away, the
// GUI thread comes back through an edge that looks at the request itself, as at the bound. The
// fence pairs with the scope's: a request either finds the scope open or the scope finds it made.
void Interrupt() noexcept
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    g_requested.store(true, std::memory_order_relaxed);
    if (g_mark.load(std::memory_order_relaxed) != Mark::Away)
        pthread_kill(g_gui.load(std::memory_order_relaxed), kHookSignal);
}

void InstallHandler()
{
    struct sigaction action = {};
    action.sa_handler = &HookRunning;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(kHookSignal, &action, nullptr);
}


// Whether the GUI thread runs or waits for a processor (it is not blocked in the system); true
// when that cannot be read.
bool ReadyToRun()
{
    std::ifstream stat("/proc/self/task/" + std::to_string(g_guiTask) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t name = text.rfind(')');
    return name == std::string::npos || name + 2 >= text.size() || text[name + 2] == 'R';
}

// The road of a second termination signal: the line is written on a thread of its own (a
// thread that does not come back may hold the log), given a second, and the process ends. The
// standard error stream gets it too: at the program's end, where the interpreters close, the
// log is gone already.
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

std::string EndLine(Mark where, std::chrono::milliseconds past, const std::string& why)
{
    const char* place = where == Mark::Library ? "in the library's work for a program function"
                                               : "in the library, or in script code it runs with the hooks off";
    return std::string("the script ") + g_name + " has been busy " + std::to_string(past.count()) +
           " ms past its time bound where no hook reaches (" + place + "), " + why + " : the program stops at once";
}

// The box of the helper program, shown for `past` past the bound; null, with `error` saying why,
// when it cannot be started.
std::unique_ptr<Platform::ChildProcess> ShowBox(std::chrono::milliseconds past, std::string& error)
{
    wxString missing;
    const std::string program = LateLibrary::HelperProgram(kBoxProgram, missing);
    if (program.empty()) {
        error = missing.utf8_string();
        return nullptr;
    }
    const std::string text = "Le script " + CodePage::ToUtf8(g_name) + " est occupé depuis " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(past).count()) +
                             " s là où il ne peut pas être interrompu.";
    auto box = std::make_unique<Platform::ChildProcess>(
        std::vector<std::string>{program, "Script occupé", text, "&Attendre", "&Quitter le logiciel"});
    if (!box->Started()) {
        error = program + " cannot be started";
        return nullptr;
    }
    return box;
}

// The helper's answers (KylScriptBusyBox's exit status).
const int kWait = 0;
const int kQuit = 1;

[[noreturn]] void Watch()
{
    std::unique_lock<std::mutex> lock(g_lock);
    // Since the hook was asked for (the look count then): whether the signal went, and since when
    // and for how many of the watch's ticks the GUI thread has been out of its reach (not away),
    // with how many of them it was ready to run.
    bool requested = false;
    bool signalled = false;
    uint64_t looks = 0;
    Clock::time_point since;
    int ticks = 0;
    int ready = 0;
    std::unique_ptr<Platform::ChildProcess> box;
    const auto restart = [&](Clock::time_point now) {
        since = now;
        ticks = 0;
        ready = 0;
        box.reset();
    };
    for (;;) {
        if (g_scopes == 0) {
            requested = false;
            box.reset();
            g_sleepsUntil = Clock::time_point::max();
            g_wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = DueTime();
        if (now < due) {
            requested = false;
            box.reset();
            g_sleepsUntil = due;
            g_wake.wait_until(lock, due);
            continue;
        }
        const Mark mark = g_mark.load();
        if (!requested || g_looks.load() != looks) {
            requested = true;
            signalled = false;
            looks = g_looks.load();
            g_requested.store(true);
            restart(now);
        }
        // Away, the GUI thread comes back through an edge that looks at the bound itself: a
        // program function is not interrupted for nothing.
        if (!signalled && mark != Mark::Away) {
            signalled = true;
            pthread_kill(g_gui, kHookSignal);
        }
        if (mark == Mark::Away) {
            restart(now);
        } else {
            ++ticks;
            if (ReadyToRun())
                ++ready;
            const auto past = std::chrono::duration_cast<std::chrono::milliseconds>(now - due);
            int answer = kWait;
            if (box != nullptr && box->Ended(answer)) {
                box.reset();
                if (answer != kWait) {
                    const std::string line = EndLine(
                        mark, past,
                        answer == kQuit ? std::string("the person chose to quit")
                                        : "no box can ask the person (its program ended with status " +
                                              std::to_string(answer) + ")");
                    lock.unlock();
                    EndProcess(line);
                }
                // Asked again after another margin.
                restart(now);
            } else if (box == nullptr && now - since >= kMargin && ready * 2 >= ticks) {
                std::string error;
                box = ShowBox(past, error);
                if (box == nullptr) {
                    const std::string line = EndLine(mark, past, "no box can ask the person (" + error + ")");
                    lock.unlock();
                    EndProcess(line);
                }
            }
        }
        g_sleepsUntil = now + kTick;
        g_wake.wait_for(lock, kTick);
    }
}

}  // namespace

Scope::Scope(const std::string& name, lua_State* thread, lua_Hook hook, Clock::time_point due)
{
    static const bool started = [] {
        InstallHandler();
        Platform::SetTerminationListener(&Interrupt);
        std::thread(&Watch).detach();
        return true;
    }();
    (void)started;
    const std::lock_guard<std::mutex> lock(g_lock);
    if (g_scopes++ == 0) {
        std::snprintf(g_name, sizeof g_name, "%s", name.c_str());
        g_gui = pthread_self();
        g_guiTask = static_cast<pid_t>(syscall(SYS_gettid));
        g_watching.store(true, std::memory_order_relaxed);
    }
    g_hook.store(hook, std::memory_order_relaxed);
    m_thread = g_running.load(std::memory_order_relaxed);
    m_mark = g_mark.exchange(Mark::Script, std::memory_order_relaxed);
    m_due = DueTime();
    g_due.store(due.time_since_epoch().count());
    Look();
    // A request to end the program made before the scope opened had no scope to signal.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (Platform::TerminationRequested())
        g_requested.store(true, std::memory_order_relaxed);
    RunOn(thread);
    if (due < g_sleepsUntil)
        g_wake.notify_one();
}

Scope::~Scope()
{
    const std::lock_guard<std::mutex> lock(g_lock);
    if (--g_scopes == 0)
        g_watching.store(false, std::memory_order_relaxed);
    g_mark.store(m_mark, std::memory_order_relaxed);
    g_due.store(m_due.time_since_epoch().count());
    RunOn(m_thread);
    // The outer run's look may be due already, and the watch may sleep past it.
    if (g_scopes > 0 && m_due < g_sleepsUntil)
        g_wake.notify_one();
}

Mark Away() noexcept
{
    const Mark was = g_mark.load(std::memory_order_relaxed);
    g_mark.store(Mark::Away, std::memory_order_relaxed);
    return was;
}

Mark LibraryStep() noexcept
{
    const Mark was = g_mark.load(std::memory_order_relaxed);
    if (was == Mark::Away)
        g_mark.store(Mark::Library, std::memory_order_relaxed);
    return was;
}

void Restore(Mark outer) noexcept { g_mark.store(outer, std::memory_order_relaxed); }

// A bound that moves later needs no wake-up: the watch finds it when it wakes at the earlier one.
void Due(Clock::time_point due) noexcept
{
    g_due.store(due.time_since_epoch().count(), std::memory_order_relaxed);
    Look();
}

void Reached() noexcept { Look(); }

void detail::HookThread(lua_State* thread) noexcept
{
    const lua_Hook hook = g_hook.load(std::memory_order_relaxed);
    if (hook != nullptr)
        lua_sethook(thread, hook, kAnyEvent, 1);
}

void HookNow() noexcept
{
    g_requested.store(true, std::memory_order_relaxed);
    RunOn(g_running.load(std::memory_order_relaxed));
}

}  // namespace LuaWatchdog
