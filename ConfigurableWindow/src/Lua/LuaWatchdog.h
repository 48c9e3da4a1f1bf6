#pragma once

#include <chrono>
#include <string>

// A watch on a thread of its own for what the interpreter's watch cannot stop: script code the
// library runs with its hooks off (a finalizer written into a metatable after setmetatable, which
// the collector calls unwatched). While a bounded run or close is under way, every look of the
// interpreter at the clock (Beat) shows that script code is still watched. When none came for
// the run's time bound plus kMargin (kAwayMargin while the GUI thread is away from script code,
// Away: a program function may work that long, and a finalizer may start in its allocations)
// and the GUI thread was busy on its processor for at least half of that time (a call blocked in
// the system, or a box waiting for the person, uses next to none), one line naming the script
// goes to the log and to the standard error stream, and the process ends with status 1 at once,
// as on a second termination signal. Everything here on the thread that runs the scripts (the
// GUI thread).
namespace LuaWatchdog {

inline constexpr std::chrono::seconds kMargin{10};
inline constexpr std::chrono::seconds kAwayMargin{60};

// A bounded run or close of the script `name` (the question's name) on this thread, with the
// time bound `bound`; runs and closes may nest (a script function that runs another script).
class Scope {
public:
    Scope(const std::string& name, std::chrono::milliseconds bound);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// The GUI thread has left script code for a while (a program function, the question to the
// user): looks at the clock may stay away longer. A library error jumping out of such a
// stretch leaves it counted until the outermost Scope ends, so that the watch errs on waiting.
class Away {
public:
    Away() noexcept;
    ~Away();
    Away(const Away&) = delete;
    Away& operator=(const Away&) = delete;
};

void Beat() noexcept;

}  // namespace LuaWatchdog
