#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "Utilities/CodePage.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "Utilities/wxWidgets/Widgets/HelperBox.h"

namespace LuaWatchdog {

namespace detail {

std::atomic<lua_State*> g_running{nullptr};
std::atomic<bool> g_requested{false};

}  // namespace detail

namespace {

const int kAnyEvent = LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET;
// How often the watch looks again while it waits for the hook it asked for.
const auto kTick = std::chrono::milliseconds(100);
// How long of each tick the hook stays set while it does not come.
const auto kArmed = std::chrono::milliseconds(5);
// The signal that has the GUI thread hook its running thread: one of the real-time signals,
// which nothing else of the process uses.
const int kHookSignal = SIGRTMIN + 3;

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
// Modal dialogs on screen (the toolkit's modal hook counts them, Lua.cpp), and how many were
// when the innermost scope opened: one more waits for the user, whose time it is.
std::atomic<size_t> g_dialogs{0};
std::atomic<size_t> g_scopeDialogs{0};
// The server's wait box covers the GUI thread's wait (WaitBoxCovers).
std::atomic<bool> g_waitBox{false};

Clock::time_point DueTime() { return Clock::time_point(Clock::duration(g_due.load())); }

void Look() noexcept
{
    g_requested.store(false, std::memory_order_relaxed);
    g_looks.store(g_looks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// On the GUI thread, between any two of its instructions, as lua.c's handler: lua_sethook is the
// one call of the library made for this.
// g_disarm: the watch takes back the count of the hook it had set for a look that did not come
// (the thread runs code no hook reaches, a finalizer, where a count slows every instruction):
// returns only from then, which cost a finalizer little and catch the end of a long library call
// at once. Any other hook (a run that is ending) stays.
std::atomic<bool> g_disarm{false};

void HookRunning(int)
{
    const int savedErrno = errno;
    lua_State* const thread = g_running.load(std::memory_order_relaxed);
    const lua_Hook hook = g_hook.load(std::memory_order_relaxed);
    if (thread != nullptr && hook != nullptr) {
        if (!g_disarm.load(std::memory_order_relaxed))
            lua_sethook(thread, hook, kAnyEvent, 1);
        else if (lua_gethook(thread) == hook && lua_gethookmask(thread) == kAnyEvent)
            lua_sethook(thread, hook, LUA_MASKRET, 0);
    }
    errno = savedErrno;
}

// From any thread, or in a signal's handler (Platform::RequestTermination's listener): the
// request reaches the script code that runs now by the watch's own path, its signal. Away or
// asking, the GUI thread comes back through an edge that looks at the request itself, as at the bound. The
// fence pairs with the scope's: a request either finds the scope open or the scope finds it made.
void Interrupt() noexcept
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    g_requested.store(true, std::memory_order_relaxed);
    const Mark mark = g_mark.load(std::memory_order_relaxed);
    if (mark != Mark::Away && mark != Mark::Asking)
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


// The end of the process, taken from the watch's thread while the GUI thread may hold anything
// (the log, the standard error stream's lock, the allocator's): no lock and no allocation from
// the decision on. The line is prepared in g_line beforehand; it goes in one write to a
// descriptor of the standard error stream that never blocks (a full pipe loses it there), to
// the log by a thread waiting for it since the watch started (given a second), and the script
// runs' children are ended (Platform::EndChildGroup) before the process.
char g_line[1024];
size_t g_lineLength = 0;
// The standard error stream's descriptor for the line, and whether it is a socket (sent to
// without waiting, where the others were opened anew without blocking).
int g_errorStream = STDERR_FILENO;
bool g_errorSocket = false;
// The teller's pipes: a byte in asks it to log g_line, a byte back says it did.
int g_tellAsk = -1;
int g_tellDone = -1;
// Set once the end is decided: the process goes within about a second.
std::atomic<bool> g_ending{false};
const int kLogMilliseconds = 1000;
const size_t kLinePrefix = sizeof "Lua : " - 1;

int64_t MonotonicMilliseconds() noexcept
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes what it can of `length` bytes of `text` to the standard error stream at once.
void WriteError(const char* text, size_t length) noexcept
{
    while (length > 0) {
        const ssize_t written = g_errorSocket ? send(g_errorStream, text, length, MSG_DONTWAIT | MSG_NOSIGNAL)
                                              : write(g_errorStream, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// On the watch's thread, before its first look: the descriptors of the end, and the teller.
void PrepareEnd()
{
    // A write to a pipe whose reader is gone answers an error, not the end of the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    struct stat stream = {};
    if (fstat(STDERR_FILENO, &stream) == 0) {
        if (S_ISSOCK(stream.st_mode)) {
            g_errorSocket = true;
        } else if (S_ISFIFO(stream.st_mode) || S_ISCHR(stream.st_mode)) {
            // A description of its own: the stream's own stays blocking for everyone else.
            const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (own >= 0)
                g_errorStream = own;
        }
    }
    int ask[2] = {-1, -1};
    int done[2] = {-1, -1};
    if (pipe2(ask, O_CLOEXEC) != 0)
        return;
    if (pipe2(done, O_CLOEXEC) != 0) {
        close(ask[0]);
        close(ask[1]);
        return;
    }
    g_tellAsk = ask[1];
    g_tellDone = done[0];
    std::thread([asked = ask[0], told = done[1]] {
        char byte = 0;
        while (read(asked, &byte, 1) != 1) {
        }
        std::string line;
        CodePage::FromUtf8(std::string_view(g_line + kLinePrefix, g_lineLength - kLinePrefix - 1), line);
        MyException::Log("Lua", MyException::ERROR, MyString("%s", line.c_str()));
        while (write(told, &byte, 1) < 0 && errno == EINTR) {
        }
    }).detach();
}

// g_line from `text` (in the code page), for the standard error stream (UTF-8) and the log.
void SetLine(const std::string& text)
{
    const std::string line = "Lua : " + CodePage::ToUtf8(text) + "\n";
    const size_t length = std::min(line.size(), sizeof g_line - 1);
    std::memcpy(g_line, line.data(), length);
    g_line[length - 1] = '\n';
    g_lineLength = length;
}

[[noreturn]] void EndProcess() noexcept
{
    // From here the GUI thread asks nothing more (Ending).
    g_ending.store(true);
    WriteError(g_line, g_lineLength);
    const int64_t signalled = MonotonicMilliseconds();
    const bool asked = g_tellAsk >= 0 && [] {
        const char byte = 1;
        return write(g_tellAsk, &byte, 1) == 1;
    }();
    Platform::EndChildGroup();
    if (asked) {
        struct pollfd done = {g_tellDone, POLLIN, 0};
        int64_t left;
        while ((left = kLogMilliseconds - (MonotonicMilliseconds() - signalled)) > 0 &&
               poll(&done, 1, static_cast<int>(left)) < 0 && errno == EINTR) {
        }
    }
    _exit(1);
}

const char* Place(Mark where)
{
    switch (where) {
    case Mark::Away: return "in a program function";
    case Mark::Library: return "in the library's work for a program function";
    default: return "in the library, or in script code it runs with the hooks off";
    }
}

std::string EndLine(Mark where, std::chrono::milliseconds past, const std::string& why)
{
    return std::string("the script ") + g_name + " has been busy " + std::to_string(past.count()) +
           " ms past its time bound where no hook reaches (" + Place(where) + "), " + why +
           " : the program stops at once";
}

// The line of the user's Quitter, ready for the end while its box shows: past the bound by
// the milliseconds put in at the end. One per place.
struct QuitLine {
    char head[512];
    size_t headLength = 0;
    char tail[512];
    size_t tailLength = 0;
};
QuitLine g_quitLines[4];

void Copy(char* to, size_t& length, size_t room, const std::string& from)
{
    length = std::min(from.size(), room);
    std::memcpy(to, from.data(), length);
}

void PrepareQuitLines()
{
    for (const Mark where : {Mark::Script, Mark::Away, Mark::Library}) {
        QuitLine& line = g_quitLines[static_cast<int>(where)];
        const std::string whole = "Lua : " + CodePage::ToUtf8(EndLine(where, std::chrono::milliseconds(0),
                                                                      "the user chose to quit")) + "\n";
        const size_t zero = whole.find(" has been busy 0 ms") + sizeof " has been busy " - 1;
        Copy(line.head, line.headLength, sizeof line.head, whole.substr(0, zero));
        Copy(line.tail, line.tailLength, sizeof line.tail, whole.substr(zero + 1));
    }
}

// g_line for the user's Quitter, `past` milliseconds past the bound: no allocation.
void SetQuitLine(Mark where, int64_t past) noexcept
{
    const QuitLine& line = g_quitLines[where == Mark::Away || where == Mark::Library ? static_cast<int>(where) : 0];
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + past % 10);
        past /= 10;
    } while (past > 0 && count < sizeof digits);
    size_t at = 0;
    const auto put = [&at](const char* text, size_t length) {
        length = std::min(length, sizeof g_line - 1 - at);
        std::memcpy(g_line + at, text, length);
        at += length;
    };
    put(line.head, line.headLength);
    while (count > 0)
        put(&digits[--count], 1);
    put(line.tail, line.tailLength);
    if (at == 0 || g_line[at - 1] != '\n')
        g_line[at++] = '\n';
    g_lineLength = at;
}

// A line for the log and the standard error stream, written aside: the GUI thread, where no
// hook reaches, may hold the log, and the stream may be a full pipe.
void Tell(const std::string& line)
{
    const std::string text = "Lua : " + CodePage::ToUtf8(line) + "\n";
    WriteError(text.data(), text.size());
    std::thread([line] { MyException::Log("Lua", MyException::ERROR, MyString("%s", line.c_str())); }).detach();
}

// The box of the helper program, shown for `past` past the bound; null, with `error` saying why,
// when it cannot be started (`missing`: its program is not there).
std::unique_ptr<HelperBox> ShowBox(std::chrono::milliseconds past, std::string& error, bool& missing)
{
    const std::string text = "Le script " + CodePage::ToUtf8(g_name) + " est occupé depuis " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(past).count()) +
                             " s là où il ne peut pas être interrompu.";
    return HelperBox::Show("Script occupé", text, "&Attendre", "&Quitter le logiciel", g_environment, error, missing);
}

// The user's time: the question, or a dialog shown since the innermost scope opened (the
// GUI thread then runs the toolkit's loop, and the user answers there).
bool PersonAsked(Mark mark)
{
    return mark == Mark::Asking || g_dialogs.load() > g_scopeDialogs.load() || g_waitBox.load();
}

[[noreturn]] void Watch()
{
    PrepareEnd();
    std::unique_lock<std::mutex> lock(g_lock);
    // Since the hook was asked for (the look count then), and since when no look has come while
    // the GUI thread was out of the user's hands.
    bool requested = false;
    uint64_t looks = 0;
    Clock::time_point since;
    std::unique_ptr<HelperBox> box;
    // Why the last box could not be started, or went without an answer, reported once.
    std::string told;
    const auto restart = [&](Clock::time_point now) {
        since = now;
        box.reset();
        g_boxShown = false;
    };
    const auto retold = [&](const std::string& why) {
        if (why == told)
            return;
        told = why;
        Tell(std::string("the script ") + g_name + " is busy past its time bound where no hook reaches, " + why +
             " : asked again in " + std::to_string(kMargin.count()) + " s");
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
            looks = g_looks.load();
            g_requested.store(true);
            restart(now);
        }
        // Only script code is signalled: a program function is not interrupted, its edge asks
        // after it. The signal goes once the GUI thread is back there. The hook counts
        // instructions for kArmed of each tick only, where script code meets it at once: the code
        // that keeps it away (a collection's finalizers) runs near the library's speed in between,
        // where the return of a call (a long library call's) still brings it.
        if (mark == Mark::Script) {
            g_disarm.store(false);
            pthread_kill(g_gui.load(std::memory_order_relaxed), kHookSignal);
            g_sleepsUntil = now + kArmed;
            g_wake.wait_for(lock, kArmed);
            if (g_scopes == 0 || g_looks.load() != looks)
                continue;
            if (g_mark.load() == Mark::Script) {
                g_disarm.store(true);
                pthread_kill(g_gui.load(std::memory_order_relaxed), kHookSignal);
            }
        }
        // A program function and the library's work for it are the user's wait like script
        // code no hook reaches: however often the GUI thread goes in and out of them, only a look
        // (the hook, or a run's look at its bound) or the user's own time restarts the margin.
        if (PersonAsked(mark)) {
            restart(now);
        } else {
            const auto past = std::chrono::duration_cast<std::chrono::milliseconds>(now - due);
            if (box != nullptr) {
                const std::optional<char> answer = box->Answer();
                if (answer == 'q') {
                    SetQuitLine(mark, past.count());
                    EndProcess();
                }
                if (answer == 'n' && !g_display) {
                    SetLine(EndLine(mark, past,
                                    "no box can ask the user (its program ended with status " +
                                        std::to_string(box->End()) + ")"));
                    EndProcess();
                }
                // Attendre, or a box that went without an answer (its display's connection lost or
                // refused, a signal, a crash): asked again after another margin.
                if (answer == 0 || answer == 'n')
                    retold(std::string(answer == 'n' ? "the display refused the box" : "the box went without an answer") +
                           " (its program ended with status " + std::to_string(box->End()) + ")");
                if (answer)
                    restart(now);
            } else if (now - since >= kMargin) {
                std::string error;
                bool missing = false;
                PrepareQuitLines();
                box = ShowBox(past, error, missing);
                g_boxShown = box != nullptr;
                if (box == nullptr) {
                    // Without a display, or without the box's program, no box will ever ask: the
                    // program ends as the user's Quitter ends it.
                    const std::string why = "no box can ask the user (" + error + ")";
                    if (!g_display || missing) {
                        SetLine(EndLine(mark, past, why));
                        EndProcess();
                    }
                    // A user may be at the screen: only they end the program. Tried again
                    // after another margin.
                    retold(why);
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
        g_environment = HelperBox::OwnEnvironment();
        m_joined = Platform::JoinChildGroup(true);
    }
    g_hook.store(hook, std::memory_order_relaxed);
    m_dialogs = g_scopeDialogs.exchange(g_dialogs.load());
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
    if (--g_scopes == 0) {
        g_watching.store(false, std::memory_order_relaxed);
        Platform::JoinChildGroup(m_joined);
    }
    g_scopeDialogs.store(m_dialogs);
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

// Once the watch ends the process (the user's Quitter), nothing is asked any more: the GUI
// thread waits here for the end, which comes within about a second.
Mark Asking() noexcept
{
    while (g_ending.load())
        pause();
    const Mark was = g_mark.load(std::memory_order_relaxed);
    g_mark.store(Mark::Asking, std::memory_order_relaxed);
    return was;
}

Mark LibraryStep() noexcept
{
    const Mark was = g_mark.load(std::memory_order_relaxed);
    if (was == Mark::Away)
        g_mark.store(Mark::Library, std::memory_order_relaxed);
    return was;
}

void DialogsShown(size_t count) noexcept { g_dialogs.store(count); }

void WaitBoxCovers(bool covers) noexcept { g_waitBox.store(covers); }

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
