#pragma once

#include <wx/app.h>
#include <wx/event.h>

// A toolkit application whose every piece of work run by the event loop goes through
// EventGuard (Utilities/EventGuard.h): the handlers bound or in tables (timers that send their
// event included), the calls queued with CallAfter and the idle handlers. The program's own
// application and the hosts that run the program's start (the GUI tests) derive from it, so an
// error on any of these paths is handled alike in both.
class GuardedApp : public wxApp {
public:
    // The installed handler's answer; without one, the toolkit's (which raises the error again).
    bool OnExceptionInMainLoop() override;

    // A handler run from a native callback is past the toolkit's own catching.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    // Calls queued with CallAfter run here, outside any handler.
    void ProcessPendingEvents() override;
    bool ProcessIdle() override;
};
