// The services of the running program: the hooks the lower layers ask through, the one server
// request of the online calls, the synchronisation manager, the flush and poll timers and the
// online steps of the start-up.
#include "ConfigurableWindow/src/Application/ShellServices.h"

#include <fstream>
#include <memory>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Application/ServerRequest.h"
#include "ConfigurableWindow/src/Application/ShellSynchronisationManager.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/Plugins/UpdateManager.h"
#include "Utilities/Base64.h"
#include "Utilities/Crypto/Rsa.h"
#include "Utilities/Crypto/RsaPassPhraseDialog.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MACAddressUtility.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MySystem.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace Application {

namespace {

const char* const kServicesLog = "ShellServices";

class FlushTimer : public GuardedTimer {
protected:
    void Expired() override { FlushOnPeriod(); }
};

void LogOnlineFailure(const bool&, const MyString& call)
{
    MyException::Log(kServicesLog, MyException::INFO, MyString("The online call %s failed", call.GetCString()));
}

void LogApplicationVersion(const KylClient::ApplicationVersionResult_t& result)
{
    MyException::Log(kServicesLog, MyException::INFO,
                     MyString("Last application version: status %d, version %d, reset of the windows asked: %d",
                              static_cast<int>(result.status), static_cast<int>(result.lastVersion),
                              result.shallResetGui ? 1 : 0));
}

void LogComputerVersion(const KylClient::SetComputerVersionResult_t& result)
{
    MyException::Log(kServicesLog, MyException::INFO,
                     MyString("Computer version reported: status %d", static_cast<int>(result.status)));
}

void LogAdapterWarning(const KylClient::PublishWarningResult_t& result)
{
    MyException::Log(kServicesLog, MyException::INFO,
                     MyString("Network adapters reported: status %d", static_cast<int>(result.status)));
}

// What the services keep for the life of the process: the invocators are long-lived and
// reused for every call of their operation. Never destroyed: their timers and threads must
// not outlive the toolkit.
struct ServicesState {
    ServerRequest requests;
    MyString serverCertificate;
    bool serverCertificateFailed = false;
    KylPublic::GetServerCertificate serverCertificateCall{Callback<MyString>(&OnServerCertificate),
                                                          Callback<bool>(&OnServerCertificateFailure)};
    KylClient::PublishWarningResult_t warningResult;
    bool warningFailed = false;
    KylClient::PublishWarning warningCall{Callback<KylClient::PublishWarningResult_t>(&OnWarningSent),
                                          Callback<bool>(&OnWarningFailure)};
    KylClient::GetLastApplicationVersion versionCall{Callback<KylClient::ApplicationVersionResult_t>(&LogApplicationVersion),
                                                     Callback<bool>(&LogOnlineFailure, MyString("getLastApplicationVersion"))};
    KylClient::SetComputerVersion computerVersionCall{
        Callback<KylClient::SetComputerVersionResult_t>(&LogComputerVersion),
        Callback<bool>(&LogOnlineFailure, MyString("setComputerVersion"))};
    KylClient::PublishWarning adapterCall{Callback<KylClient::PublishWarningResult_t>(&LogAdapterWarning),
                                          Callback<bool>(&LogOnlineFailure, MyString("publishWarning"))};
    FlushTimer flush;
    ShellSynchronisationManager* polling = nullptr;
    CertificateKeySource_t keySource;
    bool hooksInstalled = false;

    static void OnServerCertificate(const MyString& text);
    static void OnServerCertificateFailure(const bool&);
    static void OnWarningSent(const KylClient::PublishWarningResult_t& result);
    static void OnWarningFailure(const bool&);
};

ServicesState& State()
{
    static ServicesState* state = new ServicesState;
    return *state;
}

void ServicesState::OnServerCertificate(const MyString& text)
{
    State().serverCertificate = text;
}

void ServicesState::OnServerCertificateFailure(const bool&)
{
    State().serverCertificateFailed = true;
}

void ServicesState::OnWarningSent(const KylClient::PublishWarningResult_t& result)
{
    State().warningResult = result;
}

void ServicesState::OnWarningFailure(const bool&)
{
    State().warningFailed = true;
}

int32_t SettingNumber(const MyString& text)
{
    return text.IsLong() ? text.GetLong() : -1;
}

KylClient::ClientInfo_t ClientInfo(const OnlineIdentity_t& identity)
{
    KylClient::ClientInfo_t info;
    info.clientId = SettingNumber(identity.userName);
    info.computerToken = identity.accessToken;
    info.computerId = SettingNumber(identity.computerName);
    info.computerHash = identity.fingerprint;
    return info;
}

KylPublic::ClientInfo_t PublicClientInfo()
{
    const OnlineIdentity_t identity = ReadOnlineIdentity();
    KylPublic::ClientInfo_t info;
    info.swVersion = kProgramVersion;
    info.swSubVersion = kProgramSubVersion;
    if (identity.configured) {
        info.clientId = SettingNumber(identity.userName);
        info.computerId = SettingNumber(identity.computerName);
        info.applicationId = SettingNumber(identity.applicationId);
    }
    return info;
}

bool CheckWithPluginKey(const MyString& certificate, MyString& trusted)
{
    Buffer key;
    return LoadCertificateKey(key) && CheckSignedCertificate(certificate, key, &trusted);
}

// The warning publisher: one call at a time, waited for under its dialog.
void SendWarning(wxWindow* parent, const MyString& subject, const MyString& text)
{
    ServicesState& state = State();
    KylClient::PublishWarningInfo_t info;
    static_cast<KylClient::ClientInfo_t&>(info) = ClientInfo(ReadOnlineIdentity());
    info.subject = subject;
    info.content = text;
    state.warningCall.info = info;
    state.warningFailed = false;
    state.requests.PerformSoapServerRequest(&state.warningCall, true, true,
                                            TranslatedString("Envoi des informations de debug"),
                                            TranslatedString("Veuillez patienter pendant l'envoi des donnees de debug..."),
                                            parent);
    if (state.warningFailed)
        MyException::Log(kServicesLog, MyException::INFO,
                         MyString("The warning \"%s\" could not be sent", subject.GetCString()));
}

// The blocked input of the program: every top-level window disabled while a command runs.
std::unique_ptr<wxWindowDisabler>& InputBlock()
{
    static std::unique_ptr<wxWindowDisabler> block;
    return block;
}

void BlockProgramInput(bool block)
{
    if (block) {
        if (!InputBlock())
            InputBlock() = std::make_unique<wxWindowDisabler>();
    } else {
        InputBlock().reset();
    }
}

void HistoryFileNotice(const MyString& path, const MyString& cause)
{
    if (wxTheApp == nullptr)
        return;
    MyString text = TranslatedString("L'historique des modifications ne peut pas etre enregistre pour le moment :");
    text.Append(" %s (%s)", path.GetCString(), cause.GetCString());
    const wxString message(text);
    const wxString caption(TranslatedString("Historique"));
    // Called inside a write: the box comes from the event loop.
    wxTheApp->CallAfter([message, caption] { MyMessageDialog::Box(message, caption, wxOK | wxICON_WARNING, nullptr); });
}

// Hands `invocator` to the server request without waiting; a call of it still running is
// left alone.
void TriggerInBackground(SoapInvocatorBase& invocator, const char* name)
{
    try {
        State().requests.PerformSoapServerRequest(&invocator, false, false, MyString(), MyString(), nullptr);
    } catch (const MyException& error) {
        MyException::Log(kServicesLog, MyException::INFO,
                         MyString("The online call %s was not started: %s", name, error.GetDescription().GetCString()));
    }
}

}  // namespace

CertificateKeySource_t SetCertificateKeySource(CertificateKeySource_t source)
{
    CertificateKeySource_t previous = std::move(State().keySource);
    State().keySource = std::move(source);
    return previous;
}

bool LoadCertificateKey(Buffer& key)
{
    if (State().keySource)
        return State().keySource(key);
    return ConfigurableWindow::PluginManager::GetPluginPublicKey(key);
}

ServerRequest& ShellServerRequest()
{
    return State().requests;
}

void InstallServiceHooks()
{
    ServicesState& state = State();
    if (state.hooksInstalled)
        return;
    state.hooksInstalled = true;
    SetWarningPublisher(&SendWarning);
    state.requests.SetClientInfoProvider(&PublicClientInfo);
    state.requests.SetCertificateVerifier(&CheckWithPluginKey);
    // The update manager's fetches go through the same request, as the same client.
    UpdateManager::SetServerRequest(&state.requests);
    UpdateManager::SetClientInfoProvider([] { return ClientInfo(ReadOnlineIdentity()); });
    Rsa::SetPassPhraseSource(&AskRsaPassPhrase);
    MySystem::SetInterfaceBlocker(&BlockProgramInput);
    HistoryRecordingScope::SetFailureNotice(&HistoryFileNotice);
}

bool FetchServerCertificate(wxWindow* parent, MyString& file)
{
    ServicesState& state = State();
    state.serverCertificate = MyString();
    state.serverCertificateFailed = false;
    state.serverCertificateCall.info = PublicClientInfo();
    try {
        state.requests.PerformSoapServerRequest(&state.serverCertificateCall, true, false, MyString(), MyString(), parent);
    } catch (const MyException& error) {
        MyException::Log(kServicesLog, MyException::INFO,
                         MyString("The server certificate was not asked: %s", error.GetDescription().GetCString()));
        return false;
    }
    if (state.serverCertificateFailed)
        return false;
    return WriteCheckedCertificate(Base64::DecodeStr(state.serverCertificate), file);
}

bool WriteCheckedCertificate(const MyString& certificate, MyString& file)
{
    MyString trusted;
    if (certificate.IsEmpty() || !CheckWithPluginKey(certificate, trusted)) {
        MyException::Log(kServicesLog, MyException::ERROR, "A server certificate without a valid signature was refused");
        return false;
    }
    try {
        const MyFileSystemAccess::FileName_t made = MyFileSystemAccess::GetTemporaryFileName("pem");
        const MyString path = made.path + "/" + made.name;
        std::ofstream out(path.GetCString(), std::ios::binary | std::ios::trunc);
        out.write(trusted.GetCString(), static_cast<std::streamsize>(trusted.Size()));
        out.close();
        if (!out)
            return false;
        file = path;
        return true;
    } catch (const MyException&) {
        return false;
    }
}

std::unique_ptr<SynchronisationManager> CreateSynchronisationManager()
{
    return std::make_unique<ShellSynchronisationManager>(&ReadOnlineIdentity, &FetchServerCertificate);
}

void StartServiceTimers(SynchronisationManager& manager)
{
    ServicesState& state = State();
    if (!IsRemoteDatabase())
        state.flush.Start(static_cast<int>(kFlushPeriodMilliseconds));
    state.polling = dynamic_cast<ShellSynchronisationManager*>(&manager);
    if (state.polling != nullptr)
        state.polling->StartPolling();
}

void StopServiceTimers()
{
    ServicesState& state = State();
    state.flush.Stop();
    if (state.polling != nullptr)
        state.polling->StopPolling();
    state.polling = nullptr;
}

bool ServiceTimersRunning()
{
    return State().flush.IsRunning() || (State().polling != nullptr && State().polling->IsPolling());
}

void FlushPendingRows()
{
    // One transaction: a failure part-way writes no part of a record, whose changes stay
    // pending. A record whose window shows a text it refused is held by the tables' flushes;
    // one kept apart by a failed flush of this kind is written by the next.
    ConfigurableWindowDataAccess::WriteInOneTransaction(
        [] {
            // The history-keeping banks first: their flush records history before it writes.
            ConfigurableWindowTableDataTextAccess::FlushAll();
            ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
            ConfigurableWindowTableDataTableAccess::FlushAll();
            ConfigurableWindowTableDataBufferAccess::FlushAll();
            TulvoSynchronize::FlushAll();
        },
        true);
}

void FlushOnPeriod()
{
    try {
        FlushPendingRows();
    } catch (const MyException& error) {
        MyException::Log(kServicesLog, MyException::ERROR,
                         MyString("The periodic flush failed: %s", error.GetDescription().GetCString()));
    }
}

void RunOnlineSteps(wxWindow*)
{
    const OnlineIdentity_t identity = ReadOnlineIdentity();
    if (!identity.configured)
        return;
    ServicesState& state = State();
    const KylClient::ClientInfo_t client = ClientInfo(identity);

    static_cast<KylClient::ClientInfo_t&>(state.versionCall.info) = client;
    state.versionCall.info.swVersion = kProgramVersion;
    state.versionCall.info.swSubVersion = kProgramSubVersion;
    state.versionCall.info.applicationId = SettingNumber(identity.applicationId);
    TriggerInBackground(state.versionCall, "getLastApplicationVersion");

    static_cast<KylClient::ClientInfo_t&>(state.computerVersionCall.info) = client;
    state.computerVersionCall.info.swVersion = kProgramVersion;
    state.computerVersionCall.info.swSubVersion = kProgramSubVersion;
    TriggerInBackground(state.computerVersionCall, "setComputerVersion");

    char slots[10][100] = {};
    const int count = ListPhysicalAdapterAddresses(slots);
    MyString addresses;
    for (int i = 0; i < count; ++i)
        addresses.Append("%s%s", i == 0 ? "" : "\n", slots[i]);
    static_cast<KylClient::ClientInfo_t&>(state.adapterCall.info) = client;
    state.adapterCall.info.subject = "MAC Addresses";
    state.adapterCall.info.content = addresses;
    TriggerInBackground(state.adapterCall, "publishWarning");
}

}  // namespace Application
