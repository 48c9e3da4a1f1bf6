// The call stubs against the loopback server: SOAP faults, HTTP errors, broken answers,
// silence, one connection per call, parallel calls, and TLS with certificates made by the
// openssl command line.
#include "tests/ConfigurableWindow/OnlineServices/SoapTestCertificates.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"

#include "kylclientH.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

using KylSoap::Service_t;
using SoapTest::ClientResponse;
using SoapTest::Context;

namespace {

// Upper bound for waiting on the server's closed-connection count. The wait returns as soon as the
// count is reached, so the full ten seconds pass only when a check fails.
constexpr auto WAIT = std::chrono::seconds(10);

// The request holds plain pointers to two stack objects, which is enough because the stub has
// finished with them when it returns. What the response points to is allocated by the soap
// context, so read it before that context is cleaned up.
int CallAddMail(struct soap* soap, const std::string& endpoint, kylclient::_ns1__addMailResponse& response)
{
    kylclient::ns3__ClientLoginInfo login;
    login.client_id = 7;
    kylclient::ns3__MailInfo info;
    kylclient::ns3__addMailRequest request;
    request.client_login = &login;
    request.info = &info;
    return kylclient::soap_call___ns1__addMail(soap, endpoint.c_str(), nullptr, &request, &response);
}

class SoapStubTest : public ::testing::Test {
protected:
    void SetUp() override { KylSoap::UseSettings(SoapTest::TestSettings()); }

    // Calls addMail once against the scripted answer and checks that exactly one request was
    // made and that the connection is closed; returns the stub's code.
    int CallOnce(struct soap* soap)
    {
        // The server's counts run on through the whole test, so the checks compare with the count
        // before this call. In the third round of a loop, before is 2 and both counts must reach
        // 3.
        const size_t before = server.Requests().size();
        kylclient::_ns1__addMailResponse response;
        const int code = CallAddMail(soap, server.Url("/soap/client/index.php"), response);
        // Waiting for the close comes first: the server records the request before it answers and
        // counts the connection as closed last, so the request list already holds this call when
        // its size is read.
        EXPECT_TRUE(server.WaitForClosedConnections(before + 1, WAIT));
        EXPECT_EQ(before + 1, server.Requests().size());  // no retry
        EXPECT_EQ(SOAP_INVALID_SOCKET, soap->socket);
        return code;
    }

    // Built anew with the fixture for each test, so scripts, recorded requests and connection
    // counts do not carry over from one test to the next.
    SoapTest::SoapTestServer server;
};

std::string Fault(const std::string& code)
{
    return ClientResponse("<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>refused</faultstring></SOAP-ENV:Fault>");
}

TEST_F(SoapStubTest, FaultCodesMapToTheRuntimeCodes)
{
    // The SOAP 1.1 and 1.2 names for the same side share one code, as with Server and Receiver. An
    // unknown local name or a foreign prefix falls back to the general SOAP_FAULT.
    const std::pair<const char*, int> cases[] = {
        {"SOAP-ENV:Server", SOAP_SVR_FAULT},        {"SOAP-ENV:Receiver", SOAP_SVR_FAULT},
        {"SOAP-ENV:Client", SOAP_CLI_FAULT},        {"SOAP-ENV:Sender", SOAP_CLI_FAULT},
        {"SOAP-ENV:MustUnderstand", SOAP_MUSTUNDERSTAND}, {"SOAP-ENV:VersionMismatch", SOAP_VERSIONMISMATCH},
        {"SOAP-ENV:Other", SOAP_FAULT},             {"ns3:Custom", SOAP_FAULT},
    };
    for (const auto& [faultCode, expected] : cases) {
        SCOPED_TRACE(faultCode);
        server.ScriptReply(500, Fault(faultCode));
        // A new context for each case keeps the fault of the previous round from satisfying the
        // checks of this one.
        Context context(Service_t::Client);
        EXPECT_EQ(expected, CallOnce(context.soap));
        ASSERT_NE(nullptr, soap_fault_string(context.soap));
        EXPECT_STREQ("refused", soap_fault_string(context.soap));
    }
}

TEST_F(SoapStubTest, BrokenAnswersGiveAnErrorCode)
{
    // Serves the truncated case: Content-Length announces the full size but only half the bytes
    // follow, so the stream ends before the promised length.
    const std::string good = ClientResponse("<ns1:addMailResponse><status>0</status></ns1:addMailResponse>");
    // Adds the blank line that ends an HTTP header, so the header strings below stop without a
    // line break.
    auto raw = [](const std::string& header, const std::string& body) { return header + "\r\n\r\n" + body; };
    const std::pair<const char*, std::string> cases[] = {
        {"wrong response element", raw("HTTP/1.1 200 OK\r\nContent-Length: 0", "") /* replaced below */},
        {"HTTP 404", raw("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close", "")},
        {"HTTP 503", raw("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close", "")},
        {"truncated body", raw("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(good.size()),
                               good.substr(0, good.size() / 2))},
        {"malformed end tag", raw("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close",
                                  ClientResponse("<ns1:addMailResponse><status>0</status</ns1:addMailResponse>"))},
        {"not HTTP", raw("garbage", "")},
        {"closed at once", ""},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // This case is a complete, well-formed 200 answer that belongs to another operation, so
        // only the element name can make the stub fail. The comparison must match the name in the
        // table. The other cases go out byte for byte, and the empty one closes the connection
        // without an answer.
        if (std::string(name) == "wrong response element")
            server.ScriptReply(200, ClientResponse("<ns1:publishWarningResponse><status>0</status></ns1:publishWarningResponse>"));
        else
            server.ScriptRaw(reply);
        Context context(Service_t::Client);
        EXPECT_NE(SOAP_OK, CallOnce(context.soap));
    }
}

TEST_F(SoapStubTest, ScriptedAnswerIsReadThroughTheStub)
{
    // Reordered, doubled, unknown and nil children, and a multi-reference element after the
    // response, as a server may send them.
    server.ScriptReply(200, ClientResponse("<ns1:getNextPatchResponse><x><y/></x><patch href=\"#p\"/>"
                                           "<version xsi:nil=\"true\"/><status>2</status><status>9</status>"
                                           "</ns1:getNextPatchResponse><s id=\"p\" xsi:type=\"xsd:string\">data</s>"));
    Context context(Service_t::Client);
    kylclient::ns3__ClientLoginInfo login;
    kylclient::_ns1__getNextPatchResponse response;
    EXPECT_EQ(SOAP_OK, kylclient::soap_call___ns1__getNextPatch(context.soap, server.Url("/soap/client/index.php").c_str(),
                                                                 nullptr, &login, &response));
    // Of the two status elements, 2 and then 9, the first one is kept.
    EXPECT_EQ(2, response.status);
    EXPECT_EQ(nullptr, response.version);
    // Stops the test here if the href was not resolved, because the next check dereferences the
    // pointer.
    ASSERT_NE(nullptr, response.patch);
    EXPECT_EQ("data", *response.patch);
}

TEST_F(SoapStubTest, SilentServerEndsWithTheReceiveTimeout)
{
    server.ScriptSilence();
    Context context(Service_t::Client);
    // A positive value counts in seconds. It is a field of the context, so it must be set before
    // the call.
    context.soap->recv_timeout = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(SOAP_OK, CallOnce(context.soap));
    // The silent server holds the connection for up to ten seconds, so finishing within five shows
    // that the client gave up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(SoapStubTest, ParallelCallsEachOnTheirOwnContext)
{
    constexpr int THREADS = 8, CALLS = 5;
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread)
        threads.emplace_back([&] {
            for (int call = 0; call < CALLS; ++call) {
                // A soap context carries the state of one call at a time and must not be used by
                // two threads at once, hence one for each call.
                Context context(Service_t::Client);
                kylclient::_ns1__addMailResponse response;
                const int code = CallAddMail(context.soap, server.Url("/soap/client/index.php"), response);
                // Taken only after the call has returned; holding it earlier would run the calls
                // one after another.
                std::lock_guard<std::mutex> lock(mutex);
                // Success stores the returned id and failure the negated code. A successful call
                // without an id stores 0, which also differs from the expected 42.
                codes.push_back(code == SOAP_OK && response.internal_id != nullptr ? *response.internal_id : -code);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The threads finish in no fixed order, but 8 * 5 = 40 equal values compare the same in any
    // order. With all threads joined, the vector can be read without the lock.
    EXPECT_EQ(std::vector<int>(THREADS * CALLS, 42), codes);
    // Forty calls must make exactly forty connections: a retry would raise the number and a reused
    // connection would lower it.
    EXPECT_EQ(static_cast<size_t>(THREADS * CALLS), server.AcceptedConnections());
}

using SoapTest::TestCertificates;

TEST(SoapTlsTest, TlsListenerServesAClientThatTrustsItsCa)
{
    KylSoap::UseSettings(SoapTest::TestSettings());
    static std::once_flag initialised;
    // The library set-up is process-wide, so it runs once even if the test is repeated in the same
    // process.
    std::call_once(initialised, [] { soap_ssl_init(); });
    // Declared before the server, so the folder is removed only after the server has shut down.
    TestCertificates certificates;
    SoapTest::SoapTestServer server(certificates.File("server.pem"), certificates.File("server.key"));
    const std::string endpoint = server.Url("/soap/client/index.php");
    {
        Context context(Service_t::Client);
        ASSERT_EQ(SOAP_OK, soap_ssl_client_context(context.soap, SOAP_SSL_DEFAULT, nullptr, nullptr,
                                                   certificates.File("ca.pem").c_str(), nullptr, nullptr));
        kylclient::_ns1__addMailResponse response;
        EXPECT_EQ(SOAP_OK, CallAddMail(context.soap, endpoint, response));
        EXPECT_TRUE(response.internal_id != nullptr && *response.internal_id == 42);
    }
    {
        // Same server and certificate, but the client now trusts only the unrelated CA, so the
        // call must fail.
        Context context(Service_t::Client);
        ASSERT_EQ(SOAP_OK, soap_ssl_client_context(context.soap, SOAP_SSL_DEFAULT, nullptr, nullptr,
                                                   certificates.File("other.pem").c_str(), nullptr, nullptr));
        kylclient::_ns1__addMailResponse response;
        EXPECT_NE(SOAP_OK, CallAddMail(context.soap, endpoint, response));
    }
}

}  // namespace
