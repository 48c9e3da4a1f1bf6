#pragma once

#include <wx/timer.h>

// The one place where an error that leaves a piece of work run by the event loop (an event
// handler, a call queued with CallAfter, an idle handler, a timer's expiry, a GLib source's
// callback) is handled. Such work runs from the toolkit's native callbacks, where an
// exception must not pass on: it would reach the end of the program with every window's
// unsaved work.
//
// The running program installs its handler once it runs (it says the error in the user's
// words and the program goes on); before that, and in hosts that install none, the toolkit
// application's OnExceptionInMainLoop decides. GUI thread only.
namespace EventGuard {

// Called inside a catch block, with the exception being handled current (it may rethrow it to
// look at it). True when the error was handled and the loop goes on; false lets it pass on.
using Handler_t = bool (*)();

// Installs `handler` (null for none) and returns the one it replaces.
Handler_t Install(Handler_t handler);

// Inside a catch block: the installed handler's answer; false when none is installed.
bool HandleInstalled();

// Inside a catch block: the installed handler's answer, else that of the toolkit
// application's OnExceptionInMainLoop (false without an application).
bool HandleCurrent();

// Runs `work`; an error it raises is handed to HandleCurrent, and raised again when that
// answers false.
template <class Work>
void Run(Work&& work)
{
    try {
        work();
    } catch (...) {
        if (!HandleCurrent())
            throw;
    }
}

}  // namespace EventGuard

// A toolkit timer whose expiry runs Expired through EventGuard::Run: the toolkit calls Notify
// straight from its native timer callback, past every handler's catching. Timers that only
// send their event to an owner need none of this (the event goes through the application's
// handler call).
class GuardedTimer : public wxTimer {
public:
    using wxTimer::wxTimer;

    // Called by the toolkit at each expiry.
    void Notify() final;

protected:
    virtual void Expired() = 0;
};
