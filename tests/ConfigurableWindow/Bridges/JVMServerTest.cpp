// The main-process end of the Java bridge against fake helpers written here: scripted
// answers, program-method calls, helpers that die, never come, or are not ours.
#include <future>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Bridges/JVMServer.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "tests/ConfigurableWindow/Bridges/JavaBridgeTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

using namespace bridgetest;

namespace {

// What a call on the task thread ended with.
struct Outcome {
    // Stays empty when the call ended with an exception. Tests that check only this field still
    // notice a failure, because the text they expect is missing.
    MyString result;
    std::string exception;  // "NoVMFound", "MethodInvocationError" or empty
    MyString description;
};

// Stands in for a program with a task thread and a GUI thread: the server is invoked on a thread
// made for each call, while the test's own thread runs the events. The server's connection
// therefore has to survive a change of calling thread between two invocations.
class JVMServerTest : public testing::Test {
protected:
    JVMServerTest() { SendLogToFile(); }

    // Runs `work` on a thread of its own, as the task thread would, while this (the GUI)
    // thread runs the event loop that program methods and log lines need.
    Outcome OnTaskThread(const std::function<MyString()>& work)
    {
        // The future is polled with a zero timeout below instead of being waited on. A blocking
        // wait here would stop the event loop, and work that needs a program method served on this
        // thread could not finish.
        std::promise<Outcome> promise;
        std::future<Outcome> future = promise.get_future();
        std::thread thread([&] {
            Outcome outcome;
            // Only these two exception types are turned into an outcome. Anything else that leaves
            // `work` also leaves the thread function, which ends the whole test program through
            // std::terminate.
            try {
                outcome.result = work();
            } catch (const JVMErrors::NoVMFound& error) {
                outcome.exception = "NoVMFound";
                outcome.description = error.GetDescription();
            } catch (const JVMErrors::MethodInvocationError& error) {
                outcome.exception = "MethodInvocationError";
                outcome.description = error.GetDescription();
            }
            // Set after the handlers, so a ready future means that `work` is over, whether it
            // returned or threw.
            promise.set_value(outcome);
        });
        // An EXPECT and not an ASSERT, so a timeout is reported but the join is still reached:
        // destroying a joinable std::thread would terminate the program. After a timeout the join
        // blocks until `work` does end.
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(30)));
        thread.join();
        return future.get();
    }

    // The class name is fixed because a scripted helper runs no Java and merely receives the names
    // as text. Capturing the parameters by reference is fine, since OnTaskThread joins its thread
    // before it returns.
    Outcome Invoke(JVMServer& server, const char* method = "echo", const MyString& argument = "a")
    {
        return OnTaskThread([&] { return server.Invoke("bridgetest.Samples", method, argument); });
    }

    ScratchEnvironment env;
    ShortTimeLimits limits{std::chrono::milliseconds(1500)};
    // Two neighbouring ports are needed: the helper connects to `port`, and log datagrams go to
    // `port` + 1.
    const unsigned long port = FreePortPair();
};

// Builds a helper's reply with at most one entry besides "result": Answer("OK", "response",
// "again") gives result "OK" and response "again". When `key` is given, `value` must be given too.
// It goes through "%s", so a percent sign in it stays plain text.
MyString Answer(const char* result, const char* key = nullptr, const char* value = nullptr)
{
    if (key == nullptr)
        return JVMWire::Encode({{"result", MyString(result)}});
    return JVMWire::Encode({{"result", MyString(result)}, {key, MyString("%s", value)}});
}

// Every failure of a start or an invocation: its exception, description and log line, and
// the connection is gone (the next invocation starts a new helper).
TEST_F(JVMServerTest, EachFailureGivesItsExceptionAndLogLineAndDropsTheConnection)
{
    struct Case {
        const char* name;
        bool refuse;   // the helper cannot be started
        bool connect;  // the helper connects at all
        FakeHelper::Script_t script;
        const char* exception;
        const char* description;
        const char* logLine;  // after "<port>: "
    };
    // A script that returns ends the helper's side of the connection, so the hang-up cases simply
    // stop after the message they leave unanswered. Failures before init is accepted give
    // NoVMFound, later ones MethodInvocationError.
    const Case cases[] = {
        {"not spawned", true, true, [](Peer&) {}, "NoVMFound", "Server not spawned", "server not spawned..."},
        {"never connects", false, false, [](Peer&) {}, "NoVMFound", "Server never performed connection",
         "Server never reached !"},
        {"hangs up during init", false, true, [](Peer& end) { end.Read(); }, "NoVMFound",
         "Server Hang Up during init command", "Server hang during init !"},
        {"init refused", false, true,
         [](Peer& end) {
             end.Read();
             end.Send(Answer("error", "reason", "no VM found"));
         },
         "NoVMFound", "no VM found", "Server init failed : no VM found"},
        {"init answered otherwise", false, true,
         [](Peer& end) {
             end.Read();
             // Neither "OK" nor "error", so no reason is looked for and the fixed description is
             // expected.
             end.Send(Answer("KO"));
         },
         "NoVMFound", "Unexpected answer to init command", "Server init failed : Unexpected answer to init command"},
        {"hangs up during invoke", false, true,
         [](Peer& end) {
             end.AcceptInit();
             end.Read();
         },
         "MethodInvocationError", "Server Hang Up during invoke command", "Invoke: Server Hang Up during invoke command"},
        {"invoke refused", false, true,
         [](Peer& end) {
             end.AcceptInit();
             end.Read();
             // The reason is expected word for word, both as the exception's description and at
             // the end of the log line.
             end.Send(Answer("error", "reason", "java.lang.IllegalStateException: boom"));
             end.Read();  // "shutdown"
         },
         "MethodInvocationError", "java.lang.IllegalStateException: boom",
         "Invoke: error : java.lang.IllegalStateException: boom"},
        {"invoke answered otherwise", false, true,
         [](Peer& end) {
             end.AcceptInit();
             end.Read();
             end.Send(Answer("Maybe"));
         },
         "MethodInvocationError", "Unexpected answer to invoke command",
         "Invoke: error : Unexpected answer to invoke command"},
        {"undecodable answer", false, true,
         [](Peer& end) {
             end.AcceptInit();
             end.Read();
             // Text that cannot be decoded must end like a decoded answer with an unknown result:
             // the same exception, description and log line as the case before it.
             end.SendRaw("\xff\xfe not json at all");
         },
         "MethodInvocationError", "Unexpected answer to invoke command",
         "Invoke: error : Unexpected answer to invoke command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendLogToFile();
        // One server object lives through both halves of a case. The second invocation thus shows
        // that the same server recovers, not that a new one works.
        JVMServer server(ClassPath(), port, Callback<MyString>(), "helper.log", 0);
        {
            FakeHelper helper(c.script, c.connect);
            // Must be set before the invocation, because constructing the server starts no helper:
            // the launch happens inside the first Invoke.
            helper.refuse = c.refuse;
            const Outcome outcome = Invoke(server);
            EXPECT_EQ(outcome.exception, c.exception);
            EXPECT_STREQ(outcome.description.GetCString(), c.description);
            // With port 40000, the first case looks for "40000: server not spawned...".
            EXPECT_NE(LogText().find(std::to_string(port) + ": " + c.logLine), std::string::npos) << LogText();
        }
        // No connection is left: the next invocation starts another helper.
        FakeHelper next([](Peer& end) {
            end.AcceptInit();
            end.Read();
            end.Send(Answer("OK", "response", "again"));
            end.Read();
        });
        EXPECT_STREQ(Invoke(server).result.GetCString(), "again");
        // Had the server kept the failed connection, it would not have launched this helper and
        // the count would be 0.
        EXPECT_EQ(next.launches, 1);
        // `next` is declared after `server` and so destroyed before it. Its script is still in its
        // last Read, which this shutdown satisfies.
        server.Shutdown();
    }
}

TEST_F(JVMServerTest, TheHelperGetsItsArgumentsAndTheClassPathAndIsShutDown)
{
    std::vector<std::string> seen;
    FakeHelper helper([&](Peer& end) {
        for (;;) {
            const JSON::Element message = end.Read();
            if (message.GetType() == JSON::Element::INVALID)
                break;
            // Kept as text and decoded again below. The helper's thread fills this list, so the
            // test looks at it only after Finish.
            seen.push_back(message.Encode(false).GetCString());
            if (JVMWire::Text(message, "command") == "init")
                end.Send(Answer("OK"));
            else if (JVMWire::Text(message, "command") == "invoke")
                end.Send(Answer("OK", "response", "done"));
        }
    });
    {
        // No Shutdown call follows: leaving the block destroys the server, and the destructor has
        // to send the "shutdown" message checked at the end.
        JVMServer server(ClassPath(), port, Callback<MyString>(), "/var/log/helper log.txt", 7);
        EXPECT_STREQ(Invoke(server, "echo", "x").result.GetCString(), "done");
        EXPECT_STREQ(Invoke(server, "echo", "y").result.GetCString(), "done");
    }
    // The server is gone: the helper reads the end of its connection after the shutdown.
    helper.Finish();
    ASSERT_EQ(helper.arguments.size(), 5u);
    EXPECT_EQ(helper.arguments[0], Platform::RunningExecutable());
    EXPECT_EQ(helper.arguments[1], "JVM_LPEYTRGBSMXU");
    EXPECT_EQ(helper.arguments[2], std::to_string(port));
    EXPECT_EQ(helper.arguments[3], "/var/log/helper log.txt");  // one argument, blanks and all
    EXPECT_EQ(helper.arguments[4], "7");
    // The token is no argument, and 64 hexadecimal digits from the secure generator.
    EXPECT_EQ(helper.token.size(), 64u);
    // The token reaches the helper through its environment instead, and it must not turn up in the
    // log either.
    for (const std::string& argument : helper.arguments)
        EXPECT_EQ(argument.find(helper.token), std::string::npos);
    EXPECT_EQ(LogText().find(helper.token), std::string::npos);

    // The messages are init, invoke "x", invoke "y" and shutdown. A separate helper for each
    // invocation would have given six, with init and shutdown sent twice.
    ASSERT_EQ(seen.size(), 4u);  // one helper for both invocations
    const JSON::Element init = JSON::Element::Decode(seen[0].c_str(), false);
    EXPECT_STREQ(JVMWire::Text(init, "command").GetCString(), "init");
    const JSON::Element entries = init.GetObjectEntry("classpath");
    ASSERT_EQ(entries.GetArraySize(), 2u);
    EXPECT_STREQ(entries.GetArrayEntry(0).GetString().GetCString(), KYL_JAVA_BRIDGE_CLASSES);
    const JSON::Element invoke = JSON::Element::Decode(seen[2].c_str(), false);
    EXPECT_STREQ(JVMWire::Text(invoke, "class_path").GetCString(), "bridgetest.Samples");
    EXPECT_STREQ(JVMWire::Text(invoke, "method_name").GetCString(), "echo");
    EXPECT_STREQ(JVMWire::Text(invoke, "argument").GetCString(), "y");
    EXPECT_STREQ(JVMWire::Text(JSON::Element::Decode(seen[3].c_str(), false), "command").GetCString(), "shutdown");
}

TEST_F(JVMServerTest, AnEmptyClassPathIsSentAsAnEmptyArrayAndAFailedInitSendsNoShutdown)
{
    bool closedWithoutShutdown = false;
    FakeHelper helper([&](Peer& end) {
        const JSON::Element init = end.Read();
        // The type is checked as well as the size, so that a missing or null entry cannot pass for
        // an empty class path.
        EXPECT_EQ(init.GetObjectEntry("classpath").GetType(), JSON::Element::ARRAY);
        EXPECT_EQ(init.GetObjectEntry("classpath").GetArraySize(), 0u);
        end.Send(Answer("error", "reason", "no VM found"));
        // True only if the connection ends without another message; a "shutdown" would be read
        // successfully and make it false.
        closedWithoutShutdown = end.ReadFails();
    });
    {
        JVMServer server(MyArray<MyString>(), port, Callback<MyString>(), "helper.log", 0);
        EXPECT_EQ(Invoke(server).exception, "NoVMFound");
    }
    helper.Finish();
    EXPECT_TRUE(closedWithoutShutdown);
}

// Only the connection that shows the token is taken; others are closed, within the one wait.
TEST_F(JVMServerTest, AConnectionWithoutTheTokenIsClosedAndTheWaitGoesOn)
{
    JVMServer server(ClassPath(), port, Callback<MyString>(), "helper.log", 0);
    bool intruderRefused = false;
    // The real helper comes after the intruder, through the same start.
    std::thread late;
    // Replaces the start of a process: the launcher plays both peers on a thread and reports
    // success. The peers cannot run inside the launcher itself, because they wait for the server
    // to answer while the server waits for the launcher to return.
    JVMServer::SetHelperLauncher([&](const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
        // The first environment entry has the form NAME=token, so the token begins one character
        // after the name, past the equals sign.
        const std::string token = environment.at(0).substr(std::string(JVMWire::TOKEN_VARIABLE).size() + 1);
        // The token is captured by value because the local string is gone once the launcher
        // returns, while this thread is still running.
        late = std::thread([&, token] {
            Peer stranger(JVMWire::ConnectLoopback(static_cast<uint16_t>(port)));
            stranger.Send(JVMWire::Encode({{"token", MyString("%s", std::string(64, '0').c_str())}}));
            // Waits until the server has closed this connection. Only then does the second peer
            // connect, so its success proves that the server went on waiting after a refusal.
            intruderRefused = stranger.ReadFails();
            Peer end(JVMWire::ConnectLoopback(static_cast<uint16_t>(port)));
            end.Send(JVMWire::Encode({{"token", MyString("%s", token.c_str())}}));
            end.AcceptInit();
            end.Read();
            end.Send(Answer("OK", "response", "ours"));
            end.Read();
        });
        return true;
    });
    EXPECT_STREQ(Invoke(server).result.GetCString(), "ours");
    // Has to come before the join, since the thread's last Read waits for this message.
    server.Shutdown();
    late.join();
    // The launcher refers to locals of this test, so it is taken out before they go.
    JVMServer::SetHelperLauncher({});
    EXPECT_TRUE(intruderRefused);
    EXPECT_NE(LogText().find("connection refused: not the helper"), std::string::npos);
}

// Local processes that connect before the real helper, each in its own way: silent, a huge
// length announced then one byte every 500 ms, a 100 MiB message without the token. The
// real helper is still taken within the wait, each of them is closed, and the server reads
// no more of the large message than its head.
TEST_F(JVMServerTest, HostilePeersConnectingFirstNeitherStallNorFailTheStartNorCostMemory)
{
    JVMServer::TimeLimits_t wait = JVMServer::GetTimeLimits();
    // Shorter than the 20 seconds for which the slow peer can keep sending (40 bytes, 500 ms
    // apart). A server that stayed with that peer would run out of time and fail the case.
    wait.connection = std::chrono::seconds(10);
    JVMServer::SetTimeLimits(wait);
    // With MSG_NOSIGNAL, writing to a connection the server has closed returns an error instead of
    // raising SIGPIPE, which would end the test program. A partial write also counts as failure
    // and ends the sending loops.
    const auto send = [](int descriptor, const char* data, size_t size) {
        return ::send(descriptor, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    };
    struct Case {
        const char* name;
        bool silent, trickle, large;
    };
    const Case cases[] = {
        {"silent", true, false, false},
        {"a huge length, byte by byte", false, true, false},
        {"100 MiB without the token", false, false, true},
        {"all three", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JVMServer server(ClassPath(), port, Callback<MyString>(), "helper.log", 0);
        std::atomic<bool> stop{false};
        // Written by the launcher on the task thread and read after Invoke, which has joined that
        // thread by then.
        int silent = -1;
        std::atomic<size_t> largeSent{0};
        std::vector<std::thread> peers;
        // All connections are made here, before the real helper is started. The captures that call
        // ConnectLoopback are evaluated on the launcher's thread, not on the new ones, so these
        // peers are sure to be first.
        JVMServer::SetHelperLauncher([&](const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
            if (c.silent)
                silent = JVMWire::ConnectLoopback(static_cast<uint16_t>(port));
            if (c.trickle)
                peers.emplace_back([&, trickle = JVMWire::ConnectLoopback(static_cast<uint16_t>(port))] {
                    // Four fixed bytes followed by a four-byte length, here 0xFFFFFFFF. The loop
                    // sends one byte a time and starts over after the eighth.
                    const unsigned char head[] = {0xAD, 0xDE, 0xED, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
                    // At most 20 s of it, should the server read on.
                    for (size_t i = 0; i < 40 && !stop && send(trickle, reinterpret_cast<const char*>(head + i % 8), 1); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    JVMWire::Close(trickle);
                });
            if (c.large)
                peers.emplace_back([&, large = JVMWire::ConnectLoopback(static_cast<uint16_t>(port))] {
                    const uint32_t size = 100 * 1024 * 1024;
                    // The length is stored low byte first: 00 00 40 06 is 0x06400000, or
                    // 104857600, which is 100 MiB. The bytes are listed singly because a zero
                    // would end a string literal converted from a C string.
                    std::string chunk = {'\xAD', '\xDE', '\xED', '\xFE', 0, 0, 0x40, 0x06};
                    chunk.resize(1 << 20, '{');
                    // Once the socket buffers are full, send blocks. The server closing the
                    // connection is what ends it then, as `stop` is looked at only between chunks.
                    while (!stop && largeSent < size && send(large, chunk.data(), chunk.size())) {
                        largeSent += chunk.size();
                        chunk.assign(1 << 20, 'x');
                    }
                    JVMWire::Close(large);
                });
            // Starts the real helper process, so the "taken" expected below comes from Java's echo
            // and not from a script.
            return Platform::StartProcess(argv, environment);
        });
        const Outcome outcome = Invoke(server, "echo", "taken");
        // Set before the joins, otherwise the slow peer could go on until its 40 bytes are sent.
        stop = true;
        for (std::thread& peer : peers)
            peer.join();
        JVMServer::SetHelperLauncher({});

        EXPECT_EQ(outcome.exception, "");
        EXPECT_STREQ(outcome.result.GetCString(), "taken");
        if (c.silent) {
            // Closed by the server: the silent peer reads the end of its connection.
            pollfd closed{silent, POLLIN, 0};
            EXPECT_EQ(::poll(&closed, 1, 10000), 1);
            char byte;
            // A result of 0 is the orderly end of a connection. Data would give 1, and a
            // connection that is still open or was reset would give -1.
            EXPECT_EQ(::recv(silent, &byte, 1, MSG_DONTWAIT), 0);
            JVMWire::Close(silent);
        }
        // Counts what the system took over for sending, including bytes in socket buffers that the
        // server never read. The bound is therefore a generous 32 MiB, still less than a third of
        // the announced message.
        EXPECT_LT(largeSent.load(), size_t(32) << 20);
        server.Shutdown();
    }
}

TEST_F(JVMServerTest, ProgramMethodsAreServedInTurnOnTheGuiThread)
{
    std::vector<std::string> replies;
    FakeHelper helper([&](Peer& end) {
        end.AcceptInit();
        end.Read();
        // "Upper" comes first and last, with the failing calls between, to show that an unknown
        // method or an exception ends neither the invocation nor the serving of later calls.
        const char* calls[][2] = {{"Upper", "abc"}, {"Empty", "x"}, {"Unknown", "y"}, {"Throws", "z"}, {"Upper", "def"}};
        for (const auto& call : calls) {
            // Sent where the final answer is expected. The server has to reply and go on reading
            // until a result such as "OK" ends the invocation.
            end.Send(JVMWire::Encode({{"result", MyString("C++ Call")},
                                      {"method_name", MyString("%s", call[0])},
                                      {"argument", MyString("%s", call[1])}}));
            const JSON::Element reply = end.Read();
            // Joins data and reason, of which a reply carries one: "C++ Answer:ABC" for a success,
            // "error:unknown method Unknown" for a failure.
            replies.push_back(std::string(JVMWire::Text(reply, "result").GetCString()) + ":" +
                              JVMWire::Text(reply, "data").GetCString() + JVMWire::Text(reply, "reason").GetCString());
        }
        end.Send(Answer("OK", "response", "finished"));
        end.Read();
    });
    JVMServer server(ClassPath(), port, Callback<MyString>(), "helper.log", 0);
    const std::thread::id gui = std::this_thread::get_id();
    bool onGuiThread = true;
    // Static, so that the callbacks below can use them without capturing anything. They are
    // assigned afresh on each run of the test.
    static bool* seenOnGui;
    static std::thread::id guiThread;
    seenOnGui = &onGuiThread;
    guiThread = gui;
    server.RegisterCppMethod("Upper", Callback<JVMServer::CppMethodTriggerData_t>(
                                          [](const JVMServer::CppMethodTriggerData_t& data) {
                                              *seenOnGui = *seenOnGui && std::this_thread::get_id() == guiThread;
                                              // The callback answers by writing `result`, which
                                              // can be assigned even though `data` is a const
                                              // reference.
                                              data.result = data.argument;
                                              data.result.ToUpper();
                                          }));
    // Leaves the result untouched, which must count as a successful call with empty data and not
    // as an error.
    server.RegisterCppMethod("Empty", Callback<JVMServer::CppMethodTriggerData_t>(
                                          [](const JVMServer::CppMethodTriggerData_t&) {}));
    server.RegisterCppMethod("Throws", Callback<JVMServer::CppMethodTriggerData_t>(
                                           [](const JVMServer::CppMethodTriggerData_t&) {
                                               // The text "refused" must not reach the helper: the
                                               // reply expected below has a fixed reason with the
                                               // method's name.
                                               throw MyException("Test", "Throws", "refused");
                                           }));
    // A second registration of a name fails and keeps the first.
    EXPECT_THROW(server.RegisterCppMethod("Upper", Callback<JVMServer::CppMethodTriggerData_t>()),
                 MyException);

    EXPECT_STREQ(Invoke(server).result.GetCString(), "finished");
    EXPECT_TRUE(onGuiThread);
    server.Shutdown();
    helper.Finish();
    const std::vector<std::string> expected = {"C++ Answer:ABC", "C++ Answer:", "error:unknown method Unknown",
                                               "error:unexpected error during processinf of Throws",
                                               "C++ Answer:DEF"};
    EXPECT_EQ(replies, expected);
}

// Log datagrams reach the callback only from the helper: they carry its token.
TEST_F(JVMServerTest, OnlyTheHelpersLogDatagramsReachTheCallback)
{
    static std::vector<std::string> lines;
    // The list is static and outlives the test, so lines of an earlier run in the same process
    // have to be removed.
    lines.clear();
    FakeHelper helper([](Peer& end) {
        end.AcceptInit();
        end.Read();
        end.Send(Answer("OK", "response", ""));
        end.Read();
    });
    JVMServer server(ClassPath(), port, Callback<MyString>([](const MyString& line) { lines.push_back(line.GetCString()); }),
                     "helper.log", 0);
    Invoke(server);
    const uint16_t logPort = static_cast<uint16_t>(port + 1);
    // Built after Invoke because the token exists only once the helper has been launched. Of the
    // five datagrams three begin with it; the token is cut off before delivery, and the one
    // holding nothing else arrives as an empty line.
    const std::string sent[] = {helper.token + "first line", "no token at all", std::string(64, 'f') + "wrong token",
                                helper.token + "", helper.token + "second line"};
    for (const std::string& datagram : sent)
        JVMWire::SendDatagram(logPort, datagram.data(), datagram.size());
    EXPECT_TRUE(guitest::WaitUntil([] { return lines.size() >= 3; }));
    // Handles events still queued after the third line, so a line that should have been refused
    // would show up in the comparison.
    guitest::ProcessPendingEvents();
    const std::vector<std::string> expected = {"first line", "", "second line"};
    EXPECT_EQ(lines, expected);
    server.Shutdown();
}

}  // namespace
