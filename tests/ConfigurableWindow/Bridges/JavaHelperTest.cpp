// The helper process on its own: this program started in its helper mode on the system's
// Java 17 runtime, driven message by message as the main process would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/string.h>

#include "ConfigurableWindow/src/Bridges/JVMSubProcess.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyDictionary.h"
#include "tests/ConfigurableWindow/Bridges/JavaBridgeTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"

using namespace bridgetest;

namespace {

// The test itself plays the main process. GoogleTest makes a new fixture for each test, so the
// port is picked once per test and reused by each helper that test starts, one after the other.
class JavaHelperTest : public testing::Test {
protected:
    // The class path is a nested array, so the message is put together from JSON elements instead
    // of the name and text pairs Invoke uses. Mind the keys: "classpath" here, "class_path" in an
    // invoke.
    MyString Init(const MyArray<MyString>& classPath)
    {
        MyArray<JSON::Element> entries;
        for (uint32_t i = 0; i < classPath.GetSize(); ++i)
            entries.AddElement(JSON::Element(classPath.GetElement(i)));
        MyDictionary<MyString, JSON::Element> init;
        init.Insert("command", JSON::Element(MyString("init")));
        init.Insert("classpath", JSON::Element(entries));
        return JSON::Element(init).Encode(false);
    }
    // The texts go through "%s" so that a percent sign in them is not taken as a format.
    static MyString Invoke(const char* classPath, const char* method, const char* argument)
    {
        return JVMWire::Encode({{"command", MyString("invoke")},
                                {"class_path", MyString("%s", classPath)},
                                {"method_name", MyString("%s", method)},
                                {"argument", MyString("%s", argument)}});
    }
    // Folds an answer into one comparable text: the result, a colon, then response and reason run
    // together. An error with the reason "unknown command" becomes "error:unknown command", a
    // count of 1 becomes "OK:1", and an init's answer with neither field becomes "OK:".
    static std::string Result(const JSON::Element& answer)
    {
        return std::string(JVMWire::Text(answer, "result").GetCString()) + ":" +
               JVMWire::Text(answer, "response").GetCString() + JVMWire::Text(answer, "reason").GetCString();
    }

    ScratchEnvironment env;
    const unsigned long port = FreePortPair();
};

// The helper's answers to each command, and whether it is still there afterwards.
TEST_F(JavaHelperTest, EachCommandGetsItsAnswerAndFailuresEndTheHelper)
{
    struct Step {
        MyString message;
        const char* answer;  // nullptr: no answer, the helper ends
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Each row gets a helper of its own, so its first step meets one that is not initialised. In
    // the row with both path forms the count goes from 1 to 2, which shows that the dotted and the
    // slashed name reach the same loaded class and that its state survives between invokes. "Idle"
    // is answered OK there for a class that does not exist, but before the init it is refused like
    // any other command.
    const Case cases[] = {
        {"invoke before init", {{Invoke("bridgetest.Samples", "echo", "x"), "error:received command whilst not initialised"}}},
        {"unknown command before init", {{JVMWire::Encode({{"command", MyString("dance")}}), "error:received command whilst not initialised"}}},
        {"idle before init", {{Invoke("", "Idle", ""), "error:received command whilst not initialised"}}},
        {"shutdown", {{JVMWire::Encode({{"command", MyString("shutdown")}}), nullptr}}},
        {"second init",
         {{Init(ClassPath()), "OK:"}, {Init(ClassPath()), "error:init whilst already initialised"}}},
        {"unknown command",
         {{Init(ClassPath()), "OK:"}, {JVMWire::Encode({{"command", MyString("dance")}}), "error:unknown command"}}},
        {"idle with no such class, dotted and slashed paths",
         {{Init(ClassPath()), "OK:"},
          {Invoke("no.such.Class", "Idle", "ignored"), "OK:"},
          {Invoke("bridgetest.Samples", "count", ""), "OK:1"},
          {Invoke("bridgetest/Samples", "count", ""), "OK:2"},
          {JVMWire::Encode({{"command", MyString("shutdown")}}), nullptr}}},
        {"null result", {{Init(ClassPath()), "OK:"}, {Invoke("bridgetest.Samples", "returnsNull", ""), "error:unknown invocation fail"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous connection went away with its iteration and its listener was closed on
        // accept, so the same port can be used again.
        auto main = StartRealHelper(port);
        // A fatal check, because the steps dereference the pointer; the remaining rows are then
        // not run.
        ASSERT_NE(main, nullptr);
        for (const Step& step : c.steps) {
            main->Send(step.message);
            // A step without an answer reads nothing here. The failing read after the loop shows
            // both that no answer was sent and that the connection ended.
            if (step.answer != nullptr) {
                EXPECT_EQ(Result(main->Read()), step.answer);
            }
        }
        // Every case ends the helper: its end of the connection closes.
        EXPECT_TRUE(main->ReadFails());
    }
}

TEST_F(JavaHelperTest, JavaGetsNotFoundWhenTheAnswerIsNoAnswer)
{
    auto main = StartRealHelper(port);
    ASSERT_NE(main, nullptr);
    main->Send(Init(ClassPath()));
    EXPECT_EQ(Result(main->Read()), "OK:");
    // This invoke makes the Java side call back before it is finished, so the next message is not
    // its answer but a request to the main side. The invoke's own answer comes after the test has
    // replied to that request.
    main->Send(Invoke("bridgetest.Samples", "callsUnknown", "abc"));
    const JSON::Element call = main->Read();
    EXPECT_STREQ(JVMWire::Text(call, "result").GetCString(), "C++ Call");
    EXPECT_STREQ(JVMWire::Text(call, "method_name").GetCString(), "NoSuchMethod");
    EXPECT_STREQ(JVMWire::Text(call, "argument").GetCString(), "abc");
    // Answers the callback, not a command. The error reaches the Java method, which catches it and
    // returns a text, so the invoke still ends as OK.
    main->Send(JVMWire::Encode({{"result", MyString("error")}, {"reason", MyString("unknown method NoSuchMethod")}}));
    EXPECT_EQ(Result(main->Read()), "OK:caught NoSuchMethod");
    // The caught error has not ended the helper, unlike the failures in the table test, so it has
    // to be told to stop.
    main->Send(JVMWire::Encode({{"command", MyString("shutdown")}}));
    EXPECT_TRUE(main->ReadFails());
}

TEST_F(JavaHelperTest, OnlyTheMarkerWithExactlyFiveArgumentsIsTheHelperMode)
{
    struct Case {
        std::vector<const wchar_t*> arguments;
        bool helper;
    };
    // In order: one argument too many, one too few, a marker that differs in its last letter, and
    // no arguments at all. Each must be turned down.
    const Case cases[] = {
        {{L"prog", L"JVM_LPEYTRGBSMXU", L"1", L"log", L"0", L"extra"}, false},
        {{L"prog", L"JVM_LPEYTRGBSMXU", L"1", L"log"}, false},
        {{L"prog", L"JVM_LPEYTRGBSMXV", L"1", L"log", L"0"}, false},
        {{L"prog"}, false},
    };
    for (const Case& c : cases) {
        // Owns writable copies of the characters, as argv needs non-const pointers. It must not
        // change size once those pointers are taken.
        std::vector<std::wstring> texts(c.arguments.begin(), c.arguments.end());
        std::vector<wchar_t*> argv;
        for (std::wstring& text : texts)
            argv.push_back(text.data());
        // Starts as true so that the check below proves the call has cleared it.
        bool ok = true;
        EXPECT_EQ(IsJVMSubProcess(static_cast<int>(argv.size()), argv.data(), ok), c.helper);
        EXPECT_FALSE(ok);
    }
    // Every start writes the runtime settings' defaults once.
    EXPECT_EQ(ConfigurationManager::ReadLong("JVM", "ForceStatic"), 0);
    EXPECT_TRUE(ConfigurationManager::ReadString("JVM", "ForceStaticPath").IsEmpty());
}

// At a start without KYL_HOME (the start-up sets it later) the defaults go into the global
// file of the default per-user data folder. Run in a child: a start that ended the process
// would end this program too.
TEST_F(JavaHelperTest, AStartWithoutKylHomeWritesTheDefaultsIntoTheDefaultDataFolder)
{
    const std::string data = env.Work() + "/data";
    // Both changes are made before the fork, so the child inherits them; the data folder then has
    // to be derived from XDG_DATA_HOME.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    unsetenv("KYL_HOME");
    env.DropRegistry();  // as at a start: the helper check makes a registry of its own
    // Output still buffered would otherwise be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A child that hangs is ended by the alarm signal, so waitpid below returns in any case.
        alarm(10);
        std::wstring program = L"prog";
        wchar_t* argv[] = {program.data(), nullptr};
        bool ok = true;
        // _exit leaves out the exit handlers and static destructors the child has inherited from
        // the test program. Status 0 means not the helper mode and ok cleared; anything else the
        // call returns gives 2.
        _exit(!IsJVMSubProcess(1, argv, ok) && !ok ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal, the alarm included, has not exited, so WIFEXITED has to be asked
    // before the status counts.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Compared as a whole, so the blank first line and the order of the keys are part of what is
    // checked.
    EXPECT_EQ(ReadWholeFile(data + "/Zorvane/.Tulvo"), "\n[JVM]\nForceStatic=0\nForceStaticPath=\n");
    // The registry was dropped in this process too, not just in the child.
    env.ResetRegistry();
}

}  // namespace

// The helper reads its messages and writes its answers without the generic JSON path: what
// it gets and sends must be, byte for byte, what Decode and Encode give.
TEST(JavaHelperForms, MessagesReadDirectlyGiveWhatDecodeGives)
{
    const std::string plain(100, 'a');
    // Lengths 7, 8 and 9 lie on either side of eight characters. The rest brings quotes and
    // backslashes, control characters, bytes above 0x7F and a run of 100 plain characters.
    const char* const texts[] = {"", "a", "abcdefg", "abcdefgh", "abcdefghi", "say \"hi\" \\ back /",
                                 "\t\n\r\b\f\x01\x1f\x7f", "caf\xe9 \x80 \x9c \x81 \xff", plain.c_str()};
    std::vector<std::string> payloads;
    for (const char* text : texts)
        for (const size_t at : {size_t(0), size_t(7), size_t(64), size_t(99)}) {
            // The text after `at` plain characters, so that it falls at each point of a run.
            const MyString argument("%s%s", std::string(at, 'x').c_str(), text);
            // Encode writes these, so they have the layout a real message has. Nine texts at four
            // offsets make 36 payloads.
            payloads.push_back(JVMWire::Encode({{"argument", argument},
                                                {"class_path", MyString("bridgetest.Samples")},
                                                {"command", MyString("invoke")}})
                                   .GetCString());
        }
    // Written by hand to reach other input as well: escapes that are unknown or cut short, a
    // repeated key, a compact layout, a message that breaks off. No particular value is expected,
    // just the same one from both ways of reading.
    const char* const written[] = {
        "{}\n",
        "{\n   \"argument\" : \"\\u00e9\\u20AC\\/\\x\\\"\",\n   \"command\" : \"invoke\"\n}\n",
        "{\n   \"argument\" : \"a\\u0000b\",\n   \"command\" : \"invoke\"\n}\n",  // ends at the zero
        "{\n   \"argument\" : \"\\ud83d\\ude00 \\u12\",\n   \"command\" : \"invoke\"\n}\n",  // no code page form
        "{\n   \"argument\" : \"\xd0\x96\",\n   \"command\" : \"invoke\"\n}\n",  // the same, in UTF-8
        "{\n   \"argument\" : \"\xff\xfe\",\n   \"command\" : \"invoke\"\n}\n",  // no UTF-8: Windows-1252
        "{\n   \"argument\" : \"x\",\n   \"argument\" : \"y\"\n}\n",
        "{\"command\":\"invoke\"}",
        "{\n   \"command\" : \"inv",
        "{\n   \"command\" : \"invoke\" \"d\"\n}\n",
        "{\n   \"classpath\" : [\n      \"a\"\n   ],\n   \"command\" : \"init\"\n}\n",
    };
    payloads.insert(payloads.end(), std::begin(written), std::end(written));
    payloads.push_back(std::string("{\n   \"argument\" : \"a") + '\0' + "b\",\n   \"command\" : \"invoke\"\n}\n");
    for (const std::string& payload : payloads) {
        SCOPED_TRACE(payload);
        const JSON::Element decoded = JSON::Element::Decode(JVMWire::FromBytes(payload.data(), payload.size()), false);
        JVMWire::Message message;
        message.Read(payload.data(), static_cast<uint32_t>(payload.size()));
        // "missing" is in none of the payloads, so an absent key is compared as well.
        for (const char* key : {"argument", "command", "class_path", "missing"}) {
            const MyString direct = message.Text(key);
            const MyString generic = JVMWire::Text(decoded, key);
            // Built with their sizes, so a difference behind a zero byte would be noticed too.
            EXPECT_EQ(std::string(direct.GetCString(), direct.Size()), std::string(generic.GetCString(), generic.Size()))
                << key;
        }
        if (message.Decoded().GetType() != JSON::Element::INVALID) {
            EXPECT_EQ(message.Decoded().Encode(false), decoded.Encode(false));
        }
    }
}

TEST(JavaHelperForms, AnswersWrittenDirectlyAreWhatEncodeWrites)
{
    struct Case {
        std::u16string java;   // what the Java method returned
        const char* program;   // the same as the program's text
    };
    // Characters the code page lacks become one question mark each: U+0080 does, while U+20AC
    // becomes the byte 0x80. The emoji is two UTF-16 units but gives a single mark, and the lone
    // surrogate gives one of its own. The last row passes its length of 5, since the literal alone
    // would end at the zero; its answer stops there, at "ab".
    const Case cases[] = {
        {u"", ""},
        {u"echo", "echo"},
        {u"say \"hi\" \\ back /", "say \"hi\" \\ back /"},
        {u"\t\n\r\b\f\x01\x1f\x7f", "\t\n\r\b\f\x01\x1f\x7f"},
        {u"caf\u00e9 \u20ac \u0153 \u0081 \u00ff", "caf\xe9 \x80 \x9c \x81 \xff"},
        {u"caf\u00e9 \u0080 \u0081 \u009d \u00a0 \u00ff", "caf\xe9 ? \x81 \x9d \xa0 \xff"},
        {u"\u0416 \u0080 \U0001F600 \xd83d lone", "? ? ? ? lone"},
        {std::u16string(u"ab\0cd", 5), "ab"},
    };
    // Shared by all calls, so each one must replace what the previous call left instead of
    // appending to it.
    std::string payload;
    for (const Case& c : cases)
        for (const size_t at : {size_t(0), size_t(5), size_t(8), size_t(63), size_t(64), size_t(200)}) {
            // The prefix moves the interesting characters along: with 63 they start at the last
            // place of the first 64 units, with 64 just behind it.
            const std::u16string java = std::u16string(at, u'x') + c.java;
            SCOPED_TRACE(std::string(at, 'x') + c.program);
            JVMWire::EncodeOkResponse(java.data(), java.size(), payload);
            const MyString expected = JVMWire::Encode(
                {{"result", MyString("OK")}, {"response", MyString("%s%s", std::string(at, 'x').c_str(), c.program)}});
            EXPECT_EQ(payload, std::string(expected.GetCString(), expected.Size()));
            // The same text held as Latin-1 bytes, when it can be.
            if (std::all_of(java.begin(), java.end(), [](char16_t unit) { return unit <= 0xFF; })) {
                // Each unit is at most 0xFF, so narrowing keeps its value: U+00E9 becomes the byte
                // 0xE9. The bytes are Latin-1 and not the program's code page, so 0x80 stands for
                // U+0080 here and is still expected as a question mark.
                const std::string latin1(java.begin(), java.end());
                JVMWire::EncodeOkResponse(reinterpret_cast<const unsigned char*>(latin1.data()), latin1.size(), payload);
                EXPECT_EQ(payload, std::string(expected.GetCString(), expected.Size())) << "Latin-1";
            }
        }
}
