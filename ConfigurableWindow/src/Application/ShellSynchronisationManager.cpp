/*
 * Runs the synchronisation of the local cache with its server, on request or from a timer, and
 * checks the signed certificates sent by the online services. A run reads the identity from the
 * configuration, refuses a cache recorded under another application id, obtains the server
 * certificate if none is kept, and hands over to the engine through TulvoSynchronize. The result
 * comes back through OnTermination, which stores the status and marks the run as ended;
 * Synchronise looks at both after the wait dialog is dropped. The running flag spans the whole
 * run, so a poll tick handled during the wait starts nothing.
 */
#include "ConfigurableWindow/src/Application/ShellSynchronisationManager.h"

#include <string>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "ConfigurableWindow/src/Application/ApplicationObject.h"
#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Crypto/Rsa.h"
#include "Utilities/MACAddressUtility.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

namespace Application {

namespace {

const char* const kOnlineSection = "OnlineService";
const char* const kSignatureBegin = "-----BEGIN SIGNATURE-----";
const char* const kSignatureEnd = "-----END SIGNATURE-----";

// A missing key and a read that throws MyException both give an empty string, so callers cannot
// tell them apart; for "Configured" either one means that the services are not set up.
MyString OnlineSetting(const char* key)
{
    try {
        if (ConfigurationManager::KeyExists(kOnlineSection, key))
            return ConfigurationManager::ReadString(kOnlineSection, key);
    } catch (const MyException&) {
    }
    return MyString();
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // Some character is known to be kept here, so find_last_not_of cannot fail. For " 5\n" both
    // positions are 1 and the length is 1 - 1 + 1, which gives "5".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

OnlineIdentity_t ReadOnlineIdentity()
{
    OnlineIdentity_t identity;
    identity.configured = OnlineSetting("Configured") == "1";
    identity.serverAddress = OnlineSetting("SyncServerAddress");
    identity.userName = OnlineSetting("UserName");
    identity.accessToken = OnlineSetting("AccessToken");
    identity.computerName = OnlineSetting("ComputerName");
    const std::string minutes = Trimmed(OnlineSetting("PoolingFrequency").GetCString());
    identity.pollMinutes = 1;
    // Digits only and at most five of them, so std::stoul cannot throw. "15" gives 15, while "-3",
    // "1.5" and "100000" leave the default of 1.
    if (!minutes.empty() && minutes.size() < 6 && minutes.find_first_not_of("0123456789") == std::string::npos)
        identity.pollMinutes = static_cast<uint32_t>(std::stoul(minutes));
    if (identity.pollMinutes == 0)
        identity.pollMinutes = 1;
    char address[64] = {};
    if (FindPhysicalAdapterAddress(address))
        identity.fingerprint = MyString("%s", address);
    // Stays 0 when no application object exists or its identifier is not usable, so the id is then
    // the text "0", not an empty string.
    unsigned long applicationId = 0;
    if (const ApplicationObject* application = ApplicationObject::Current()) {
        const std::string& identifier = application->Launch().Information().identifier;
        // The package checked it is decimal; one too long for the number counts as unknown.
        if (!identifier.empty() && identifier.size() < 20 && identifier.find_first_not_of("0123456789") == std::string::npos)
            applicationId = std::stoul(identifier);
    }
    identity.applicationId = MyString("%lu", applicationId);
    return identity;
}

bool CheckSignedCertificate(const MyString& text, const Buffer& publicKey, MyString* signedPart)
{
    // Built from pointer and size, so a zero byte inside the text does not cut it short and the
    // offsets below count real bytes.
    const std::string whole(text.GetCString(), text.Size());
    const size_t begin = whole.find(kSignatureBegin);
    // A block at offset 0 would leave nothing for the signature to cover, so it is refused like a
    // missing one.
    if (begin == std::string::npos || begin == 0)
        return false;
    const size_t bodyStart = begin + std::string(kSignatureBegin).size();
    const size_t end = whole.find(kSignatureEnd, bodyStart);
    // Only white space may follow the end marker; any other trailing text refuses the certificate.
    if (end == std::string::npos || Trimmed(whole.substr(end + std::string(kSignatureEnd).size())) != "")
        return false;
    const std::string encoded = Trimmed(whole.substr(bodyStart, end - bodyStart));
    // The certificate header must stand before the signature block, within the covered bytes; one
    // that appears only later does not count.
    if (encoded.empty() || whole.substr(0, begin).find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return false;
    Buffer signature;
    try {
        signature = Base64::Decode(MyString("%s", encoded.c_str()));
    } catch (const MyException&) {
        return false;
    }
    // The covered bytes are taken raw, including the line end just before the marker: with the
    // marker at offset 1200, bytes 0 to 1199 are checked. Trimming or converting line ends here
    // would make valid signatures fail.
    Buffer covered;
    covered.PushPod(static_cast<uint32_t>(begin), whole.data());
    if (!Rsa::CheckSignature(publicKey, covered, signature))
        return false;
    // Written only after the signature has held, so a refusal leaves the caller's string
    // untouched.
    if (signedPart != nullptr)
        *signedPart = MyString::OfBytes(whole.data(), static_cast<uint32_t>(begin));
    return true;
}

ShellSynchronisationManager::ShellSynchronisationManager(IdentitySource_t identity, CertificateSource_t certificate)
    : m_identity(std::move(identity)), m_certificate(std::move(certificate)), m_poll(this)
{
    // Bound to this timer's id, so timer events with another id that reach this handler do not
    // start a poll.
    Bind(wxEVT_TIMER, &ShellSynchronisationManager::OnPoll, this, m_poll.GetId());
}

ShellSynchronisationManager::~ShellSynchronisationManager()
{
    m_poll.Stop();
}

DbSync::SyncStatus_t ShellSynchronisationManager::Synchronise(wxWindow* parent, bool reportProblems,
                                                              bool secondRunFlag, bool thirdRunFlag)
{
    if (IsRemoteDatabase())
        return DbSync::SYNC_SUCCESS;
    if (m_running)
        return SYNC_ALREADY_RUNNING;
    // Read afresh for each run, so a configuration change takes effect at the next one.
    const OnlineIdentity_t identity = m_identity();
    if (!identity.configured) {
        wxMessageBox(wxString(TranslatedString("Les services en ligne ne sont pas configures sur cet ordinateur !")),
                     wxString(TranslatedString("Synchronisation avec le serveur")), wxOK | wxICON_WARNING, parent);
        return static_cast<SyncStatus_t>(1);
    }
    m_running = true;
    // Cleared before the engine is called: it is how the code after the call tells a finished run
    // from one the engine never started.
    m_ended = false;
    m_report = reportProblems;
    m_parent = parent;
    m_runIdentity = identity;
    // Clears the running flag on every way out, exceptions included; a flag left set would turn
    // down all later runs.
    struct EndRun {
        bool& running;
        ~EndRun() { running = false; }
    } endRun{m_running};

    // A cache synchronised under another application id belongs to another account: its rows
    // must not reach this one.
    const DbSyncHandler::SyncInfo_t record = TulvoSynchronize::Instance().GetSyncInfo();
    // A cache with no loaded record, no backup version or no recorded id passes, as after no
    // earlier synchronisation. A record of "12" against a current id of "15" is refused.
    if (TulvoSynchronize::Instance().IsSyncInfoLoaded() && record.backupVersion > 0 &&
        !record.applicationName.IsEmpty() && !(record.applicationName == identity.applicationId)) {
        OnTermination(SYNC_OTHER_ACCOUNT);
        return Reported();
    }

    // A top-level window is released with Destroy, which lets wxWidgets delete it once its pending
    // events are handled. The deleter also runs if the engine call throws.
    std::unique_ptr<WaitDialog, void (*)(WaitDialog*)> dialog(
        new WaitDialog(parent, TranslatedString("Synchronisation des donnees"), TranslatedString("Veuillez patienter ..."),
                       "SynchronisationManagerWaitDialog", 0),
        [](WaitDialog* shown) { shown->Destroy(); });
    dialog->Show();
    if (m_certificateFile.IsEmpty()) {
        MyString file;
        // A failed fetch stores nothing, so the next run asks again; a successful one is reused
        // for the manager's lifetime.
        if (!m_certificate || !m_certificate(dialog.get(), file) || file.IsEmpty()) {
            // Dropped before Reported, so that the error message does not open while the wait
            // dialog is still up.
            dialog.reset();
            OnTermination(SYNC_NO_CERTIFICATE);
            return Reported();
        }
        m_certificateFile = file;
    }
    OnCertificateDownloaded(m_certificateFile, dialog.get(), secondRunFlag, thirdRunFlag);
    dialog.reset();
    if (!m_ended) {
        // The engine refused the run: another one of its own is under way.
        m_status = SYNC_ALREADY_RUNNING;
        return m_status;
    }
    return Reported();
}

// Relies on m_report and m_parent as set by Synchronise for the current run, and on m_status being
// final.
DbSync::SyncStatus_t ShellSynchronisationManager::Reported()
{
    if (m_report && m_status != DbSync::SYNC_SUCCESS)
        MyMessageDialog::Box(wxString(StatusMessage(m_status)),
                             wxString(TranslatedString("Synchronisation avec le serveur")), wxOK | wxICON_ERROR, m_parent);
    return m_status;
}

void ShellSynchronisationManager::OnCertificateDownloaded(const MyString& certificateFile, wxWindow* parent,
                                                          bool automaticTransactions, bool executorFlag)
{
    // Created at the first run that gets this far, then kept for the later ones.
    if (!m_engine)
        m_engine = std::make_unique<DbSync>(TulvoSynchronize::Instance());
    // Set by Synchronise, which must therefore come first: this method does not read the
    // configuration itself.
    const OnlineIdentity_t& identity = m_runIdentity;
    // The last two flags go in the opposite order to this method's own parameters: the executors'
    // flag first, then automatic transactions.
    TulvoSynchronize::Instance().PerformSync(
        *m_engine, Callback<SyncStatus_t>(this, &ShellSynchronisationManager::OnTermination), identity.serverAddress,
        certificateFile, identity.applicationId, identity.userName, identity.accessToken, identity.computerName,
        identity.fingerprint, identity.applicationId, true, parent, executorFlag, automaticTransactions);
    const MyArray<MyString> reports = DbSyncError::GetAllErrors();
    if (reports.GetSize() == 0)
        return;
    MyString text("%s", "<p>Synchronisation conflicts : </p><ul>");
    // Each report passes through "%s", so a percent sign in it is not taken as a format.
    for (uint32_t i = 0; i < reports.GetSize(); ++i)
        text.Append("<li>%s</li>", reports.GetElement(i).GetCString());
    text.Append("%s", "</ul>");
    // A run the engine never started has not ended, so its reports go out as conflicts and a
    // status left by an earlier run is not consulted.
    const bool failed = m_ended && m_status != DbSync::SYNC_SUCCESS;
    // A report that cannot be sent is only logged; the status of the run stays as it was.
    try {
        PublishWarning(parent, failed ? "SYNC Error" : "SYNC Conflict", text);
    } catch (const MyException& error) {
        MyException::Log("SynchronisationManager", MyException::ERROR,
                         MyString("The synchronisation report could not be sent: %s", error.GetDescription().GetCString()));
    }
}

// Also called directly by Synchronise for its own refusals, so these are stored and logged like
// the engine's results.
void ShellSynchronisationManager::OnTermination(const SyncStatus_t& status)
{
    m_status = status;
    m_ended = true;
    if (status != DbSync::SYNC_SUCCESS)
        MyException::Log("SynchronisationManager", MyException::INFO,
                         MyString("Synchronisation ended with status %d", static_cast<int>(status)));
}

MyString ShellSynchronisationManager::StatusMessage(SyncStatus_t status)
{
    // Switched as an integer because the labels mix the engine's values with the manager's own,
    // such as 20 and 22.
    switch (static_cast<int>(status)) {
    case DbSync::SYNC_ACCESS_TOKEN_REFUSED:
        return TranslatedString("Le serveur a refuse l'acces de cet ordinateur : veuillez reconfigurer les services en ligne.");
    case DbSync::SYNC_CHANNEL_FAILURE:
        return TranslatedString("La connexion avec le serveur de synchronisation a ete perdue.");
    case DbSync::SYNC_CLIENT_UPDATE_REQUIRED:
        return TranslatedString("Une nouvelle version du logiciel est necessaire pour synchroniser.");
    case SYNC_OTHER_ACCOUNT:
        return TranslatedString("Cette base de donnees a ete synchronisee avec un autre compte : la synchronisation est refusee.");
    case SYNC_NO_CERTIFICATE:
        return TranslatedString("Le certificat du serveur de synchronisation n'a pas pu etre obtenu.");
    default:
    {
        // Any other status is shown by its number: 1 ends the text with " 1".
        MyString text = TranslatedString("La synchronisation avec le serveur a echoue, code :");
        text.Append(" %d", static_cast<int>(status));
        return text;
    }
    }
}

void ShellSynchronisationManager::StartPolling()
{
    if (IsRemoteDatabase())
        return;
    const OnlineIdentity_t identity = m_identity();
    if (!identity.configured)
        return;
    // The timer repeats, and its first tick comes one full period after this call. The period is
    // read only here, so a changed setting needs another StartPolling.
    m_poll.Start(static_cast<int>(identity.pollMinutes * 60000u));
}

void ShellSynchronisationManager::StopPolling()
{
    m_poll.Stop();
}

void ShellSynchronisationManager::OnPoll(wxTimerEvent&)
{
    // A tick during a run is dropped, not queued; the next one comes a period later.
    if (m_running)
        return;
    // Nobody waits for a background run, so its MyException is logged here instead of leaving the
    // event handler.
    try {
        Synchronise(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, false, false, true);
    } catch (const MyException& error) {
        MyException::Log("SynchronisationManager", MyException::ERROR,
                         MyString("Background synchronisation failed: %s", error.GetDescription().GetCString()));
    }
}

}  // namespace Application
