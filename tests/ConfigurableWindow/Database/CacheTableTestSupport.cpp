#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"

namespace {

std::mutex logLock;
struct Entry {
    std::string expanded;
    std::string text;
};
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
    if (unexpanded != nullptr && unexpanded[0] == '-' && unexpanded[1] == '-') {
        return 0;  // a trigger program
    }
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

std::atomic<int> keyCounter{0};

}  // namespace

void StatementLog::Start()
{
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

const std::vector<ColumnFact>& SyncColumns()
{
    static const std::vector<ColumnFact> columns = {
        {"DbSyncID", 8, "", false},
        {"DbSyncInsertedBackupVersion", 8, "", false},
        {"DbSyncInsertedClientUniqueId", 8, "", false},
        {"DbSyncInsertedClientEntryId", 3, "-1", false},
        {"DbSyncDeleted", 5, "0", false},
        {"DbSyncRemovedFromServer", 5, "0", false},
        {"DbSyncLastModifiedBackupVersion", 8, "", false},
        {"DbSyncLastModifiedTimeStamp", 8, "", false},
        {"DbSyncShallDelete", 5, "0", false},
        {"DbSyncLocallyDeleted", 5, "0", false},
        {"DbSyncLocallyModified", 5, "0", false},
        {"DbSyncFKBackupVersion", 8, "", false},
        {"DbSyncFKClientUniqueId", 8, "", false},
        {"DbSyncFKClientEntryId", 3, "-1", false},
    };
    return columns;
}

std::string Str(const MyString& text) { return std::string(text.GetCString(), text.Size()); }

Buffer Bytes(std::initializer_list<uint8_t> bytes)
{
    Buffer buffer;
    for (uint8_t byte : bytes) {
        buffer.PushPod(1, &byte);
    }
    return buffer;
}

void CacheTableTest::SetUp()
{
    SQLiteTest::SetUp();
    StatementLog::Start();
    m_key = MyString("cache-%d", keyCounter++);
}

SQLiteDataBase& CacheTableTest::Db()
{
    return SQLiteDataBase::GetInstance(m_key, TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
}

void CacheTableTest::Run(const std::string& sql)
{
    Db().Execute(MyString("%s", sql.c_str()));
}

std::string CacheTableTest::Value(const std::string& sql)
{
    return SQLiteTest::Value(Db(), sql.c_str());
}
