#pragma once

#include <chrono>
#include <string>

#include <lua5.3/lua.hpp>

// The watch over the GUI thread's script runs, on a thread of its own. The interpreter tells it
// which thread of which state runs script code now (a Scope for a run, a callback or a close; a
// Place for a coroutine resumed) and when the run's time bound passes (Due). When it passes, the
// watch sets the interpreter's hook on that thread, count 1 with calls and returns, as the
// stand-alone interpreter does on an interrupt (lua_sethook may be called from another thread):
// the hook asks the runaway question at the next instruction, call or return. A single library
// call runs to its end first, and so does a program function: while the GUI thread is away from
// script code (SetAway: a program function, the question to the user) nothing ends.
//
// Only script code that no hook reaches can keep the question away for good: a finalizer, which
// the collector runs with the hooks off (a single call of the library returns well within the
// margin: the memory bound holds its work). When the hook has not come for kMargin after it was
// set, the GUI thread is not away and it was busy on its processor for at least half of that time
// (a call blocked in the system uses next to none), one line naming the script goes to the log
// and to the standard error stream, and the process ends with status 1 at once, as on a second
// termination signal. A finalizer that a collection step runs inside a program function's call
// into the library counts as that function's time.
//
// Everything here but the watch's own thread is for the thread that runs the scripts (the GUI
// thread), and none of it raises.
namespace LuaWatchdog {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kMargin{10};

// A bounded run, callback or close of the script `name` whose script code runs on `thread` (null:
// none the watch may hook, a state that is being closed) and whose bound passes at `due`; `hook`
// is the interpreter's. Scopes nest (a script function that runs another script); the outermost
// names the line. Its owner's script code runs in protected mode: no Lua error passes over it.
class Scope {
public:
    Scope(const std::string& name, lua_State* thread, lua_Hook hook, Clock::time_point due);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    lua_State* m_thread;
    bool m_away;
    Clock::time_point m_due;
};

// Where script code ran before Enter, given back by Leave. Plain data: it lives in the frames of
// C functions of the library's kind.
struct Place {
    lua_State* thread;
    bool away;
};

// Script code runs on `thread` from now (a coroutine resumed) until the matching Leave, which
// must come once the library's call has returned (lua_resume returns, it never jumps).
Place Enter(lua_State* thread) noexcept;
void Leave(const Place& outer) noexcept;

// The GUI thread leaves the script code of the running thread for a program function or the
// question to the user (true), or comes back to it (false); answers what it was, for the way
// back. Plain calls, no guard object: a Lua error may jump out of a program function, and the
// hook then puts the mark right at the next instruction it sees (Reached).
bool SetAway(bool away) noexcept;

// The run looked at its bound and goes on: the next look is due at `due`.
void Due(Clock::time_point due) noexcept;

// The hook came on the running thread: script code that a hook reaches runs there.
void Reached() noexcept;

}  // namespace LuaWatchdog
