/*
 * Runs the toolkit's event, pending-call and idle processing inside EventGuard::Run, with the base
 * class doing the actual work.
 */
#include "Utilities/wxWidgets/Widgets/GuardedApp.h"

#include "Utilities/EventGuard.h"

bool GuardedApp::OnExceptionInMainLoop()
{
    return EventGuard::HandleInstalled() || wxApp::OnExceptionInMainLoop();
}

void GuardedApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const
{
    EventGuard::Run([&] { wxApp::CallEventHandler(handler, functor, event); });
}

void GuardedApp::ProcessPendingEvents()
{
    EventGuard::Run([this] { wxApp::ProcessPendingEvents(); });
}

bool GuardedApp::ProcessIdle()
{
    // Stays false unless the toolkit's pass returns normally.
    bool more = false;
    EventGuard::Run([&] { more = wxApp::ProcessIdle(); });
    return more;
}
