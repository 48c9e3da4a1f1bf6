#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncHandler.h"
#include "Utilities/Int64.h"

class CacheTulvoSyncInfo;

// The application's synchronisation handler: the engine's view of the local cache "Tulvo",
// and this client's synchronisation identity for the facades. It is a singleton in the
// MyStaticInitialisator registry ("Tulvo::TulvoSynchronize::Instance"), built on first use.
//
// In local mode it owns one row object of the synchronisation record table (TulvoSyncInfo) on
// the default key: at construction it stands on the row with the highest entry_id, and the
// record counts as loaded only when there is one. A change of identity (CheckSyncInfo) adds a
// row; the timestamps are written into the current one. In remote mode it loads nothing and
// its statics answer without building it.
class TulvoSynchronize : public DbSyncHandler {
public:
    // Opens the local cache database (the engine's transactions run on it).
    TulvoSynchronize();
    ~TulvoSynchronize() override;

    static TulvoSynchronize& Instance();

    // Starts a run of `engine` (DbSync::PerformSync, same arguments) in local mode; in remote
    // mode nothing runs, no restore included, and `callback` is never called. Reads the
    // restore's trace setting first (GUI thread).
    void PerformSync(DbSync& engine, const Callback<DbSync::SyncStatus_t>& callback, const MyString& serverAddress,
                     const MyString& certificateFile, const MyString& applicationId, const MyString& userName,
                     const MyString& accessToken, const MyString& computerName, const MyString& computerFingerprint,
                     const MyString& applicationIdAgain, bool wait, wxWindow* parent, bool executorFlag,
                     bool automaticTransactions);

    // This client's identity from the loaded record; -1 in remote mode and while no record is
    // loaded (before the first synchronisation). The facades refuse to work locally while
    // the backup version is -1.
    static Int64 GetBackupVersion();
    static Int64 GetClientUniqueId();
    // The table's last synchronised timestamp; -1 in remote mode, while no record is loaded,
    // and for a number outside 0 to 21.
    static Int64 GetLastSyncModifiedTimestamp(int32_t tableNumber);
    // Whether this database has synchronised under that identity (a TulvoSyncInfo row holds
    // it); false in remote mode.
    static bool IsLocalClient(const Int64& backupVersion, const Int64& clientUniqueId);

    // Gives a local database that works without the server its identity: backup version 0,
    // client unique id `clientUniqueId` (0 or 1) and every timestamp -1, written into the
    // current record (a new one when none is loaded), which then counts as loaded. Allowed
    // only while the stored identity is -1 and -1, or 0 with 0 or 1; otherwise raises
    // MyException ("TulvoSynchronize", "ConfigureStandAlone", "Already synchronised !"), and
    // ("TulvoSynchronize", "ConfigureStandAlone", "Invalid client unique id") for another
    // id. Nothing in remote mode.
    static void ConfigureStandAlone(int64_t clientUniqueId = 0);

    // Writes the pending changes of the rows held in memory: in local mode the synchronisation
    // record's first (a run may have moved its timestamps), then every facade's, in
    // table-number order; in remote mode the facades' only. Passes on the first failure; the
    // tables after it are not flushed then.
    static void FlushAll();

    // Keeps the greater timestamp, in local mode only.
    void UpdateLastSyncTimestamp(int32_t tableNumber, int64_t timestamp) override;

    // The facades' builders are handed to the engine when it first asks for its tables: a
    // start that does not synchronise builds none of them.
    MyArray<DbSync::SynchronisedTable*>& GetSynchronisedTables() override;
    DbSync::SynchronisedTable* GetSynchronisedTable(int32_t tableNumber) override;

protected:
    // Writes the handler's current record: into a new row when its identity is not the
    // current row's, else into the current row. Serialised by its own lock.
    void SaveSyncInfo(const SyncInfo_t& info) override;

private:
    // Hands every facade's builder to the engine, keyed by its table number (generated).
    void RegisterBuilders();
    std::once_flag buildersRegistered;
    // Every facade's FlushAll, in table-number order (generated).
    static void FlushFacades();

    std::mutex saveLock;
    std::unique_ptr<CacheTulvoSyncInfo> record;
};
