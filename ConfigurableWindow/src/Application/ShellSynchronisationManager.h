#pragma once

#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace Application {

// Who this computer is at the online services, read from section "OnlineService" of the
// current configuration: "Configured" (1: the services are set up), "SyncServerAddress"
// (scheme:host:port of the synchronisation server), "UserName" (the account number),
// "AccessToken", "ComputerName" (the computer number) and "PoolingFrequency" (minutes between
// two background runs; missing, unreadable or 0 counts as 1). The application id is the
// running application's identifier; the fingerprint the address of the computer's physical
// network adapter (empty when it has none).
struct OnlineIdentity_t {
    bool configured = false;
    MyString serverAddress;
    MyString userName;
    MyString accessToken;
    MyString computerName;
    MyString fingerprint;
    MyString applicationId;
    uint32_t pollMinutes = 1;
};
OnlineIdentity_t ReadOnlineIdentity();

// A certificate sent by the online services over a channel that does not authenticate them
// (our form): the PEM text followed by the block "-----BEGIN SIGNATURE-----", the Base64 of the
// RSA signature (Rsa::CheckSignature) of every byte before that block, "-----END SIGNATURE-----".
// True when `text` has that form and the signature holds under `publicKey`; `signedPart`, when
// given, then holds the bytes the signature covers. Only those may reach a PEM reader: OpenSSL
// skips a line it cannot take as a block's start and reads certificates from whatever follows,
// so a certificate written into the signature block's unsigned lines would be trusted too.
bool CheckSignedCertificate(const MyString& text, const Buffer& publicKey, MyString* signedPart = nullptr);

// The application's synchronisation manager: one run at a time of the engine on the
// application's handler (TulvoSynchronize), under a wait dialog, with the server certificate
// fetched once; a background poll every "PoolingFrequency" minutes. GUI thread only.
class ShellSynchronisationManager : public SynchronisationManager, public wxEvtHandler {
public:
    // The manager's own outcomes, beside the engine's.
    static constexpr SyncStatus_t SYNC_OTHER_ACCOUNT = static_cast<SyncStatus_t>(20);  // the cache belongs to another account
    static constexpr SyncStatus_t SYNC_ALREADY_RUNNING = static_cast<SyncStatus_t>(21);  // a run is under way
    static constexpr SyncStatus_t SYNC_NO_CERTIFICATE = static_cast<SyncStatus_t>(22);   // no accepted server certificate

    using IdentitySource_t = std::function<OnlineIdentity_t()>;
    // Fetches the server certificate, waiting; true with the path of a private file holding
    // it. Called at most once per successful fetch: the file is kept for later runs.
    using CertificateSource_t = std::function<bool(wxWindow* parent, MyString& file)>;

    ShellSynchronisationManager(IdentitySource_t identity, CertificateSource_t certificate);
    ~ShellSynchronisationManager() override;

    // In remote mode 0 at once; without online services the notice and 1; a cache that was
    // synchronised under another application id: SYNC_OTHER_ACCOUNT, nothing sent; a run
    // already under way: SYNC_ALREADY_RUNNING, silently. Otherwise the run under the wait
    // dialog (see SynchronisationManager); `secondRunFlag` switches the run to automatic
    // transactions, `thirdRunFlag` is the executors' flag. Problems are shown over `parent`
    // when `reportProblems`, and always logged.
    SyncStatus_t Synchronise(wxWindow* parent, bool reportProblems, bool secondRunFlag, bool thirdRunFlag) override;

    // Starts a run with the downloaded certificate `certificateFile` and waits for its end; the
    // conflicts and errors it gathered go to the maker's server as a warning ("SYNC Conflict"
    // after a successful run, "SYNC Error" after a failed one).
    void OnCertificateDownloaded(const MyString& certificateFile, wxWindow* parent, bool automaticTransactions,
                                 bool executorFlag);
    // The end of a run (GUI thread, inside the run's wait): keeps `status` and logs a failure;
    // Synchronise shows its message once the wait dialog is gone.
    void OnTermination(const SyncStatus_t& status);

    // The background poll: every "PoolingFrequency" minutes a run that reports nothing, with
    // the executors' flag set. Only while online services are configured, never in remote
    // mode. Stop may be called when it never started.
    void StartPolling();
    void StopPolling();
    bool IsPolling() const { return m_poll.IsRunning(); }

    // The text shown for a failed run's status.
    static MyString StatusMessage(SyncStatus_t status);

private:
    void OnPoll(wxTimerEvent& event);
    // Shows the message of a failed run when problems are reported; the status.
    SyncStatus_t Reported();

    IdentitySource_t m_identity;
    CertificateSource_t m_certificate;
    std::unique_ptr<DbSync> m_engine;
    MyString m_certificateFile;
    OnlineIdentity_t m_runIdentity;
    wxTimer m_poll;
    bool m_running = false;
    bool m_ended = false;
    bool m_report = false;
    wxWindow* m_parent = nullptr;
    SyncStatus_t m_status = DbSync::SYNC_SUCCESS;
};

}  // namespace Application
