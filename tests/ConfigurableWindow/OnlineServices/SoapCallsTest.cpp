// The call table against the loopback server: each row's request and result mapping, the
// resets before a call, failures that leave the record, TLS with the server's certificate
// made at test time, refused plain endpoints and time-outs. Calls run on a test thread, as
// on a worker thread.
#include "ConfigurableWindow/src/OnlineServices/Calls/SoapCalls.h"
#include "ConfigurableWindow/src/OnlineServices/Calls/SoapProxies.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestCertificates.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "Utilities/ConfigurationManager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace Calls = KylSoap::Calls;
using KylSoap::Service_t;
using SoapTest::ClientResponse;

namespace {

// Runs `body` on a thread of its own, as the worker thread of an invocator does.
void OnWorkerThread(const std::function<void()>& body)
{
    // The thread is joined before the function returns, so a body may capture the caller's locals
    // by reference. An exception that leaves the body would end the process through
    // std::terminate, so a body that expects one has to catch it itself.
    std::thread thread(body);
    thread.join();
}

// Runs one row of the call table on a worker thread and hands back its success flag. The join
// makes the record written by the worker readable here. True means that the answer was read,
// whatever status it carries: several rows below succeed with a status other than 0.
template <class Call>
bool Perform(const typename Call::Info& info, typename Call::Result& result, const MyString& caFile = MyString())
{
    bool succeeded = false;
    OnWorkerThread([&] { succeeded = Call::Perform(info, caFile, &result); });
    return succeeded;
}

// The identity that the tests log in with. LOGIN spells out the same values as XML, so the two
// change together. The password is not part of LOGIN; the row that asks for a token by password
// looks for it on its own.
KylClient::ClientInfo_t Login()
{
    KylClient::ClientInfo_t info;
    info.clientId = 7;
    info.computerToken = "tok";
    info.computerId = 3;
    info.computerHash = "hash";
    info.password = "secret";
    return info;
}

// Assigns through a reference to the base class, so just the ClientInfo_t part of the record is
// replaced and the fields that T adds keep their values. T has to derive from ClientInfo_t.
template <class T>
T WithLogin(T info)
{
    static_cast<KylClient::ClientInfo_t&>(info) = Login();
    return info;
}

// Compared as one run of text, so it fixes the order of the four elements and the absence of white
// space between them as well as their values.
const std::string LOGIN = "<ns3:client_login><ns3:client_id>7</ns3:client_id><ns3:computer_token>tok</ns3:computer_token>"
                          "<ns3:computer_id>3</ns3:computer_id><ns3:computer_hash>hash</ns3:computer_hash></ns3:client_login>";

// Googletest builds a new fixture for each test, so a test starts with its own server, an empty
// request list and settings that point at that server.
class SoapCallsTest : public ::testing::Test {
protected:
    void SetUp() override { Use(server); }

    // Replaces the settings that later calls read, so it has to run before the first call of a
    // test. The three services share one server and are told apart by the path of the request. The
    // time-outs of 2 seconds are what the tests on silent and slow answers count on.
    void Use(const SoapTest::SoapTestServer& target, bool tls = false)
    {
        KylSoap::Settings_t settings = SoapTest::TestSettings();
        const std::string base = (tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(target.Port());
        settings.clientHost = settings.publicHost = settings.adminHost = base;
        settings.connectTimeout = settings.sendTimeout = settings.receiveTimeout = 2;
        KylSoap::UseSettings(settings);
    }

    // The body of the last request, after checking its path.
    std::string LastBody(const char* path)
    {
        const std::vector<SoapTest::Request_t> requests = server.Requests();
        // Without a request, back() would be undefined. The empty text makes the caller's searches
        // fail with a message instead.
        if (requests.empty())
            return {};
        EXPECT_EQ(path, requests.back().path);
        return requests.back().body;
    }

    // Queues the answer for a coming request. Replies are used up in the order in which they were
    // queued, so two calls in a row can be scripted beforehand.
    void Reply(const std::string& body) { server.ScriptReply(200, ClientResponse(body)); }

    SoapTest::SoapTestServer server;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One row per client operation: the scripted answer, what the request must carry and the
// record expected.
TEST_F(SoapCallsTest, EveryClientRowBuildsItsRequestAndMapsItsAnswer)
{
    // The fragments in "sent" are searched for separately, so a row checks the parts that matter
    // to it and not the whole envelope. An empty list checks the answer's mapping and the path
    // alone. An ASSERT that fails inside callAndCheck leaves that function, and the loop goes on
    // with the next row.
    struct Row_t {
        const char* name;
        std::string answer;
        std::vector<std::string> sent;
        std::function<void()> callAndCheck;
    };
    const Row_t rows[] = {
        {"addMail", "<ns1:addMailResponse><status>0</status><internal_id>17</internal_id></ns1:addMailResponse>",
         {LOGIN, "<ns3:type>T</ns3:type>", "<ns3:send_date>2024-03-05</ns3:send_date>", "<ns3:subject>S</ns3:subject>"},
         [] {
             KylClient::AddMailInfo_t info = WithLogin(KylClient::AddMailInfo_t());
             info.type = "T";
             info.subject = "S";
             // MyDate takes day, month, year: (5, 3, 2024) has to be sent as 2024-03-05.
             info.sendDate = MyDate(5, 3, 2024);
             KylClient::AddMailResult_t result;
             ASSERT_TRUE(Perform<Calls::AddMail>(info, result));
             EXPECT_EQ(0, result.status);
             EXPECT_EQ(17, result.internalId);
         }},
        {"addMail without internal_id", "<ns1:addMailResponse><status>4</status></ns1:addMailResponse>",
         {"<ns3:send_date>2000-01-01</ns3:send_date>"},
         [] {
             KylClient::AddMailResult_t result;
             // The 9 shows where the result comes from: an answer without internal_id has to give
             // -1, not the value left in the record. The request of this row also shows that a
             // date nobody set goes out as 2000-01-01.
             result.internalId = 9;
             ASSERT_TRUE(Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), result));
             EXPECT_EQ(4, result.status);
             EXPECT_EQ(-1, result.internalId);
         }},
        {"applyPatches", "<ns1:applyPatchesResponse><status>0</status><locked_computers>a</locked_computers>"
                         "<locked_computers>b</locked_computers></ns1:applyPatchesResponse>",
         {"<ns3:ApplyPatchLogin><ns3:client_id>7</ns3:client_id>"},
         [] {
             KylClient::ApplyPatchStatus_t result;
             // A leftover entry that has to disappear: the answer names two computers, so the list
             // must end with 2 elements and not 3.
             result.lockedComputers.AddElement("old");
             const MyArray<MyString> callerCopy = result.lockedComputers;
             ASSERT_TRUE(Perform<Calls::ApplyPatches>(Login(), result));
             ASSERT_EQ(2u, result.lockedComputers.GetSize());
             EXPECT_EQ(MyString("a"), result.lockedComputers.GetElement(0));
             EXPECT_EQ(MyString("b"), result.lockedComputers.GetElement(1));
             EXPECT_EQ(1u, callerCopy.GetSize());  // a shared list is copied before it is emptied
         }},
        {"checkUploadConfig", "<ns1:checkUploadConfigResponse><status>1</status></ns1:checkUploadConfigResponse>", {},
         [] {
             // Status 1 stands for "upload" here. The next row answers 2 and expects the opposite,
             // so the flag is not simply "status is not 0".
             KylClient::ShallUploadConfigResult_t result;
             ASSERT_TRUE(Perform<Calls::GetShallUploadConfig>(Login(), result));
             EXPECT_TRUE(result.shallUpload);
         }},
        {"checkUploadConfig status 2", "<ns1:checkUploadConfigResponse><status>2</status></ns1:checkUploadConfigResponse>", {},
         [] {
             KylClient::ShallUploadConfigResult_t result;
             // Preset to true, because a record that starts out false could not show that the call
             // clears the flag.
             result.shallUpload = true;
             ASSERT_TRUE(Perform<Calls::GetShallUploadConfig>(Login(), result));
             EXPECT_FALSE(result.shallUpload);
         }},
        {"GetComputerTokenFromPassword",
         "<ns1:GetComputerTokenFromPasswordResponse><status>0</status><token>new</token></ns1:GetComputerTokenFromPasswordResponse>",
         {"<ns3:client_id>7</ns3:client_id><ns3:client_password>secret</ns3:client_password><ns3:computer_id>3</ns3:computer_id>"},
         [] {
             KylClient::GetComputerTokenFromPasswordResult_t result;
             ASSERT_TRUE(Perform<Calls::GetComputerTokenFromPassword>(Login(), result));
             EXPECT_EQ(MyString("new"), result.token);
         }},
        {"GetComputerTokenFromPassword status 3",
         "<ns1:GetComputerTokenFromPasswordResponse><status>3</status><token>x</token></ns1:GetComputerTokenFromPasswordResponse>", {},
         [] {
             KylClient::GetComputerTokenFromPasswordResult_t result;
             // The answer does carry a token, "x", but with status 3. The token is taken with
             // status 0 alone, so the caller's text survives.
             result.token = "kept";
             ASSERT_TRUE(Perform<Calls::GetComputerTokenFromPassword>(Login(), result));
             EXPECT_EQ(3, result.status);
             EXPECT_EQ(MyString("kept"), result.token);
         }},
        {"GetComputerTokenFromPassword status 0 without token",
         "<ns1:GetComputerTokenFromPasswordResponse><status>0</status></ns1:GetComputerTokenFromPasswordResponse>", {},
         [] {
             KylClient::GetComputerTokenFromPasswordResult_t result;
             // Status 0 without a token empties the text. An old token must not look like one that
             // was just granted.
             result.token = "previous";
             ASSERT_TRUE(Perform<Calls::GetComputerTokenFromPassword>(Login(), result));
             EXPECT_EQ(MyString(""), result.token);
         }},
        {"getLastApplicationVersion status 1",
         "<ns3:GetLastApplicationVersionResult><ns3:status>1</ns3:status><ns3:last_version>9</ns3:last_version>"
         "<ns3:shall_reset_gui>true</ns3:shall_reset_gui></ns3:GetLastApplicationVersionResult>",
         {"<ns3:computer_sw_ver>4</ns3:computer_sw_ver><ns3:computer_sw_sub>2</ns3:computer_sw_sub>"
          "<ns3:computer_git>g1</ns3:computer_git><ns3:application_id>11</ns3:application_id>"},
         [] {
             KylClient::ClientInfoWithSwVersionAndApplicationId_t info;
             static_cast<KylClient::ClientInfo_t&>(info) = Login();
             info.swVersion = 4;
             info.swSubVersion = 2;
             info.gitVersion = "g1";
             info.applicationId = 11;
             KylClient::ApplicationVersionResult_t result;
             // With status 1 the reset flag is read but the version is not: the answer says 9 and
             // the record keeps its 5.
             result.lastVersion = 5;
             ASSERT_TRUE(Perform<Calls::GetLastApplicationVersion>(info, result));
             EXPECT_EQ(1, result.status);
             EXPECT_TRUE(result.shallResetGui);
             EXPECT_EQ(5, result.lastVersion);
         }},
        {"getLastApplicationVersion status 0 without last_version",
         "<ns3:GetLastApplicationVersionResult><ns3:status>0</ns3:status></ns3:GetLastApplicationVersionResult>", {},
         [] {
             KylClient::ApplicationVersionResult_t result;
             // Status 0 does take the version, and an answer without one gives 0 instead of the
             // old 5. The flag is preset to true to show that it is cleared when the answer leaves
             // it out.
             result.lastVersion = 5;
             result.shallResetGui = true;
             ASSERT_TRUE(Perform<Calls::GetLastApplicationVersion>(KylClient::ClientInfoWithSwVersionAndApplicationId_t(), result));
             EXPECT_EQ(0, result.lastVersion);
             EXPECT_FALSE(result.shallResetGui);
         }},
        {"getLastApplicationVersion status 2",
         "<ns3:GetLastApplicationVersionResult><ns3:status>2</ns3:status><ns3:last_version>9</ns3:last_version>"
         "<ns3:shall_reset_gui>true</ns3:shall_reset_gui></ns3:GetLastApplicationVersionResult>", {},
         [] {
             KylClient::ApplicationVersionResult_t result;
             // With status 2 neither value is taken, although the answer holds both: the version
             // stays 5 and the flag is false despite the "true" that was sent.
             result.lastVersion = 5;
             ASSERT_TRUE(Perform<Calls::GetLastApplicationVersion>(KylClient::ClientInfoWithSwVersionAndApplicationId_t(), result));
             EXPECT_EQ(2, result.status);
             EXPECT_FALSE(result.shallResetGui);
             EXPECT_EQ(5, result.lastVersion);
         }},
        {"getNextPatch", "<ns1:getNextPatchResponse><status>0</status><version>12</version><patch>P</patch></ns1:getNextPatchResponse>",
         {"<ns3:GetNextPatchLogin>"},
         [] {
             KylClient::GetNextPatchStatus_t result;
             ASSERT_TRUE(Perform<Calls::GetNextPatch>(Login(), result));
             EXPECT_EQ(12, result.version);
             EXPECT_EQ(MyString("P"), result.patch);
         }},
        {"listMails", "<ns3:listMailsResponse><ns3:status>0</ns3:status>"
                      "<ns3:mails><ns3:info><ns3:type>T</ns3:type><ns3:destination_reference>D</ns3:destination_reference>"
                      "<ns3:from>F</ns3:from><ns3:to>TO</ns3:to><ns3:reply_to>R</ns3:reply_to><ns3:subject>S</ns3:subject>"
                      "<ns3:message>M</ns3:message><ns3:send_date>'2024-03-05'</ns3:send_date></ns3:info>"
                      "<ns3:internal_id>5</ns3:internal_id></ns3:mails>"
                      "<ns3:mails><ns3:info><ns3:send_date></ns3:send_date></ns3:info><ns3:internal_id>6</ns3:internal_id></ns3:mails>"
                      "<ns3:mails><ns3:internal_id>8</ns3:internal_id></ns3:mails></ns3:listMailsResponse>",
         {"<ns3:type>inbox</ns3:type>"},
         [] {
             KylClient::ListMailsInfo_t info = WithLogin(KylClient::ListMailsInfo_t());
             info.type = "inbox";
             KylClient::ListMailsResult_t result;
             // An entry from before the call. The answer lists three mails, so a size of 4 would
             // mean that the new ones were appended to the old.
             result.mails.AddElement(KylClient::MailInfo_t());
             ASSERT_TRUE(Perform<Calls::ListMails>(info, result));
             ASSERT_EQ(3u, result.mails.GetSize());
             const KylClient::MailInfo_t& first = result.mails.GetElement(0);
             EXPECT_EQ(5, first.internalId);
             EXPECT_EQ(MyString("D"), first.destinationReference);
             EXPECT_EQ(MyString("R"), first.replyTo);
             EXPECT_EQ(MyString("M"), first.message);
             // The answer gives this date inside single quotes, '2024-03-05', and the mapping has
             // to accept it in that form.
             EXPECT_EQ(MyDate(5, 3, 2024), first.sendDate);
             // An empty send_date element is not an error. It gives the default date, unlike a
             // malformed one, which raises.
             EXPECT_EQ(MyDate(), result.mails.GetElement(1).sendDate);
             // An entry without "info": its id, empty texts, the default date.
             EXPECT_EQ(8, result.mails.GetElement(2).internalId);
             EXPECT_EQ(MyString(""), result.mails.GetElement(2).subject);
         }},
        {"publishWarning", "<ns1:publishWarningResponse><status>3</status></ns1:publishWarningResponse>",
         {"<ns3:subject>W</ns3:subject><ns3:content>C</ns3:content>"},
         [] {
             KylClient::PublishWarningInfo_t info = WithLogin(KylClient::PublishWarningInfo_t());
             info.subject = "W";
             info.content = "C";
             KylClient::PublishWarningResult_t result;
             ASSERT_TRUE(Perform<Calls::PublishWarning>(info, result));
             // A status other than 0 is passed on in the record, while the call itself counts as
             // performed.
             EXPECT_EQ(3, result.status);
         }},
        {"resetGui", "<ns1:resetGuiResponse><status>6</status></ns1:resetGuiResponse>", {"<ns3:ResetGuiParam>"},
         [] {
             // This row's result is a bare number and not a record with a status field, so the
             // status of the answer lands directly in it.
             Int32 result;
             ASSERT_TRUE(Perform<Calls::ResetGui>(Login(), result));
             EXPECT_EQ(6, result.GetValue());
         }},
        {"sendDocumentByMail", "<ns1:sendDocumentByMailResponse><status>0</status></ns1:sendDocumentByMailResponse>",
         {"<ns3:to>a@x</ns3:to><ns3:to>b@x</ns3:to>", "<ns3:document>DOC</ns3:document><ns3:from_name></ns3:from_name>"
                                                     "<ns3:return_address>r@x</ns3:return_address>"},
         [] {
             KylClient::SendDocumentByMailInfo_t info = WithLogin(KylClient::SendDocumentByMailInfo_t());
             // The list becomes one "to" element per address, in the order of insertion. The
             // sender's name is left unset on purpose: the request still has to carry an empty
             // from_name element between the document and the return address.
             info.to.AddElement("a@x");
             info.to.AddElement("b@x");
             info.document = "DOC";
             info.returnAddress = "r@x";
             KylClient::SendDocumentByMailResult_t result;
             ASSERT_TRUE(Perform<Calls::SendDocumentByMail>(info, result));
         }},
        {"setComputerVersion", "<ns1:setComputerVersionResponse><status>0</status><debug_level>5</debug_level>"
                               "<auto_send_debug>true</auto_send_debug></ns1:setComputerVersionResponse>",
         {"xsi:type=\"ns3:ComputerVersion\"", "<ns3:computer_sw_ver>4</ns3:computer_sw_ver>"},
         [] {
             KylClient::ClientInfoWithSwVersion_t info;
             static_cast<KylClient::ClientInfo_t&>(info) = Login();
             info.swVersion = 4;
             KylClient::SetComputerVersionResult_t result;
             ASSERT_TRUE(Perform<Calls::SetComputerVersion>(info, result));
             // hasDebugLevel tells whether the answer held a debug_level, which an empty or old
             // text could not tell.
             EXPECT_TRUE(result.hasDebugLevel);
             EXPECT_EQ(MyString("5"), result.debugLevel);
             EXPECT_TRUE(result.autoSendDebug);
         }},
        {"setComputerVersion without debug_level", "<ns1:setComputerVersionResponse><status>0</status></ns1:setComputerVersionResponse>",
         {}, [] {
             KylClient::SetComputerVersionResult_t result;
             // Without debug_level the flag is cleared but the text stays "old". Code that reads
             // debugLevel therefore has to look at hasDebugLevel first. autoSendDebug has no such
             // companion and falls back to false.
             result.hasDebugLevel = true;
             result.debugLevel = "old";
             result.autoSendDebug = true;
             ASSERT_TRUE(Perform<Calls::SetComputerVersion>(KylClient::ClientInfoWithSwVersion_t(), result));
             EXPECT_FALSE(result.hasDebugLevel);
             EXPECT_EQ(MyString("old"), result.debugLevel);
             EXPECT_FALSE(result.autoSendDebug);
         }},
        {"suppressMail", "<ns1:suppressMailResponse><status>0</status></ns1:suppressMailResponse>",
         {"<ns3:internal_id>44</ns3:internal_id>"},
         [] {
             KylClient::SuppressMailInfo_t info = WithLogin(KylClient::SuppressMailInfo_t());
             info.internalId = 44;
             KylClient::SuppressMailResult_t result;
             ASSERT_TRUE(Perform<Calls::SuppressMail>(info, result));
         }},
        {"uploadConfig", "<ns1:uploadConfigResponse><status>0</status></ns1:uploadConfigResponse>",
         {"<ns3:config>cut</ns3:config>"},
         [] {
             KylClient::UploadConfigInfo_t info = WithLogin(KylClient::UploadConfigInfo_t());
             // Eight bytes: "cut", a zero byte and "rest". The text is sent as a C string, so it
             // ends at the zero byte and the request holds "cut" alone.
             info.config = MyString::OfBytes("cut\0rest", 8);
             KylClient::UploadConfigResult_t result;
             ASSERT_TRUE(Perform<Calls::UploadConfig>(info, result));
         }},
        {"uploadInvalidZAzavavBoxMessage",
         "<ns1:uploadInvalidZAzavavBoxMessageResponse><status>0</status></ns1:uploadInvalidZAzavavBoxMessageResponse>",
         {"<ns3:message_id>m1</ns3:message_id><ns3:content>C</ns3:content>"},
         [] {
             KylClient::UploadInvalidZAzavavMessageInfo_t info = WithLogin(KylClient::UploadInvalidZAzavavMessageInfo_t());
             info.messageId = "m1";
             info.content = "C";
             KylClient::UploadInvalidZAzavavMessageResult_t result;
             ASSERT_TRUE(Perform<Calls::UploadInvalidZAzavavMessageInfo>(info, result));
         }},
        {"uploadInvalidGensInsResponse",
         "<ns1:uploadInvalidGensInsResponseResponse><status>2</status></ns1:uploadInvalidGensInsResponseResponse>",
         {"<ns3:content>G</ns3:content>"},
         [] {
             KylClient::UploadInvalidGensInsResponseInfo_t info = WithLogin(KylClient::UploadInvalidGensInsResponseInfo_t());
             info.content = "G";
             KylClient::UploadInvalidGensInsResponseResult_t result;
             ASSERT_TRUE(Perform<Calls::UploadInvalidGensInsResponse>(info, result));
             // The element is named after the operation with "Response" added, hence the doubled
             // word in the scripted answer. The status 2 is handed through as it came.
             EXPECT_EQ(2, result.status);
         }},
        {"uploadInvalidRSW", "<ns1:uploadInvalidRSWResponse><status>0</status></ns1:uploadInvalidRSWResponse>",
         {"<ns3:page_id>8</ns3:page_id><ns3:content>R</ns3:content>"},
         [] {
             KylClient::UploadInvalidRSWInfo_t info = WithLogin(KylClient::UploadInvalidRSWInfo_t());
             info.pageId = 8;
             info.content = "R";
             KylClient::UploadInvalidRSWResult_t result;
             ASSERT_TRUE(Perform<Calls::UploadInvalidRSW>(info, result));
         }},
        {"uploadJVMError", "<ns1:uploadJVMErrorResponse><status>0</status></ns1:uploadJVMErrorResponse>",
         {"<ns3:jvm_name>J</ns3:jvm_name><ns3:log_content>L</ns3:log_content><ns3:error_content>E</ns3:error_content>"},
         [] {
             KylClient::UploadJVMErrorInfo_t info = WithLogin(KylClient::UploadJVMErrorInfo_t());
             info.jvmName = "J";
             info.logContent = "L";
             info.errorContent = "E";
             KylClient::UploadJVMErrorResult_t result;
             ASSERT_TRUE(Perform<Calls::UploadJVMError>(info, result));
         }},
    };
    // The order matters: the answer has to be queued before the call asks for it, and the request
    // can be looked at only after the call. The searches use EXPECT, so one run reports all
    // fragments that a row lacks, together with the body that was sent.
    for (const Row_t& row : rows) {
        SCOPED_TRACE(row.name);
        Reply(row.answer);
        row.callAndCheck();
        const std::string body = LastBody("/soap/client/index.php");
        for (const std::string& part : row.sent)
            EXPECT_TRUE(Contains(body, part)) << part << "\nin " << body;
    }
}

TEST_F(SoapCallsTest, FailedCallsLeaveTheRecordButTheResetsHold)
{
    // A SOAP fault, sent with HTTP status 500. The call reports failure, yet its resets were made
    // before the exchange: version goes from 4 to 0 and patch from "old" to empty.
    server.ScriptReply(500, ClientResponse("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>x</faultstring></SOAP-ENV:Fault>"));
    KylClient::GetNextPatchStatus_t patch;
    patch.version = 4;
    patch.patch = "old";
    EXPECT_FALSE(Perform<Calls::GetNextPatch>(Login(), patch));
    // The caller sees status 2 after the failure, so a record from a failed call is not to be
    // mistaken for one with status 0.
    EXPECT_EQ(2, patch.status);
    EXPECT_EQ(0, patch.version);
    EXPECT_EQ(MyString(""), patch.patch);

    server.ScriptReply(503, "");
    KylClient::AddMailResult_t mail;
    // This call makes no reset beforehand, so a failure leaves both nines. The -1 for an
    // internal_id that is left out belongs to a successful answer and must not show up here.
    mail.status = 9;
    mail.internalId = 9;
    EXPECT_FALSE(Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), mail));
    EXPECT_EQ(9, mail.status);
    EXPECT_EQ(9, mail.internalId);

    // A bad date raises after the clean-up; the worker thread reports the failure.
    Reply("<ns3:listMailsResponse><ns3:status>0</ns3:status><ns3:mails><ns3:info><ns3:send_date>2024-13-01"
          "</ns3:send_date></ns3:info><ns3:internal_id>1</ns3:internal_id></ns3:mails></ns3:listMailsResponse>");
    KylClient::ListMailsResult_t list;
    bool raised = false;
    // The call is made directly and not through Perform, because the exception has to be caught on
    // the thread that raises it. Month 13 is what makes the date invalid.
    OnWorkerThread([&] {
        try {
            Calls::ListMails::Perform(WithLogin(KylClient::ListMailsInfo_t()), MyString(), &list);
        } catch (const MyDate::InvalidFormat&) {
            raised = true;
        }
    });
    EXPECT_TRUE(raised);
}

TEST_F(SoapCallsTest, ListMailsTwiceDeliversOnlyTheSecondAnswer)
{
    // Both answers are queued before the first call. The first brings two mails and the second
    // one, into the same record: 1 is the size of a replaced list, 3 would be that of a growing
    // one.
    const std::string one = "<ns3:mails><ns3:info><ns3:send_date>2024-01-01</ns3:send_date></ns3:info>"
                            "<ns3:internal_id>1</ns3:internal_id></ns3:mails>";
    Reply("<ns3:listMailsResponse><ns3:status>0</ns3:status>" + one + one + "</ns3:listMailsResponse>");
    Reply("<ns3:listMailsResponse><ns3:status>0</ns3:status>" + one + "</ns3:listMailsResponse>");
    KylClient::ListMailsResult_t result;
    ASSERT_TRUE(Perform<Calls::ListMails>(WithLogin(KylClient::ListMailsInfo_t()), result));
    ASSERT_TRUE(Perform<Calls::ListMails>(WithLogin(KylClient::ListMailsInfo_t()), result));
    EXPECT_EQ(1u, result.mails.GetSize());
}

TEST_F(SoapCallsTest, PublicRowsSendTheFiveIntegersAndGateOnHasNew)
{
    KylPublic::ResourceInfo_t info;
    info.resourceName = "res";
    info.hash = "h";
    KylPublic::GetLastResourceResult_t resource;
    // Old texts, so that the two answers below can show when they are kept and when they are
    // replaced.
    resource.data = "old data";
    resource.certificate = "old certificate";

    // has_new is false, so the data "D" that comes with it is ignored and the old text stays.
    Reply("<ns3:ResourceInfo><ns3:has_new>false</ns3:has_new><ns3:data>D</ns3:data></ns3:ResourceInfo>");
    ASSERT_TRUE(Perform<Calls::GetLastResource>(info, resource));
    EXPECT_FALSE(resource.hasNew);
    EXPECT_EQ(MyString("old data"), resource.data);
    const std::string body = LastBody("/soap/public/index.php");
    // A ClientInfo part that nobody filled in is still sent in full: -1 for the three ids and 0
    // for the two version numbers. The elements are compared as one run, so their order counts
    // too.
    EXPECT_TRUE(Contains(body, "<ns3:client_id>-1</ns3:client_id><ns3:computer_id>-1</ns3:computer_id><ns3:sw_version>0"
                               "</ns3:sw_version><ns3:sw_sub_version>0</ns3:sw_sub_version><ns3:application_id>-1"
                               "</ns3:application_id><ns3:os>1</ns3:os>")) << body;
    EXPECT_TRUE(Contains(body, "<ns3:resource_name>res</ns3:resource_name><ns3:hash>h</ns3:hash>")) << body;

    // Something new without "data": no text of the previous answer is handed on as new.
    Reply("<ns3:ResourceInfo><ns3:has_new>true</ns3:has_new><ns3:certificate>C</ns3:certificate></ns3:ResourceInfo>");
    ASSERT_TRUE(Perform<Calls::GetLastResource>(info, resource));
    EXPECT_TRUE(resource.hasNew);
    EXPECT_EQ(MyString(""), resource.data);
    EXPECT_EQ(MyString("C"), resource.certificate);

    KylPublic::GetLastProgramResult_t program;
    // The same rule as for a resource: with has_new the url is replaced, and the certificate that
    // the answer leaves out is empty.
    program.url = "old";
    Reply("<ns3:ProgramInfo><ns3:has_new>true</ns3:has_new><ns3:url>U</ns3:url></ns3:ProgramInfo>");
    ASSERT_TRUE(Perform<Calls::GetLastProgram>(KylPublic::ClientInfo_t(), program));
    EXPECT_EQ(MyString("U"), program.url);
    EXPECT_EQ(MyString(""), program.certificate);

    // These two calls deliver a bare text and not a record. The same variable serves both, so the
    // second check also shows that "ROOT" was replaced.
    MyString certificate;
    Reply("<ns3:RootCertificateInfo><ns3:certificate>ROOT</ns3:certificate></ns3:RootCertificateInfo>");
    ASSERT_TRUE(Perform<Calls::GetRootCertificate>(KylPublic::ClientInfo_t(), certificate));
    EXPECT_EQ(MyString("ROOT"), certificate);
    Reply("<ns3:ServerCertificateInfo><ns3:certificate>SERVER</ns3:certificate></ns3:ServerCertificateInfo>");
    ASSERT_TRUE(Perform<Calls::GetServerCertificate>(KylPublic::ClientInfo_t(), certificate));
    EXPECT_EQ(MyString("SERVER"), certificate);
}

TEST_F(SoapCallsTest, AdminListsAreReplacedOnlyAfterSuccess)
{
    KylAdmin::AdminInfo_t info{"admin", "pw"};
    KylAdmin::GetClientsResult clients;
    server.ScriptReply(200, ClientResponse("<ns3:Clients><ns3:client><ns3:ClientID>4</ns3:ClientID><ns3:Login>l</ns3:Login>"
                                           "<ns3:Name>n</ns3:Name><ns3:EMail>e</ns3:EMail><ns3:Application>a</ns3:Application>"
                                           "</ns3:client></ns3:Clients>"));
    ASSERT_TRUE(Perform<Calls::GetClients>(info, clients));
    ASSERT_EQ(1u, clients.clients.GetSize());
    EXPECT_EQ(4, clients.clients.GetElement(0).clientId);
    EXPECT_EQ(MyString("e"), clients.clients.GetElement(0).email);
    const std::string body = LastBody("/soap/admin/index.php");
    // The outer user name and password are sent empty, and the real ones travel inside admin_info.
    // The search covers both places in one run of text, so credentials in the outer elements would
    // fail it.
    EXPECT_TRUE(Contains(body, "<ns3:username></ns3:username><ns3:password></ns3:password><ns3:admin_info>"
                               "<ns3:username>admin</ns3:username><ns3:password>pw</ns3:password></ns3:admin_info>"))
        << body;

    // The list of one client has to survive a failed call. The next answer is a success with no
    // client in it, and that one does empty the list.
    server.ScriptReply(503, "");
    EXPECT_FALSE(Perform<Calls::GetClients>(info, clients));
    EXPECT_EQ(1u, clients.clients.GetSize());
    server.ScriptReply(200, ClientResponse("<ns3:Clients></ns3:Clients>"));
    ASSERT_TRUE(Perform<Calls::GetClients>(info, clients));
    EXPECT_EQ(0u, clients.clients.GetSize());

    // Repeated elements are collected into lists of their own: two messages, one sender and no
    // date here. The lists need not be equally long, so an index that is valid in one may lie past
    // the end of another.
    KylAdmin::GetInvalidZAzavavboxMessagesResult messages;
    server.ScriptReply(200, ClientResponse("<ns3:GetInvalidZAzavavboxMessagesResponse><ns3:message>m1</ns3:message>"
                                           "<ns3:message>m2</ns3:message><ns3:from>f</ns3:from>"
                                           "</ns3:GetInvalidZAzavavboxMessagesResponse>"));
    ASSERT_TRUE(Perform<Calls::GetInvalidZAzavavboxMessages>(info, messages));
    EXPECT_EQ(2u, messages.messages.GetSize());
    EXPECT_EQ(1u, messages.from.GetSize());
    EXPECT_EQ(0u, messages.dates.GetSize());
}

TEST_F(SoapCallsTest, SilentServerFailsTheCallWithinTheTimeOut)
{
    // The server takes the request and sends nothing, so it is the receive time-out of 2 seconds
    // that has to end the call.
    server.ScriptSilence();
    KylClient::AddMailResult_t result;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), result));
    // The bound lies well above the 2 seconds, to leave room for a busy machine, and still shows
    // that the call does not wait without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// The time-outs bound the server's silence, not its answer: an answer that comes a few bytes
// at a time, each piece well within the receive time-out and the whole far past it, is read
// whole. A call whose answer is lost fails and is not sent again: the server may have applied it.
TEST_F(SoapCallsTest, ASlowAnswerIsReadWholeAndALostOneIsNotSentAgain)
{
    const std::string body =
        ClientResponse("<ns1:addMailResponse><status>0</status><internal_id>17</internal_id></ns1:addMailResponse>");
    // Written out by hand because the pieces are cut from the raw bytes, headers included. The
    // Content-Length is taken from the body, so the reader knows that more is to come while the
    // pieces trickle in.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // 2 s to receive (the fixture's); a piece every 0.4 s, over 6 s in all.
    const size_t piece = answer.size() / 16 + 1;
    server.ScriptTrickle(answer, piece, std::chrono::milliseconds(400));
    KylClient::AddMailResult_t result;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), result));
    // Proves that the answer really was slow. Had it arrived at once, the checks on the record
    // would pass without testing the time-out.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(17, result.internalId);

    // An empty script: the server reads the request and closes the connection without a byte of
    // answer.
    server.ScriptRaw("");
    EXPECT_FALSE(Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), result));
    // Waits until both connections are closed, so that the counts below are read after the server
    // has dealt with them.
    EXPECT_TRUE(server.WaitForClosedConnections(2, std::chrono::seconds(5)));
    // One request for the slow answer and one for the lost answer. Sending the lost one again
    // would make it three.
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.AcceptedConnections(), 2u);
}

TEST_F(SoapCallsTest, ProxiesWithoutContextAndTheirSetUp)
{
    kylclient::client proxy;
    EXPECT_EQ(KylSoap::GetNamespaceTable(Service_t::Client), proxy.soap->namespaces);
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(server.Port()), proxy.endpoint);  // the stubs' default
    struct soap* context = proxy.soap;
    // A proxy without a context has to report SOAP_EOM instead of reaching through the null
    // pointer.
    proxy.soap = nullptr;
    kylclient::ns3__ClientLoginInfo login;
    kylclient::_ns1__resetGuiResponse response;
    EXPECT_EQ(SOAP_EOM, proxy.resetGui(&login, &response));
    // Put back so that the proxy holds its context again when it is destroyed.
    proxy.soap = context;

    KylSoap::Settings_t settings = SoapTest::TestSettings();
    // The values 3 and 70 differ from each other and from the fixture's 2, so the checks below
    // show which setting each time-out was taken from.
    settings.connectTimeout = 3;
    settings.longTimeout = 70;
    KylSoap::UseSettings(settings);
    kylpublic::public_ longCall("http://public.test/soap/public/index.php");
    // The last argument asks for a long call: the long time-out then holds for sending and for
    // receiving, while connecting keeps its own 3 seconds. The endpoint is plain HTTP to another
    // host, which the public service accepts.
    ASSERT_TRUE(KylSoap::SetUpCall(longCall, Service_t::Public, MyString(), true));
    EXPECT_EQ(3, longCall.soap->connect_timeout);
    EXPECT_EQ(70, longCall.soap->recv_timeout);
    EXPECT_EQ(70, longCall.soap->send_timeout);

    // Tokens and passwords never go in clear to another host than the loopback.
    kyladmin::admin plain("http://admin.test/soap/admin/index.php");
    EXPECT_FALSE(KylSoap::SetUpCall(plain, Service_t::Admin, MyString()));
    kylclient::client loopback("http://[::1]:1/soap/client/index.php");
    EXPECT_TRUE(KylSoap::SetUpCall(loopback, Service_t::Client, MyString()));
}

// Only an address the runtime connects to without the resolver counts as the loopback.
TEST_F(SoapCallsTest, PlainHttpGoesOnlyToANumericLoopbackOrLocalhost)
{
    struct Case_t {
        const char* endpoint;
        bool allowed;
    };
    const Case_t cases[] = {
        {"http://127.0.0.1:1/soap/client/index.php", true},
        {"http://127.200.3.4:1/soap/client/index.php", true},
        {"http://[::1]:1/soap/client/index.php", true},
        {"http://localhost:1/soap/client/index.php", true},
        {"http://user@127.0.0.1:1/soap/client/index.php", true},
        {"http://127.0.0.1.invalid:1/soap/client/index.php", false},
        {"http://127.example:1/soap/client/index.php", false},
        {"http://127.0.0.1@client.test/soap/client/index.php", false},
        {"http://127.0.0.1:1@client.test/soap/client/index.php", false},
        {"http://128.0.0.1:1/soap/client/index.php", false},
        {"http://[::ffff:127.0.0.1]:1/soap/client/index.php", false},
        {"http://localhost.client.test:1/soap/client/index.php", false},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.endpoint);
        kylclient::client client(test.endpoint);
        EXPECT_EQ(test.allowed, KylSoap::SetUpCall(client, Service_t::Client, MyString()));
        // The admin service carries credentials too, so the same list has to give the same
        // verdicts for it.
        kyladmin::admin admin(test.endpoint);
        EXPECT_EQ(test.allowed, KylSoap::SetUpCall(admin, Service_t::Admin, MyString()));
    }

    // Nothing is sent to a look-alike name.
    KylSoap::Settings_t settings = KylSoap::CurrentSettings();
    // The name carries the port of the real server, so a connection that reached the loopback
    // through it would be counted there. Zero connections means that the call was stopped before
    // it got that far.
    settings.clientHost = "http://127.0.0.1.invalid:" + std::to_string(server.Port());
    KylSoap::UseSettings(settings);
    KylClient::AddMailResult_t result;
    EXPECT_FALSE(Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), result));
    EXPECT_EQ(0u, server.AcceptedConnections());
}

// Compresses a text in one step into the gzip format that an HTTP body with Content-Encoding gzip
// has. Failures of zlib show up as failed expectations of the test that is running.
std::string Gzip(const std::string& text)
{
    // Zeroed, because deflateInit2 reads the allocator fields, and null there selects zlib's own
    // functions.
    z_stream stream{};
    // 15 is the largest window, and the added 16 asks zlib for a gzip header and trailer instead
    // of its own wrapper.
    EXPECT_EQ(Z_OK, deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY));
    // deflateBound gives the largest size the output can reach, so a single deflate call with
    // Z_FINISH is enough and must return Z_STREAM_END.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
    // Cuts the buffer from the upper bound down to the bytes written. Zeros left at the end would
    // be counted in the Content-Length.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string GzipReply(const std::string& body)
{
    // The announced length is that of the compressed bytes, so the headers do not tell how large
    // the body becomes once it is inflated.
    const std::string compressed = Gzip(body);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Encoding: gzip\r\nContent-Length: " +
           std::to_string(compressed.size()) + "\r\nConnection: close\r\n\r\n" + compressed;
}

// Joins part(0) to part(count - 1). The index lets a caller make names that differ; a count of 0
// gives an empty text.
std::string Repeat(int count, const std::function<std::string(int)>& part)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += part(index);
    return text;
}

// Responses that cost the reader more than their size, or that its id handling cannot take,
// fail the call; answers of the same shapes within the limits are read. The limit on the
// decoded length is 1 MiB here.
TEST_F(SoapCallsTest, HostileResponsesFailTheCallAndRealShapesPass)
{
    // Builds the one answer that the cases vary. The attributes go into the start tag, so they
    // have to begin with a space, and the extra content follows the two values. A case that is
    // accepted therefore still delivers 17.
    const auto answer = [](const std::string& attributes, const std::string& inside = "") {
        return ClientResponse("<ns1:addMailResponse" + attributes + "><status>0</status><internal_id>17</internal_id>" +
                              inside + "</ns1:addMailResponse>");
    };
    // A count of 2 gives a0="1" and a1="1", each with a space in front. The names differ, because
    // a repeated attribute name would make the XML itself ill-formed.
    const auto attributes = [](int count) { return Repeat(count, [](int n) { return " a" + std::to_string(n) + "=\"1\""; }); };
    const auto declarations = [](int count) {
        return Repeat(count, [](int n) { return " xmlns:p" + std::to_string(n) + "=\"urn:p" + std::to_string(n) + "\""; });
    };
    const auto reply = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    };
    // One chunk with the whole body, then the closing chunk of length 0. The chunk length is
    // hexadecimal: a body of 300 bytes is announced as 12c. No Content-Length is sent, so the
    // reader learns the size on the way.
    const auto chunked = [](const std::string& body) {
        char size[16];
        std::snprintf(size, sizeof(size), "%zx", body.size());
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n"
               "Connection: close\r\n\r\n" + std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
    };
    // The end tags count down from 199 to 0, because elements close in the reverse order. At the
    // innermost element 200 declarations are in scope at once.
    const std::string nested = Repeat(200, [](int n) { return "<p" + std::to_string(n) + ":x xmlns:p" + std::to_string(n) + "=\"urn:x\">"; }) +
                               Repeat(200, [](int n) { return "</p" + std::to_string(199 - n) + ":x>"; });
    // One prefix bound to 1,000 different names, but each binding ends with its empty element, so
    // they do not add up.
    const std::string siblings = Repeat(1000, [](int n) { return "<p:x xmlns:p=\"urn:x" + std::to_string(n) + "\"/>"; });
    // Here the prefixes themselves differ. Their scopes end just as quickly, yet 40,000 are
    // refused while 120 pass, so it is the number of distinct prefixes that tells this shape from
    // the siblings above.
    const auto prefixes = [](int count) {
        return Repeat(count, [](int n) { return "<p" + std::to_string(n) + ":x xmlns:p" + std::to_string(n) + "=\"urn:x\"/>"; });
    };
    struct Case_t {
        const char* name;
        std::string raw;
        bool succeeds;
    };
    // The cases come in pairs around the limits: 65 attributes fail and 64 pass, 2 MiB fails and
    // 900 KiB (921,600 bytes, under the 1,048,576 allowed) passes. The id written as &#97; is an
    // "a" once decoded, so it repeats the other one. Two of the bodies are also sent in chunks, to
    // show that the transfer coding changes nothing.
    const Case_t cases[] = {
        {"gzip body inflating to 64 MiB", GzipReply(answer("", "<ns1:filler>" + std::string(64 << 20, 'x') + "</ns1:filler>")), false},
        {"plain body of 2 MiB", reply(answer("", "<ns1:filler>" + std::string(2 << 20, 'x') + "</ns1:filler>")), false},
        {"gzip body of 900 KiB inflated", GzipReply(answer("", "<ns1:filler>" + std::string(900 << 10, 'x') + "</ns1:filler>")), true},
        {"40,000 attributes on one element", reply(answer(attributes(40000))), false},
        {"65 attributes on one element", reply(answer(attributes(65))), false},
        {"64 attributes on one element", reply(answer(attributes(64))), true},
        {"40,000 namespace declarations on one element", reply(answer(declarations(40000))), false},
        {"200 nested declarations in scope", reply(answer("", nested)), false},
        {"1,000 declarations of one prefix on siblings", reply(answer("", siblings)), true},
        {"40,000 prefixes declared on siblings", reply(answer("", prefixes(40000))), false},
        {"120 prefixes declared on siblings", reply(answer("", prefixes(120))), true},
        {"two elements with one id", reply(ClientResponse("<ns1:addMailResponse><status id=\"a\">0</status>"
                                                          "<internal_id id=\"a\">17</internal_id></ns1:addMailResponse>")), false},
        {"one id written two ways", reply(ClientResponse("<ns1:addMailResponse><status id=\"a\">0</status>"
                                                         "<internal_id id=\"&#97;\">17</internal_id></ns1:addMailResponse>")), false},
        {"two elements with one id, chunked", chunked(ClientResponse("<ns1:addMailResponse><status id=\"a\">0</status>"
                                                                     "<internal_id id=\"a\">17</internal_id></ns1:addMailResponse>")), false},
        {"an answer in chunks", chunked(answer(attributes(3))), true},
        {"two different ids", reply(ClientResponse("<ns1:addMailResponse><status id=\"a\">0</status>"
                                                   "<internal_id id=\"b\">17</internal_id></ns1:addMailResponse>")), true},
    };
    // Starts from the current settings and not from new ones, so the hosts and time-outs that
    // SetUp chose stay in force. The lower limit keeps the bodies needed to pass it small.
    KylSoap::Settings_t settings = KylSoap::CurrentSettings();
    settings.maxResponseLength = 1 << 20;
    KylSoap::UseSettings(settings);
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.name);
        // Raw, because the cases choose their own headers: plain length, gzip or chunks.
        server.ScriptRaw(test.raw);
        KylClient::AddMailResult_t result;
        EXPECT_EQ(test.succeeds, Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), result));
        // The value is checked for accepted answers alone; a failed call has delivered none.
        if (test.succeeds) {
            EXPECT_EQ(17, result.internalId);
        }
    }
}

// "SoapMaxResponseLength" is a whole number of bytes, at least 1; anything else keeps the default.
TEST(SoapSettingsTest, ResponseLengthFromTheConfiguration)
{
    ScratchEnvironment scratch;
    // Read from a record built without the configuration, so the cases below compare with the real
    // default. The next line pins that default to 64 MiB, 67,108,864 bytes.
    const uint64_t byDefault = KylSoap::Settings_t().maxResponseLength;
    EXPECT_EQ(64u << 20, byDefault);
    struct Case_t {
        const char* text;
        uint64_t length;
    };
    // 8000000000 does not fit in 32 bits, so it shows that the length is kept in 64. The row of
    // twenty nines is beyond even that (the largest value is 18446744073709551615) and must fall
    // back to the default instead of wrapping or being capped. "12abc" must not be read as 12.
    const Case_t cases[] = {{"1048576", 1048576}, {"8000000000", 8000000000}, {"0", byDefault}, {"-5", byDefault},
                            {"12abc", byDefault}, {"", byDefault}, {"99999999999999999999", byDefault}};
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.text);
        // The same entry is overwritten on every turn, so the settings have to be read anew each
        // time for the case to count.
        ConfigurationManager::WriteString("OnlineService", "SoapMaxResponseLength", test.text);
        EXPECT_EQ(test.length, KylSoap::Settings_t::FromConfiguration().maxResponseLength);
    }
}

// The guard follows the lexical shape whatever the cuts between the reads.
TEST(SoapResponseGuardTest, CountsOnlyWhatTheParserReadsAsAttributes)
{
    // 100 attributes are more than the guard lets one element have. A case that expects SOAP_OK
    // thus proves that they were not counted, and "after a comment" proves that counting starts
    // again behind the comment.
    const std::string many = Repeat(100, [](int n) { return " a" + std::to_string(n) + "='1'"; });
    struct Case_t {
        const char* name;
        std::string xml;
        int error;
    };
    // The cut ids agree in their first SOAP_TAGLEN characters and differ after them, so they count
    // as one. The two ids with entities both decode to "<A&". The last case declares 61 prefixes
    // on each of three elements, 183 in all, which passes because the count goes down when an
    // element closes.
    const Case_t cases[] = {
        {"attributes in a comment", "<a><!-- <b" + many + "> -- > --></a>", SOAP_OK},
        {"attributes in CDATA", "<a><![CDATA[<b" + many + "> ]] ]]></a>", SOAP_OK},
        {"attributes in an instruction", "<?xml version='1.0'" + many + "?><a/>", SOAP_OK},
        {"attributes in a value", "<a b=\"<c" + many + ">\"/>", SOAP_OK},
        {"ids in text", "<a>id='x' id='x'</a>", SOAP_OK},
        {"after a comment", "<!-- x --><b" + many + "/>", SOAP_OCCURS},
        {"spaces around equals", "<b" + Repeat(65, [](int n) { return " a" + std::to_string(n) + " = \"1\""; }) + ">", SOAP_OCCURS},
        {"prefixed id", "<a SOAP-ENC:id='r1'/><b id='r1'/>", SOAP_DUPLICATE_ID},
        {"ids cut as the runtime cuts them", "<a id='" + std::string(SOAP_TAGLEN, 'i') + "x'/><b id='" + std::string(SOAP_TAGLEN, 'i') + "y'/>", SOAP_DUPLICATE_ID},
        {"entity in an id", "<a id='&lt;&#x41;&amp;'/><b id='&#60;A&#38;'/>", SOAP_DUPLICATE_ID},
        {"unknown entity kept", "<a id='&foo;'/><b id='foo'/>", SOAP_OK},
        {"declarations closed by an empty tag", Repeat(3, [](int) { return "<a xmlns:p='1'" + Repeat(60, [](int n) { return " xmlns:q" + std::to_string(n) + "='u'"; }) + "/>"; }), SOAP_OK},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.name);
        // The guard remembers where it is in the text between calls, so the second pass below
        // needs a guard of its own.
        KylSoap::ResponseGuard whole(1 << 20);
        EXPECT_EQ(test.error, whole.Scan(test.xml.data(), test.xml.size()));
        KylSoap::ResponseGuard bytes(1 << 20);
        int error = SOAP_OK;
        // One byte per call puts a cut at every possible place, in the middle of a tag, an entity
        // or a comment mark. The loop stops at the first error, which has to be the one that the
        // single scan gave.
        for (size_t index = 0; index < test.xml.size() && error == SOAP_OK; ++index)
            error = bytes.Scan(test.xml.data() + index, 1);
        EXPECT_EQ(test.error, error);
    }
}

// TLS: client and admin calls verify the server against the CA file, host name included.
TEST(SoapCallsTlsTest, ServerMustAuthenticateAgainstTheCaFile)
{
    SoapTest::TestCertificates certificates;
    struct Case_t {
        const char* name;
        const char* serverCertificate;
        std::string caFile;
        bool succeeds;
    };
    // Each failing case differs from the valid one in a single point: the name, the period of
    // validity, the issuer or the CA file. A failure can then be put down to that point.
    const Case_t cases[] = {
        {"valid for localhost", "server", certificates.File("ca.pem"), true},
        {"another host name", "wronghost", certificates.File("ca.pem"), false},
        {"expired", "expired", certificates.File("ca.pem"), false},
        {"unknown CA", "unknown", certificates.File("ca.pem"), false},
        {"missing CA file", "server", certificates.File("missing.pem"), false},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.name);
        // The server gets its certificate when it is built, so each case has a server of its own.
        // The port differs with it, which is why the settings are made afterwards, inside the
        // loop.
        SoapTest::SoapTestServer server(certificates.File(std::string(test.serverCertificate) + ".pem"),
                                        certificates.File(std::string(test.serverCertificate) + ".key"));
        KylSoap::Settings_t settings = SoapTest::TestSettings();
        settings.clientHost = settings.adminHost = "https://localhost:" + std::to_string(server.Port());
        settings.publicHost = "http://127.0.0.1:" + std::to_string(server.Port());
        KylSoap::UseSettings(settings);

        KylClient::AddMailResult_t mail;
        EXPECT_EQ(test.succeeds, Perform<Calls::AddMail>(WithLogin(KylClient::AddMailInfo_t()), mail, MyString(test.caFile.c_str())));
        if (test.succeeds) {
            // No reply is scripted in this test, so 42 comes from the server's own answer.
            EXPECT_EQ(42, mail.internalId);
        }
        KylAdmin::GetClientsResult clients;
        EXPECT_EQ(test.succeeds, Perform<Calls::GetClients>(KylAdmin::AdminInfo_t{"a", "p"}, clients, MyString(test.caFile.c_str())));
        if (std::string(test.name) == "missing CA file") {
            // The sum is taken after the client call and the admin call, so it covers both. The
            // other failing cases get no such check: a certificate can be judged only once a
            // connection has brought it.
            EXPECT_EQ(0u, server.Requests().size() + server.AcceptedConnections());  // nothing sent
        }
    }
}

}  // namespace
