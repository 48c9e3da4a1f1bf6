/*
 * Posts forms through Http to a server on the loopback interface and checks both what the server
 * received and what the handler was told. The transfer runs on a worker, and its result reaches
 * the handler only while the event loop runs, so each test posts, runs the loop until the expected
 * number of outcomes is there, and then compares. An Http object takes one post at a time, which
 * is why tests that reuse one wait for the outcome before posting again. The last tests cover what
 * happens when the object is destroyed early or its worker cannot start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Bridges/Http.h"
#include "tests/ConfigurableWindow/Bridges/LoopbackHttpServer.h"
#include "tests/Utilities/EventLoopTestSupport.h"

namespace {

using namespace std::chrono_literals;
using bridgestest::Certificates;
using bridgestest::FormPart_t;
using bridgestest::LoopbackHttpServer;
using bridgestest::Request_t;

// Records what the poster reports; may post again from inside a report.
class RecordingHandler : public Http::Handler {
public:
    void OnHttpSucceed(const Buffer& response) override {
        // Built with an explicit length, so a zero byte in the answer would not cut the recorded
        // body short.
        bodies.emplace_back(reinterpret_cast<const char*>(response.GetDataPtr()), response.GetSize());
        outcomes.push_back("succeeded");
        // Called once the outcome is recorded, so code run from here already sees this report
        // counted.
        if (onReport)
            onReport();
    }
    void OnHttpFailed() override {
        outcomes.push_back("failed");
        if (onReport)
            onReport();
    }
    std::vector<std::string> outcomes;
    std::vector<std::string> bodies;
    std::function<void()> onReport;
};

MyArray<Http::PostVariable_t> Variables(const std::vector<std::pair<std::string, std::string>>& pairs) {
    MyArray<Http::PostVariable_t> variables;
    for (const auto& [name, value] : pairs) {
        Http::PostVariable_t variable;
        variable.name = MyString("%s", name.c_str());
        char* bytes = variable.value.Allocate(static_cast<uint32_t>(value.size()));
        // Copies by length, so a zero byte inside the value gets into the variable. Passing the
        // value through "%s" like the name would have ended it there, and the "cut" case below
        // could not test anything.
        std::copy(value.begin(), value.end(), bytes);
        bytes[value.size()] = '\0';
        variables.AddElement(variable);
    }
    return variables;
}

MyString Text(const std::string& text) { return MyString("%s", text.c_str()); }

class HttpTest : public testing::Test {
protected:
    bool WaitForOutcomes(size_t count, std::chrono::milliseconds limit = 10s) {
        // Returns as soon as the count is reached and gives false when the limit passes first. The
        // count is a total since the start of the test, so later waits need a growing number.
        return testsupport::RunEventLoopUntil([&] { return handler.outcomes.size() >= count; }, limit);
    }
    void PostTo(Http& http, const std::string& url, const MyArray<Http::PostVariable_t>& variables,
                bool useCaFile = false, const std::string& caFile = "") {
        http.Post(Text(url), "unused", "unused", variables, useCaFile, Text(caFile));
    }
    // Belongs to the fixture and therefore outlives the Http objects created in the test bodies,
    // which hold on to it.
    RecordingHandler handler;
};

TEST_F(HttpTest, FormPartsAndHeadersGoOutAsOnePost) {
    LoopbackHttpServer server;
    server.ScriptReply(200, "OK", "answer body");
    Http http(handler);
    // The value's bytes are the program's 8-bit text (Windows-1252), and end at a zero byte.
    PostTo(http, server.Url("/form?x=1"),
           Variables({{"name", "Dupont"}, {"accent", "\xE9t\xE9"}, {"empty", ""}, {"cut", std::string("ab\0cd", 5)}}));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(handler.outcomes, std::vector<std::string>{"succeeded"});
    EXPECT_EQ(handler.bodies, std::vector<std::string>{"answer body"});

    const std::vector<Request_t> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Request_t& request = requests[0];
    EXPECT_EQ(request.requestLine, "POST /form?x=1 HTTP/1.1");
    EXPECT_EQ(request.Header("User-Agent"), "libcurl-agent/1.0");
    // libcurl can add this header to a post by itself and then wait for an interim answer before
    // sending the body.
    EXPECT_FALSE(request.HasHeader("Expect"));
    std::vector<FormPart_t> parts;
    ASSERT_TRUE(bridgestest::ParseMultipart(request, parts)) << request.body;
    // The last value went in as five bytes with a zero in the middle, and only the two before it
    // are expected on the wire.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"name", "Dupont"}, {"accent", "\xE9t\xE9"}, {"empty", ""}, {"cut", "ab"}};
    ASSERT_EQ(parts.size(), expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // One disposition header and no content type of its own.
        EXPECT_EQ(parts[i].headers, std::vector<std::string>{"Content-Disposition: form-data; name=\"" + expected[i].first + "\""});
        EXPECT_EQ(parts[i].data, expected[i].second);
    }
}

TEST_F(HttpTest, AnEmptyFormIsStillAPostWithoutParts) {
    LoopbackHttpServer server;
    server.ScriptReply(200, "OK", "");
    Http http(handler);
    PostTo(http, server.Url(), MyArray<Http::PostVariable_t>());
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(handler.outcomes, std::vector<std::string>{"succeeded"});
    // An empty answer still counts as a success and is recorded as an empty body.
    EXPECT_EQ(handler.bodies, std::vector<std::string>{""});
    const std::vector<Request_t> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine.substr(0, 5), "POST ");
    std::vector<FormPart_t> parts;
    EXPECT_TRUE(bridgestest::ParseMultipart(requests[0], parts)) << requests[0].body;
    EXPECT_TRUE(parts.empty());
}

TEST_F(HttpTest, ErrorStatusesAndRedirectsAreDeliveredAsTheyCame) {
    // Any complete answer is a success for the poster, whatever its status; the handler gets the
    // body and not the code.
    struct Case {
        int status;
        std::string reason;
        std::string body;
        std::string headers;
    };
    const std::vector<Case> cases = {
        {404, "Not Found", "<html>no such page</html>", ""},
        {500, "Internal Server Error", "broken", ""},
        {302, "Found", "moved", "Location: /elsewhere\r\n"},
    };
    LoopbackHttpServer server;
    Http http(handler);
    for (size_t i = 0; i < cases.size(); ++i) {
        server.ScriptReply(cases[i].status, cases[i].reason, cases[i].body, cases[i].headers);
        PostTo(http, server.Url(), Variables({{"a", "b"}}));
        // Waiting for this post's outcome keeps the next round from being refused as concurrent.
        ASSERT_TRUE(WaitForOutcomes(i + 1)) << cases[i].status;
        EXPECT_EQ(handler.outcomes.back(), "succeeded") << cases[i].status;
        EXPECT_EQ(handler.bodies.back(), cases[i].body) << cases[i].status;
    }
    // The redirect was not followed.
    EXPECT_EQ(server.Requests().size(), cases.size());
}

TEST_F(HttpTest, ARefusedConnectionFails) {
    Http http(handler);
    PostTo(http, "http://127.0.0.1:" + std::to_string(bridgestest::RefusedPort()) + "/form", Variables({{"a", "b"}}));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(handler.outcomes, std::vector<std::string>{"failed"});
}

TEST_F(HttpTest, ASecondPostWaitsForTheFirstOnesResultAndAReportMayPostAgain) {
    LoopbackHttpServer server;
    server.ScriptReply(200, "OK", "first");
    server.ScriptReply(200, "OK", "second");
    Http http(handler);
    PostTo(http, server.Url(), Variables({{"n", "1"}}));
    try {
        // No event loop has run since the first post, so its result cannot have been handled yet.
        // The refusal is thus certain, even if the server has already answered.
        PostTo(http, server.Url(), Variables({{"n", "2"}}));
        FAIL() << "the second post was accepted";
    } catch (const Http::InvalidUsage& error) {
        EXPECT_STREQ(error.GetDescription().GetCString(), "Concurrent Post cannot be performed");
    }
    // From inside the first report: accepted, on the same (emptied) buffer.
    bool postedAgain = false;
    handler.onReport = [&] {
        // Without the flag the report of the third post would post once more, and so on.
        if (!postedAgain)
            PostTo(http, server.Url(), Variables({{"n", "3"}}));
        postedAgain = true;
    };
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_EQ(handler.outcomes, (std::vector<std::string>{"succeeded", "succeeded"}));
    // The second body stands alone; leftovers of the first answer in the buffer would show up as
    // "firstsecond".
    EXPECT_EQ(handler.bodies, (std::vector<std::string>{"first", "second"}));
    const std::vector<Request_t> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The blank line ends the part's headers, so the pattern matches a value that is exactly "1".
    // The refused post with "2" never reached the server.
    EXPECT_NE(requests[0].body.find("\r\n\r\n1\r\n"), std::string::npos);
    EXPECT_NE(requests[1].body.find("\r\n\r\n3\r\n"), std::string::npos);
}

TEST_F(HttpTest, HttpsIsVerifiedAgainstTheGivenAuthorityForThatPostOnly) {
    const bridgestest::TestCertificates& certificates = Certificates();
    LoopbackHttpServer server(certificates.serverCertificate, certificates.serverKey);
    Http http(handler);
    struct Case {
        bool useCaFile;
        std::string caFile;
        std::string outcome;
    };
    // The order matters, as one object serves all cases. The second case follows a success and
    // names the right file with the switch off, so it fails only if neither the flag nor the
    // earlier authority is ignored. The last case shows that failures leave nothing behind either.
    const std::vector<Case> cases = {
        {true, certificates.caFile, "succeeded"},
        // The system's authorities do not know the test CA: the file of the last post is gone.
        {false, certificates.caFile, "failed"},
        {true, "", "failed"},
        {true, certificates.otherCaFile, "failed"},
        {true, certificates.caFile, "succeeded"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        PostTo(http, server.Url(), Variables({{"a", "b"}}), cases[i].useCaFile, cases[i].caFile);
        ASSERT_TRUE(WaitForOutcomes(i + 1)) << i;
        EXPECT_EQ(handler.outcomes.back(), cases[i].outcome) << "case " << i;
    }
    // Two of the five posts succeed, and failed ones add no body. No reply was scripted, so "ok"
    // is what the server answers by default.
    EXPECT_EQ(handler.bodies, (std::vector<std::string>{"ok", "ok"}));
}

TEST_F(HttpTest, DestroyingDuringATransferAbortsItAndReportsNothing) {
    LoopbackHttpServer server;
    server.ScriptSilence();
    auto http = std::make_unique<Http>(handler);
    PostTo(*http, server.Url(), Variables({{"a", "b"}}));
    // Makes sure that the transfer is under way and waiting for an answer; destroying earlier
    // might only test a post that had not started.
    ASSERT_TRUE(server.WaitForRequests(1, 10s));
    const auto start = std::chrono::steady_clock::now();
    http.reset();
    // The destructor must cut the transfer short and not sit out a timeout, since the server will
    // never answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // Runs the loop for a moment after the destruction, so that a report still queued would have
    // the chance to arrive and fail the test.
    EXPECT_FALSE(WaitForOutcomes(1, 300ms));
    EXPECT_TRUE(handler.outcomes.empty());
}

TEST_F(HttpTest, AResultNotYetHandledGoesWithTheObject) {
    LoopbackHttpServer server;
    auto http = std::make_unique<Http>(handler);
    PostTo(*http, server.Url(), Variables({{"a", "b"}}));
    // The answer has gone out, so the worker ends and queues its result; no loop runs it.
    ASSERT_TRUE(server.WaitForRequests(1, 10s));
    // Polls for up to 400 x 5 ms = 2 seconds until the connection is closed, the sign that the
    // worker is done with it. The event loop must not run here, or the result would be delivered
    // before the object goes.
    for (int i = 0; i < 400 && server.ClosedConnections() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    http.reset();
    // The loop runs only now, when a result left in the queue would refer to a destroyed object.
    EXPECT_FALSE(WaitForOutcomes(1, 300ms));
    EXPECT_TRUE(handler.outcomes.empty());
}

TEST_F(HttpTest, AWorkerThatCannotStartRaisesAndLeavesTheObjectFree) {
    LoopbackHttpServer server;
    Http http(handler);
    // The switch is static and so affects every Http object. Both ways out of the block turn it
    // off, the first one before FAIL leaves the function, or later tests would be refused too.
    Http::RefuseWorkerStartsForTests(true);
    try {
        PostTo(http, server.Url(), Variables({{"a", "b"}}));
        Http::RefuseWorkerStartsForTests(false);
        FAIL() << "no exception";
    } catch (const Http::InternalError& error) {
        Http::RefuseWorkerStartsForTests(false);
        EXPECT_STREQ(error.GetDescription().GetCString(), "Http thread could not be started");
    }
    // Had the failed start left the object marked as busy, this post would raise InvalidUsage.
    PostTo(http, server.Url(), Variables({{"a", "b"}}));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(handler.outcomes, std::vector<std::string>{"succeeded"});
}

}  // namespace
