// The running program's services on a real local cache: the synchronisation manager against
// the model server on loopback TLS, the check of certificates sent by the online services,
// the flush order, the timers and the hooks the shell installs.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Application/ServerRequest.h"
#include "ConfigurableWindow/src/Application/ShellServices.h"
#include "ConfigurableWindow/src/Application/ShellSynchronisationManager.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"
#include "ConfigurableWindow/src/Database/Tables/CacheTulvoSyncInfo.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Crypto/Rsa.h"
#include "Utilities/MySystem.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncServer.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using Application::OnlineIdentity_t;
using Application::ShellSynchronisationManager;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

const char* const kSyncCaption = "Synchronisation avec le serveur";

// A throwaway RSA key pair in PEM form.
struct ThrowawayKey {
    Buffer privateKey;
    Buffer publicKey;

    ThrowawayKey()
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        privateKey = Pem(key, true);
        publicKey = Pem(key, false);
        EVP_PKEY_free(key);
    }

    static Buffer Pem(EVP_PKEY* key, bool isPrivate)
    {
        BIO* bio = BIO_new(BIO_s_mem());
        if (isPrivate)
            PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        Buffer pem;
        pem.PushPod(static_cast<uint32_t>(size), data);
        BIO_free(bio);
        return pem;
    }

    // `body` followed by its signature block.
    std::string Signed(const std::string& body) const
    {
        Buffer data;
        data.PushPod(static_cast<uint32_t>(body.size()), body.data());
        Buffer signature;
        EXPECT_TRUE(Rsa::ComputeSignature(privateKey, data, signature));
        return body + "-----BEGIN SIGNATURE-----\n" + Base64::Encode(signature).GetCString() + "\n-----END SIGNATURE-----\n";
    }
};

const ThrowawayKey& PluginKey()
{
    static const ThrowawayKey key;
    return key;
}

const ThrowawayKey& OtherKey()
{
    static const ThrowawayKey key;
    return key;
}

// A certificate's PEM text.
std::string CertificateBody()
{
    static const SyncTest::TestCertificate certificate("Online services", {"public.online-services.invalid"}, {});
    return certificate.Pem();
}

// The subjects of the certificates OpenSSL trusts from `file`, as the TLS clients load it
// (X509_STORE_load_file is what SSL_CTX_load_verify_locations and gSOAP's CA file call); none
// when the file does not load.
std::vector<std::string> TrustedSubjects(const char* file)
{
    std::vector<std::string> subjects;
    X509_STORE* store = X509_STORE_new();
    if (X509_STORE_load_file(store, file) == 1) {
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
            if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i))) {
                char name[256];
                X509_NAME_oneline(X509_get_subject_name(certificate), name, sizeof name);
                subjects.emplace_back(name);
            }
        }
    }
    X509_STORE_free(store);
    return subjects;
}

// Answers the pass-phrase dialog with `m_phrase`.
class PassPhraseAnswer : public wxExpectModalBase<wxPasswordEntryDialog, PassPhraseAnswer> {
public:
    explicit PassPhraseAnswer(std::string phrase) : m_phrase(std::move(phrase)) {}

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle().ToStdString(), "Mot de passe");
        dialog->SetValue(m_phrase);
        return wxID_OK;
    }

private:
    std::string m_phrase;
};

// A loopback port that nothing listens on.
uint16_t ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(socket);
    return ntohs(address.sin_port);
}

MyString Text(const std::string& text)
{
    return MyString("%s", text.c_str());
}

// The wire columns of every registered facade, by table number, as the model server needs them.
const std::vector<std::pair<int32_t, uint32_t>> kShellSyncTables = {
    {0, 12}, {1, 32}, {2, 17}, {3, 22}, {4, 5},   {5, 5},   {6, 5},  {7, 7},
    {8, 6},  {9, 1},  {10, 15}, {11, 10}, {12, 20}, {13, 6}, {14, 7},
    {15, 3}, {16, 9}, {17, 2}, {18, 9}, {19, 9}, {20, 14}, {21, 11}};

class ShellServices : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        Application::SetCertificateKeySource([](Buffer& key) {
            key = PluginKey().publicKey;
            return true;
        });
        ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", "5000");
    }
    void TearDown() override
    {
        // The wait dialogs go while the registry they store their place in is there.
        guitest::ProcessPendingEvents();
        Application::StopServiceTimers();
        Application::SetCertificateKeySource(nullptr);
        FacadeTest::TearDown();
    }

    // A manager on `identity`, whose certificate source gives `certificateFile` (none when
    // empty) and counts its calls.
    std::unique_ptr<ShellSynchronisationManager> Manager(const std::string& certificateFile)
    {
        return std::make_unique<ShellSynchronisationManager>(
            [this] { return identity; },
            [this, certificateFile](wxWindow*, MyString& file) {
                ++certificateRequests;
                file = Text(certificateFile);
                return !certificateFile.empty();
            });
    }

    OnlineIdentity_t identity = [] {
        OnlineIdentity_t made;
        made.configured = true;
        made.userName = "7";
        made.accessToken = "token-xyz";
        made.computerName = "3";
        made.fingerprint = "00:11:22:33:44:55";
        made.applicationId = "0";
        return made;
    }();
    int certificateRequests = 0;
};

// The runs that end before anything is sent: what the user is shown and what is asked.
TEST_F(ShellServices, RunsRefusedBeforeTheServerIsReached)
{
    struct Case {
        const char* name;
        bool configured;
        const char* recordApplication;  // the application id the cache was synchronised under
        bool certificate;
        int status;
        const char* message;  // shown over the parent when problems are reported; null: none
        int certificateRequests;
    };
    const Case cases[] = {
        {"not configured", false, "0", true, 1, "Les services en ligne ne sont pas configures sur cet ordinateur !", 0},
        {"another account", true, "Cabinet", true, 20,
         "Cette base de donnees a ete synchronisee avec un autre compte : la synchronisation est refusee.", 0},
        {"no certificate", true, "0", false, 22, "Le certificat du serveur de synchronisation n'a pas pu etre obtenu.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Run(std::string("UPDATE TulvoSyncInfo SET ApplicationName = '") + c.recordApplication + "'");
        identity.configured = c.configured;
        certificateRequests = 0;
        auto manager = Manager(c.certificate ? "/nonexistent/trust.pem" : "");
        int status = -1;
        wxTEST_DIALOG(status = manager->Synchronise(nullptr, true, false, false),
                      guitest::Message(kSyncCaption, c.message));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(certificateRequests, c.certificateRequests);
        if (c.configured) {
            // Reported nowhere in the background.
            guitest::NoDialog silent;
            EXPECT_EQ(manager->Synchronise(nullptr, false, false, false), c.status);
        }
        EXPECT_TRUE(guitest::WaitUntil([] {
            return wxWindow::FindWindowByName("SynchronisationManagerWaitDialog") == nullptr;
        }));
    }
}

// A run on the model server: the cache takes the server's identity under the application id,
// the certificate is fetched once for several runs, and a cache of another account is refused.
TEST_F(ShellServices, RunOnTheLoopbackServer)
{
    Run("UPDATE TulvoSyncInfo SET ApplicationName = '0'");
    SyncTest::TestCertificate certificate("Sync test server", {"localhost"}, {"127.0.0.1"});
    const std::string trustFile = (std::filesystem::temp_directory_path() / "shell-services-trust.pem").string();
    SyncTest::WriteTrustFile(trustFile, {&certificate});
    SyncTest::ServerContext context = SyncTest::MakeServerContext(certificate);
    auto manager = Manager(trustFile);
    // The reports a run gathered go to the maker's server after it.
    ConfigurationManager::WriteString("OnlineService", "Configured", "1");
    std::vector<std::pair<std::string, std::string>> warnings;
    Application::SetWarningPublisher([&](wxWindow*, const MyString& subject, const MyString& text) {
        warnings.emplace_back(subject.GetCString(), text.GetCString());
    });
    SyncTest::ModelStore store;
    for (uint32_t answer : {1u, 0u}) {
        DbSyncError::LogSyncError(MyString("report %u", answer));
        SyncTest::ModelScript script;
        script.tables = kShellSyncTables;
        script.answer = answer;
        script.tlsContext = context.get();
        SyncTest::ModelObserved observed;
        SyncTest::SyncTestServer server(SyncTest::MakeModelScript(script, store, observed));
        identity.serverAddress = MyString("syncs:127.0.0.1:%u", static_cast<unsigned>(server.Port()));
        guitest::NoDialog silent;
        EXPECT_EQ(manager->Synchronise(nullptr, true, false, true), DbSync::SYNC_SUCCESS);
        EXPECT_EQ(server.Finish(), "");
    }
    EXPECT_EQ(certificateRequests, 1);
    EXPECT_EQ(warnings, (std::vector<std::pair<std::string, std::string>>{
                            {"SYNC Conflict", "<p>Synchronisation conflicts : </p><ul><li>report 1</li></ul>"},
                            {"SYNC Conflict", "<p>Synchronisation conflicts : </p><ul><li>report 0</li></ul>"}}));
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), store.backupVersion);

    // A run that fails sends its reports as an error; in the background nothing is shown.
    identity.serverAddress = MyString("syncs:127.0.0.1:%u", static_cast<unsigned>(ClosedPort()));
    warnings.clear();
    DbSyncError::LogSyncError("lost");
    {
        guitest::NoDialog silent;
        EXPECT_EQ(manager->Synchronise(nullptr, false, false, true), DbSync::SYNC_CHANNEL_FAILURE);
    }
    EXPECT_EQ(warnings, (std::vector<std::pair<std::string, std::string>>{
                            {"SYNC Error", "<p>Synchronisation conflicts : </p><ul><li>lost</li></ul>"}}));
    Application::SetWarningPublisher(nullptr);
    EXPECT_EQ(One("SELECT ApplicationName FROM TulvoSyncInfo ORDER BY entry_id DESC LIMIT 1"), "0");

    identity.applicationId = "9";
    int status = -1;
    wxTEST_DIALOG(status = manager->Synchronise(nullptr, true, false, false),
                  guitest::Message(kSyncCaption, ShellSynchronisationManager::StatusMessage(
                                                     ShellSynchronisationManager::SYNC_OTHER_ACCOUNT).GetCString()));
    EXPECT_EQ(status, 20);
}

// Certificates the online services send count only with a valid signature under the plug-in key.
TEST_F(ShellServices, CertificatesNeedTheirSignature)
{
    const std::string body = CertificateBody();
    const std::string good = PluginKey().Signed(body);
    std::string tampered = good;
    tampered[40] = tampered[40] == 'A' ? 'B' : 'A';
    std::string garbled = good;
    garbled.replace(garbled.find("-----BEGIN SIGNATURE-----\n") + 26, 8, "!!!!!!!!");
    // The signature on the block's first line, which a PEM reader then skips, and another
    // certificate after it inside the block: the signature still holds for the body.
    static const SyncTest::TestCertificate stranger("Anyone", {"public.online-services.invalid"}, {});
    std::string carrying = good;
    carrying.replace(carrying.find("-----BEGIN SIGNATURE-----\n"), 26, "-----BEGIN SIGNATURE-----");
    carrying.insert(carrying.find("-----END SIGNATURE-----"), stranger.Pem());
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"signed with the plug-in key", good, true},
        {"unsigned", body, false},
        {"signed with another key", OtherKey().Signed(body), false},
        {"changed after signing", tampered, false},
        {"signature not Base64", garbled, false},
        {"text after the signature", good + "more\n", false},
        {"signature without a certificate", PluginKey().Signed("hello\n"), false},
        {"empty", "", false},
        {"a certificate inside the signature block", carrying, true},
    };
    const std::vector<std::string> signedSubject = [&] {
        const std::filesystem::path alone = std::filesystem::temp_directory_path() / "shell-services-body.pem";
        std::ofstream(alone, std::ios::binary) << body;
        return TrustedSubjects(alone.c_str());
    }();
    ASSERT_EQ(signedSubject.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Application::CheckSignedCertificate(Text(c.text), PluginKey().publicKey), c.accepted);
        MyString file;
        EXPECT_EQ(Application::WriteCheckedCertificate(Text(c.text), file), c.accepted);
        if (c.accepted) {
            // The file holds what the signature covers, and that is all the clients trust.
            std::ifstream in(file.GetCString(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
            EXPECT_EQ(TrustedSubjects(file.GetCString()), signedSubject);
            EXPECT_EQ(std::filesystem::status(file.GetCString()).permissions() & std::filesystem::perms::others_read,
                      std::filesystem::perms::none);
        }
    }
    // The plug-in key: none in this program unless the setting names one.
    Application::SetCertificateKeySource(nullptr);
    MyString file;
    EXPECT_FALSE(Application::WriteCheckedCertificate(Text(good), file));
    EXPECT_TRUE(file.IsEmpty());
    const std::filesystem::path keyFile = std::filesystem::temp_directory_path() / "shell-services-plugin-key.pem";
    {
        std::ofstream out(keyFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(PluginKey().publicKey.GetDataPtr()), PluginKey().publicKey.GetSize());
    }
    ConfigurationManager::WriteString("General", "PluginPublicKey", MyString("%s", keyFile.c_str()));
    EXPECT_TRUE(Application::WriteCheckedCertificate(Text(good), file));
    EXPECT_FALSE(Application::WriteCheckedCertificate(Text(OtherKey().Signed(body)), file));
}

// The flush writes the history-keeping banks first, then the synchronisation record, then the
// other facades.
TEST_F(ShellServices, FlushWritesTheBanksThenTheRecordThenTheFacades)
{
    StatementLog::Start();
    const TableId table = TableId::From(-1025);
    const SubTableId sub = SubTableId::From(2);
    ConfigurableWindowTableTypeTextAccess definitions;
    definitions.SetTableId(table);
    definitions.SetSubTableId(sub);
    definitions.SetTextEntriesTypes(FieldType::FromRaw(1000000001 + 6), SubTableIndex::From(1));
    definitions.Save(true);
    ConfigurableWindowTableDataAccess head;
    head.SetTableId(table);
    head.Save(true);
    ConfigurableWindowTableTypeAccess tableType;
    tableType.Save(true);
    ConfigurableWindowTableDataTextAccess text;
    text.SetTableDataID(head.GetConfigurableWindowTableDataID());
    text.SetTableId(table);
    text.SetSubTableId(sub);
    text.Save(true);
    TulvoSynchronize::Instance();
    CacheTulvoSyncInfo record(CacheTulvoSyncInfo::SearchLastEntry(1, CacheTulvoSyncInfo::DefaultDbPath).GetElement(0).Id,
                              CacheTulvoSyncInfo::DefaultDbPath, false);

    // Changes held in memory, made in the reverse of the flush order.
    tableType.SetDisplayOrder(Int32(4));
    record.SetApplicationName("Cabinet 2");
    text.SetTextEntries("pending", SubTableIndex::From(1));
    StatementLog::Clear();
    Application::FlushPendingRows();
    std::vector<std::string> updated;
    for (const std::string& statement : StatementLog::Writes())
        if (statement.rfind("UPDATE ", 0) == 0)
            updated.push_back(statement.substr(0, statement.find(" SET")));
    EXPECT_EQ(updated, (std::vector<std::string>{"UPDATE ConfigurableWindowTableDataText", "UPDATE TulvoSyncInfo",
                                                 "UPDATE ConfigurableWindowTableType"}));
    EXPECT_EQ(One("SELECT ApplicationName FROM TulvoSyncInfo ORDER BY entry_id DESC LIMIT 1"), "Cabinet 2");
    EXPECT_EQ(One("SELECT TextEntries_1 FROM ConfigurableWindowTableDataText"), "pending");
}

// The poll's period and the timers: the flush always runs locally, the poll only with online
// services configured.
TEST_F(ShellServices, TimersAndThePollPeriod)
{
    struct Case {
        const char* frequency;  // null: no key
        uint32_t minutes;
    };
    for (const Case& c : {Case{nullptr, 1}, Case{"0", 1}, Case{"5", 5}, Case{" 12 ", 12}, Case{"x", 1}, Case{"-3", 1}}) {
        SCOPED_TRACE(c.frequency == nullptr ? "none" : c.frequency);
        if (c.frequency != nullptr)
            ConfigurationManager::WriteString("OnlineService", "PoolingFrequency", c.frequency);
        EXPECT_EQ(Application::ReadOnlineIdentity().pollMinutes, c.minutes);
    }
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured);
        ConfigurationManager::WriteString("OnlineService", "Configured", configured ? "1" : "0");
        std::unique_ptr<Application::SynchronisationManager> manager = Application::CreateSynchronisationManager();
        auto& shell = dynamic_cast<ShellSynchronisationManager&>(*manager);
        Application::StartServiceTimers(*manager);
        EXPECT_TRUE(Application::ServiceTimersRunning());
        EXPECT_EQ(shell.IsPolling(), configured);
        Application::StopServiceTimers();
        EXPECT_FALSE(Application::ServiceTimersRunning());
        EXPECT_FALSE(shell.IsPolling());
    }
}

// The hooks the shell installs before the first window, each seen at work.
TEST_F(ShellServices, InstalledHooksAskAndTell)
{
    Application::InstallServiceHooks();

    // A protected private key asks its pass phrase in the password dialog.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, EVP_aes_128_cbc(), nullptr, 0, nullptr, const_cast<char*>("s3cret"));
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    Buffer protectedKey;
    protectedKey.PushPod(static_cast<uint32_t>(size), data);
    BIO_free(bio);
    EVP_PKEY_free(key);
    Buffer signature;
    bool signedIt = false;
    wxTEST_DIALOG(signedIt = Rsa::ComputeSignature(protectedKey, Buffer(MyString("data")), signature),
                  PassPhraseAnswer("s3cret"));
    EXPECT_TRUE(signedIt);

    // Blocking the input disables the program's windows until it is unblocked.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "blocked");
    frame->Show();
    MySystem::BlockMouseAndKeyboard(true);
    EXPECT_FALSE(frame->IsEnabled());
    MySystem::BlockMouseAndKeyboard(false);
    EXPECT_TRUE(frame->IsEnabled());
    frame->Destroy();

    // The history file's fault notice comes as a box from the event loop, not inside the write.
    const HistoryRecordingScope::FailureNotice_t notice = HistoryRecordingScope::SetFailureNotice(nullptr);
    HistoryRecordingScope::SetFailureNotice(notice);
    ASSERT_NE(notice, nullptr);
    {
        guitest::NoDialog none;
        notice("/data/HistoryManager.db3", "database is locked");
    }
    wxTEST_DIALOG(guitest::ProcessPendingEvents(),
                  guitest::Message("Historique", "L'historique des modifications ne peut pas etre enregistre pour le "
                                                 "moment : /data/HistoryManager.db3 (database is locked)"));
}

// The public service's answer carrying `certificate`.
std::string RootCertificateAnswer(const std::string& certificate)
{
    const MyString encoded = Base64::EncodeStr(Text(certificate));
    return SoapTest::ClientResponse("<ns3:RootCertificateInfo><ns3:certificate>" + std::string(encoded.GetCString()) +
                                    "</ns3:certificate></ns3:RootCertificateInfo>");
}

// Warnings travel through the one server request, which takes a root certificate sent over
// plain HTTP only with its signature; the service is given who asks.
TEST_F(ShellServices, WarningsWaitForASignedRootCertificate)
{
    SoapTest::SoapTestServer server;
    KylSoap::Settings_t settings = SoapTest::TestSettings();
    settings.clientHost = settings.publicHost = "http://127.0.0.1:" + std::to_string(server.Port());
    KylSoap::UseSettings(settings);
    ConfigurationManager::WriteString("OnlineService", "Configured", "1");
    ConfigurationManager::WriteString("OnlineService", "UserName", "12");
    ConfigurationManager::WriteString("OnlineService", "ComputerName", "3");
    Application::InstallServiceHooks();
    auto publishRequests = [&] {
        size_t count = 0;
        for (const SoapTest::Request_t& request : server.Requests())
            count += request.body.find("publishWarning") != std::string::npos ? 1 : 0;
        return count;
    };

    server.ScriptReply(200, RootCertificateAnswer(CertificateBody()));
    Application::PublishWarning(nullptr, "SYNC Conflict", "<p>one</p>");
    EXPECT_EQ(publishRequests(), 0u);
    EXPECT_TRUE(Application::ShellServerRequest().GetRootCertificateFile().IsEmpty());
    ASSERT_FALSE(server.Requests().empty());
    const std::string asking = server.Requests().back().body;
    EXPECT_NE(asking.find("<ns3:client_id>12</ns3:client_id>"), std::string::npos) << asking;

    server.ScriptReply(200, RootCertificateAnswer(PluginKey().Signed(CertificateBody())));
    Application::PublishWarning(nullptr, "SYNC Conflict", "<p>one</p>");
    EXPECT_FALSE(Application::ShellServerRequest().GetRootCertificateFile().IsEmpty());
    ASSERT_EQ(publishRequests(), 1u);
    EXPECT_TRUE(guitest::WaitUntil([] {
        return wxWindow::FindWindowByName("SynchronisationManagerWaitDialog") == nullptr;
    }));
}

}  // namespace
