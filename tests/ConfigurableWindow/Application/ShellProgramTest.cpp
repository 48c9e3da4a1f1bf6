// The program as it is built: the package it carries, and one run of the program file under
// the test command's X server, ended by SIGTERM.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/ApplicationPackage.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"

extern char** environ;

namespace shellprogramtest {

using Application::ApplicationInformation_t;
using Application::EmbeddedPackage;
using namespace shelltest;

// The information record: what a package may name itself, and what it may not.
TEST(ShellPackage, TheInformationRecordNamesAPlainApplication)
{
    struct Case {
        const char* text;
        bool valid;
        const char* name;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<application name=\"Zorvane\" identifier=\"12\"/>\n", true,
         "Zorvane"},
        {"<application identifier=\"0\" name=\"Cabinet Dupont\"><other/></application>", true, "Cabinet Dupont"},
        {"<application name=\"a.b-c_d\" identifier=\"1\" other=\"kept out\"/>", true, "a.b-c_d"},
        {"<application name=\"Zorvane\"/>", false, ""},
        {"<application identifier=\"1\"/>", false, ""},
        {"<application name=\"../up\" identifier=\"1\"/>", false, ""},
        {"<application name=\"a/b\" identifier=\"1\"/>", false, ""},
        {"<application name=\".hidden\" identifier=\"1\"/>", false, ""},
        {"<application name=\"\" identifier=\"1\"/>", false, ""},
        {"<application name=\"Zorvane\" identifier=\"-1\"/>", false, ""},
        {"<package name=\"Zorvane\" identifier=\"1\"/>", false, ""},
        {"<application name=\"Zorvane\" identifier=\"1\"", false, ""},
        {"name=Zorvane\nidentifier=1\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ApplicationInformation_t information{"kept", "kept"};
        std::string error;
        EXPECT_EQ(EmbeddedPackage::ParseInformation(c.text, information, error), c.valid) << error;
        EXPECT_EQ(information.name, c.valid ? c.name : "kept");
        EXPECT_EQ(error.empty(), c.valid);
    }
}

// The test program carries the program's package as the program does.
TEST(ShellPackage, TheProgramCarriesItsPackage)
{
    EmbeddedPackage package;
    std::string error;
    ASSERT_TRUE(EmbeddedPackage::FromProgram(package, error)) << error;
    EXPECT_EQ(package.information.name, "Zorvane");
    EXPECT_EQ(package.information.identifier, "0");
    EXPECT_NE(package.script.find("CREATE TABLE"), std::string::npos);
}

class ShellProgram : public ShellTest {
protected:
    static std::string Output(const std::string& command)
    {
        std::string text;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return text;
        char chunk[4096];
        size_t read;
        while ((read = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            text.append(chunk, read);
        pclose(pipe);
        return text;
    }

    // Whether the X server shows a top-level window of process `pid` named "Zorvane", of
    // 800 x 500 (other tests of the run may show windows of that name too).
    static bool MainWindowShown(pid_t pid)
    {
        const std::string listing = Output("xwininfo -root -tree 2>/dev/null");
        for (size_t at = listing.find("\"Zorvane\""); at != std::string::npos; at = listing.find("\"Zorvane\"", at + 1)) {
            const size_t begin = listing.rfind('\n', at) + 1;
            const size_t end = listing.find('\n', at);
            const std::string line = listing.substr(begin, end - begin);
            if (line.find(" 800x500+") == std::string::npos)
                continue;
            const size_t idStart = line.find("0x");
            const std::string id = line.substr(idStart, line.find(' ', idStart) - idStart);
            if (Output("xprop -id " + id + " _NET_WM_PID 2>/dev/null").find("= " + std::to_string(pid)) != std::string::npos)
                return true;
        }
        return false;
    }
};

// The built program shows the main window of its installed application; SIGTERM ends it with
// status 0 and the cache whole.
TEST_F(ShellProgram, TheBuiltProgramShowsItsMainWindowAndEndsOnSigterm)
{
    Install();
    pid_t child = -1;
    char* arguments[] = {const_cast<char*>(KYL_TULVO_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&child, KYL_TULVO_PROGRAM, nullptr, nullptr, arguments, environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool shown = false;
    int status = 0;
    bool ended = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        shown = MainWindowShown(child);
        if (!shown && waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(shown);
    if (!ended) {
        kill(child, SIGTERM);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ended && std::chrono::steady_clock::now() < limit) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }
    ASSERT_TRUE(ended) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Value(Cache(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Value(Cache(), "SELECT BackupVersion || '|' || ClientUniqueId FROM TulvoSyncInfo"), "0|0");
}

}  // namespace shellprogramtest
