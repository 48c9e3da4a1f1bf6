#pragma once

#include <cstdint>
#include <mutex>

#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"
#include "Utilities/Int32.h"
#include "Utilities/MyHashTable.h"

class SQLiteDataBase;

// The database side of the engine in local mode: the registered tables, the synchronisation
// record (the identity under which the local database was last synchronised and every
// table's last-synchronised timestamp) and the transactions of the local cache database.
// The application's handler derives from it and stores the record (SaveSyncInfo).
//
// The record is guarded by the handler's own lock, since the engine reads it on the run's
// thread and updates timestamps on the receiving and GUI threads. A rolled-back restore
// also takes back what it changed in the record. Tables are registered before the first run.
class DbSyncHandler : public DbSync::SyncDBHandler {
public:
    static constexpr int32_t TABLE_COUNT = 22;

    struct SyncInfo_t {
        MyString applicationName;
        int64_t backupVersion = -1;
        int64_t clientUniqueId = -1;
        // Per table number; -1 when never synchronised.
        int64_t lastSyncTimestamps[TABLE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };

    // `database`: the local cache database; must outlive the handler.
    explicit DbSyncHandler(SQLiteDataBase& database) : database(database) {}
    DbSyncHandler(const DbSyncHandler&) = delete;
    DbSyncHandler& operator=(const DbSyncHandler&) = delete;

    // Adds `table` (which must outlive the handler) under its number; a number already
    // registered raises MyHashTable's InvalidParameter ("Insert", "Element already exists").
    void RegisterTable(DbSync::SynchronisedTable& table);

    // Makes `info` the loaded record (as read from storage by the application).
    void LoadSyncInfo(const SyncInfo_t& info);
    bool IsSyncInfoLoaded() const;
    // A copy of the loaded record; the defaults when none is loaded.
    SyncInfo_t GetSyncInfo() const;
    // The table's last-synchronised timestamp; -1 when no record is loaded or for a number
    // outside 0 to 21.
    int64_t GetLastSyncTimestamp(int32_t tableNumber) const;

    MyArray<DbSync::SynchronisedTable*>& GetSynchronisedTables() override { return tables; }
    // Raises MyHashTable's InvalidParameter ("Get", "Element not found") for a number that
    // is not registered.
    DbSync::SynchronisedTable* GetSynchronisedTable(int32_t tableNumber) override;
    void GetSyncIdentity(Int64& backupVersion, Int64& clientUniqueId) override;
    // Saves the record when it changes it.
    void CheckSyncInfo(const MyString& applicationId, const Int64& backupVersion,
                       const Int64& clientUniqueId) override;
    // Remember the record at the start, and give it back at a rollback.
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    void EnableAutoTransaction(uint32_t periodMilliseconds) override;
    void DisableAutoTransaction() override;
    // Ignored before a record is loaded and for a number outside 0 to 21; saves the record
    // when it changes it.
    void UpdateLastSyncTimestamp(int32_t tableNumber, int64_t timestamp) override;

protected:
    // Stores the record; called on the thread of the change, without the handler's lock,
    // inside the restore's transaction when a restore changes it.
    virtual void SaveSyncInfo(const SyncInfo_t& info) = 0;

private:
    SQLiteDataBase& database;
    MyArray<DbSync::SynchronisedTable*> tables;
    MyHashTable<uint32_t, DbSync::SynchronisedTable*, &Int32::Uint32HashFunction> tablesByNumber;

    mutable std::mutex recordLock;
    SyncInfo_t record;
    bool recordLoaded = false;
    // The record as it was when the transaction began.
    SyncInfo_t recordAtBegin;
    bool recordLoadedAtBegin = false;
};
