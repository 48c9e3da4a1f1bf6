#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include <lua5.3/lua.hpp>

#include "Utilities/wxWidgets/Widgets/HelperBox.h"

// The watch over the GUI thread's script runs, on a thread of its own. The interpreter tells it
// which thread of which state runs script code now (a Scope for a run, a callback or a close;
// Enter for a coroutine resumed), where the GUI thread is (the Mark) and when the run's time
// bound passes (Due). No hook is armed while the bound is far: script code runs at the library's
// own speed. When it passes, the watch sends the GUI thread a signal whose handler sets the
// interpreter's hook on the thread running script code, count 1 with calls and returns, as the
// stand-alone interpreter does on an interrupt: the hook asks the runaway question at the next
// instruction, call or return, and takes itself off again. A request to end the program
// (Platform::RequestTermination, from any thread) takes the same signal, and the allocator's
// looks at the memory the same hook (HookNow). The watch's thread reads and writes no Lua state,
// ever. While the GUI thread is in a program function the signal waits: the function runs to
// its end, and the edge asks after it.
//
// Script code that no hook reaches can keep the question away: a finalizer, which the collector
// runs with the hooks off, a single call into the library, on the processor or waiting in the
// system, and a program function (reading, opening, waiting for a lock, a child or a query),
// nested ones and the finalizers their collection steps run included. When no look has come for
// kMargin after the bound (the hook, or a run's look at its bound), however often the GUI thread
// went in and out of program functions meanwhile, and the user was not asked meanwhile (the
// question, or a modal dialog shown since the scope opened), the watch starts the helper program
// KylScriptBusyBox beside the program (LateLibrary::HelperProgram) with the box "Script occupé":
// "Attendre" asks again after another margin, "Quitter le logiciel" ends the process (no program
// function is ended alone), and the box goes by itself as soon as a look comes, the ordinary
// question following there. A box that ends without an answer (its display's connection lost or
// refused, a signal, a crash) or that cannot be started is reported once to the log and tried again
// after another margin: only the user ends the program. Where no box can ever ask (no display,
// or the box's program missing), or on Quitter, one line naming the script and where it was goes
// to the standard error stream and to the log, the children the runs started (os.execute,
// io.popen, the processes a program function starts: Platform/ChildGroup.h) are ended, and the
// process ends with status 1 at once, as on a second termination signal; that path takes no lock
// and allocates nothing, so a GUI thread holding the log, the standard error stream (a full pipe)
// or the allocator cannot hold it. The close of a state (no thread to hook) takes the same path.
// The box goes with the process however it ends: the watch ends it when a look comes, the last
// scope goes or the process ends here, and the box ends itself when the watch's thread (that is,
// the process) is gone.
//
// Everything here but the watch's own thread is for the thread that runs the scripts (the GUI
// thread), and none of it raises.
namespace LuaWatchdog {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kMargin{10};
// The box's program, beside the running program (HelperBox's).
inline constexpr const char* kBoxProgram = HelperBox::kProgram;

// Where the GUI thread is, as far as the watch is concerned. Script: script code of the running
// thread, or the library's work for it. Away: a program function, which no signal interrupts.
// Library: a protected step of a program function (Lua::Protected), whose collection step is code
// no hook reaches. Asking: the question to the user, the user's time. Plain data: it lives in
// frames of C functions.
enum class Mark : unsigned char { Script, Away, Library, Asking };

// A bounded run, callback or close of the script `name` whose script code runs on `thread` (null:
// none the watch may hook, a state that is being closed) and whose bound passes at `due`; `hook`
// is the interpreter's. Scopes nest (a script function that runs another script); the outermost
// names the line. Its script code is the GUI thread's place (Mark::Script) until it goes. Its
// owner's script code runs in protected mode: no Lua error passes over it.
class Scope {
public:
    Scope(const std::string& name, lua_State* thread, lua_Hook hook, Clock::time_point due);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    lua_State* m_thread;
    Mark m_mark;
    Clock::time_point m_due;
    size_t m_dialogs = 0;
    bool m_joined = false;
};

// Which thread ran script code before Enter, given back by Leave. Plain data: it lives in the
// frames of C functions of the library's kind.
struct Place {
    lua_State* thread;
};

namespace detail {

// The thread that runs script code; the hook was asked for (by the watch, a request to end the
// program or the allocator) and no look has come since. Here for Enter and Leave, which a
// coroutine round runs twice: inline, they cost it plain stores.
extern std::atomic<lua_State*> g_running;
extern std::atomic<bool> g_requested;
// Sets the interpreter's hook on `thread`.
void HookThread(lua_State* thread) noexcept;

// On the GUI thread: script code runs on `thread` from now. A request not looked at yet goes to
// the new thread too: the one it was set on may have been left before its next event.
inline void RunOn(lua_State* thread) noexcept
{
    g_running.store(thread, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (thread != nullptr && g_requested.load(std::memory_order_relaxed))
        HookThread(thread);
}

}  // namespace detail

// Script code runs on `thread` from now (a coroutine resumed) until the matching Leave, which
// must come once the library's call has returned (lua_resume returns, it never jumps). A thread
// left is never touched again.
inline Place Enter(lua_State* thread) noexcept
{
    const Place outer{detail::g_running.load(std::memory_order_relaxed)};
    detail::RunOn(thread);
    return outer;
}
inline void Leave(const Place& outer) noexcept { detail::RunOn(outer.thread); }

// The mark's owners: the program function's edge (Away), the question to the user (Asking), a
// protected step inside a program function (LibraryStep: Library there, nothing changes
// elsewhere). Each answers the mark it found, which the owner gives back (Restore) on its way
// out. Plain calls, no guard object: the owners return before the library may jump.
Mark Away() noexcept;
Mark Asking() noexcept;
Mark LibraryStep() noexcept;
void Restore(Mark outer) noexcept;

// The modal dialogs on screen now (the toolkit's modal hook, on the GUI thread): one shown since
// a scope opened is the user's time, as the question is.
void DialogsShown(size_t count) noexcept;

// While `covers`, the GUI thread waits for the server under the program's wait box
// (ServerWaitBox.h), which says so and lets the user stop the statement: the user's time, as a
// dialog is, so that no second box asks about the same wait.
void WaitBoxCovers(bool covers) noexcept;

// Whether a look was asked for (the bound passed, a request to end the program, the allocator)
// and has not come yet: a loop of the library's kind looks only then, no clock read otherwise.
inline bool LookWanted() noexcept { return detail::g_requested.load(std::memory_order_relaxed); }

// The run looked at its bound and goes on: the next look is due at `due`.
void Due(Clock::time_point due) noexcept;

// The hook came on the running thread: script code that a hook reaches runs there. The mark
// stays as it is (the hook may come inside a program function's protected step).
void Reached() noexcept;

// The hook comes at the next instruction, call or return of the thread running script code, and
// of every thread that runs script code until it has come (Reached): a look the allocator wants
// at the memory, or a stop. Nothing outside a scope. May be called inside the library (the
// allocator): it only sets the hook.
void HookNow() noexcept;

// Whether the GUI thread is inside a program function (its own code, or a protected step of it):
// the hook that comes there asks nothing, the function's edge asks after it.
bool InProgramFunction() noexcept;

}  // namespace LuaWatchdog
