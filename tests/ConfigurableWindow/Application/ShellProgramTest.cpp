// The program as it is built: the package it carries, and one run of the program file under
// the test command's X server, ended by SIGTERM.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

    // What one run of the built program did: whether its main window showed, and its wait
    // status (`ended` false when it had to be killed).
    struct Run_t {
        bool shown = false;
        bool ended = false;
        int status = 0;
    };
    // Runs the built program until its main window shows, then sends SIGTERM; its standard
    // output and error go to the file `console` when that is not empty.
    static Run_t RunUntilShown(const std::string& console = std::string())
    {
        Run_t run;
        pid_t child = -1;
        char* arguments[] = {const_cast<char*>(KYL_TULVO_PROGRAM), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!console.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        const int spawned = posix_spawn(&child, KYL_TULVO_PROGRAM, &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0)
            return run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!run.shown && std::chrono::steady_clock::now() < deadline) {
            run.shown = MainWindowShown(child);
            if (!run.shown && waitpid(child, &run.status, WNOHANG) == child) {
                run.ended = true;
                break;
            }
            if (!run.shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!run.ended) {
            kill(child, SIGTERM);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!run.ended && std::chrono::steady_clock::now() < limit) {
                run.ended = waitpid(child, &run.status, WNOHANG) == child;
                if (!run.ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!run.ended) {
                kill(child, SIGKILL);
                waitpid(child, &run.status, 0);
            }
        }
        return run;
    }
};

// The built program shows the main window of its installed application; SIGTERM ends it with
// status 0 and the cache whole.
TEST_F(ShellProgram, TheBuiltProgramShowsItsMainWindowAndEndsOnSigterm)
{
    Install();
    const Run_t run = RunUntilShown();
    EXPECT_TRUE(run.shown);
    ASSERT_TRUE(run.ended) << "the program did not end on SIGTERM";
    const int status = run.status;
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Value(Cache(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Value(Cache(), "SELECT BackupVersion || '|' || ClientUniqueId FROM TulvoSyncInfo"), "0|0");
}

// The console carries the toolkit's debug lines (the sizers' cache misses among them) only
// when the application's "LogLevel" puts the default level at DEBUG.
TEST_F(ShellProgram, TheConsoleShowsDebugLinesOnlyAtTheDebugLevel)
{
    struct Case {
        const char* levels;
        bool debugLines;
    };
    const Case cases[] = {{nullptr, false}, {"DEFAULT:ERROR", false}, {"DEFAULT:INFO", false}, {"DEFAULT:DEBUG", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels != nullptr ? c.levels : "no LogLevel");
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationFolder(), ignored);
        Install();
        std::ofstream(ApplicationFolder() / "config.txt", std::ios::binary)
            << "[General]\nData_Dir=.\n" << (c.levels != nullptr ? std::string("LogLevel=") + c.levels + "\n" : "");
        const std::filesystem::path console = Home() / "console.txt";
        const Run_t run = RunUntilShown(console.string());
        EXPECT_TRUE(run.shown);
        EXPECT_TRUE(run.ended);
        std::ifstream in(console, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("cache miss") != std::string::npos, c.debugLines) << text;
    }
}

}  // namespace shellprogramtest
