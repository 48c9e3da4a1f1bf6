// The least form of the running program's services: no hook, no timer, no online step; the
// synchronisation manager refuses runs as a program without online services does, and the
// flush writes the facades' pending rows.
#include "ConfigurableWindow/src/Application/ShellServices.h"

#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/Translation.h"

namespace Application {

namespace {

class OfflineSynchronisationManager : public SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow* parent, bool, bool, bool) override
    {
        if (IsRemoteDatabase())
            return DbSync::SYNC_SUCCESS;
        wxMessageBox(wxString(TranslatedString("Les services en ligne ne sont pas configures sur cet ordinateur !")),
                     wxString(TranslatedString("Synchronisation avec le serveur")), wxOK | wxICON_WARNING, parent);
        return static_cast<SyncStatus_t>(1);
    }
};

}  // namespace

void InstallServiceHooks() {}

std::unique_ptr<SynchronisationManager> CreateSynchronisationManager()
{
    return std::make_unique<OfflineSynchronisationManager>();
}

void StartServiceTimers(SynchronisationManager&) {}

void StopServiceTimers() {}

void FlushPendingRows()
{
    TulvoSynchronize::FlushAll();
}

void RunOnlineSteps(wxWindow*) {}

}  // namespace Application
