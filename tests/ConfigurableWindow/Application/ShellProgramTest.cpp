// The program as it is built: the package it carries, and runs of the program file under the
// test command's X server, seen and answered through the X server as a user would.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Application/ApplicationPackage.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/DateSelectionElement.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/Application/TalkingProcess.h"
#include "tests/ConfigurableWindow/Lua/BusyBoxAnswer.h"
#include "tests/ConfigurableWindow/Lua/ScriptProcesses.h"
#include "tests/ConfigurableWindow/Lua/TerminalSession.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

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

    // The built program (or `program`) started on this test's home; its standard output and
    // error go to the file `console` when that is not empty. `changes` alters its environment: "NAME=value"
    // sets a variable, a bare "NAME" leaves it out.
    pid_t StartProgram(const std::string& console = std::string(), const std::vector<std::string>& changes = {},
                       const std::string& program = KYL_TULVO_PROGRAM)
    {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            const std::string name = text.substr(0, text.find('='));
            if (std::none_of(changes.begin(), changes.end(), [&](const std::string& change) {
                    return change.substr(0, change.find('=')) == name;
                }))
                variables.push_back(text);
        }
        for (const std::string& change : changes)
            if (change.find('=') != std::string::npos)
                variables.push_back(change);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        pid_t child = -1;
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!console.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (child > 0)
            m_children.push_back(child);
        return child;
    }

    // Whether `child` has ended (its wait status then in `status`), without waiting.
    bool Ended(pid_t child, int& status)
    {
        if (waitpid(child, &status, WNOHANG) != child)
            return false;
        std::erase(m_children, child);
        return true;
    }

    // Waits until `child` ended (its wait status in `status`) or `limit` passed.
    bool AwaitEnd(pid_t child, int& status, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Ended(child, status))
                return true;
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

    // A second start's box, "Zorvane": the window of `second` once it shows, or none (then
    // `status` may hold the program's wait status).
    std::optional<xtest::Shown_t> AwaitSecondStartsBox(pid_t second, int& status)
    {
        return AwaitShown(
            second, [](const xtest::Shown_t& window) { return window.title == "Zorvane"; }, status,
            std::chrono::seconds(60));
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

    // A question of the toolkit's box with the default caption: it has no title, and the splash
    // card is the program's other untitled window.
    static bool IsQuestion(const xtest::Shown_t& window)
    {
        return window.title.empty() && !(window.width == 420 && window.height == 180);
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

    // Whether `child` shows its main window on the X server `display` within 90 s (then `status`
    // may hold its wait status). On a connection of its own, closed on return: this process never
    // meets that display's loss.
    bool AwaitMainWindowOn(const std::string& display, pid_t child, int& status)
    {
        xtest::Display_t watching(display);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline && !Ended(child, status)) {
            for (const xtest::Shown_t& window : watching.ShownWindows(child))
                if (IsMainWindow(window))
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // The main window's view given a calendar whose stored script (a designer's row, or one a
    // synchronisation wrote) runs while the window is made: `script`.
    void StoreCalendarScript(const std::string& script)
    {
        ConfigurableWindow::Element::ElementConfiguration_t record;
        record.name = MyString("Calendrier");
        Buffer blob = viewdef::WriteElementRecord(record);
        Buffer section(100u);
        section << ConfigurableWindow::DateSelection::VERSION;
        MyString("%s", script.c_str()).Serialise(section);
        blob.PushPod(section.GetSize(), section.GetDataPtr());
        std::string hex;
        for (uint32_t i = 0; i < blob.GetSize(); ++i) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", blob.GetDataPtr()[i]);
            hex += digits;
        }
        // At the top of the packaged view (window entry 1), beside its box, as a designer's
        // client writes the row.
        Execute(Cache(), "INSERT INTO ConfigurableWindowGUISpecialEntry (entry_id, SpecialEntryType, "
                         "WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, ParentGUISizerID_BV, "
                         "ParentGUISizerID_CID, ParentGUISizerID_CEID, DisplayOrder, DisplayData, DbSyncID, "
                         "DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, "
                         "DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, "
                         "DbSyncLastModifiedTimeStamp, DbSyncShallDelete, DbSyncLocallyDeleted, "
                         "DbSyncLocallyModified, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                         "DbSyncFKClientEntryId) VALUES (1, -6, 0, 0, 1, -1, -1, -1, 1, X'" +
                             hex + "', -1, -1, -1, -1, 0, 0, -1, -1, 0, 0, 1, 0, 0, 1)");
    }

    // One case of a table on a new application: the one before removed, and the file `marker`
    // (below the home), which the case's stored script writes once it runs (MarkTheRun); answers
    // its path.
    std::filesystem::path NewApplicationForACase(const char* marker)
    {
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationFolder(), ignored);
        const std::filesystem::path path = Home() / marker;
        std::filesystem::remove(path, ignored);
        Install();
        return path;
    }

    // The script line that writes `marker`.
    static std::string MarkTheRun(const std::filesystem::path& marker)
    {
        return "io.open('" + marker.string() + "', 'w'):close()\n";
    }

    // Whether the stored script wrote `marker` within a minute; the log when it did not.
    ::testing::AssertionResult ScriptRan(const std::filesystem::path& marker);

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
    const std::optional<xtest::Shown_t> box = AwaitSecondStartsBox(second, status);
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

// Under a window manager (openbox) a second start's box comes above the running main window,
// which had the focus, and takes the focus; it stays above when the user goes back to the main
// window (a task bar's choice raises it) while the box waits.
TEST_F(ShellProgram, ASecondStartsBoxShowsAboveEveryWindowAndTakesTheFocusUnderAWindowManager)
{
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    xtest::UsingDisplay using_(m_display, managed.Name());
    Install();
    const pid_t first = StartProgram();
    ASSERT_GT(first, 0);
    int status = 0;
    const std::optional<xtest::Shown_t> main = AwaitShown(first, &IsMainWindow, status);
    ASSERT_TRUE(main) << "no main window; wait status " << status;
    // Whether `held` holds within a few seconds, the window manager's answers being asynchronous.
    const auto within = [](const std::function<bool()>& held) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!held() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return held();
    };
    const auto above = [&](unsigned long top, unsigned long below) {
        const std::vector<unsigned long> stack = m_display.Stacking();
        const auto at = [&](unsigned long id) { return std::find(stack.begin(), stack.end(), id) - stack.begin(); };
        return at(top) < static_cast<long>(stack.size()) && at(below) < at(top);
    };
    m_display.Activate(main->id);
    ASSERT_TRUE(within([&] { return m_display.Active() == main->id; })) << "the main window never had the focus";

    const pid_t second = StartProgram();
    ASSERT_GT(second, 0);
    const std::optional<xtest::Shown_t> box = AwaitSecondStartsBox(second, status);
    ASSERT_TRUE(box) << "the second program showed no box; wait status " << status;
    EXPECT_TRUE(within([&] { return m_display.Active() == box->id; }))
        << "the box does not have the focus: window " << m_display.Active() << " has it";
    EXPECT_TRUE(within([&] { return above(box->id, main->id); })) << "the box opened below the main window";

    m_display.Activate(main->id);
    EXPECT_TRUE(within([&] { return m_display.Active() == main->id; })) << "the main window was not activated";
    EXPECT_TRUE(above(box->id, main->id)) << "the main window went over the box";

    m_display.Close(box->id);
    ASSERT_TRUE(AwaitEnd(second, status, std::chrono::seconds(30))) << "the second program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EndsOnSigterm(first);
}

// Twenty programs started at once on one application: exactly one shows its main window; each
// other one shows the box of the other instance (the user closes it) and ends with status 2.
TEST_F(ShellProgram, TwentyStartsAtOnceLeaveOneProgram)
{
    Install();
    constexpr size_t kStarts = 20;
    std::vector<pid_t> starts;
    for (size_t i = 0; i < kStarts; ++i) {
        starts.push_back(StartProgram());
        ASSERT_GT(starts.back(), 0);
    }
    std::set<pid_t> running;
    std::map<pid_t, int> ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (running.size() + ended.size() < kStarts && std::chrono::steady_clock::now() < deadline) {
        for (const pid_t child : starts) {
            if (running.count(child) != 0 || ended.count(child) != 0)
                continue;
            int status = 0;
            if (Ended(child, status)) {
                ended[child] = status;
                continue;
            }
            for (const xtest::Shown_t& window : m_display.ShownWindows(child)) {
                if (IsMainWindow(window))
                    running.insert(child);
                else if (window.title == "Zorvane" && window.width < 800)
                    m_display.Close(window.id);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(running.size(), 1u);
    EXPECT_EQ(ended.size(), kStarts - 1);
    for (const auto& [child, status] : ended) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "wait status " << status;
    }
    for (const pid_t child : running) {
        EXPECT_TRUE(HoldsLiveLock(child));
        EndsOnSigterm(child);
    }
}

// An error that reaches the top (here a cache whose table of window types is gone) shows its
// box; SIGTERM or SIGINT then ends the program by the exit path, the box answered as its close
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

// The built program on an X server of its own, killed once the main window shows: the program
// ends with status 1 (not as the toolkit ends it, unsaid), its log saying the display's loss and
// the end, the cache whole.
TEST_F(ShellProgram, TheBuiltProgramWhoseDisplayIsKilledSaysSoAndEndsWithStatus1)
{
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    Install();
    const pid_t child = StartProgram(std::string(), {"DISPLAY=" + managed.Name()});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(AwaitMainWindowOn(managed.Name(), child, status)) << "no main window; wait status " << status;
    kill(managed.ServerProcess(), SIGKILL);
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program went on without its display";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream log(ApplicationFolder() / "exceptions.log");
    int lost = 0;
    int ends = 0;
    for (std::string line; std::getline(log, line);) {
        lost += line.find(" : ERROR : Application : Application : the connection to the display " + managed.Name() +
                          " was lost") != std::string::npos;
        ends += line.find(" : ERROR : Application : Application : End (status 1), the display lost") != std::string::npos;
    }
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Value(Cache(), "PRAGMA integrity_check"), "ok");
}

// Starts after the first find the log there and open it again, twice each: it gains no empty line.
TEST_F(ShellProgram, StartsAgainAddNoEmptyLineToTheLog)
{
    Install();
    for (int start = 0; start < 3; ++start) {
        const pid_t child = StartToMainWindow();
        ASSERT_GT(child, 0);
        EndsOnSigterm(child);
    }
    std::ifstream log(ApplicationFolder() / "exceptions.log");
    ASSERT_TRUE(log.is_open());
    int number = 0;
    for (std::string line; std::getline(log, line);) {
        ++number;
        EXPECT_FALSE(line.empty()) << "line " << number << " of the log is empty";
    }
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

// The application's exception log, whole.
std::string LogText(const std::filesystem::path& application)
{
    std::ifstream in(application / "exceptions.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits until `done` holds (looked at every 50 ms) or `limit` passed.
bool AwaitCondition(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Waits until `file` exists or `limit` passed.
bool AwaitFile(const std::filesystem::path& file, std::chrono::seconds limit)
{
    return AwaitCondition([&] { return std::filesystem::exists(file); }, limit);
}

::testing::AssertionResult ShellProgram::ScriptRan(const std::filesystem::path& marker)
{
    if (AwaitFile(marker, std::chrono::seconds(60)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the script did not run\n" << LogText(ApplicationFolder());
}

// The status of a start whose stored script was stopped (as on the user's Yes).
constexpr int kStoppedStartScriptStatus = 1;

// SIGTERM while a stored script loops without end, before its runaway question and while the
// question is shown: the script ends as on the user's Yes, and the program by its exit path,
// within the script's bound plus 2 s, with the status of a start whose script was stopped.
TEST_F(ShellProgram, ASignalEndsARunawayScriptAndThenTheProgramByItsExitPath)
{
    struct Case {
        const char* what;
        bool question;  // the signal waits for the question
    };
    const Case cases[] = {{"while it runs", false}, {"while its question is shown", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path running = NewApplicationForACase("running");
        LogAtInfo();
        StoreCalendarScript(MarkTheRun(running) + "while true do end");
        const pid_t child = StartProgram();
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_TRUE(ScriptRan(running));
        if (c.question) {
            const std::optional<xtest::Shown_t> question =
                AwaitShown(child, &IsQuestion, status, std::chrono::seconds(30));
            ASSERT_TRUE(question) << "no question; wait status " << status;
        }
        const auto signalled = std::chrono::steady_clock::now();
        kill(child, SIGTERM);
        // The bound (5 s) plus 2 s, and the question when it was not shown yet.
        ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(7))) << "the program did not end on SIGTERM";
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(7));
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), kStoppedStartScriptStatus);
        const std::string log = LogText(ApplicationFolder());
        EXPECT_NE(log.find("script stopped"), std::string::npos) << log;
        EXPECT_NE(log.find("Application : End"), std::string::npos) << log;
    }
}

// A start with one of its helper programs missing (a copy of the program whose late folder holds
// everything but the script watch's box) says which, once: in the log, and in a box on the
// event loop's first turn, while the main window shows; the program goes on.
TEST_F(ShellProgram, AMissingHelperProgramIsSaidOnceAtStart)
{
    Install();
    const std::filesystem::path built = KYL_TULVO_PROGRAM;
    const std::filesystem::path late = std::filesystem::canonical(built.parent_path() / ".." / "lib" / "Tulvo");
    const std::filesystem::path copy = Home() / "alone" / "bin" / built.filename();
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::create_directories(Home() / "alone" / "lib" / "Tulvo");
    for (const auto& entry : std::filesystem::directory_iterator(late))
        if (entry.path().filename() != LuaWatchdog::kBoxProgram)
            std::filesystem::create_symlink(entry.path(), Home() / "alone" / "lib" / "Tulvo" / entry.path().filename());
    std::error_code linked;
    std::filesystem::create_hard_link(built, copy, linked);
    if (linked)
        std::filesystem::copy_file(built, copy);
    const pid_t child = StartProgram(std::string(), {}, copy.string());
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_TRUE(AwaitShown(child, &IsMainWindow, status)) << "wait status " << status;
    // The box under the application's name, beside the main window.
    const auto box = [](const xtest::Shown_t& window) {
        return window.title == "Zorvane" && !IsMainWindow(window) && !(window.width == 420 && window.height == 180);
    };
    EXPECT_TRUE(AwaitShown(child, box, status)) << "no box; wait status " << status;
    const std::string log = LogText(ApplicationFolder());
    const std::string missing = std::string(LuaWatchdog::kBoxProgram) + " est introuvable";
    const size_t first = log.find(missing);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(missing, first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("kyl-picture-reader est introuvable"), std::string::npos) << log;
    EndsOnSigterm(child);
}

// A script that returns leaving a finalizer that loops for ever over a library loop: SIGTERM
// still ends the program by its exit path within the time bound, and nothing asks. (One that
// loops without looking at the bound is AFinalizerNoHookSeesNeverHoldsTheProgramForGood's.)
TEST_F(ShellProgram, AFinalizerThatLoopsForEverDoesNotHoldUpTheProgramsEnd)
{
    Install();
    LogAtInfo();
    const std::filesystem::path ran = Home() / "ran";
    // Held by a global so that it is collected at the close, not by a run before.
    StoreCalendarScript("local t = {} for i = 1, 64 do t[i] = 'x' end\n"
                        "kept = setmetatable({}, {__gc = function() while true do table.concat(t) end end})\nio.open('" +
                        ran.string() + "', 'w'):close()");
    const pid_t child = StartToMainWindow();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(std::filesystem::exists(ran)) << "the script did not run\n" << LogText(ApplicationFolder());
    kill(child, SIGTERM);
    // The bound (5 s) plus 3 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int status = 0;
    bool ended = false;
    bool asked = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        for (const xtest::Shown_t& window : m_display.ShownWindows(child))
            asked = asked || IsQuestion(window);
        ended = Ended(child, status);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ended) << "the program did not end on SIGTERM\n" << LogText(ApplicationFolder());
    EXPECT_FALSE(asked);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const std::string log = LogText(ApplicationFolder());
    EXPECT_NE(log.find("Application : End (status " + std::to_string(WEXITSTATUS(status)) + ")"), std::string::npos)
        << log;
}

// A finalizer put in place of the one the library gave an open file runs where no hook of the
// interpreter can stop it, neither in a stored script's run nor at the program's end (where
// SIGTERM closes the interpreters): past the bound (5 s) and the watch's margin the watch's box
// asks the user, whose "Quitter le logiciel" (its access key, typed) ends the program with
// status 1 at once, naming the script in its log (which at the end is closed already) and on its
// console.
TEST_F(ShellProgram, AFinalizerNoHookSeesNeverHoldsTheProgramForGood)
{
    struct Case {
        const char* what;
        const char* end;  // the end of the stored script
        bool atTheClose;
    };
    const Case cases[] = {{"during the run", "kept = nil\ncollectgarbage()", false},
                          {"at the close", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path ran = NewApplicationForACase("ran");
        StoreCalendarScript("kept = debug.setmetatable(io.tmpfile(), {__gc = function() while true do end end})\n" +
                            MarkTheRun(ran) + c.end);
        const std::filesystem::path console = Home() / "console";
        const pid_t child = StartProgram(console.string());
        ASSERT_GT(child, 0);
        ASSERT_TRUE(ScriptRan(ran));
        int status = 0;
        if (c.atTheClose) {
            ASSERT_TRUE(AwaitShown(child, &IsMainWindow, status)) << "no main window; wait status " << status;
            kill(child, SIGTERM);
        }
        const auto since = std::chrono::steady_clock::now();
        busybox::Answered answered;
        std::thread person([&answered] { answered = busybox::Answer({"Alt_L", "q"}, std::chrono::seconds(60)); });
        // The bound, the margin and a loaded machine's slack.
        const bool ended =
            AwaitEnd(child, status, std::chrono::seconds(5) + LuaWatchdog::kMargin + std::chrono::seconds(30));
        person.join();
        ASSERT_TRUE(ended) << "the program did not end; box " << answered.pid << " \"" << answered.title << "\"\n"
                           << LogText(ApplicationFolder());
        EXPECT_EQ(answered.title, "Script occupé");
        EXPECT_GT(std::chrono::steady_clock::now() - since, std::chrono::seconds(5));
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(console, std::ios::binary);
        const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string log = LogText(ApplicationFolder());
        for (const char* part : {"Lua : the script Document_", "the user chose to quit : the program stops at once"}) {
            EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
            if (!c.atTheClose) {
                EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
            }
        }
    }
}

// A second SIGTERM while the first one's path is held up (here by a script waiting in a
// library call, which the first one does not interrupt) ends the program at once with status
// 1, the reason in its log.
TEST_F(ShellProgram, ASecondSignalDuringASlowExitEndsTheProgramAtOnce)
{
    Install();
    LogAtInfo();
    const std::filesystem::path running = Home() / "running";
    // Opening a pipe that no one writes to waits in the library for good.
    const std::filesystem::path pipe = Home() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Past the opening only when a signal interrupted it (calls restart after a signal).
    const std::filesystem::path interrupted = Home() / "interrupted";
    StoreCalendarScript("io.open('" + running.string() + "', 'w'):close()\nio.open('" + pipe.string() +
                        "', 'r')\nio.open('" + interrupted.string() + "', 'w'):close()");
    const pid_t child = StartProgram();
    ASSERT_GT(child, 0);
    const auto awaitLog = [&](const std::string& text, std::chrono::seconds limit) {
        return AwaitCondition([&] { return LogText(ApplicationFolder()).find(text) != std::string::npos; }, limit);
    };
    ASSERT_TRUE(ScriptRan(running));
    kill(child, SIGTERM);
    // The first one seen, so that the second is one of its own.
    EXPECT_TRUE(awaitLog("Application : signal 15", std::chrono::seconds(10))) << LogText(ApplicationFolder());
    const auto signalled = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(5))) << "the second SIGTERM did not end the program";
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(LogText(ApplicationFolder()).find("stops at once"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(interrupted));
}

// Every end of the program ends what its scripts started: a job left in the background, one in
// a session of its own, and those a finalizer starts at the close. The exit path (SIGTERM), the
// desktop's logout (the session's manager's end), a second SIGTERM while the first one's path is held up (a script
// opening a pipe no one writes to), the display lost: no process of theirs is left 2 s later.
TEST_F(ShellProgram, EveryEndEndsWhatTheScriptsStarted)
{
    enum class End { ExitPath, Logout, SecondSignal, DisplayLost };
    struct Case {
        const char* what;
        End end;
    };
    const Case cases[] = {{"the exit path", End::ExitPath},
                          {"the desktop's logout", End::Logout},
                          {"a second SIGTERM", End::SecondSignal},
                          {"the display lost", End::DisplayLost}};
    const std::vector<std::string> arguments = {"187.25", "187.5", "187.75"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path ran = NewApplicationForACase("ran");
        const std::filesystem::path pipe = Home() / "pipe";
        const std::filesystem::path closed = Home() / "closed";
        std::error_code ignored;
        std::filesystem::remove(closed, ignored);
        std::filesystem::remove(pipe, ignored);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        LogAtInfo();
        StoreCalendarScript("os.execute('sleep 187.25 >/dev/null 2>&1 &')\n"
                            "os.execute('setsid sleep 187.5 >/dev/null 2>&1 </dev/null &')\n"
                            "kept = setmetatable({}, {__gc = function() for i = 1, 10 do "
                            "os.execute('sleep 187.75 >/dev/null 2>&1 &') end io.open('" +
                            closed.string() + "', 'w'):close() end})\n" +
                            MarkTheRun(ran) +
                            (c.end == End::SecondSignal ? "io.open('" + pipe.string() + "', 'r')\n" : ""));
        std::optional<xtest::WindowManagerDisplay> managed;
        if (c.end == End::DisplayLost) {
            managed.emplace();
            ASSERT_FALSE(managed->Name().empty()) << "no X server with openbox";
        }
        std::vector<std::string> changes;
        if (managed)
            changes.push_back("DISPLAY=" + managed->Name());
        // The session's manager (the tests' stand-in) on a private session bus.
        std::unique_ptr<testsupport::TalkingProcess> bus;
        std::unique_ptr<testsupport::TalkingProcess> manager;
        if (c.end == End::Logout) {
            bus = std::make_unique<testsupport::TalkingProcess>(
                std::vector<std::string>{KYL_DBUS_DAEMON, "--session", "--nofork", "--print-address"});
            std::string address;
            ASSERT_TRUE(AwaitCondition([&] { return !(address = bus->ToldAfter("unix:")).empty(); },
                                       std::chrono::seconds(10)));
            address = "unix:" + address;
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            manager = std::make_unique<testsupport::TalkingProcess>(std::vector<std::string>{KYL_TEST_SESSION_BUS_MANAGER});
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ASSERT_TRUE(AwaitCondition([&] { return manager->Told("ready"); }, std::chrono::seconds(10)));
            changes.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        }
        const pid_t child = StartProgram(std::string(), changes);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(ScriptRan(ran));
        int status = 0;
        switch (c.end) {
        case End::ExitPath:
            ASSERT_TRUE(AwaitShown(child, &IsMainWindow, status)) << "no main window; wait status " << status;
            kill(child, SIGTERM);
            break;
        case End::Logout:
            ASSERT_TRUE(AwaitShown(child, &IsMainWindow, status)) << "no main window; wait status " << status;
            ASSERT_TRUE(AwaitCondition([&] { return !manager->ToldAfter("registered").empty(); },
                                       std::chrono::seconds(10)))
                << testing::PrintToString(manager->Lines());
            manager->Send("end");
            break;
        case End::SecondSignal:
            kill(child, SIGTERM);
            ASSERT_TRUE(AwaitCondition(
                [&] { return LogText(ApplicationFolder()).find("Application : signal 15") != std::string::npos; },
                std::chrono::seconds(10)));
            kill(child, SIGTERM);
            break;
        case End::DisplayLost:
            ASSERT_TRUE(AwaitMainWindowOn(managed->Name(), child, status)) << "no main window; wait status " << status;
            kill(managed->ServerProcess(), SIGKILL);
            break;
        }
        ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        for (const std::string& left : scriptprocesses::LeftAfter(arguments, std::chrono::seconds(2)))
            ADD_FAILURE() << "a process with " << left << " was left";
        // The finalizer's commands ran at the close, before the end took them.
        if (c.end == End::ExitPath || c.end == End::Logout) {
            EXPECT_TRUE(std::filesystem::exists(closed)) << LogText(ApplicationFolder());
        }
    }
}

// No end waits for a script's command: with a pipe a script holds open, or while the GUI
// thread waits in os.execute for a long command, SIGTERM ends the program within seconds (a
// command's own length is far longer), and nothing of the command is left 2 s later. So does
// the display's loss, with no signal, while the GUI thread waits in os.execute or reads a pipe.
TEST_F(ShellProgram, NoEndWaitsForAScriptsCommand)
{
    struct Case {
        const char* what;
        const char* command;
        const char* sleep;
        bool mainWindowFirst;
        bool displayKilled;  // the program's own X server killed, not SIGTERM
    };
    const Case cases[] = {
        {"a pipe held open", "held = io.popen('sleep 307.25')\n", "307.25", true, false},
        {"os.execute under way on the GUI thread", "os.execute('sleep 90.5')\n", "90.5", false, false},
        {"the display lost while os.execute is under way", "os.execute('sleep 91.5')\n", "91.5", false, true},
        {"the display lost while a pipe is read", "io.popen('sleep 92.5'):read('a')\n", "92.5", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<xtest::WindowManagerDisplay> own;
        std::vector<std::string> changes;
        if (c.displayKilled) {
            own.emplace();
            ASSERT_FALSE(own->Name().empty()) << "no X server with openbox";
            changes.push_back("DISPLAY=" + own->Name());
        }
        const std::filesystem::path ran = NewApplicationForACase("ran");
        StoreCalendarScript(MarkTheRun(ran) + c.command);
        const pid_t child = StartProgram(std::string(), changes);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(ScriptRan(ran));
        int status = 0;
        if (c.mainWindowFirst) {
            ASSERT_TRUE(AwaitShown(child, &IsMainWindow, status)) << "no main window; wait status " << status;
        }
        ASSERT_TRUE(AwaitCondition([&] { return !scriptprocesses::WithArgument(c.sleep).empty(); },
                                   std::chrono::seconds(10)));
        const auto signalled = std::chrono::steady_clock::now();
        if (c.displayKilled)
            kill(own->ServerProcess(), SIGKILL);
        else
            kill(child, SIGTERM);
        ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(60))) << "the program did not end";
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(12)) << LogText(ApplicationFolder());
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (c.displayKilled) {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(LogText(ApplicationFolder()).find("End (status 1), the display lost"), std::string::npos)
                << LogText(ApplicationFolder());
        }
        for (const std::string& left : scriptprocesses::LeftAfter({c.sleep}, std::chrono::seconds(2)))
            ADD_FAILURE() << "a process with " << left << " was left";
    }
}

// Started from a terminal, the program's scripts' commands read the terminal and take its
// Ctrl+C as under stock Lua: `read` answers what was typed, the interrupted sleep answers
// nil, "signal", 2 at once, and the program goes on to its main window.
TEST_F(ShellProgram, AScriptsCommandsReadTheTerminalAndTakeItsCtrlC)
{
    Install();
    const std::filesystem::path reading = Home() / "reading";
    const std::filesystem::path sleeping = Home() / "sleeping";
    const std::filesystem::path answers = Home() / "answers";
    StoreCalendarScript("local function note(ok, how, code) local f = io.open('" + answers.string() +
                        "', 'a') f:write(tostring(ok), ' ', how, ' ', code, '\\n') f:close() end\n"
                        "io.open('" + reading.string() + "', 'w'):close()\n"
                        "note(os.execute('read x < /dev/tty && test \"$x\" = typed'))\n"
                        "io.open('" + sleeping.string() + "', 'w'):close()\n"
                        "note(os.execute('sleep 8'))\n");
    TerminalSession session({KYL_TULVO_PROGRAM}, {});
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(AwaitFile(reading, std::chrono::seconds(60))) << "the script did not run\n" << session.Output();
    // The command has started by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(session.Type("typed\n"));
    ASSERT_TRUE(AwaitFile(sleeping, std::chrono::seconds(10))) << "the terminal was not read";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto typed = std::chrono::steady_clock::now();
    EXPECT_TRUE(session.Type("\x03"));
    const auto text = [&] {
        std::ifstream in(answers);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(AwaitCondition(
        [&] {
            const std::string now = text();
            return std::count(now.begin(), now.end(), '\n') == 2;
        },
        std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(3));
    EXPECT_EQ(text(), "true exit 0\nnil signal 2\n");
    int status = 0;
    EXPECT_TRUE(AwaitShown(session.Pid(), &IsMainWindow, status)) << "wait status " << status;
}

// The lines of `console`.
std::vector<std::string> ConsoleLines(const std::filesystem::path& console)
{
    std::vector<std::string> lines;
    std::ifstream in(console, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A first start on a KYL_HOME that does not exist yet makes it, with its missing parents, as
// a folder of the user's own (mode 0700), and shows the new application's wizard.
TEST_F(ShellProgram, AFirstStartMakesAMissingKylHome)
{
    const std::filesystem::path parent = Home() / "made";
    const std::filesystem::path home = parent / "here";
    ASSERT_FALSE(std::filesystem::exists(parent));
    const pid_t child = StartProgram(std::string(), {"KYL_HOME=" + home.string()});
    ASSERT_GT(child, 0);
    int status = 0;
    const std::optional<xtest::Shown_t> wizard = AwaitShown(
        child, [](const xtest::Shown_t& window) { return window.title == "Zorvane"; }, status);
    ASSERT_TRUE(wizard) << "no wizard; wait status " << status;
    for (const std::filesystem::path& folder : {parent, home, home / "Applications"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    m_display.Close(wizard->id);
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without a display the program says so in one line and ends with status 1.
TEST_F(ShellProgram, WithoutADisplayTheProgramSaysSoInOneLine)
{
    Install();
    const std::filesystem::path console = Home() / "console.txt";
    const pid_t child = StartProgram(console.string(), {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::vector<std::string> lines = ConsoleLines(console);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("no display could be opened"), std::string::npos) << lines[0];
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

// What the program writes for a user to read is in UTF-8, the desktop's encoding, whatever
// its texts hold inside (Windows-1252): a stored script's print on the console, and an
// exception in the log (a setting of the configuration file, written in the code page).
TEST_F(ShellProgram, TheConsoleAndTheLogAreInUtf8)
{
    Install();
    StoreCalendarScript("print('La connexion \xe0 la base de donn\xe9" "es distante a \xe9" "chou\xe9')");
    {
        std::ofstream configuration(ApplicationFolder() / "config.txt", std::ios::app | std::ios::binary);
        configuration << "[" << kMainWindowSection
                      << "]\nXSize=tr\xe8s large\nYSize=\nXPos=0\nYPos=0\nIsFullScreen=no\n";
    }
    const std::filesystem::path console = Home() / "console.txt";
    const pid_t child = StartToMainWindow(console.string());
    ASSERT_GT(child, 0);
    EndsOnSigterm(child);
    const std::vector<std::string> lines = ConsoleLines(console);
    const std::string printed = "La connexion \xc3\xa0 la base de donn\xc3\xa9" "es distante a \xc3\xa9" "chou\xc3\xa9";
    EXPECT_NE(std::find(lines.begin(), lines.end(), printed), lines.end()) << ::testing::PrintToString(lines);
    const std::string log = LogText(ApplicationFolder());
    EXPECT_NE(log.find("unable to convert value to long : tr\xc3\xa8s large\n"), std::string::npos) << log;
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

// The main thread of `child` as /proc gives it: its state letter and the processor time it
// used (in clock ticks), and whether it waits in a poll (an event loop with nothing to do).
struct ThreadLook_t {
    char state = '?';
    unsigned long long ticks = 0;
    bool polling = false;
};

std::optional<ThreadLook_t> LookAtMainThread(pid_t child)
{
    const std::string task = "/proc/" + std::to_string(child) + "/task/" + std::to_string(child);
    std::ifstream statFile(task + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return std::nullopt;
    // After the name: the state, ten fields, then utime and stime.
    std::istringstream fields(stat.substr(name + 1));
    ThreadLook_t look;
    std::string skipped;
    fields >> look.state;
    for (int i = 0; i < 10; ++i)
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    look.ticks = user + system;
    std::ifstream syscallFile(task + "/syscall");
    long number = -1;
    syscallFile >> number;
    look.polling = number == 7 || number == 271;  // poll, ppoll
    return look;
}

// Waits until the GUI thread of `child` has drained its work (the layouts, drawing and idle
// passes after a window maps): it waits in its loop's poll, using no processor time, at three
// looks in a row 100 ms apart. False after `limit` or when the process is gone.
bool AwaitIdle(pid_t child, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<ThreadLook_t> previous;
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<ThreadLook_t> look = LookAtMainThread(child);
        if (!look)
            return false;
        const bool settled = look->polling && look->state == 'S' && previous && previous->ticks == look->ticks;
        quiet = settled ? quiet + 1 : 0;
        if (quiet >= 3)
            return true;
        previous = look;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The built program starts without a toolkit critical on its console: on a fresh home (the
// wizard, then its close box), and on a made application in a user's and in an
// administrator's start (the main window, then SIGTERM).
TEST_F(ShellProgram, TheBuiltProgramStartsWithoutAToolkitCritical)
{
    struct Case {
        const char* what;
        const char* adminMode;  // null: a fresh home
        bool windowManager;     // on an X server of its own with openbox
    };
    const Case cases[] = {{"a fresh home", nullptr, false}, {"a user's start", "0", false},
                          {"an administrator's start", "1", false}, {"a fresh home under a window manager", nullptr, true},
                          {"an administrator's start under a window manager", "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<xtest::WindowManagerDisplay> managed;
        std::optional<xtest::UsingDisplay> using_;
        if (c.windowManager) {
            ASSERT_FALSE(managed.emplace().Name().empty()) << "no X server with openbox";
            using_.emplace(m_display, managed->Name());
        }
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
        ASSERT_TRUE(AwaitIdle(child, std::chrono::seconds(30))) << "the program did not settle";
        if (c.adminMode != nullptr) {
            EndsOnSigterm(child);
        } else {
            m_display.Close(shown->id);
            ASSERT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end";
        }
        EXPECT_EQ(ToolkitCriticals(console), std::vector<std::string>());
    }
}

// The main window's stored geometry as "XPos,YPos XSizexYSize".
std::string StoredGeometry(const std::filesystem::path& application)
{
    std::ifstream in(application / "config.txt", std::ios::binary);
    std::string x, y, w, h;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("["))
            inSection = line == std::string("[") + kMainWindowSection + "]";
        else if (inSection && line.starts_with("XPos="))
            x = line.substr(5);
        else if (inSection && line.starts_with("YPos="))
            y = line.substr(5);
        else if (inSection && line.starts_with("XSize="))
            w = line.substr(6);
        else if (inSection && line.starts_with("YSize="))
            h = line.substr(6);
    }
    return x + "," + y + " " + w + "x" + h;
}

// Under a window manager (openbox, whose decorations GTK learns only once a window maps) the main
// window opens where and as large as it was closed, start after start: from a stored geometry, and
// from where the window manager placed it at the first start; ended by a signal, or closed by
// hand through the window manager's close.
TEST_F(ShellProgram, TheMainWindowOpensWhereAndAsLargeAsItWasClosedUnderAWindowManager)
{
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    xtest::UsingDisplay using_(m_display, managed.Name());
    bool byHand = false;
    std::optional<std::pair<int, int>> moveTo;
    const auto start = [&] {
        const pid_t child = StartProgram();
        int status = 0;
        const std::optional<xtest::Shown_t> shown = AwaitShown(child, [](const xtest::Shown_t& window) {
            return window.title == "Zorvane";
        }, status);
        EXPECT_TRUE(shown) << "no main window; wait status " << status;
        // The window manager's answers (decorations, placement) come after the window maps: the
        // geometry must hold still in them.
        std::string seen;
        int still = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown && still < 10 && std::chrono::steady_clock::now() < deadline) {
            std::string now;
            for (const xtest::Shown_t& window : m_display.ShownWindows(child))
                if (window.id == shown->id)
                    now = std::to_string(window.x) + "," + std::to_string(window.y) + " " + std::to_string(window.width) +
                          "x" + std::to_string(window.height);
            still = now == seen ? still + 1 : 0;
            seen = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (moveTo && shown) {
            // The user drags the window elsewhere before closing it.
            m_display.Move(shown->id, moveTo->first, moveTo->second);
            const auto moved = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool there = false;
            while (!there && std::chrono::steady_clock::now() < moved) {
                for (const xtest::Shown_t& window : m_display.ShownWindows(child))
                    there = there || (window.id == shown->id && window.x == moveTo->first && window.y == moveTo->second);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            EXPECT_TRUE(there) << "the window manager did not move the window";
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (byHand && shown) {
            m_display.Close(shown->id);
            // The program asks first: Yes, its default, by the keyboard.
            const std::optional<xtest::Shown_t> question = AwaitShown(child, [](const xtest::Shown_t& window) {
                return window.title == "Fermeture du programme";
            }, status, std::chrono::seconds(30));
            EXPECT_TRUE(question) << "no question before the close";
            if (question) {
                m_display.Activate(question->id);
                const auto focused = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (m_display.Active() != question->id && std::chrono::steady_clock::now() < focused)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                m_display.PressKey(XK_Return);
            }
            EXPECT_TRUE(AwaitEnd(child, status, std::chrono::seconds(30))) << "the program did not end";
        } else {
            EndsOnSigterm(child);
        }
        return seen;
    };
    for (const auto& [stored, hand] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        byHand = hand;
        SCOPED_TRACE(std::string(stored ? "a stored geometry" : "the first start") + (hand ? ", closed by hand" : ""));
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationFolder(), ignored);
        Install();
        if (stored)
            std::ofstream(ApplicationFolder() / "config.txt", std::ios::app)
                << "[" << kMainWindowSection << "]\nIsFullScreen=0\nXSize=700\nYSize=450\nXPos=300\nYPos=200\n";
        std::string expected = stored ? "300,200 700x450" : "";
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            const std::string shown = start();
            if (expected.empty()) {
                // The first start: where the window manager put the default 800 x 500.
                EXPECT_TRUE(shown.ends_with(" 800x500")) << shown;
                expected = shown;
            }
            EXPECT_EQ(shown, expected) << "on screen";
            EXPECT_EQ(StoredGeometry(ApplicationFolder()), expected) << "stored";
        }
    }
    // Moved by the user, then closed by hand: the next start opens where it was moved to.
    for (const bool hand : {false, true}) {
        SCOPED_TRACE(std::string("moved by the user") + (hand ? ", closed by hand" : ""));
        byHand = hand;
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationFolder(), ignored);
        Install();
        std::ofstream(ApplicationFolder() / "config.txt", std::ios::app)
            << "[" << kMainWindowSection << "]\nIsFullScreen=0\nXSize=700\nYSize=450\nXPos=300\nYPos=200\n";
        moveTo = std::pair{401, 368};
        EXPECT_EQ(start(), "300,200 700x450") << "on screen";
        moveTo.reset();
        EXPECT_EQ(StoredGeometry(ApplicationFolder()), "401,368 700x450") << "stored";
        // Start after start, where it was closed.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(start(), "401,368 700x450") << "on screen";
            EXPECT_EQ(StoredGeometry(ApplicationFolder()), "401,368 700x450") << "stored";
        }
    }
}

}  // namespace shellprogramtest

namespace shellprogramtest {
namespace {

// Under a window manager, a main window restored maximised and then given its normal size by
// the user goes where and as large as it was before it was maximised (the window manager, which
// saw it first maximised, knew only the toolkit's placeholder size of a few pixels at the
// screen's corner), and opens there next time.
TEST_F(ShellProgram, AMainWindowRestoredMaximisedGoesBackToItsStoredPlaceWhenMadeNormal)
{
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with openbox";
    xtest::UsingDisplay using_(m_display, managed.Name());
    std::error_code ignored;
    std::filesystem::remove_all(ApplicationFolder(), ignored);
    Install();
    std::ofstream(ApplicationFolder() / "config.txt", std::ios::app)
        << "[" << kMainWindowSection << "]\nIsFullScreen=1\nXSize=700\nYSize=450\nXPos=300\nYPos=200\n";
    // Waits until the frame of `id` stands at `expected` ("x,y wxh"); what it last stood at.
    const auto awaitGeometry = [&](pid_t child, unsigned long id, const std::string& expected) {
        std::string now;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (now != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (const xtest::Shown_t& window : m_display.ShownWindows(child))
                if (window.id == id)
                    now = std::to_string(window.x) + "," + std::to_string(window.y) + " " +
                          std::to_string(window.width) + "x" + std::to_string(window.height);
        }
        return now;
    };
    const auto mainWindow = [](const xtest::Shown_t& window) { return window.title == "Zorvane"; };
    int status = 0;
    pid_t child = StartProgram();
    std::optional<xtest::Shown_t> shown = AwaitShown(child, mainWindow, status);
    ASSERT_TRUE(shown) << "no main window; wait status " << status;
    EXPECT_EQ(awaitGeometry(child, shown->id, "0,0 1280x1024"), "0,0 1280x1024") << "not maximised";
    m_display.SetMaximised(shown->id, false);
    EXPECT_EQ(awaitGeometry(child, shown->id, "300,200 700x450"), "300,200 700x450") << "made normal";
    EndsOnSigterm(child);
    EXPECT_EQ(StoredGeometry(ApplicationFolder()), "300,200 700x450");

    child = StartProgram();
    shown = AwaitShown(child, mainWindow, status);
    ASSERT_TRUE(shown) << "no main window; wait status " << status;
    EXPECT_EQ(awaitGeometry(child, shown->id, "300,200 700x450"), "300,200 700x450") << "the next start";
    EndsOnSigterm(child);
}

}  // namespace
}  // namespace shellprogramtest
