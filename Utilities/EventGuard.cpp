/*
 * Keeps the process's single handler pointer, through which exceptions caught by Run, including
 * those from timer expiries, are either absorbed or rethrown.
 */
#include "Utilities/EventGuard.h"

#include <wx/app.h>

namespace EventGuard {

namespace {

Handler_t g_handler = nullptr;

}  // namespace

Handler_t Install(Handler_t handler)
{
    const Handler_t previous = g_handler;
    g_handler = handler;
    return previous;
}

bool HandleInstalled()
{
    return g_handler != nullptr && g_handler();
}

bool HandleCurrent()
{
    // An installed handler's false is final: the application is not asked afterwards.
    if (g_handler != nullptr)
        return g_handler();
    wxAppConsole* const application = wxAppConsole::GetInstance();
    return application != nullptr && application->OnExceptionInMainLoop();
}

}  // namespace EventGuard

void GuardedTimer::Notify()
{
    EventGuard::Run([this] { Expired(); });
}
