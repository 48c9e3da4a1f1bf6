// The program as it is built: the package it carries, and runs of the program file under the
// test command's X server, seen and answered through the X server as a user would.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Application/ApplicationPackage.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"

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
    void TearDown() override
    {
        // A program a failed assertion left running goes before its home.
        for (pid_t child : m_children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        ShellTest::TearDown();
    }

    // The built program started on this test's home; its standard output and error go to the
    // file `console` when that is not empty.
    pid_t StartProgram(const std::string& console = std::string())
    {
        pid_t child = -1;
        char* arguments[] = {const_cast<char*>(KYL_TULVO_PROGRAM), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!console.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        EXPECT_EQ(posix_spawn(&child, KYL_TULVO_PROGRAM, &actions, nullptr, arguments, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (child > 0)
            m_children.push_back(child);
        return child;
    }

    // Waits until `child` ended (its wait status in `status`) or `limit` passed.
    bool AwaitEnd(pid_t child, int& status, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                std::erase(m_children, child);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Waits until the X server shows a window of `child` that `wanted` takes, or `child` ended
    // (then `status` holds its wait status) or `limit` passed.
    std::optional<xtest::Shown_t> AwaitShown(pid_t child, const std::function<bool(const xtest::Shown_t&)>& wanted,
                                             int& status, std::chrono::seconds limit = std::chrono::seconds(90))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const xtest::Shown_t& window : m_display.ShownWindows(child))
                if (wanted(window))
                    return window;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::erase(m_children, child);
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    }

    // The built program started on this test's home, once its main window shows; -1 (with a
    // failure) when it does not.
    pid_t StartToMainWindow(const std::string& console = std::string())
    {
        const pid_t child = StartProgram(console);
        int status = 0;
        if (child > 0 && AwaitShown(child, &IsMainWindow, status))
            return child;
        ADD_FAILURE() << "no main window; wait status " << status;
        return -1;
    }

    // The program's main window: "Zorvane", 800 x 500 (other tests of the run may show windows
    // of that name too, hence the process).
    static bool IsMainWindow(const xtest::Shown_t& window)
    {
        return window.title == "Zorvane" && window.width == 800 && window.height == 500;
    }

    // Sends SIGTERM to `child` and checks that it ends with status 0 (SIGKILL past 30 s).
    void EndsOnSigterm(pid_t child)
    {
        kill(child, SIGTERM);
        int status = 0;
        const bool ended = AwaitEnd(child, status, std::chrono::seconds(30));
        ASSERT_TRUE(ended) << "the program did not end on SIGTERM";
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    xtest::Display_t m_display;

private:
    std::vector<pid_t> m_children;
};

// The built program shows the main window of its installed application; SIGTERM ends it with
// status 0 and the cache whole.
TEST_F(ShellProgram, TheBuiltProgramShowsItsMainWindowAndEndsOnSigterm)
{
    Install();
    const pid_t child = StartToMainWindow();
    ASSERT_GT(child, 0);
    EndsOnSigterm(child);
    EXPECT_EQ(Value(Cache(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Value(Cache(), "SELECT BackupVersion || '|' || ClientUniqueId FROM TulvoSyncInfo"), "0|0");
}

// Whether `child` holds a descriptor of the single-instance lock file under its name (not one
// the cleanup of the private temporary folder unlinked).
bool HoldsLiveLock(pid_t child)
{
    const std::filesystem::path descriptors = "/proc/" + std::to_string(child) + "/fd";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, ignored)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.ends_with("/Zorvane.lock"))
            return std::filesystem::exists(target);
    }
    return false;
}

// A second program on the same application, while the first runs: the box of the other
// instance (the user closes it), status 2, and no second main window; the first keeps its
// lock through every cleanup of the private temporary folder and goes on.
TEST_F(ShellProgram, ASecondProgramOnTheSameApplicationEndsWithStatus2)
{
    Install();
    const pid_t first = StartToMainWindow();
    ASSERT_GT(first, 0);
    int status = 0;
    EXPECT_TRUE(HoldsLiveLock(first));

    const pid_t second = StartProgram();
    ASSERT_GT(second, 0);
    const std::optional<xtest::Shown_t> box = AwaitShown(
        second, [](const xtest::Shown_t& window) { return window.title == "Zorvane"; }, status,
        std::chrono::seconds(60));
    ASSERT_TRUE(box) << "the second program showed no box; wait status " << status;
    EXPECT_FALSE(IsMainWindow(*box)) << "the second program opened a main window";
    m_display.Close(box->id);
    ASSERT_TRUE(AwaitEnd(second, status, std::chrono::seconds(30))) << "the second program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);

    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first program ended";
    EXPECT_TRUE(HoldsLiveLock(first));
    EndsOnSigterm(first);
}

// An error that reaches the top (here a cache whose table of window types is gone) shows its
// box; SIGTERM or SIGINT then ends the program by the exit road, the box answered as its close
// box would, with the error's status.
TEST_F(ShellProgram, ASignalEndsTheProgramWhileTheTopLevelErrorIsShown)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Install();
        Execute(Cache(), "DROP TABLE ConfigurableWindowWindowType");
        const pid_t child = StartProgram();
        ASSERT_GT(child, 0);
        int status = 0;
        const std::optional<xtest::Shown_t> box = AwaitShown(
            child, [](const xtest::Shown_t& window) { return window.title == "Problème de l'application"; }, status);
        ASSERT_TRUE(box) << "no error box; wait status " << status;
        kill(child, signal);
        ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end on the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::filesystem::remove_all(ApplicationFolder());
    }
}

// The section of the main window's geometry in the application's configuration.
constexpr const char* kMainWindowSection = "MainWindow";

// The lines of the application's exception log that report an exception.
std::vector<std::string> ExceptionLines(const std::filesystem::path& application)
{
    std::vector<std::string> lines;
    std::ifstream log(application / "exceptions.log");
    for (std::string line; std::getline(log, line);)
        if (line.find(" : EXCEPTION : ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Settings a user edited into something that is no number (the debug switch, the main
// window's geometry): each is logged and taken as its default, and the main window opens.
TEST_F(ShellProgram, UnreadableNumericSettingsTakeTheirDefaults)
{
    Install();
    {
        std::ofstream configuration(ApplicationFolder() / "config.txt", std::ios::app);
        configuration << "[HTML_DEBUG]\nEnable=yes\n[" << kMainWindowSection
                      << "]\nXSize=wide\nYSize=\nXPos=0\nYPos=0\nIsFullScreen=no\n";
    }
    const pid_t child = StartToMainWindow();
    ASSERT_GT(child, 0);
    EndsOnSigterm(child);
    std::string log;
    for (const std::string& line : ExceptionLines(ApplicationFolder()))
        log += line + "\n";
    for (const char* value : {": yes", ": wide", ": no"})
        EXPECT_NE(log.find(std::string("unable to convert value to long ") + value), std::string::npos) << log;
}

// A fresh application starts and ends without an exception in its log.
TEST_F(ShellProgram, AFreshApplicationLogsNoException)
{
    Install();
    const pid_t child = StartToMainWindow();
    ASSERT_GT(child, 0);
    EndsOnSigterm(child);
    EXPECT_EQ(ExceptionLines(ApplicationFolder()), std::vector<std::string>());
}

// Every row of the cache's meta-model tables, each as the text of its columns, by table.
std::map<std::string, std::vector<std::string>> MetaModelRows(const std::filesystem::path& cache)
{
    std::map<std::string, std::vector<std::string>> rows;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(cache.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << cache;
        sqlite3_close(connection);
        return rows;
    }
    const auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
    };
    std::vector<std::string> tables;
    each("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'ConfigurableWindow%'",
         [&](sqlite3_stmt* statement) { tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))); });
    for (const std::string& table : tables) {
        std::vector<std::string>& kept = rows[table];
        each("SELECT * FROM " + table + " ORDER BY entry_id", [&](sqlite3_stmt* statement) {
            std::string text;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* value = sqlite3_column_text(statement, i);
                text += std::string(i > 0 ? ", " : "") + (value != nullptr ? reinterpret_cast<const char*>(value) : "NULL");
            }
            kept.push_back(text);
        });
    }
    sqlite3_close(connection);
    return rows;
}

// A first start on a new cache finds every table type it needs among the creation script's
// rows: it writes none of its own.
TEST_F(ShellProgram, AFirstStartOnANewCacheWritesNoMetaModelRow)
{
    Install();
    const auto before = MetaModelRows(Cache());
    ASSERT_FALSE(before.empty());
    const pid_t child = StartToMainWindow();
    ASSERT_GT(child, 0);
    EndsOnSigterm(child);
    const auto after = MetaModelRows(Cache());
    for (const auto& [table, rows] : after) {
        const auto was = before.find(table);
        const std::vector<std::string> none;
        const std::vector<std::string>& old = was != before.end() ? was->second : none;
        for (const std::string& row : rows)
            EXPECT_NE(std::find(old.begin(), old.end(), row), old.end()) << table << " gained or changed: " << row;
        EXPECT_EQ(rows.size(), old.size()) << table;
    }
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
        const pid_t child = StartToMainWindow(console.string());
        ASSERT_GT(child, 0);
        EndsOnSigterm(child);
        std::ifstream in(console, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("cache miss") != std::string::npos, c.debugLines) << text;
    }
}

// The toolkit's critical messages among the lines of `console` ("Gtk-CRITICAL **: ...": a
// sizer asked to fit less than its minimum gives GTK negative sizes).
std::vector<std::string> ToolkitCriticals(const std::filesystem::path& console)
{
    std::vector<std::string> found;
    std::ifstream in(console, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (line.find("-CRITICAL **") != std::string::npos)
            found.push_back(line);
    return found;
}

// The built program starts without a toolkit critical on its console: on a fresh home (the
// wizard, then its close box), and on a made application in a user's and in an
// administrator's start (the main window, then SIGTERM).
TEST_F(ShellProgram, TheBuiltProgramStartsWithoutAToolkitCritical)
{
    struct Case {
        const char* what;
        const char* adminMode;  // null: a fresh home
    };
    const Case cases[] = {{"a fresh home", nullptr}, {"a user's start", "0"}, {"an administrator's start", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationFolder(), ignored);
        if (c.adminMode != nullptr) {
            Install();
            std::ofstream(ApplicationFolder() / "config.txt", std::ios::binary)
                << "[General]\nData_Dir=.\nAdminMode=" << c.adminMode << "\n";
        }
        const std::filesystem::path console = Home() / "console.txt";
        const pid_t child = StartProgram(console.string());
        ASSERT_GT(child, 0);
        int status = 0;
        const std::optional<xtest::Shown_t> shown = AwaitShown(child, [&](const xtest::Shown_t& window) {
            return c.adminMode != nullptr ? IsMainWindow(window) : window.title == "Zorvane";
        }, status);
        ASSERT_TRUE(shown) << "nothing shown; wait status " << status;
        // What the first layouts and idle passes write comes after the window maps.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (c.adminMode != nullptr) {
            EndsOnSigterm(child);
        } else {
            m_display.Close(shown->id);
            ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end";
        }
        EXPECT_EQ(ToolkitCriticals(console), std::vector<std::string>());
    }
}

}  // namespace shellprogramtest
