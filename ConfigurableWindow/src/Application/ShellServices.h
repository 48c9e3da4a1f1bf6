#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

class ServerRequest;
class wxWindow;

namespace Application {

// The services of the running program that the application object starts and stops: the
// hooks of the lower layers, the synchronisation manager, the flush and poll timers and the
// online steps. The application object calls them on the GUI thread, in this order:
// CreateSynchronisationManager, InstallServiceHooks, StartServiceTimers, RunOnlineSteps; and
// on the exit path StopServiceTimers, then FlushPendingRows.

// The program's version, as the online services are given it.
constexpr int32_t kProgramVersion = 1;
constexpr int32_t kProgramSubVersion = 0;
// The period of the flush timer.
constexpr uint32_t kFlushPeriodMilliseconds = 60000;

// Installs the hooks the lower layers ask through, before the first window: the warning
// publisher (a call of the client service, waited for under its dialog), the server
// request's client information (-1 where unknown) and certificate check, the pass-phrase
// dialog of private keys, the blocking of the program's input (every top-level window
// disabled) and the history file's fault notice (a message box posted to the event loop).
// Idempotent.
void InstallServiceHooks();

// The one server request of the program's online calls.
ServerRequest& ShellServerRequest();

// The key that certificates sent by the online services must be signed with: the plug-in key
// (PluginManager::GetPluginPublicKey). A source installed here replaces it (an empty one
// restores it); returns the previous one.
using CertificateKeySource_t = std::function<bool(Buffer& key)>;
CertificateKeySource_t SetCertificateKeySource(CertificateKeySource_t source);
// False, `key` untouched, when there is none: every certificate is then refused.
bool LoadCertificateKey(Buffer& key);

// Checks `certificate` (decoded text, CheckSignedCertificate's form) with LoadCertificateKey
// and writes what its signature covers to a new private file of the temporary folder; true
// with its path in `file`.
// Refused certificates are logged and leave no file.
bool WriteCheckedCertificate(const MyString& certificate, MyString& file);
// Asks the public service for the synchronisation server's certificate, waiting, then
// WriteCheckedCertificate.
bool FetchServerCertificate(wxWindow* parent, MyString& file);

// The application's synchronisation manager, handed to the main window; the caller owns it
// and keeps it alive as long as the main window.
std::unique_ptr<SynchronisationManager> CreateSynchronisationManager();

// Starts the flush timer (every 60000 ms) and the synchronisation poll; StopServiceTimers
// stops both and may be called when they never started.
void StartServiceTimers(SynchronisationManager& manager);
void StopServiceTimers();
bool ServiceTimersRunning();

// Writes every pending row now, as the flush timer does: the four history-keeping banks'
// FlushAll, then TulvoSynchronize::FlushAll (the local synchronisation record first). In remote
// mode, where no flush timer runs, the exit path still needs it: it writes what the remote rows
// held in memory and what their destructors could not write. Errors pass on to the caller (the
// timer logs them).
void FlushPendingRows();
// What the flush timer runs at each period: FlushPendingRows, a failure logged (nobody asked
// for this write, so nobody is notified; the rows stay pending for the next flush or save).
void FlushOnPeriod();

// The online steps of the start-up, only when "OnlineService/Configured" is 1: the last
// application version is asked, the computer's version reported and its network adapters'
// addresses sent as a warning ("MAC Addresses"). Started in the background, never waited for;
// answers and failures are only logged. No record object is made.
void RunOnlineSteps(wxWindow* parent);

}  // namespace Application
