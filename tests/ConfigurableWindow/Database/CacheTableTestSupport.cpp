/*
 * Gives each cache-table test a database key of its own and the helpers to run SQL under it,
 * compare texts and bytes, and expect the shared synchronisation columns. SetUp must run before
 * Key, Db, Run or Value, because it assigns the key they all use.
 */
#include "tests/ConfigurableWindow/Database/CacheTableTestSupport.h"

#include <atomic>

#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"

namespace {

// Never reset, so the keys cache-0, cache-1 and so on stay distinct for the life of the process.
std::atomic<int> keyCounter{0};

}  // namespace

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

// Passing the size keeps bytes that follow an embedded zero.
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
    // The "%s" keeps a percent sign in the SQL from being read as a format directive.
    Db().Execute(MyString("%s", sql.c_str()));
}

std::string CacheTableTest::Value(const std::string& sql)
{
    return SQLiteTest::Value(Db(), sql.c_str());
}
