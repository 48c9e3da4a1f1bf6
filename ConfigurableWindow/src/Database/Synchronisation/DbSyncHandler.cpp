/*
 * Serves the engine from three sources: the registered tables, one in-memory record and the
 * database. Tables are held twice, in an array for walking in registration order and in a hash
 * table for lookup by number. The two methods that change the record during a run do so under
 * recordLock, copy the result, release the lock and pass the copy to SaveSyncInfo. Transactions go
 * to the database, with the record remembered at the begin and put back at a rollback.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncHandler.h"

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

namespace {

// The record's text is handed between threads: give each copy its own storage.
DbSyncHandler::SyncInfo_t OwnCopy(const DbSyncHandler::SyncInfo_t& info)
{
    DbSyncHandler::SyncInfo_t copy = info;
    copy.applicationName.DeepCopy();
    return copy;
}

}  // namespace

void DbSyncHandler::RegisterTable(DbSync::SynchronisedTable& table)
{
    const uint32_t number = static_cast<uint32_t>(table.GetSyncTableNumber());
    // Inserted first: a duplicate number raises here, before the array has grown, so both
    // collections keep the same tables.
    tablesByNumber.Insert(number, &table);
    tables.AddElement(&table);
}

void DbSyncHandler::LoadSyncInfo(const SyncInfo_t& info)
{
    std::lock_guard guard(recordLock);
    record = OwnCopy(info);
    recordLoaded = true;
}

bool DbSyncHandler::IsSyncInfoLoaded() const
{
    std::lock_guard guard(recordLock);
    return recordLoaded;
}

DbSyncHandler::SyncInfo_t DbSyncHandler::GetSyncInfo() const
{
    std::lock_guard guard(recordLock);
    return recordLoaded ? OwnCopy(record) : SyncInfo_t();
}

int64_t DbSyncHandler::GetLastSyncTimestamp(int32_t tableNumber) const
{
    std::lock_guard guard(recordLock);
    if (!recordLoaded || tableNumber < 0 || tableNumber >= TABLE_COUNT)
        return -1;
    return record.lastSyncTimestamps[tableNumber];
}

DbSync::SynchronisedTable* DbSyncHandler::GetSynchronisedTable(int32_t tableNumber)
{
    // A negative number turns into a large unsigned key (-1 gives 4294967295), so it fails the
    // lookup like any unregistered number.
    return tablesByNumber.Get(static_cast<uint32_t>(tableNumber));
}

void DbSyncHandler::GetSyncIdentity(Int64& backupVersion, Int64& clientUniqueId)
{
    std::lock_guard guard(recordLock);
    backupVersion = recordLoaded ? record.backupVersion : -1;
    clientUniqueId = recordLoaded ? record.clientUniqueId : -1;
}

void DbSyncHandler::CheckSyncInfo(const MyString& applicationId, const Int64& backupVersion,
                                  const Int64& clientUniqueId)
{
    SyncInfo_t changed;
    {
        std::lock_guard guard(recordLock);
        if (recordLoaded && record.applicationName == applicationId &&
            record.clientUniqueId == clientUniqueId.GetValue() &&
            record.backupVersion == backupVersion.GetValue())
            return;
        SyncInfo_t fresh;
        fresh.applicationName = applicationId;
        fresh.applicationName.DeepCopy();
        fresh.backupVersion = backupVersion.GetValue();
        fresh.clientUniqueId = clientUniqueId.GetValue();
        // Replaces the whole record: the 22 timestamps of the old identity go back to -1 with it.
        record = fresh;
        recordLoaded = true;
        changed = OwnCopy(record);
    }
    SaveSyncInfo(changed);
}

void DbSyncHandler::BeginTransaction()
{
    database.BeginTransaction();
    std::lock_guard guard(recordLock);
    // Taken before the restore reaches CheckSyncInfo, so a rollback brings back the old identity
    // and timestamps.
    recordAtBegin = OwnCopy(record);
    recordLoadedAtBegin = recordLoaded;
}

void DbSyncHandler::CommitTransaction()
{
    database.CommitTransaction();
}

void DbSyncHandler::RollbackTransaction()
{
    // The stored record goes back with the database; the loaded one must follow it.
    {
        std::lock_guard guard(recordLock);
        record = OwnCopy(recordAtBegin);
        recordLoaded = recordLoadedAtBegin;
    }
    database.RollbackTransaction();
}

void DbSyncHandler::EnableAutoTransaction(uint32_t periodMilliseconds)
{
    database.EnableAutoTransaction(periodMilliseconds);
}

void DbSyncHandler::DisableAutoTransaction()
{
    database.DisableAutoTransaction();
}

void DbSyncHandler::UpdateLastSyncTimestamp(int32_t tableNumber, int64_t timestamp)
{
    SyncInfo_t changed;
    {
        std::lock_guard guard(recordLock);
        // Timestamps only grow: with 500 stored, 400 and 500 return here without a save, and 501
        // is stored and saved.
        if (!recordLoaded || tableNumber < 0 || tableNumber >= TABLE_COUNT ||
            timestamp <= record.lastSyncTimestamps[tableNumber])
            return;
        record.lastSyncTimestamps[tableNumber] = timestamp;
        changed = OwnCopy(record);
    }
    SaveSyncInfo(changed);
}
