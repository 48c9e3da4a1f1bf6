#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "ConfigurableWindow/src/Database/DataTypes/PgTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeBuilderBase.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/Bool.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int64.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyString.h"

// The members of one column as the two row classes have them: the facade reaches a column
// (or one entry of a bank) through these.
template <class Cache, class Pg, class T>
struct FacadeColumn {
    T (Cache::*get)() const;
    T (*getStatic)(const DbId& id, const MyString& dbPath);
    void (Cache::*set)(const T& value);
    // The local row's setter that marks the row locally modified as well, under one lock.
    void (Cache::*setMarked)(const T& value);
    void (Cache::*setDefault)(const T& value);
    T (Pg::*pgGet)() const;
    T (*pgGetStatic)(const DbId& id, const MyString& db);
    void (Pg::*pgSet)(const T& value);
    void (Pg::*pgSetDefault)(const T& value);
};

// The shared mechanics of the data-access facades. A facade object stands for one row of its
// table and owns exactly one row object: a local-cache `Cache` object (local mode) or a
// PostgreSQL `Pg` object (remote mode), chosen by UseRemoteDatabase when it is constructed.
// Its static members read the flag at each call. A generated facade `Derived` derives from
// FacadeAccess<Derived, Cache, Pg> and supplies, as private statics reached through
// friendship, what belongs to its table:
//   kClassName, kIdFunction, kFkFunction  the texts of its exceptions;
//   kDataColumns                          the number of data columns after entry_id;
//   TableId, temporarily_deactivate_callback, GetBuilder()
//   CallbackData_t                        its notification record (Kind, Id, flags, values);
//   RowIdOf(const Cache&), ChangeRowOf(Pg&, const DbId&)
//   CopyChangeFlags(record, out)          the data-column flags, true when one is set;
//   CopyRecordValues(record, out)         the record's column values (if any);
//   ReadRecordValues(out)                 the same, read by out.Id (for added rows).
//
// Local mode keeps the synchronisation columns: a new row object gets this client's
// defaults, a setter marks the row locally modified, the first save stamps the row's
// synchronised identity with its own id, Remove only marks the row. Remote mode forwards and
// touches no synchronisation column. Every failure is an exception: the facade catches none.
//
// A facade is used by one thread at a time; it takes no lock of its own except its table's
// mutex around the registration of its instance listener.
template <class Derived, class CacheClass, class PgClass>
class FacadeAccess {
public:
    using Cache = CacheClass;
    using Pg = PgClass;
    using CacheRecord = typename Cache::CallbackData_t;
    using PgRecord = typename Pg::CallbackData_t;
    template <class T>
    using Column = FacadeColumn<Cache, Pg, T>;

    FacadeAccess(const FacadeAccess&) = delete;
    FacadeAccess& operator=(const FacadeAccess&) = delete;

    // Moves the facade to row `id`, translated in place first (an id with only its
    // synchronised part gains its local id, or the translation raises). Local mode: raises
    // DbTableAccess::InvalidUsage ("ChangeEntry", "Trying to access an invalid element") when
    // the row is locally deleted; the row object has moved by then, so the facade stands on
    // the deleted row.
    void ChangeEntry(const DbId& id)
    {
        ChangeEntryNoCheck(id);
        if (cache && id.GetId() >= 0 && cache->GetDbSyncLocallyDeleted().GetValue())
            throw DbTableAccess::InvalidUsage("ChangeEntry", "Trying to access an invalid element");
    }

    // Local mode: saves the row object, then the first save of a row made on this client
    // completes its synchronised identity with its own id and saves again (which announces
    // the row as added). Remote mode: the remote row object's Save.
    void Save(bool insertNew)
    {
        if (pg) {
            pg->Save(insertNew);
            return;
        }
        cache->Save(insertNew);
        const DbId clientEntryId = cache->GetDbSyncFKClientEntryId();
        const DbId own = Derived::RowIdOf(*cache);
        if (clientEntryId.GetId() == DbId::NEW_ID && own.GetId() != DbId::NEW_ID) {
            cache->SetDbSyncFKClientEntryId(own);
            cache->Save(true);
        }
    }

    // Writes the whole row `id` (translated in place first) as `fill(Derived&)` sets it: `fill`
    // must set every data column, as a caller that holds the row whole can. Local mode, for a
    // stored live row known by its complete synchronised identity, that no row object holds and
    // that has no pending change: `fill` runs on a new row and one UPDATE writes its data
    // columns with the locally-modified mark, without reading the row first. Otherwise (a new
    // row, a held, deleted or re-identified row, an identity not complete yet, remote mode)
    // `fill` runs on a facade on the row and Save(true) writes it. Returns the row's id with its
    // synchronised part. Raises what the facade on `id` and Save raise.
    template <class Fill>
    static DbId WriteRow(const DbId& id, Fill fill)
    {
        Derived::TranslateToLocal(id);
        if (!IsRemoteDatabase() && id.GetId() >= 0 && id.HasDbSyncFK() && id.GetLocalId() != DbId::NEW_ID) {
            Derived written(DbId(DbId::NEW_ID), false);
            fill(written);
            // The mark a setter makes, made also when `fill` changed nothing from the defaults.
            written.MarkLocallyModified();
            // Written only where the row still has the identity `id` names it by.
            written.cache->SetDbSyncFKBackupVersion(Int64(id.GetBackupVersion()));
            written.cache->SetDbSyncFKClientUniqueId(Int64(id.GetClientID()));
            written.cache->SetDbSyncFKClientEntryId(DbId(id.GetLocalId(), 0));
            if (written.cache->WriteOverStored(id))
                return id;
        }
        Derived row(id, false);
        fill(row);
        row.Save(true);
        return row.InstanceId();
    }

    // Local mode: marks the row to be deleted on the server and locally deleted, then stands
    // on a new row; nothing is saved here (the marks are written when the row's last row
    // object leaves it, at the latest by the next FlushAll). Remote mode: deletes the row.
    void Remove()
    {
        if (pg) {
            pg->Remove();
            return;
        }
        cache->SetDbSyncShallDelete(Bool(true));
        cache->SetDbSyncLocallyDeleted(Bool(true));
        cache->ChangeEntry(DbId(DbId::NEW_ID));
    }

    // Local mode: entry_id and the data columns only (never the synchronisation columns).
    bool IsUpToDate() const
    {
        if (pg)
            return pg->IsUpToDate();
        for (uint32_t column = 0; column <= Derived::kDataColumns; ++column)
            if (!cache->IsUpToDate(column))
                return false;
        return true;
    }
    void ResetModificationFlags()
    {
        if (pg)
            pg->ResetModificationFlags();
        else
            cache->ResetModificationFlags();
    }
    // The changes not written forgotten (the row class's DiscardChanges): nothing is written.
    void DiscardChanges()
    {
        if (pg)
            pg->DiscardChanges();
        else
            cache->DiscardChanges();
    }

    // The facade's own listeners: they hear about the row the facade stands on (Derived's
    // CallbackData_t), its own setters' changes included in both modes, and follow it when
    // the facade changes row; a quiet facade's never hear anything. The facade's relay joins its row object's listeners with the first of them, so
    // that the row class notifies nobody for a facade that nobody listens to. Local mode:
    // raises DbTableAccess::InternalError ("RegisterAccessorCallback", "Accessor not found in
    // callback array") when the table has no slot for the row object.
    uint32_t RegisterInstanceCallback(void (*function)(void* data, void* userData), void* userData)
    {
        const uint32_t number = instanceCallbacks.RegisterCallback(function, userData);
        try {
            if (!quiet && !relayRegistered)
                RegisterRelay();
        } catch (...) {
            instanceCallbacks.UnregisterCallback(number);
            throw;
        }
        instanceNumbers.insert(number);
        return number;
    }
    void UnregisterInstanceCallback(uint32_t number)
    {
        instanceCallbacks.UnregisterCallback(number);
        instanceNumbers.erase(number);
    }

    // The class listeners, kept by the builder: they hear about every row of the table.
    static uint32_t RegisterClassCallback(void (*function)(void* data, void* userData), void* userData)
    {
        return Derived::GetBuilder().RegisterClassCallback(function, userData);
    }
    static void UnregisterClassCallback(uint32_t number) { Derived::GetBuilder().UnregisterClassCallback(number); }
    // Hands `record` (a Derived::CallbackData_t) to the class listeners as if a row had changed
    // so: for a change no row announces itself, such as the withdrawal of changes a rolled-back
    // transaction had announced. A listener's failure raises CallbackHandler::ExceptionGenerated.
    template <class Out>
    static void AnnounceToClassListeners(Out& record)
    {
        FacadeBuilderBase& builder = Derived::GetBuilder();
        if (!Derived::temporarily_deactivate_callback && builder.HasClassCallbacks())
            builder.TriggerClassCallbacks(&record);
    }

    // The database of the mode: the local cache's one transaction, or the PostgreSQL
    // connection's. Its end runs what waits for it (TransactionEnd).
    static void BeginTransaction()
    {
        if (IsRemoteDatabase())
            Pg::BeginTransaction(MyString());
        else
            Cache::BeginTransaction(Cache::DefaultDbPath);
        TransactionEnd::Began();
    }
    static void CommitTransaction()
    {
        TransactionEnd::Ending ending;
        try {
            if (IsRemoteDatabase())
                Pg::CommitTransaction(MyString());
            else
                Cache::CommitTransaction(Cache::DefaultDbPath);
        } catch (...) {
            // A COMMIT that ended the transaction without storing it (or with no answer)
            // counts as a rollback, the rows in memory read again as after one; one that left
            // it open leaves it to the caller's ROLLBACK.
            if (StillInTransaction()) {
                ending.StillOpen();
                throw;
            }
            try {
                ReadRowsAgain();
            } catch (...) {
                // The COMMIT's failure is the one passed on.
            }
            ending.RolledBack();
            throw;
        }
        ending.Committed();
    }
    // After a rollback the facades' own end did not make (a COMMIT that rolled back, a
    // rollback to a savepoint): every row of every class kept in memory read again, as the
    // mode's RollbackTransaction does. Raises the first failure, every table visited.
    static void ReadRowsAgain()
    {
        if (IsRemoteDatabase())
            PgTableAccess::ResynchroniseAfterRollback(MyString());
        else
            DbTableAccess::ResynchroniseAfterRollback(*Cache::GetTable(Cache::DefaultDbPath).database);
    }
    static void RollbackTransaction()
    {
        TransactionEnd::Ending ending;
        try {
            if (IsRemoteDatabase())
                Pg::RollbackTransaction(MyString());
            else
                Cache::RollbackTransaction(Cache::DefaultDbPath);
        } catch (...) {
            // A failed ROLLBACK has given the transaction's writes up all the same.
            ending.RolledBack();
            throw;
        }
        ending.RolledBack();
    }
    static bool IsInTransaction()
    {
        return IsRemoteDatabase() ? Pg::IsInTransaction(MyString()) : Cache::IsInTransaction(Cache::DefaultDbPath);
    }
    // IsInTransaction for a caller that must not raise: false when it cannot be read.
    static bool StillInTransaction() noexcept
    {
        try {
            return IsInTransaction();
        } catch (...) {
            return false;
        }
    }
    // Writes the pending changes of every row the mode's class holds in memory.
    static void FlushAll()
    {
        if (IsRemoteDatabase())
            Pg::FlushAll(MyString());
        else
            Cache::FlushAll(Cache::DefaultDbPath);
    }
    // Local mode: appends the number of each local row object on a row of this table with a
    // column to write (Cache::PendingRowObjects), and true; remote mode: false, listing
    // nothing (a remote row object keeps its changes to itself).
    static bool PendingLocalRowObjects(std::vector<uint32_t>& out)
    {
        if (IsRemoteDatabase())
            return false;
        Cache::PendingRowObjects(out, Cache::DefaultDbPath);
        return true;
    }
    // Local mode: appends the number of each local row object on row `id` (Cache::RowObjectsOn),
    // and true; remote mode: false, listing nothing.
    static bool LocalRowObjectsOn(const DbId& id, std::vector<uint32_t>& out)
    {
        if (IsRemoteDatabase())
            return false;
        Cache::RowObjectsOn(id, out, Cache::DefaultDbPath);
        return true;
    }
    // Local mode: appends the number of each local row object on a row that changed since the
    // last call (Cache::ChangedRowObjects, whose one caller this is for the class), true when
    // the rows that did not change are known; false in remote mode and when every row counts as
    // changed.
    static bool ChangedLocalRowObjects(std::vector<uint32_t>& out)
    {
        if (IsRemoteDatabase())
            return false;
        return Cache::ChangedRowObjects(out, Cache::DefaultDbPath);
    }
    // The number of this facade's local row object (Cache::RowObjectNumber); none in remote
    // mode.
    std::optional<uint32_t> LocalRowObject() const
    {
        if (!cache)
            return std::nullopt;
        return cache->RowObjectNumber();
    }
    static DataBase& GetDatabase()
    {
        if (IsRemoteDatabase())
            return Pg::GetDatabase(MyString());
        return *Cache::GetTable(Cache::DefaultDbPath).database;
    }

protected:
    // Local mode: raises MyException (kClassName, "ctor", "Cannot use database until first
    // synchronisation") while this client has no backup version; a failed construction
    // leaves nothing. Both modes pass on the row classes' exceptions.
    FacadeAccess(const DbId& id, bool quiet) : quiet(quiet)
    {
        if (IsRemoteDatabase()) {
            pg = std::make_unique<Pg>(id, MyString());
            return;
        }
        cache = std::make_unique<Cache>(DbId(DbId::NEW_ID), MyString("%s", "Tulvo"), quiet);
        if (TulvoSynchronize::GetBackupVersion().GetValue() == -1)
            throw MyException(Derived::kClassName, "ctor", "Cannot use database until first synchronisation");
        cache->SetDefaultDbSyncID(Int64(-1));
        cache->SetDefaultDbSyncInsertedBackupVersion(Int64(-1));
        cache->SetDefaultDbSyncInsertedClientUniqueId(Int64(-1));
        cache->SetDefaultDbSyncInsertedClientEntryId(DbId(DbId::NEW_ID));
        cache->SetDefaultDbSyncDeleted(Bool(false));
        cache->SetDefaultDbSyncRemovedFromServer(Bool(false));
        cache->SetDefaultDbSyncLastModifiedBackupVersion(Int64(-1));
        cache->SetDefaultDbSyncLastModifiedTimeStamp(Int64(-1));
        cache->SetDefaultDbSyncShallDelete(Bool(false));
        cache->SetDefaultDbSyncLocallyDeleted(Bool(false));
        cache->SetDefaultDbSyncLocallyModified(Bool(false));
        cache->SetDefaultDbSyncFKBackupVersion(TulvoSynchronize::GetBackupVersion());
        cache->SetDefaultDbSyncFKClientUniqueId(TulvoSynchronize::GetClientUniqueId());
        cache->SetDefaultDbSyncFKClientEntryId(DbId(DbId::NEW_ID));
        ChangeEntry(id);
    }

    // The row object writes its row's pending changes if it is the row's last one.
    ~FacadeAccess()
    {
        if (!relayRegistered)
            return;
        try {
            if (cache) {
                auto& table = Cache::GetTable(Cache::DefaultDbPath);
                MyMutexAutoLock lock(table.mutex, true);
                cache->UnregisterInstanceCallback(localCallbackNumber);
            } else if (pg) {
                pg->UnregisterInstanceCallback(pgCallbackNumber);
            }
        } catch (...) {
            // Nothing leaves a destructor.
        }
    }

    // As ChangeEntry, without the locally-deleted check (for the synchronisation's work
    // items, which handle deleted rows themselves).
    void ChangeEntryNoCheck(const DbId& id)
    {
        Derived::TranslateToLocal(id);
        if (pg)
            Derived::ChangeRowOf(*pg, id);
        else
            cache->ChangeEntry(id);
    }

    // The row's id; a stored row's with its synchronised part from the row's own columns.
    DbId InstanceId() const
    {
        DbId id = pg ? pg->GetId() : Derived::RowIdOf(*cache);
        if (id.GetId() >= 0) {
            if (pg)
                IdentityFromRow(id, *pg);
            else
                IdentityFromRow(id, *cache);
        }
        return id;
    }
    // Sets the synchronised part of `id` from the three DbSyncFK columns of `row`.
    static void IdentityFromRow(const DbId& id, const Pg& row)
    {
        id.SetDbSyncFK(row.GetDbSyncFKBackupVersion().GetValue(), row.GetDbSyncFKClientUniqueId().GetValue(),
                       row.GetDbSyncFKClientEntryId().GetValue());
    }
    static void IdentityFromRow(const DbId& id, const Cache& row)
    {
        id.SetDbSyncFK(row.GetDbSyncFKBackupVersion().GetValue(), row.GetDbSyncFKClientUniqueId().GetValue(),
                       row.GetDbSyncFKClientEntryId().GetId());
    }

    // Completes the local part of `id` in place from its synchronised part and returns it:
    // unchanged when it has one; client entry ids -1 and -2 without a lookup; otherwise the
    // one row with that identity (locally, a live row first, then a locally deleted one).
    // Raises DbTableAccess::InvalidUsage (kIdFunction, "Cannot get normal ID of a
    // non-existing element") for an id with neither part, or no or several matching rows.
    [[noreturn]] static void NoSuchElement()
    {
        throw DbTableAccess::InvalidUsage(Derived::kIdFunction, "Cannot get normal ID of a non-existing element");
    }
    static const DbId& TranslateToLocal(const DbId& id)
    {
        if (id.HasNormal())
            return id;
        if (!id.HasDbSyncFK())
            NoSuchElement();
        const int32_t clientEntryId = id.GetLocalId();
        if (clientEntryId == DbId::NEW_ID || clientEntryId == DbId::INVALID_ID) {
            id.SetNormalId(clientEntryId, 0);
            return id;
        }
        const Int64 backupVersion(id.GetBackupVersion());
        const Int64 clientUniqueId(id.GetClientID());
        int32_t found;
        if (IsRemoteDatabase()) {
            const auto rows = Pg::SearchByFKId(backupVersion, clientUniqueId, Int32(clientEntryId), MyString());
            if (rows.GetSize() != 1)
                NoSuchElement();
            found = rows.GetElement(0).Id.GetId();
        } else {
            const DbId entry(clientEntryId, 0);
            auto rows = Cache::SearchByFKId(backupVersion, clientUniqueId, entry, Bool(false), Cache::DefaultDbPath);
            if (rows.GetSize() == 0) {
                rows = Cache::SearchByFKId(backupVersion, clientUniqueId, entry, Bool(true), Cache::DefaultDbPath);
                if (rows.GetSize() != 1)
                    NoSuchElement();
            } else if (rows.GetSize() > 1) {
                NoSuchElement();
            }
            found = rows.GetElement(0).Id.GetId();
        }
        id.SetNormalId(found, 0);
        return id;
    }

    // Completes the synchronised part of `id` in place from its local part and returns it:
    // unchanged when it has one; local id -1 gives (-1, -1, -1); otherwise the row's three
    // DbSyncFK columns, read alone (a held row's current values, else one lookup), whether
    // the row is locally deleted or not. Raises DbTableAccess::InvalidUsage (kFkFunction,
    // "Cannot get FK ID of a non-existing element") for an id with neither part, and what
    // opening a row object on `id` raises for a row that does not exist (and for
    // DbId::INVALID_ID).
    static const DbId& TranslateToDbSync(const DbId& id)
    {
        if (id.HasDbSyncFK())
            return id;
        if (!id.HasNormal())
            throw DbTableAccess::InvalidUsage(Derived::kFkFunction, "Cannot get FK ID of a non-existing element");
        if (id.GetId() == DbId::NEW_ID) {
            id.SetDbSyncFK(-1, -1, -1);
            return id;
        }
        if (IsRemoteDatabase()) {
            // The remote lookup passes the sentinel on; the row object refuses it.
            if (id.GetId() == DbId::INVALID_ID) {
                IdentityFromRow(id, Pg(id, MyString()));
                return id;
            }
            DbId completed(id.GetId(), id.GetUserData());
            Pg::TranslateToDbSync(completed, MyString());
            id.SetDbSyncFK(completed.GetBackupVersion(), completed.GetClientID(), completed.GetLocalId());
            return id;
        }
        Int64 backupVersion;
        Int64 clientUniqueId;
        DbId clientEntryId(DbId::NEW_ID);
        Cache::ReadDbSyncFK(id, Cache::DefaultDbPath, backupVersion, clientUniqueId, clientEntryId);
        id.SetDbSyncFK(backupVersion.GetValue(), clientUniqueId.GetValue(), clientEntryId.GetId());
        return id;
    }

    // Column access for the generated members.
    template <class T>
    T Get(const Column<T>& column) const
    {
        return pg ? (pg.get()->*column.pgGet)() : (cache.get()->*column.get)();
    }
    template <class T>
    static T GetStatic(const Column<T>& column, const DbId& id)
    {
        Derived::TranslateToLocal(id);
        return StaticRead(column, id);
    }
    // The static read of a translated id.
    template <class T>
    static T StaticRead(const Column<T>& column, const DbId& id)
    {
        return IsRemoteDatabase() ? column.pgGetStatic(id, MyString()) : column.getStatic(id, Cache::DefaultDbPath);
    }
    // A setter: marks the local row locally modified (even for an unchanged value), then sets.
    template <class T>
    void Set(const Column<T>& column, const T& value)
    {
        if (pg)
            (pg.get()->*column.pgSet)(value);
        else
            (cache.get()->*column.setMarked)(value);
    }
    // The setter of entry `index` of a bank, as Set; an invalid index still marks the row
    // before BankEntry raises.
    template <class T, uint32_t size>
    void SetBankEntry(const Column<T> (&bank)[size], const ConfigurableWindow::SubTableIndex& index,
                      const char* function, const T& value)
    {
        if (index.Val() >= size)
            MarkLocallyModified();
        Set(BankEntry(bank, index, function), value);
    }
    template <class T>
    void SetDefault(const Column<T>& column, const T& value)
    {
        if (pg)
            (pg.get()->*column.pgSetDefault)(value);
        else
            (cache.get()->*column.setDefault)(value);
    }
    // The local row object, for the members of local-only columns; raises
    // DbTableAccess::InvalidUsage (`function`, "Local-only column, no local row in remote
    // mode") in remote mode.
    Cache& LocalRow(const char* function) const
    {
        if (!cache)
            throw DbTableAccess::InvalidUsage(function, "Local-only column, no local row in remote mode");
        return *cache;
    }
    void MarkLocallyModified()
    {
        if (cache)
            cache->SetDbSyncLocallyModified(Bool(true));
    }
    // Entry `index` of a bank of `size` columns; raises MyException (kClassName + "::",
    // `function`, "Invalid index") for any other index.
    template <class T, uint32_t size>
    static const Column<T>& BankEntry(const Column<T> (&bank)[size], const ConfigurableWindow::SubTableIndex& index,
                                      const char* function)
    {
        if (index.Val() >= size)
            throw MyException(MyString("%s::", Derived::kClassName), function, "Invalid index");
        return bank[index.Val()];
    }

    // A table-wide query in remote mode: the remote records as local-class records, in the
    // remote order, `copy` taking the columns after Id.
    template <class Local, class Remote, class Copy>
    static MyArray<Local> ConvertRows(const MyArray<Remote>& rows, Copy copy)
    {
        MyArray<Local> result(50);
        for (uint32_t i = 0; i < rows.GetSize(); ++i) {
            const Remote& row = rows.GetElement(i);
            Local& record = result.AddElement(Local());
            record.Id = row.Id;
            copy(row, record);
        }
        return result;
    }

    // --- notifications -------------------------------------------------------------------

    // The relays. Each drops everything while temporarily_deactivate_callback is set (the
    // instance relays also for a quiet facade), filters and reshapes the row class's record
    // and hands the result to the facade's instance listeners or to the class listeners.
    void InstanceCallback(void* data, void*)
    {
        // Without instance listeners there is nothing to prepare (a setter's cost).
        if (Derived::temporarily_deactivate_callback || quiet || instanceNumbers.empty())
            return;
        const CacheRecord& record = *static_cast<const CacheRecord*>(data);
        // The row-exists flag decides only a first-save step's record.
        const bool rowExists = record.Kind == 1 && record.DbSyncFKClientEntryIdModified &&
                               Derived::RowIdOf(*cache).GetId() >= 0;
        Relay(rowExists, record, [this](auto& out) { instanceCallbacks.TriggerCallbacks(&out, true); });
    }
    void PgInstanceCallback(void* data, void*)
    {
        if (Derived::temporarily_deactivate_callback || quiet || instanceNumbers.empty())
            return;
        Relay(pg->GetId().GetId() >= 0, *static_cast<const PgRecord*>(data),
              [this](auto& out) { instanceCallbacks.TriggerCallbacks(&out, true); });
    }
    // `userData` is the facade's builder (see FacadeBuilder). Every change of a stored row
    // passes here: without class listeners there is nothing to prepare.
    static void StaticCallback(void* data, void* userData)
    {
        auto* builder = static_cast<FacadeBuilderBase*>(userData);
        if (!Derived::temporarily_deactivate_callback && builder->HasClassCallbacks())
            Relay(true, *static_cast<const CacheRecord*>(data), ToClassListeners{builder});
    }
    static void PgStaticCallback(void* data, void* userData)
    {
        auto* builder = static_cast<FacadeBuilderBase*>(userData);
        if (!Derived::temporarily_deactivate_callback && builder->HasClassCallbacks())
            Relay(true, *static_cast<const PgRecord*>(data), ToClassListeners{builder});
    }
    // The shape of the four relays: a fresh output record, prepared from the row class's
    // record and, when it is to be passed on, delivered.
    template <class Record, class Deliver>
    static void Relay(bool rowExists, const Record& in, Deliver deliver)
    {
        typename Derived::CallbackData_t out{};
        out.Id = DbId(DbId::NEW_ID);
        bool pass;
        if constexpr (std::is_same_v<Record, CacheRecord>)
            pass = PrepareCallback(rowExists, in, out);
        else
            pass = PreparePgCallback(rowExists, in, out);
        if (pass)
            deliver(out);
    }
    struct ToClassListeners {
        FacadeBuilderBase* builder;
        template <class Out>
        void operator()(Out& out) const { builder->TriggerClassCallbacks(&out); }
    };

    // A local record: an insert of a row made on this client is announced later, by its
    // first-save step; the locally-deleted mark is the deletion; a change of
    // synchronisation columns alone is never passed on. True when `out` is to be relayed.
    // (`Out` is Derived::CallbackData_t, a template argument since Derived is incomplete here.)
    template <class Out>
    static bool PrepareCallback(bool rowExists, const CacheRecord& in, Out& out)
    {
        switch (in.Kind) {
            case 0:
                if (in.DbSyncFKClientEntryId.GetId() == DbId::NEW_ID)
                    return false;
                return Added(in.Id, out);
            case 1:
                if (in.DbSyncLocallyDeletedModified)
                    return Shaped(3, in, out);
                if (in.DbSyncFKClientEntryIdModified && in.DbSyncFKClientEntryId.GetId() == DbId::NEW_ID && rowExists)
                    return Added(in.Id, out);
                return Derived::CopyChangeFlags(in, out) && Shaped(1, in, out);
            default:
                return false;
        }
    }
    // A remote record: inserts, changes of data columns and deletions pass; a vetoed
    // deletion produces nothing.
    template <class Out>
    static bool PreparePgCallback(bool, const PgRecord& in, Out& out)
    {
        switch (in.Kind) {
            case 0:
                return Added(in.Id, out);
            case 1:
                return Derived::CopyChangeFlags(in, out) && Shaped(1, in, out);
            case 3:
                return Shaped(3, in, out);
            default:
                return false;
        }
    }
    // The outputs: an added row's values are read from the row; a modified or deleted row's
    // come from the record. Each returns true (to be relayed).
    template <class Out>
    static bool Added(const DbId& id, Out& out)
    {
        out.Kind = 0;
        out.Id = id;
        Derived::ReadRecordValues(out);
        return true;
    }
    template <class Record, class Out>
    static bool Shaped(uint32_t kind, const Record& in, Out& out)
    {
        out.Kind = kind;
        out.Id = in.Id;
        Derived::CopyRecordValues(in, out);
        return true;
    }

    std::unique_ptr<Cache> cache;
    std::unique_ptr<Pg> pg;

private:
    template <class>
    friend class FacadeBuilder;

    // Registers the relay with the row object (under the local table's mutex).
    void RegisterRelay()
    {
        if (pg) {
            pgCallbackNumber = pg->RegisterInstanceCallback(&PgInstanceTrampoline, this);
            // The facade's listeners hear of its own setters as in local mode (a window's
            // own field change reaching its selector), with no statement.
            pg->TellOwnChanges(true);
        } else {
            auto& table = Cache::GetTable(Cache::DefaultDbPath);
            MyMutexAutoLock lock(table.mutex, true);
            localCallbackNumber = cache->RegisterInstanceCallback(&InstanceTrampoline, this);
        }
        relayRegistered = true;
    }

    static void InstanceTrampoline(void* data, void* self) { static_cast<FacadeAccess*>(self)->InstanceCallback(data, nullptr); }
    static void PgInstanceTrampoline(void* data, void* self) { static_cast<FacadeAccess*>(self)->PgInstanceCallback(data, nullptr); }

    uint32_t localCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    uint32_t pgCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    bool relayRegistered = false;
    CallbackHandler instanceCallbacks;
    // The numbers registered in instanceCallbacks.
    std::unordered_set<uint32_t> instanceNumbers;
    const bool quiet;
};
