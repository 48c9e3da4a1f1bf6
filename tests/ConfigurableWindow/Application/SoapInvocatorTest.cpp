// The background invocation in a real event loop: callbacks on the GUI thread in order, a
// second trigger refused, an exception of the call body reported as failure, and the server
// request's root-certificate download (refused, accepted, retried) with its wait loop.
#include "ConfigurableWindow/src/Application/ServerRequest.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

#include "Utilities/Base64.h"
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/window.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the callbacks saw, in order, and on which thread.
struct Journal_t {
    // Kept across the calls of one test, so a later wait counts on from the earlier entries: two
    // after the first call, four after the second.
    std::vector<std::string> events;
    // One callback off the main thread turns this false, and it stays false until SetUp puts in a
    // new journal.
    bool allOnGuiThread = true;
    void Add(const std::string& event)
    {
        allOnGuiThread = allOnGuiThread && wxThread::IsMain();
        events.push_back(event);
    }
};
// The callbacks are plain functions without a context of their own, so they reach the journal at
// namespace scope.
Journal_t journal;

void OnMail(const KylClient::AddMailResult_t& result) { journal.Add("success " + std::to_string(result.internalId)); }
// The bool it is handed is ignored; the journal only tells that the failure callback ran.
void RecordFailure(const bool&) { journal.Add("failure"); }
void OnFinished(const bool& succeeded) { journal.Add(succeeded ? "finished true" : "finished false"); }

class SoapInvocatorTest : public ::testing::Test {
protected:
    // Starts each test with an empty journal and points both hosts at the local server's port, so
    // the calls here meet scripted replies.
    void SetUp() override
    {
        journal = Journal_t();
        KylSoap::Settings_t settings = SoapTest::TestSettings();
        settings.clientHost = settings.publicHost = "http://127.0.0.1:" + std::to_string(server.Port());
        KylSoap::UseSettings(settings);
    }
    SoapTest::SoapTestServer server;
};

TEST_F(SoapInvocatorTest, CallbacksRunOnTheGuiThreadAfterTheThreadEnded)
{
    // No reply is scripted for the first call, so the server's standard answer gives the 42
    // expected below.
    KylClient::AddMail mail{Callback<KylClient::AddMailResult_t>(&OnMail), Callback<bool>(&RecordFailure)};
    const Callback<bool> finished(&OnFinished);
    // The call is given the address of `finished`, so that object has to stay alive through both
    // triggers.
    mail.SetFinishedCallback(&finished);
    ASSERT_EQ(wxTHREAD_NO_ERROR, mail.TriggerSoapCall());
    try {
        // No events are processed between the two triggers. The refusal must come as an exception,
        // and the first call must still end normally.
        mail.TriggerSoapCall();
        ADD_FAILURE() << "second trigger accepted";
    } catch (const MyException& exception) {
        EXPECT_EQ(MyString("Call already in progress !"), exception.GetDescription());
    }
    // The wait lets the event loop run, which delivers what the call's thread posts. Two entries
    // are due: the result, then the finished callback.
    ASSERT_TRUE(guitest::WaitUntil([] { return journal.events.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"success 42", "finished true"}), journal.events);
    EXPECT_TRUE(journal.allOnGuiThread);

    // Reusable; a failed exchange gives the failure callback, then finished false.
    server.ScriptReply(503, "");
    // Triggering the same object again shows that the end of the first call lifted the "in
    // progress" state.
    ASSERT_EQ(wxTHREAD_NO_ERROR, mail.TriggerSoapCall());
    ASSERT_TRUE(guitest::WaitUntil([] { return journal.events.size() == 4; }));
    EXPECT_EQ("failure", journal.events[2]);
    EXPECT_EQ("finished false", journal.events[3]);
}

// A call body that raises: the program goes on and the owner hears of a failure.
class RaisingCall : public SoapInvocator<int, int> {
public:
    // The success callback is left empty and no finished callback is set, so a failure is the only
    // entry this call can add to the journal.
    RaisingCall() : SoapInvocator(Callback<int>(), Callback<bool>(&RecordFailure)) {}
    bool PerformSoapCall(int*) override { throw MyException("Test", "PerformSoapCall", "raised"); }
};

TEST_F(SoapInvocatorTest, AnExceptionOfTheCallBodyIsAFailure)
{
    RaisingCall call;
    ASSERT_EQ(wxTHREAD_NO_ERROR, call.TriggerSoapCall());
    ASSERT_TRUE(guitest::WaitUntil([] { return journal.events.size() == 1; }));
    EXPECT_EQ("failure", journal.events[0]);
}

TEST_F(SoapInvocatorTest, BusyWindowOpensFromTheTimer)
{
    // A server that never answers keeps the call open until the receive timeout, which leaves time
    // for the timer to open the window and then ends the call as a failure.
    server.ScriptSilence();
    KylSoap::Settings_t settings = KylSoap::CurrentSettings();
    // Only the timeout differs from what SetUp installed, so the current settings are copied to
    // keep the local hosts. They are in place before the call is triggered.
    settings.receiveTimeout = 1;
    KylSoap::UseSettings(settings);
    KylClient::AddMail mail{Callback<KylClient::AddMailResult_t>(&OnMail), Callback<bool>(&RecordFailure)};
    mail.busyMessage = "Envoi en cours";
    mail.Start(20);
    ASSERT_EQ(wxTHREAD_NO_ERROR, mail.TriggerSoapCall());
    // EXPECT rather than ASSERT: even if the window never opens, the test goes on to wait for the
    // end of the call that uses `mail`.
    EXPECT_TRUE(guitest::WaitUntil([&] { return mail.busyWindow != nullptr; }));
    ASSERT_TRUE(guitest::WaitUntil([] { return journal.events.size() == 1; }));
    // By the time the failure is in the journal, the window must be closed and its pointer reset.
    EXPECT_EQ(nullptr, mail.busyWindow);
}

// Puts the presence of the level into the entry, so that a missing level and an empty one read
// differently.
void RecordVersion(const KylClient::SetComputerVersionResult_t& result)
{
    journal.Add(result.hasDebugLevel ? "debug " + std::string(result.debugLevel.GetCString()) : "no debug");
}

TEST_F(SoapInvocatorTest, SetComputerVersionLogsItsTwoLinesAndNoSecret)
{
    ScratchEnvironment scratch;
    const std::string logFile = scratch.Work() + "/exceptions.log";
    // Sends the log to a file of the scratch folder at the DEBUG level, before the first call, so
    // that the lines of both calls can be read back.
    MyException::ReconfigureLogFile(logFile.c_str(), MyException::DEBUG);
    KylClient::SetComputerVersion version{Callback<KylClient::SetComputerVersionResult_t>(&RecordVersion),
                                          Callback<bool>(&RecordFailure)};
    // Both values contain "secret", so the single search at the end covers the token and the
    // password.
    version.info.computerToken = "secret-token";
    version.info.password = "secret-password";
    server.ScriptReply(200, SoapTest::ClientResponse("<ns1:setComputerVersionResponse><status>0</status>"
                                                     "<debug_level>7</debug_level></ns1:setComputerVersionResponse>"));
    ASSERT_EQ(wxTHREAD_NO_ERROR, version.TriggerSoapCall());
    ASSERT_TRUE(guitest::WaitUntil([] { return journal.events.size() == 1; }));
    // The second answer has no debug_level. As the same object is used, "no debug" also shows that
    // the 7 of the first call does not linger.
    server.ScriptReply(200, SoapTest::ClientResponse("<ns1:setComputerVersionResponse><status>0</status>"
                                                     "</ns1:setComputerVersionResponse>"));
    ASSERT_EQ(wxTHREAD_NO_ERROR, version.TriggerSoapCall());
    ASSERT_TRUE(guitest::WaitUntil([] { return journal.events.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"debug 7", "no debug"}), journal.events);

    std::ifstream in(logFile);
    std::stringstream content;
    content << in.rdbuf();
    const std::string log = content.str();
    EXPECT_NE(std::string::npos, log.find(" : ERROR : DEFAULT : do patch debug\n")) << log;
    EXPECT_NE(std::string::npos, log.find(" : ERROR : DEFAULT : dont patch debug\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("secret")) << log;
}

// Builds the server's answer to a root certificate request; the certificate travels in Base64, and
// the verifier below must see it decoded.
std::string RootAnswer(const std::string& certificate)
{
    const MyString encoded = Base64::EncodeStr(MyString(certificate.c_str()));
    return SoapTest::ClientResponse("<ns3:RootCertificateInfo><ns3:certificate>" + std::string(encoded.GetCString()) +
                                    "</ns3:certificate></ns3:RootCertificateInfo>");
}

TEST_F(SoapInvocatorTest, ServerRequestFetchesTheRootCertificateFirst)
{
    ScratchEnvironment scratch;  // the private temporary folder
    ServerRequest request;
    KylPublic::ClientInfo_t asked;
    asked.clientId = 12;
    // `asked` is captured by reference and read when the provider is called, so it must outlive
    // the requests.
    request.SetClientInfoProvider([&] { return asked; });
    std::vector<std::string> verified;
    bool accept = false;
    bool dialogShown = false;
    // The verifier returns the verdict and, through `trusted`, the text to keep. That text differs
    // from the one received, so the file's content shows which of the two was written.
    request.SetCertificateVerifier([&](const MyString& text, MyString& trusted) {
        // Looked up in here because the verifier runs while the request is still waiting; once it
        // returns, the dialog could no longer be observed.
        for (wxWindow* window : wxTopLevelWindows)
            dialogShown = dialogShown || (dynamic_cast<WaitDialog*>(window) != nullptr && window->IsShown());
        verified.emplace_back(text.GetCString());
        trusted = MyString("%s", (std::string(text.GetCString()) + ", its signed part").c_str());
        return accept;
    });
    KylClient::AddMail mail{Callback<KylClient::AddMailResult_t>(&OnMail), Callback<bool>(&RecordFailure)};

    // The download itself fails: the queued call fails and the loop ends.
    server.ScriptReply(503, "");
    // The request returns only when its loop has ended, so the journal can be checked at once,
    // without WaitUntil.
    request.PerformSoapServerRequest(&mail, true, false, "", "", nullptr);
    EXPECT_EQ((std::vector<std::string>{"failure"}), journal.events);
    journal.events.clear();

    // Refused: the queued call fails, the waiting loop ends, and nothing is written.
    server.ScriptReply(200, RootAnswer("bad root"));
    request.PerformSoapServerRequest(&mail, true, true, "Titre", "Patientez", nullptr);
    EXPECT_EQ((std::vector<std::string>{"failure"}), journal.events);
    // A single entry: the failed download before this one never reached the verifier.
    EXPECT_EQ(std::vector<std::string>{"bad root"}, verified);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(request.GetRootCertificateFile().IsEmpty());
    // The request must leave no finished callback of its own on the caller's object.
    EXPECT_EQ(nullptr, mail.finishedCallback);
    // The refused certificate kept the mail from being sent, so the last request the server saw is
    // the download, with the provider's client id in it.
    const std::string asking = server.Requests().back().body;
    EXPECT_NE(std::string::npos, asking.find("<ns3:client_id>12</ns3:client_id>")) << asking;

    // A later request downloads again; accepted, the file is private and the call runs.
    accept = true;
    server.ScriptReply(200, RootAnswer("good root"));
    request.PerformSoapServerRequest(&mail, true, false, "", "", nullptr);
    // The "failure" is still that of the refused request, as the journal was not cleared in
    // between.
    EXPECT_EQ((std::vector<std::string>{"failure", "success 42"}), journal.events);
    const MyString file = request.GetRootCertificateFile();
    ASSERT_FALSE(file.IsEmpty());
    EXPECT_EQ(file, mail.certificateFileName);
    std::ifstream in(file.GetCString());
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ("good root, its signed part", content.str());
    struct stat status {};
    ASSERT_EQ(0, ::stat(file.GetCString(), &status));
    // The mask keeps the permission bits only: read and write for the owner, nothing for group and
    // others.
    EXPECT_EQ(0600u, status.st_mode & 0777);

    // With the certificate there, no download.
    const size_t before = server.Requests().size();
    request.PerformSoapServerRequest(&mail, true, false, "", "", nullptr);
    // One more request, not two: the mail alone went out, and the verifier's count stays at the
    // two earlier downloads.
    EXPECT_EQ(before + 1, server.Requests().size());
    EXPECT_EQ("/soap/client/index.php", server.Requests().back().path);
    EXPECT_EQ(2u, verified.size());
}

}  // namespace
