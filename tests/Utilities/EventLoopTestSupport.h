#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace testsupport {

// Runs an event loop of the application's kind on this (the GUI) thread until `done` holds or
// `limit` passes, checking every 5 ms; true when `done` held. Needs a toolkit application.
inline bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetTraitsIfExists()->CreateEventLoop());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wxEvtHandler handler;
    wxTimer timer(&handler);
    handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() > deadline)
            loop->ScheduleExit();
    });
    timer.Start(5);
    loop->Run();
    timer.Stop();
    return done();
}

}  // namespace testsupport
