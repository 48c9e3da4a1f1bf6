#pragma once

namespace Application {

// Process-wide state of the shell that lower layers read. GUI thread only.

// True when the application runs in administrator mode: false until the shell sets it.
bool InAdminMode();
void SetAdminMode(bool adminMode);

// The shell's orderly exit: writes the pending rows and ends the program with `status`.
// The shell installs it once its application object exists; it may return (the exit then
// happens when the event loop ends) or end the process.
using OrderlyExitHook_t = void (*)(int status);

// Installs `hook` (null removes it) and returns the previous one.
OrderlyExitHook_t SetOrderlyExitHook(OrderlyExitHook_t hook);

// Calls the installed hook with `status` and answers true; answers false, doing nothing,
// when none is installed.
bool RequestOrderlyExit(int status);

}  // namespace Application
