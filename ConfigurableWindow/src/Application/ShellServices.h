#pragma once

#include <memory>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"

class wxWindow;

namespace Application {

// The services of the running program that the application object starts and stops: the
// hooks of the lower layers, the synchronisation manager, the flush and poll timers and the
// online steps. The application object calls them on the GUI thread, in this order:
// InstallServiceHooks, CreateSynchronisationManager, StartServiceTimers, RunOnlineSteps; and
// on the exit road StopServiceTimers, then FlushPendingRows.

// Installs the hooks the lower layers ask through (warnings, server requests, pass phrases,
// interface blocking, the history file's fault notice), before the first window. Idempotent.
void InstallServiceHooks();

// The application's synchronisation manager, handed to the main window; the caller owns it
// and keeps it alive as long as the main window.
std::unique_ptr<SynchronisationManager> CreateSynchronisationManager();

// Starts the flush timer (every 60000 ms) and the synchronisation poll; StopServiceTimers
// stops both and may be called when they never started.
void StartServiceTimers(SynchronisationManager& manager);
void StopServiceTimers();

// Writes every pending row now, as the flush timer does; nothing in remote mode. Errors pass
// on to the caller.
void FlushPendingRows();

// The online steps of the start-up (version check, reports), only when the online services
// are configured; they never block and their failures are only logged.
void RunOnlineSteps(wxWindow* parent);

}  // namespace Application
