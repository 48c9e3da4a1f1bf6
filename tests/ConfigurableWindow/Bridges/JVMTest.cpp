// The Java bridge as a plug-in uses it: JVM::Invoke in a real GUI event loop, against the real
// helper process (this program in its helper mode) on the system's Java 17 runtime, and
// against fake helpers where a fault must be provoked.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "ConfigurableWindow/src/Bridges/JVM.h"
#include "ConfigurableWindow/src/Bridges/JVMWire.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "tests/ConfigurableWindow/Bridges/JavaBridgeTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

using namespace bridgetest;

namespace {

std::vector<std::string> logLines;
std::vector<std::string> calls;

void Upper(const JVMServer::CppMethodTriggerData_t& data)
{
    calls.push_back(std::string("Upper ") + data.argument.GetCString());
    data.result = data.argument;
    data.result.ToUpper();
}

void Reverse(const JVMServer::CppMethodTriggerData_t& data)
{
    calls.push_back(std::string("Reverse ") + data.argument.GetCString());
    const std::string text(data.argument.GetCString());
    data.result = MyString("%s", std::string(text.rbegin(), text.rend()).c_str());
}

std::string WholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process whose environment holds `entry` ("NAME=value"), or 0.
pid_t ProcessWith(const std::string& entry)
{
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (('\0' + WholeFile(process.path() / "environ")).find('\0' + entry + '\0') != std::string::npos)
            return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

class JVMTest : public testing::Test {
protected:
    JVMTest()
    {
        logLines.clear();
        calls.clear();
        SendLogToFile();
    }

    std::unique_ptr<JVM> NewBridge(const MyArray<MyString>& classPath = ClassPath())
    {
        auto jvm = std::make_unique<JVM>(classPath, port,
                                         Callback<MyString>([](const MyString& line) { logLines.push_back(line.GetCString()); }),
                                         MyString("%s/helper.log", env.RuntimeDir().c_str()), 0);
        jvm->RegisterCppMethod("Upper", Callback<JVMServer::CppMethodTriggerData_t>(&Upper));
        jvm->RegisterCppMethod("Reverse", Callback<JVMServer::CppMethodTriggerData_t>(&Reverse));
        return jvm;
    }

    // The invocation's result, or "error: <description>".
    std::string Run(JVM& jvm, const char* classPath, const char* method, const MyString& argument, bool dialog = false)
    {
        try {
            return jvm.Invoke(classPath, method, argument, frame, "Java", "Veuillez patienter ...", "JVMTestWait", dialog)
                .GetCString();
        } catch (const JVM::MethodInvocationError& error) {
            return std::string("error: ") + error.GetDescription().GetCString();
        }
    }

    ScratchEnvironment env;
    ShortTimeLimits limits;
    const unsigned long port = FreePortPair();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Bridge");
    ~JVMTest() override { frame->Destroy(); }
};

TEST_F(JVMTest, JavaMethodsRunUnderTheWaitDialogAndThePrivateLoop)
{
    auto jvm = NewBridge();
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "bonjour", true), "bonjour");
    // The wait dialog is gone with the call, its geometry stored: nothing of it is left for an
    // idle time that may only come once this caller's configuration is gone.
    EXPECT_TRUE(ConfigurationManager::KeyExists("JVMTestWait", "IsFullScreen"));
    EXPECT_EQ(Run(*jvm, "bridgetest/Samples", "echo", "tout le monde", false), "tout le monde");
    // Characters of the program's code page, on their way through UTF-8 and Java's UTF-16.
    const MyString accented("caf\xe9 \x80 \x9c");
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", accented), accented.GetCString());
    // A question mark of its own, which the helper's Latin-1 path cannot tell from a lost character.
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "vraiment ? \xe9"), "vraiment ? \xe9");
    // One runtime for all of them: its static state goes on.
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "count", ""), "1");
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "count", ""), "2");
    // Stack traces are not cut at the default depth (the option this runtime accepts).
    EXPECT_GT(std::stoi(Run(*jvm, "bridgetest.Samples", "deepTrace", "")), 3000);
}

// The helper ends with _exit, past the runtime's own end: a file that the runtime keeps while it
// runs (its performance data, in a fixed folder of /tmp) would stay behind at every end.
TEST_F(JVMTest, TheHelpersRuntimeKeepsNoFileOfItsOwn)
{
    std::string token;
    JVMServer::SetHelperLauncher([&](const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
        for (const std::string& entry : environment) {
            if (entry.rfind(std::string(JVMWire::TOKEN_VARIABLE) + "=", 0) == 0)
                token = entry;
        }
        return Platform::StartProcess(argv, environment);
    });
    auto jvm = NewBridge();
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "x"), "x");
    JVMServer::SetHelperLauncher({});
    ASSERT_FALSE(token.empty());
    const pid_t helper = ProcessWith(token);
    ASSERT_GT(helper, 0);
    const std::string mapped = WholeFile("/proc/" + std::to_string(helper) + "/maps");
    ASSERT_NE(mapped.find("libjvm.so"), std::string::npos);
    EXPECT_EQ(mapped.find("hsperfdata"), std::string::npos);
}

TEST_F(JVMTest, JavaCallsProgramMethodsInTurnAndWritesLogLines)
{
    auto jvm = NewBridge();
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "callsProgram", "abc"), "ABC|CBA");
    EXPECT_EQ(calls, (std::vector<std::string>{"Upper abc", "Reverse ABC"}));
    // An unknown name is an exception in Java, which Java may catch: the invocation succeeds.
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "callsUnknown", "x"), "caught NoSuchMethod");
    // "Log" never asks the program: the line reaches the log callback and Java gets null.
    calls.clear();
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "logs", "une ligne"), "null");
    EXPECT_TRUE(guitest::WaitUntil([] { return !logLines.empty(); }));
    EXPECT_EQ(logLines, std::vector<std::string>{"une ligne"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(JVMTest, AFailedInvocationEndsTheHelperAndTheNextStartsAFreshRuntime)
{
    auto jvm = NewBridge();
    int pre = 0, post = 0;
    static int* preCount;
    static int* postCount;
    preCount = &pre;
    postCount = &post;
    jvm->RegisterPreInvocationCallback(Callback<bool>([](const bool&) { ++*preCount; }));
    jvm->RegisterPostInvocationCallback(Callback<bool>([](const bool&) { ++*postCount; }));
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "count", ""), "1");
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "count", ""), "2");
    struct Case {
        const char* classPath;
        const char* method;
        const char* expected;
    };
    const Case failures[] = {
        {"bridgetest.Samples", "returnsNull", "error: unknown invocation fail"},
        {"bridgetest.Samples", "fails", "error: java.lang.IllegalStateException: boom x"},
        {"bridgetest.NoSuchClass", "echo", "error: java.lang.NoClassDefFoundError: bridgetest/NoSuchClass"},
        {"bridgetest.Samples", "noSuchMethod", "error: java.lang.NoSuchMethodError: noSuchMethod"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(Run(*jvm, c.classPath, c.method, "x"), c.expected);
        // A new helper, a new runtime: the static state starts again.
        EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "count", ""), "1");
    }
    EXPECT_EQ(pre, 10);
    EXPECT_EQ(post, 6);  // never after a failure
}

TEST_F(JVMTest, IdleNeverReachesJava)
{
    auto jvm = NewBridge();
    EXPECT_EQ(Run(*jvm, "no.such.Class", "Idle", "whatever"), "");
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "count", ""), "1");
}

TEST_F(JVMTest, AMissingRuntimeOrInvokerClassFailsTheStart)
{
    {
        // An empty class path has no invoker class: the runtime says so with an exception.
        auto jvm = NewBridge(MyArray<MyString>());
        EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "x"),
                  "error: java.lang.NoClassDefFoundError: be/kylvarentics/CppInterface/CppInvoker");
    }
    {
        // A forced runtime folder holding no runtime.
        ConfigurationManager::WriteLong("JVM", "ForceStatic", 1);
        ConfigurationManager::WriteString("JVM", "ForceStaticPath", MyString("%s", env.Work().c_str()));
        ConfigurationManager::Flush();
        auto jvm = NewBridge();
        EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "x"), "error: no VM found");
    }
    {
        // Forced with an empty path: the usual search.
        ConfigurationManager::WriteString("JVM", "ForceStaticPath", "");
        ConfigurationManager::Flush();
        auto jvm = NewBridge();
        EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "x"), "x");
    }
}

// A program method that invokes its own bridge is refused instead of waiting for ever; the
// outer invocation still gets its answer.
TEST_F(JVMTest, AReentrantInvocationIsRefused)
{
    static JVM* bridge;
    static std::string inner;
    auto jvm = NewBridge();
    bridge = jvm.get();
    jvm->RegisterCppMethod("Upper2", Callback<JVMServer::CppMethodTriggerData_t>([](const JVMServer::CppMethodTriggerData_t& data) {
        try {
            bridge->Invoke("bridgetest.Samples", "echo", "inner", nullptr, "", "", "", false);
            inner = "ran";
        } catch (const JVM::MethodInvocationError& error) {
            inner = error.GetDescription().GetCString();
        }
        data.result = "outer";
    }));
    FakeHelper helper([](Peer& end) {
        end.AcceptInit();
        end.Read();
        end.Send(JVMWire::Encode({{"result", MyString("C++ Call")}, {"method_name", MyString("Upper2")}, {"argument", MyString()}}));
        const MyString data = JVMWire::Text(end.Read(), "data");
        end.Send(JVMWire::Encode({{"result", MyString("OK")}, {"response", data}}));
        end.Read();
    });
    EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", ""), "outer");
    EXPECT_EQ(inner, "Invocation already in progress");
    jvm.reset();
}

TEST_F(JVMTest, AFailureBeforeTheHelperIsReachedStillEndsTheWait)
{
    auto jvm = NewBridge();
    {
        FakeHelper helper([](Peer&) {});
        helper.refuse = true;
        EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "x", true), "error: Server not spawned");
    }
    {
        ShortTimeLimits quick(std::chrono::milliseconds(300));
        FakeHelper helper([](Peer&) {}, false);
        EXPECT_EQ(Run(*jvm, "bridgetest.Samples", "echo", "x"), "error: Server never performed connection");
    }
}

// With no caller at all the keep-alive starts the helper; destruction runs the queued tasks,
// then shuts the helper down.
TEST_F(JVMTest, TheKeepAliveStartsTheHelperAndTheDestructorShutsItDown)
{
    ShortTimeLimits quick(std::chrono::milliseconds(3000), std::chrono::milliseconds(100));
    std::vector<std::string> seen;
    std::atomic<bool> idleSeen{false};
    FakeHelper helper([&](Peer& end) {
        for (;;) {
            const JSON::Element message = end.Read();
            if (message.GetType() == JSON::Element::INVALID)
                break;
            const MyString command = JVMWire::Text(message, "command");
            seen.push_back(std::string(command.GetCString()) + " " + JVMWire::Text(message, "method_name").GetCString() +
                           "[" + JVMWire::Text(message, "class_path").GetCString() + "]");
            if (command == "init")
                end.Send(JVMWire::Encode({{"result", MyString("OK")}}));
            if (command == "invoke") {
                end.Send(JVMWire::Encode({{"result", MyString("OK")}, {"response", MyString()}}));
                idleSeen = true;
            }
        }
    });
    auto jvm = NewBridge();
    EXPECT_TRUE(guitest::WaitUntil([&] { return idleSeen.load(); }));
    jvm.reset();
    helper.Finish();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "init []");
    EXPECT_EQ(seen[1], "invoke Idle[]");
    EXPECT_EQ(seen.back(), "shutdown []");
    EXPECT_EQ(helper.launches, 1);
}

}  // namespace
