/*
 * Runs real programs and generated shell scripts through MySystem and compares exit codes,
 * captured output, blocker calls and recorded arguments with fixed expectations. Where a program
 * is not waited for, a script made by Recorder writes down its arguments, WaitFor polls for that
 * file, and its bytes then show the exact argument list. The blocker, the file opener and the
 * elevation program are set through static calls and outlive a test, so the fixture puts them back
 * after each one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "SystemTestSupport.h"
#include "Utilities/MySystem.h"
#include "Utilities/Platform/ProcessLauncher.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Backslashes count only before a double quote. Three and a quote give one backslash and a literal
// quote; two and a quote give one backslash and open a quoted part; those in C:\dir\file.txt stay
// as they are. Shell characters such as ; $ | and > are ordinary text.
TEST(SplitCommandLine, WindowsRulesAndNothingElse) {
    const struct {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"a;b $HOME `id` | > *", {"a;b", "$HOME", "`id`", "|", ">", "*"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::SplitCommandLine(c.line), c.arguments) << c.line;
}

class MySystemTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too. Without it the next test would inherit a blocker or a script
    // path from this one.
    void TearDown() override {
        MySystem::SetInterfaceBlocker(nullptr);
        MySystem::SetFileOpenProgram("xdg-open");
        MySystem::SetElevationProgram("/usr/bin/pkexec");
    }

    // An executable script at `name` that writes its arguments, one a line, to `output`,
    // after sleeping `delay` seconds.
    std::string Recorder(const std::string& name, const std::string& output, const char* delay = "0") {
        const std::string path = m_folder / name;
        // The arguments go to a .part file that is renamed last, so once the output exists it
        // holds the whole list. Written in place, it could be seen by WaitFor while still empty.
        // The quoted "$@" keeps an argument with blanks on one line.
        WriteBytes(path, std::string("#!/bin/sh\nsleep ") + delay + "\nprintf '%s\\n' \"$@\" > " +
                             testsupport::Quoted(output) + ".part\nmv " + testsupport::Quoted(output) + ".part " +
                             testsupport::Quoted(output) + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Polls up to 500 times, 10 ms apart, so it gives up after about five seconds.
    static bool WaitFor(const std::string& path) {
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Looks once more, for a file that appeared during the last sleep.
        return fs::exists(path);
    }
    // The text is passed as an argument of "%s" because MyString takes a format: a percent sign in
    // a path would otherwise start a conversion.
    MyString Text(const std::string& text) { return MyString("%s", text.c_str()); }

    testsupport::TemporaryFolder m_folder;
};

// A program that ends by a signal gives 128 plus its number, here 143 for SIGTERM. A program that
// cannot be started gives -1, which no exit code from 0 to 255 can be mistaken for.
TEST_F(MySystemTest, ExitCodesAndStartFailures) {
    const struct {
        const char* command;
        const char* arguments;
        int32_t expected;
    } cases[] = {
        {"/bin/true", "", 0},
        {"/bin/false", "", 1},
        {"/bin/sh", "-c \"exit 7\"", 7},
        {"/bin/sh", "-c \"kill -TERM $$\"", 128 + 15},
        {"true", "", 0},  // searched in PATH
        {"/no/such/program", "", -1},
        {"", "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MySystem::ExecuteCommand(c.command, c.arguments, true, false), c.expected) << c.command << " " << c.arguments;
    // The file exists but has no execute bit, so it must count as a failed start like a missing
    // one.
    const std::string plain = m_folder / "not-executable";
    WriteBytes(plain, "#!/bin/sh\n");
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(MySystem::ExecuteCommand(Text(plain), "", true, false), -1);
}

// CR LF becomes LF and one final line end is dropped: one, two CR LF, three and two line feeds
// come back with a single line feed at the end. The backslash sequences reach printf unexpanded,
// so the program produces the line ends.
TEST_F(MySystemTest, OutputIsCollectedWithoutAnyShell) {
    const struct {
        const char* command;
        MyString arguments;
        MyString output;
    } cases[] = {
        {"/bin/echo", "a;b \"x  y\" $HOME `id` && rm -rf /nothing", "a;b x  y $HOME `id` && rm -rf /nothing"},
        {"/usr/bin/printf", "\"one\\ntwo\\r\\nthree\\n\\n\"", "one\ntwo\nthree\n"},
        {"/usr/bin/printf", "\"no newline\"", "no newline"},
        {"/bin/echo", "caf\xE9 \x80", "caf\xE9 \x80"},  // UTF-8 on the way out and back
        {"/bin/sh", "-c \"printf '\\377\\376'\"", "\xFF\xFE"},  // not UTF-8: kept as bytes
        {"/bin/true", "", ""},
    };
    for (const auto& c : cases) {
        // Starts with other text, so the cases without output, and the failed start below, show
        // that the result is replaced rather than appended to or left alone.
        MyString output("stale");
        EXPECT_EQ(MySystem::ExecuteCommandAndGetOutput(output, c.command, c.arguments), 0) << c.command;
        EXPECT_EQ(output, c.output) << c.arguments.GetCString();
    }
    MyString output("stale");
    EXPECT_EQ(MySystem::ExecuteCommandAndGetOutput(output, "/no/such/program", ""), -1);
    EXPECT_TRUE(output.IsEmpty());
}

TEST_F(MySystemTest, CommandPathWithBlanksIsQuotedUnlessAlreadyQuoted) {
    fs::create_directories(m_folder / "with blank");
    const std::string program = m_folder / "with blank/my echo";
    // The copy keeps the permission bits of /bin/echo, so it can be run from its new path.
    fs::copy_file("/bin/echo", program);
    MyString output;
    EXPECT_EQ(MySystem::ExecuteCommandAndGetOutput(output, Text(program), "hello"), 0);
    EXPECT_EQ(output, MyString("hello"));
    EXPECT_EQ(MySystem::ExecuteCommand(Text(program), "x", true, false), 0);
    EXPECT_EQ(MySystem::ExecuteCommand(Text("\"" + program + "\""), "x", true, false), 0);
    // Given already quoted, the text is taken as it stands: a quoted program and its arguments.
    EXPECT_EQ(MySystem::ExecuteCommand(Text("\"/bin/sh\" -c \"exit 4\""), "", true, false), 4);
}

// Global because the blocker is a plain function pointer, which can carry no object of the test
// with it.
std::vector<bool> blockerCalls;
void RecordBlock(bool block) { blockerCalls.push_back(block); }

// Without the flag the blocker is not called; with it there is one true before and one false after
// the wait. Direct calls of BlockMouseAndKeyboard add to the same list, hence four values at the
// end.
TEST_F(MySystemTest, InterfaceIsBlockedAroundTheWaitWhenAsked) {
    blockerCalls.clear();
    MySystem::SetInterfaceBlocker(&RecordBlock);
    EXPECT_EQ(MySystem::ExecuteCommand("/bin/true", "", true, false), 0);
    EXPECT_TRUE(blockerCalls.empty());
    EXPECT_EQ(MySystem::ExecuteCommand("/bin/true", "", true, true), 0);
    EXPECT_EQ(blockerCalls, (std::vector<bool>{true, false}));
    MySystem::BlockMouseAndKeyboard(true);
    MySystem::BlockMouseAndKeyboard(false);
    EXPECT_EQ(blockerCalls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(MySystemTest, NoWaitStartsAndReturns) {
    const std::string output = m_folder / "started";
    // The half second of sleep leaves time to check that the call came back first; with no delay
    // the file could already be there.
    const std::string script = Recorder("background", output, "0.5");
    MySystem::ExecuteNoWait(Text(script), "one \"two words\"");
    EXPECT_FALSE(fs::exists(output));  // returned while the program still sleeps
    ASSERT_TRUE(WaitFor(output));
    EXPECT_EQ(ReadBytes(output), "one\ntwo words\n");
    MySystem::ExecuteNoWait("/no/such/program", "");  // reports nothing
}

// The elevation program here is a Recorder script, so nothing is elevated and its file tells
// whether it was started. The refused commands must give -1 without the script running.
TEST_F(MySystemTest, ElevationRunsOnlyAFixedAbsoluteProgram) {
    const std::string output = m_folder / "elevated";
    EXPECT_FALSE(MySystem::SetElevationProgram("pkexec"));
    ASSERT_TRUE(MySystem::SetElevationProgram(Text(Recorder("elevate", output))));

    EXPECT_EQ(MySystem::ExecuteCommandAsAdmin("true", "", false), -1);
    EXPECT_EQ(MySystem::ExecuteCommandAsAdmin("bin/true", "", false), -1);
    EXPECT_EQ(MySystem::ExecuteCommandAsAdmin("/no/such/program", "", false), -1);
    const std::string plain = m_folder / "not-executable";
    WriteBytes(plain, "#!/bin/sh\n");
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(MySystem::ExecuteCommandAsAdmin(Text(plain), "", false), -1);
    EXPECT_FALSE(fs::exists(output));

    // The quotes around the command are removed before it is handed on, so the script sees the
    // bare path first and then the two split arguments.
    EXPECT_EQ(MySystem::ExecuteCommandAsAdmin("\"/bin/true\"", "--flag \"a b\"", false), 0);
    ASSERT_TRUE(WaitFor(output));
    EXPECT_EQ(ReadBytes(output), "/bin/true\n--flag\na b\n");

    // Setting checks that the path is absolute, not that the program exists; the missing program
    // shows when a command is run.
    ASSERT_TRUE(MySystem::SetElevationProgram("/no/such/elevation"));
    EXPECT_EQ(MySystem::ExecuteCommandAsAdmin("/bin/true", "", false), -1);
}

// OpenFile returns while the opener still runs for archive.zip and for a file named just zip, and
// waits for the others. The comparison minds case, so ARCHIVE.ZIP is waited for.
TEST_F(MySystemTest, OpenFileHandsTheFullNameAsOneArgument) {
    const struct {
        const char* name;
        bool waits;
    } cases[] = {
        {"report; rm -rf x \"$(id)\".pdf", true},
        {"archive.zip", false},
        {"ARCHIVE.ZIP", true},
        {"zip", false},
        {"-option.txt", true},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A number in the name gives each case its own file, so that one left by an earlier case
        // cannot satisfy WaitFor.
        const std::string output = m_folder / ("opened" + std::to_string(index++));
        MySystem::SetFileOpenProgram(Text(Recorder("opener", output, "0.3")));
        const MyFileSystemAccess::FileName_t file{c.name, Text(m_folder.Path())};
        EXPECT_TRUE(MySystem::OpenFile(file)) << c.name;
        // The script sleeps 0.3 seconds before writing: the file is there on return only if the
        // call waited for the opener.
        EXPECT_EQ(fs::exists(output), c.waits) << c.name;
        ASSERT_TRUE(WaitFor(output)) << c.name;
        EXPECT_EQ(ReadBytes(output), m_folder / c.name + "\n") << c.name;
    }
    const MyFileSystemAccess::FileName_t relative{"x.txt", "-dir"};
    const std::string output = m_folder / "relative";
    MySystem::SetFileOpenProgram(Text(Recorder("opener", output)));
    EXPECT_TRUE(MySystem::OpenFile(relative));
    EXPECT_EQ(ReadBytes(output), "./-dir/x.txt\n");  // read as a file, not as an option

    // A start failure is reported as false on both ways, the one that waits (a.txt) and the one
    // that does not (a.zip).
    MySystem::SetFileOpenProgram("/no/such/opener");
    EXPECT_FALSE(MySystem::OpenFile(MyFileSystemAccess::FileName_t{"a.txt", Text(m_folder.Path())}));
    EXPECT_FALSE(MySystem::OpenFile(MyFileSystemAccess::FileName_t{"a.zip", Text(m_folder.Path())}));
}

}  // namespace
