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
//   3  restore list:   uint32 marker 0xFFFFFFFF (any other value ends the restore with 7);
//                      uint32 n, n texts (rows stored on the receiving thread); uint32 m, m
//                      int64 ids (each requested with a message 1: local id -1, inserted
//                      backup version 0, the id); uint32 p, p texts (each pushed back with a
//                      message 2 carrying the text)
//   5  restore entry:  int32 local id, a text (stored on the GUI thread)
//   8, 9, 10 local changes: a text each, as SetLocalChanges says
//   13 status 0:       a text (stored as "answer")
//   14:                a text (the row of that value removed)
//   15:                a text (stored as "overridden" for status 1, "taken" for 0)
//   16:                int64 modification timestamp, a text (stored as "server")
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
        : SyncTableBuilder(number, "StubTable"), database(database), handler(handler), guiThread(guiThread) {}

    // The messages (8, 9 or 10, with their text) the table sends in the next refreshes.
    void SetLocalChanges(std::vector<std::pair<uint32_t, std::string>> changes)
    {
        localChanges = std::move(changes);
    }
    // The next entry applied on the GUI thread raises.
    void FailNextEntry() { failNextEntry = true; }

    Observed observed;

protected:
    bool ReadRestoreList(DbSync& engine, Communication& channel) override;
    Executor_t ReadRestoreEntry(DbSync& engine, Communication& channel) override;
    void WriteLocalChanges(DbSync& engine, Communication& channel) override;
    int64_t GetLastSyncTimestamp() override;
    Executor_t ReadAddedRowAnswer(DbSync& engine, Communication& channel) override;
    Executor_t ReadDeletedRowAnswer(DbSync& engine, Communication& channel, uint32_t status) override;
    Executor_t ReadModifiedRowAnswer(DbSync& engine, Communication& channel, bool overridden) override;
    Executor_t ReadServerChange(DbSync& engine, Communication& channel) override;

private:
    class RowExecutor;
    friend class RowExecutor;

    void Insert(const MyString& value, const char* origin);

    SQLiteDataBase& database;
    StubHandler& handler;
    std::thread::id guiThread;
    std::vector<std::pair<uint32_t, std::string>> localChanges;
    std::atomic<bool> failNextEntry{false};
};

}  // namespace SyncTest
