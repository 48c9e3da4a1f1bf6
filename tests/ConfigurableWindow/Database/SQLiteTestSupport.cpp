/*
 * Gives each database test a data directory of its own and keeps a record of the SQL that SQLite
 * starts. SetUp() points the "Data_Dir" setting at the new directory before a test opens a
 * database, and TearDown() releases the instances and restores the current directory. The record
 * is fed from SQLite's side: Start() registers HookConnection(), which attaches Trace() to new
 * connections, and Trace() appends to one process-wide list. The StatementLog readers work on
 * copies made under logLock, the lock Trace() takes as well.
 */
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "Utilities/ConfigurationManager.h"

namespace {

// googletest owns a registered environment and deletes it itself, so nothing here may delete this
// pointer.
PrivateFoldersEnvironment* const kEnvironment = new PrivateFoldersEnvironment("sqlite-engine-test");
[[maybe_unused]] ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(kEnvironment);

std::atomic<int> testCounter{0};

std::mutex logLock;
struct Entry {
    std::string expanded;
    std::string text;
};
// Callers hold logLock for as long as they use the returned reference; the lock is not taken here.
std::vector<Entry>& Log()
{
    static std::vector<Entry> statements;
    return statements;
}

int Trace(unsigned int type, void*, void* statement, void* text)
{
    if (type != SQLITE_TRACE_STMT) {
        return 0;
    }
    const char* unexpanded = static_cast<const char*>(text);
    // For a trigger program SQLite passes a text starting with "--" instead of SQL. A statement
    // whose own text begins with such a comment is left out as well.
    if (unexpanded != nullptr && unexpanded[0] == '-' && unexpanded[1] == '-') {
        return 0;  // a trigger program
    }
    // The expansion is null when memory runs out or the result would be too long; the text as
    // compiled is then logged in its place. The string comes from SQLite's allocator, so it is
    // copied into the entry before sqlite3_free() releases it.
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    std::lock_guard<std::mutex> guard(logLock);
    Log().push_back(Entry{expanded != nullptr ? expanded : unexpanded, unexpanded != nullptr ? unexpanded : ""});
    sqlite3_free(expanded);
    return 0;
}

int HookConnection(sqlite3* connection, const char**, const struct sqlite3_api_routines*)
{
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &Trace, nullptr);
    return SQLITE_OK;
}

}  // namespace

void SQLiteTest::SetUp()
{
    m_savedDirectory = std::filesystem::current_path();
    m_dataDir = kEnvironment->Root() / ("data-" + std::to_string(testCounter++));
    std::filesystem::create_directories(m_dataDir);
    ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", m_dataDir.c_str()));
}

void SQLiteTest::TearDown()
{
    SQLiteDataBase::ReleaseAllInstances();
    std::filesystem::current_path(m_savedDirectory);
}

std::filesystem::path SQLiteTest::DbFile(const std::string& name) const
{
    return m_dataDir / (name + ".db3");
}

SQLiteDataBase* SQLiteTest::OpenFile(const std::filesystem::path& file)
{
    return new SQLiteDataBase(MyFileSystemAccess::GetFileName(MyString("%s", file.c_str())));
}

std::vector<std::vector<std::string>> SQLiteTest::Rows(SQLiteDataBase& database, const char* sql)
{
    const MyArray<MyArray<DataBase::result_t>> result = database.Execute(MyString("%s", sql));
    std::vector<std::vector<std::string>> rows;
    for (uint32_t r = 0; r < result.GetSize(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < result.GetElement(r).GetSize(); ++c) {
            const MyString& value = result.GetElement(r).GetElement(c).value;
            row.emplace_back(value.GetCString(), value.Size());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SQLiteTest::Value(SQLiteDataBase& database, const char* sql)
{
    const auto rows = Rows(database, sql);
    if (rows.size() != 1 || rows[0].size() != 1) {
        // The failure is not fatal: the test goes on with an empty string.
        ADD_FAILURE() << "expected one value from: " << sql;
        return {};
    }
    return rows[0][0];
}

MyArray<MyString> ScriptInfo::GetData() const
{
    ++m_calls;
    MyArray<MyString> statements;
    for (const std::string& statement : m_statements) {
        statements.AddElement(MyString("%s", statement.c_str()));
    }
    return statements;
}

std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes behind the match, so "aa" counts twice in "aaaa", not three times.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void StatementLog::Start()
{
    // The initialiser of a local static runs once, even when several threads call Start()
    // together.
    static const bool started = [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&HookConnection));
        return true;
    }();
    (void)started;
}

void StatementLog::Clear()
{
    std::lock_guard<std::mutex> guard(logLock);
    Log().clear();
}

std::vector<std::string> StatementLog::Statements()
{
    std::lock_guard<std::mutex> guard(logLock);
    std::vector<std::string> statements;
    for (const Entry& entry : Log()) {
        statements.push_back(entry.expanded);
    }
    return statements;
}

std::vector<std::string> StatementLog::Texts()
{
    std::lock_guard<std::mutex> guard(logLock);
    std::vector<std::string> texts;
    for (const Entry& entry : Log()) {
        texts.push_back(entry.text);
    }
    return texts;
}

std::vector<std::string> StatementLog::Containing(const std::string& fragment)
{
    std::vector<std::string> found;
    for (const std::string& statement : Statements()) {
        if (statement.find(fragment) != std::string::npos) {
            found.push_back(statement);
        }
    }
    return found;
}

std::vector<std::string> StatementLog::Writes()
{
    std::vector<std::string> writes;
    for (const std::string& statement : Statements()) {
        // rfind() with position 0 tests the beginning alone: "INSERT OR REPLACE ..." counts, while
        // lower case or a leading space does not.
        if (statement.rfind("INSERT", 0) == 0 || statement.rfind("UPDATE", 0) == 0 ||
            statement.rfind("DELETE", 0) == 0) {
            writes.push_back(statement);
        }
    }
    return writes;
}

bool StatementLog::Ran(const std::string& text)
{
    for (const std::string& ran : Texts()) {
        if (ran == text) {
            return true;
        }
    }
    return false;
}
