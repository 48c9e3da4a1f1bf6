#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncHandler.h"
#include "ConfigurableWindow/src/Database/Synchronisation/SyncTableBuilder.h"

// Stand-ins for the application's handler and the tables' synchronisation builders, on a real
// SQLite database. They keep their rows in one table of it:
//   StubRows(table_no INTEGER, value TEXT, origin TEXT)
// and the handler its record in StubSyncInfo(application, backup_version, client_unique_id,
// timestamps). Both are written through the handler's database, so the restore's transaction
// covers them.
//
// The stub tables' message bodies (the per-table part that real builders define):
//   3  restore data:        uint32 n, then n texts (rows stored on the receiving thread)
//   5  restore entry:       a text (stored on the GUI thread)
//   8  local addition:      a text (one per pending local row)
//   13 kind 0 entry:        int64 modification timestamp, a text
//   14, 15 server changes:  int64 modification timestamp, a text
//   16 server removal:      a text
namespace SyncTest {

// Creates the stub schema on `database`.
void CreateStubSchema(SQLiteDataBase& database);

// The rows of StubRows, "table_no:origin:value", in insertion order.
std::vector<std::string> StubRows(SQLiteDataBase& database);

class StubHandler : public DbSyncHandler {
public:
    explicit StubHandler(SQLiteDataBase& database) : DbSyncHandler(database), database(database) {}

    void EnableAutoTransaction(uint32_t periodMilliseconds) override;
    void DisableAutoTransaction() override;

    // What the engine asked of automatic transactions, in order: "+<period>" and "-".
    std::vector<std::string> AutoTransactionCalls();
    // The stored record: "application|backup version|client unique id|timestamps", "" when
    // none is stored.
    std::string StoredRecord();

protected:
    void SaveSyncInfo(const SyncInfo_t& info) override;

private:
    SQLiteDataBase& database;
    std::mutex callsLock;
    std::vector<std::string> autoTransactionCalls;
};

class StubTable : public SyncTableBuilder {
public:
    // What the executors of the table saw.
    struct Observed {
        std::atomic<int> executed{0};
        std::atomic<int> withCallbacks{0};
        std::atomic<int> offGuiThread{0};
    };

    StubTable(int32_t number, SQLiteDataBase& database, StubHandler& handler,
              std::thread::id guiThread)
        : SyncTableBuilder(number), database(database), handler(handler), guiThread(guiThread) {}

    // The rows the table sends as local additions in the next refreshes.
    void SetLocalAdditions(std::vector<std::string> values) { localAdditions = std::move(values); }
    // The next entry applied on the GUI thread raises.
    void FailNextEntry() { failNextEntry = true; }

    Observed observed;

protected:
    void ReadRestoreData(DbSync& engine, Communication& channel) override;
    EntryExecutor* ReadRestoreEntry(DbSync& engine, Communication& channel) override;
    uint32_t WriteLocalChanges(DbSync& engine, Communication& channel) override;
    int64_t GetLastSyncTimestamp() override;
    EntryExecutor* ReadSyncAnswerEntry(DbSync& engine, Communication& channel) override;
    EntryExecutor* ReadRefreshAdd(DbSync& engine, Communication& channel, uint32_t kind) override;
    EntryExecutor* ReadRefreshModify(DbSync& engine, Communication& channel, uint32_t kind) override;
    EntryExecutor* ReadRefreshSuppress(DbSync& engine, Communication& channel) override;

private:
    class RowExecutor;
    friend class RowExecutor;

    void Insert(const MyString& value, const char* origin);

    SQLiteDataBase& database;
    StubHandler& handler;
    std::thread::id guiThread;
    std::vector<std::string> localAdditions;
    std::atomic<bool> failNextEntry{false};
};

}  // namespace SyncTest
