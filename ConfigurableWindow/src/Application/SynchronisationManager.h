#pragma once

#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"

class wxWindow;

namespace Application {

// Runs one synchronisation with the server on behalf of the windows. The shell owns the real
// one and hands it to the main window, which keeps it and hands it out again; tests give a
// scripted one. GUI thread only.
class SynchronisationManager {
public:
    // The engine's outcomes; values above DbSync::SYNC_LAST_ENGINE_STATUS are the manager's own
    // (1 also means that online services are not configured).
    using SyncStatus_t = DbSync::SyncStatus_t;

    virtual ~SynchronisationManager() = default;

    // Runs one synchronisation and returns its status, 0 when it succeeded. `parent` is the
    // window that the wait dialog and any message stand over (may be null); the three flags go
    // to the run as they are, the first making problems be reported in message boxes over
    // `parent`. Returns only once the run has ended.
    virtual SyncStatus_t Synchronise(wxWindow* parent, bool reportProblems, bool secondRunFlag, bool thirdRunFlag) = 0;
};

}  // namespace Application
