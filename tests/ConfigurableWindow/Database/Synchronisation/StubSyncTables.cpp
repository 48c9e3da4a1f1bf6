/*
 * Backs the synchronisation engine's callbacks with a small SQLite table, so that what a sync run
 * did can be read back as plain strings. The handler logs auto-transaction calls before passing
 * them to its base class and keeps one sync record. The table's read methods take a message body
 * off the channel and mostly return a RowExecutor, which changes StubRows only when it is applied.
 * The restore list is the exception: its rows are inserted while it is being read.
 * CreateStubSchema has to run first, since the other statements expect both tables to exist.
 */
#include "tests/ConfigurableWindow/Database/Synchronisation/StubSyncTables.h"

#include <cinttypes>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"

namespace SyncTest {

void CreateStubSchema(SQLiteDataBase& database)
{
    database.Execute("CREATE TABLE StubRows (table_no INTEGER, value TEXT, origin TEXT);"
                     "CREATE TABLE StubSyncInfo (application TEXT, backup_version INTEGER, "
                     "client_unique_id INTEGER, timestamps TEXT);");
}

std::vector<std::string> StubRows(SQLiteDataBase& database)
{
    // A new rowid is one above the highest present, so this order stays the insertion order even
    // after rows were deleted.
    const MyArray<MyArray<DataBase::result_t>> rows =
        database.Execute("SELECT table_no || ':' || origin || ':' || value FROM StubRows ORDER BY rowid");
    std::vector<std::string> result;
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        result.emplace_back(rows.GetElement(i).GetElement(0).value.GetCString());
    return result;
}

// --- StubHandler ---------------------------------------------------------------------------

void StubHandler::EnableAutoTransaction(uint32_t periodMilliseconds)
{
    {
        // The inner block releases the lock before the base class runs, so callsLock is never held
        // during that call.
        std::lock_guard guard(callsLock);
        autoTransactionCalls.push_back("+" + std::to_string(periodMilliseconds));
    }
    DbSyncHandler::EnableAutoTransaction(periodMilliseconds);
}

void StubHandler::DisableAutoTransaction()
{
    {
        std::lock_guard guard(callsLock);
        autoTransactionCalls.push_back("-");
    }
    DbSyncHandler::DisableAutoTransaction();
}

std::vector<std::string> StubHandler::AutoTransactionCalls()
{
    std::lock_guard guard(callsLock);
    return autoTransactionCalls;
}

std::string StubHandler::StoredRecord()
{
    const MyArray<MyArray<DataBase::result_t>> rows = database.Execute(
        "SELECT application || '|' || backup_version || '|' || client_unique_id || '|' || timestamps "
        "FROM StubSyncInfo");
    // One row is enough to read, because SaveSyncInfo replaces the record instead of adding to it.
    return rows.GetSize() == 0 ? std::string() : rows.GetElement(0).GetElement(0).value.GetCString();
}

void StubHandler::SaveSyncInfo(const SyncInfo_t& info)
{
    MyString timestamps;
    // The first value goes without a comma: timestamps 5, 0, 7 give a text starting "5,0,7".
    for (int32_t i = 0; i < TABLE_COUNT; ++i)
        timestamps.Append(i == 0 ? "%" PRId64 : ",%" PRId64, info.lastSyncTimestamps[i]);
    // The %s places carry no quotes of their own, so ToDbString has to deliver complete SQL
    // literals.
    MyString statement("DELETE FROM StubSyncInfo; INSERT INTO StubSyncInfo VALUES (%s, %" PRId64
                       ", %" PRId64 ", %s);",
                       info.applicationName.ToDbString(SQLITE_STATEMENT).GetCString(),
                       info.backupVersion, info.clientUniqueId,
                       timestamps.ToDbString(SQLITE_STATEMENT).GetCString());
    database.Execute(statement);
}

// --- StubTable -----------------------------------------------------------------------------

class StubTable::RowExecutor : public SyncTableBuilder::EntryExecutor {
public:
    enum class Operation { kInsert, kDelete };

    RowExecutor(StubTable& table, Operation operation, const MyString& value, const char* origin,
                int64_t timestamp)
        : EntryExecutor(table), table(table), operation(operation), value(value),
          origin(origin), timestamp(timestamp)
    {
        // The executor outlives the string local to the method that read it, so it needs its own
        // text. The origin stays a bare pointer, which works because the callers pass string
        // literals.
        this->value.DeepCopy();
    }

protected:
    int64_t Apply(bool notify) override
    {
        // Counted before the possible throw, so an entry made to fail still shows up as executed.
        table.observed.executed++;
        if (notify)
            table.observed.withCallbacks++;
        if (std::this_thread::get_id() != table.guiThread)
            table.observed.offGuiThread++;
        // The exchange clears the flag as it reads it, so one FailNextEntry call fails one entry,
        // and does so before the database is touched.
        if (table.failNextEntry.exchange(false))
            throw MyException("StubTable", "Apply", "The row could not be applied");
        // An insert adds a row even if the value is already there; a delete removes every row of
        // this table with that value.
        if (operation == Operation::kInsert)
            table.Insert(value, origin);
        else
            table.database.Execute(MyString("DELETE FROM StubRows WHERE table_no = %d AND value = %s",
                                            table.GetSyncTableNumber(),
                                            value.ToDbString(SQLITE_STATEMENT).GetCString()));
        return timestamp;
    }

private:
    StubTable& table;
    Operation operation;
    MyString value;
    const char* origin;
    int64_t timestamp;
};

void StubTable::Insert(const MyString& value, const char* origin)
{
    // The origin is quoted as it stands, so it must not contain an apostrophe.
    database.Execute(MyString("INSERT INTO StubRows VALUES (%d, %s, '%s')", GetSyncTableNumber(),
                              value.ToDbString(SQLITE_STATEMENT).GetCString(), origin));
}

bool StubTable::ReadRestoreList(DbSync& engine, Communication& channel)
{
    uint32_t marker = 0;
    channel >> marker;
    if (marker != 0xFFFFFFFF) {
        // Nothing has been stored or written by this method at this point.
        engine.EndRestore(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return false;
    }
    uint32_t count = 0;
    channel >> count;
    // These inserts bypass RowExecutor, so they leave the observed counters unchanged.
    for (uint32_t i = 0; i < count; ++i) {
        MyString value;
        channel >> value;
        Insert(value, "restore");
    }
    std::vector<int64_t> requests;
    channel >> count;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t id = 0;
        channel >> id;
        requests.push_back(id);
    }
    std::vector<MyString> pushes;
    channel >> count;
    for (uint32_t i = 0; i < count; ++i) {
        MyString value;
        channel >> value;
        pushes.push_back(value);
    }
    // Replies start only once the whole list is read. With rows "a", ids 7 and 9 and push "b", "a"
    // is inserted, then 7 and 9 are requested, then "b" is pushed.
    for (int64_t id : requests)
        WriteRowRequest(channel, -1, 0, id);
    for (const MyString& value : pushes) {
        BeginRowPush(channel);
        channel << value;
    }
    return true;
}

SyncTableBuilder::Executor_t StubTable::ReadRestoreEntry(DbSync&, Communication& channel)
{
    int32_t localId = 0;
    MyString value;
    // The local id is read only to reach the text behind it.
    channel >> localId >> value;
    return std::make_unique<RowExecutor>(*this, RowExecutor::Operation::kInsert, value, "entry", -1);
}

void StubTable::WriteLocalChanges(DbSync&, Communication& channel)
{
    // The list is not cleared, so each refresh sends it again until SetLocalChanges replaces it.
    for (const auto& [code, value] : localChanges) {
        BeginLocalChange(channel, code);
        // Passing the text through "%s" keeps a percent sign in it from being read as a format.
        channel << MyString("%s", value.c_str());
    }
}

int64_t StubTable::GetLastSyncTimestamp()
{
    return handler.GetLastSyncTimestamp(GetSyncTableNumber());
}

SyncTableBuilder::Executor_t StubTable::ReadAddedRowAnswer(DbSync&, Communication& channel)
{
    MyString value;
    channel >> value;
    return std::make_unique<RowExecutor>(*this, RowExecutor::Operation::kInsert, value, "answer", -1);
}

SyncTableBuilder::Executor_t StubTable::ReadDeletedRowAnswer(DbSync&, Communication& channel, uint32_t)
{
    MyString value;
    channel >> value;
    return std::make_unique<RowExecutor>(*this, RowExecutor::Operation::kDelete, value, "", -1);
}

SyncTableBuilder::Executor_t StubTable::ReadModifiedRowAnswer(DbSync&, Communication& channel, bool overridden)
{
    MyString value;
    channel >> value;
    // Both cases insert, so a row stored earlier for the same value remains beside the new one.
    return std::make_unique<RowExecutor>(*this, RowExecutor::Operation::kInsert, value,
                                         overridden ? "overridden" : "taken", -1);
}

SyncTableBuilder::Executor_t StubTable::ReadServerChange(DbSync&, Communication& channel)
{
    int64_t timestamp = 0;
    MyString value;
    channel >> timestamp >> value;
    // Apply returns this timestamp to its caller; the other executors return -1.
    return std::make_unique<RowExecutor>(*this, RowExecutor::Operation::kInsert, value, "server", timestamp);
}

}  // namespace SyncTest
