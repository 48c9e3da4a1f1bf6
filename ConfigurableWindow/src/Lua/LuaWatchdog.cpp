#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/Platform/ConnectedProcess.h"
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
// The GUI thread, for the signal.
std::atomic<pthread_t> g_gui;
// A scope is open (g_gui names the thread that opened it): what a request to end the program,
// from another thread, reads before it signals.
std::atomic<bool> g_watching{false};
// Whether the runs' environment names a display, and that environment for the box (which needs
// the display's and the desktop's variables), read on the GUI thread at the first scope.
bool g_display = false;
std::vector<std::string>& g_environment = *new std::vector<std::string>;
// A box shows: the last scope's end has the watch end it at once.
bool g_boxShown = false;

// Written by the GUI thread only; the signal's handler, on that thread, reads g_running (Enter's,
// in the header) and g_hook.
using detail::g_running;
std::atomic<lua_Hook> g_hook{nullptr};
std::atomic<Clock::rep> g_due{0};
std::atomic<Mark> g_mark{Mark::Script};
std::atomic<uint64_t> g_looks{0};
using detail::g_requested;
using detail::RunOn;
// Counts the protected steps of program functions: a step that the watch saw is over when the
// count moved.
std::atomic<uint64_t> g_steps{0};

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

// The line for the log and the standard error stream, written aside: the GUI thread, where no
// hook reaches, may hold the log.
void Tell(const std::string& line)
{
    std::fprintf(stderr, "Lua : %s\n", CodePage::ToUtf8(line).c_str());
    std::fflush(stderr);
    std::thread([line] { MyException::Log("Lua", MyException::ERROR, MyString("%s", line.c_str())); }).detach();
}

// The helper program's box while it shows, ended (SIGKILL) and reaped when it goes. Its answer
// comes as one byte on its socket (ScriptBusyBox.cpp).
class Box {
public:
    explicit Box(const Platform::ConnectedProcess_t& process) : m_process(process) {}
    ~Box() { Platform::EndConnectedProcess(m_process, 0); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // Nothing while it shows; once it ended, its answer ('w' to wait, 'q' to quit, 'n': no
    // display), or 0 when it ended without one.
    std::optional<char> Answer()
    {
        struct pollfd ready = {m_process.socket, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0)
            return std::nullopt;
        char answer = 0;
        ssize_t read;
        while ((read = ::read(m_process.socket, &answer, 1)) < 0 && errno == EINTR) {
        }
        return read == 1 ? answer : 0;
    }
    // Its exit status, given up to a second to end.
    int End() { return Platform::EndConnectedProcess(m_process, 1000); }

private:
    Platform::ConnectedProcess_t m_process;
};

// The box of the helper program, shown for `past` past the bound; null, with `error` saying why,
// when it cannot be started.
std::unique_ptr<Box> ShowBox(std::chrono::milliseconds past, std::string& error)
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
    const Platform::ConnectedProcess_t process = Platform::StartConnectedProcess(
        {program, std::to_string(getpid()), "Script occupé", text, "&Attendre", "&Quitter le logiciel"}, g_environment);
    if (process.pid <= 0) {
        error = program + " cannot be started";
        return nullptr;
    }
    return std::make_unique<Box>(process);
}

[[noreturn]] void Watch()
{
    std::unique_lock<std::mutex> lock(g_lock);
    // Since the hook was asked for (the look count then): whether the signal went, since when no
    // hook has come while the GUI thread was out of its reach (not away), and in which protected
    // step of a program function it was seen.
    bool requested = false;
    bool signalled = false;
    uint64_t looks = 0;
    uint64_t step = 0;
    Clock::time_point since;
    std::unique_ptr<Box> box;
    // Why the last box could not be started, or went without an answer, told once.
    std::string told;
    const auto restart = [&](Clock::time_point now) {
        since = now;
        box.reset();
        g_boxShown = false;
    };
    for (;;) {
        if (g_scopes == 0) {
            requested = false;
            restart(Clock::now());
            g_sleepsUntil = Clock::time_point::max();
            g_wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = DueTime();
        if (now < due) {
            requested = false;
            restart(now);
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
        // Only script code asks the question: a program function is not interrupted for nothing,
        // its edge asks after it.
        if (!signalled && mark == Mark::Script) {
            signalled = true;
            pthread_kill(g_gui.load(std::memory_order_relaxed), kHookSignal);
        }
        // Away, the GUI thread comes back through an edge that looks at the bound itself; a
        // protected step other than the one seen last was away in between.
        const uint64_t steps = g_steps.load();
        if (mark == Mark::Away || (mark == Mark::Library && steps != step)) {
            step = steps;
            restart(now);
        } else {
            const auto past = std::chrono::duration_cast<std::chrono::milliseconds>(now - due);
            if (box != nullptr) {
                const std::optional<char> answer = box->Answer();
                if (answer == 'q' || answer == 'n') {
                    const std::string line = EndLine(
                        mark, past,
                        answer == 'q' ? std::string("the person chose to quit")
                                      : "no box can ask the person (its program ended with status " +
                                            std::to_string(box->End()) + ")");
                    box.reset();
                    lock.unlock();
                    EndProcess(line);
                }
                // Attendre, or a box that went without an answer (its display's connection lost,
                // a signal, a crash): asked again after another margin.
                if (answer == 0) {
                    const std::string why = "the box went without an answer (its program ended with status " +
                                            std::to_string(box->End()) + ")";
                    if (why != told) {
                        told = why;
                        Tell(std::string("the script ") + g_name + " is busy past its time bound where no hook " +
                             "reaches, " + why + " : asked again in " + std::to_string(kMargin.count()) + " s");
                    }
                }
                if (answer)
                    restart(now);
            } else if (now - since >= kMargin) {
                std::string error;
                box = ShowBox(past, error);
                g_boxShown = box != nullptr;
                if (box == nullptr) {
                    const std::string why = "no box can ask the person (" + error + ")";
                    if (!g_display) {
                        lock.unlock();
                        EndProcess(EndLine(mark, past, why));
                    }
                    // A person may be at the screen: only they end the program. Tried again
                    // after another margin.
                    if (error != told) {
                        told = error;
                        Tell(std::string("the script ") + g_name + " is busy past its time bound where no hook " +
                             "reaches, " + why + " : asked again in " + std::to_string(kMargin.count()) + " s");
                    }
                    restart(now);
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
        g_watching.store(true, std::memory_order_relaxed);
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        g_display = (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
        g_environment.clear();
        for (char** variable = environ; *variable != nullptr; ++variable)
            g_environment.emplace_back(*variable);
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
    // The outer run's look may be due already, and the watch may sleep past it; a box shown for
    // the last scope goes now, not at the watch's next tick, after which the program may be gone.
    if ((g_scopes > 0 && m_due < g_sleepsUntil) || (g_scopes == 0 && g_boxShown))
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
    if (was == Mark::Away) {
        g_steps.store(g_steps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        g_mark.store(Mark::Library, std::memory_order_relaxed);
    }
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

bool InProgramFunction() noexcept { return g_mark.load(std::memory_order_relaxed) != Mark::Script; }

}  // namespace LuaWatchdog
