#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace shelltest {

void ShellTest::SetUp()
{
    m_savedDirectory = std::filesystem::current_path();
    // An earlier test of this process took its private folders away: the folders go where
    // the process's first ones went.
    static const char* const first = std::getenv("TMPDIR");
    static const std::string firstTemporary = first != nullptr ? first : "";
    const char* temporary = std::getenv("TMPDIR");
    if (temporary != nullptr && !std::filesystem::is_directory(temporary)) {
        if (firstTemporary.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", firstTemporary.c_str(), 1);
    }
    m_root = MakePrivateFolders("shell-test");
    ASSERT_FALSE(m_root.empty());
    m_home = m_root / "KYL_HOME";
    // A signal an earlier test raised asked this process to end; a new process has no request.
    Platform::ClearTerminationRequest();
    m_registry = std::make_unique<MyStaticInitialisator>();
    ConfigurableWindow::MainWindow::ResetMenuCategories();
    std::string error;
    ASSERT_TRUE(Application::PrepareProcess(error)) << error;
    std::ifstream script(KYL_TULVO_SCHEMA_SCRIPT, std::ios::binary);
    std::stringstream bytes;
    bytes << script.rdbuf();
    package.information = {"Zorvane", "0"};
    package.script = bytes.str();
    ASSERT_FALSE(package.script.empty());
}

void ShellTest::Restart()
{
    if (started.application)
        started.application->Exit(0);
    guitest::ProcessPendingEvents();
    started = Application::Started_t();
    endedWith = -1;
    Platform::ClearTerminationRequest();
    ConfigurableWindow::MainWindow::ResetMenuCategories();
    m_registry.reset();
    m_registry = std::make_unique<MyStaticInitialisator>();
    std::string error;
    ASSERT_TRUE(Application::PrepareProcess(error)) << error;
}

void ShellTest::TearDown()
{
    if (started.application)
        started.application->Exit(0);
    guitest::ProcessPendingEvents();
    started.application.reset();
    ConfigurableWindow::MainWindow::ResetMenuCategories();
    m_registry.reset();
    std::filesystem::current_path(m_savedDirectory);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void ShellTest::Start()
{
    started = Application::StartApplication(package, [this](int status) { endedWith = status; });
}

void ShellTest::Install()
{
    std::string error;
    ASSERT_FALSE(Application::ApplicationsFolder(error).empty()) << error;
    ASSERT_TRUE(Application::CreateNewApplication(package.script, ApplicationFolder().string(), error)) << error;
}

void ShellTest::LogAtInfo()
{
    std::ofstream(ApplicationFolder() / "config.txt", std::ios::binary) << "[General]\nData_Dir=.\nLogLevel=DEFAULT:INFO\n";
}

namespace {

std::string FirstValue(const std::filesystem::path& file, const std::string& sql, int openFlags)
{
    sqlite3* connection = nullptr;
    std::string value = "<no row>";
    if (sqlite3_open_v2(file.c_str(), &connection, openFlags, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
        } else {
            value = std::string("<error: ") + sqlite3_errmsg(connection) + ">";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return value;
}

}  // namespace

std::string ShellTest::Value(const std::filesystem::path& file, const std::string& sql)
{
    return FirstValue(file, sql, SQLITE_OPEN_READONLY);
}

std::string ShellTest::Recovered(const std::filesystem::path& file, const std::string& sql)
{
    return FirstValue(file, sql, SQLITE_OPEN_READWRITE);
}

void ShellTest::Execute(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* connection = nullptr;
    char* error = nullptr;
    if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (error != nullptr ? error : sqlite3_errmsg(connection));
    sqlite3_free(error);
    sqlite3_close(connection);
}

std::vector<std::string> ShellTest::Leftovers() const
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_home / "Applications", ignored))
        if (entry.path().filename().string()[0] == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace shelltest
