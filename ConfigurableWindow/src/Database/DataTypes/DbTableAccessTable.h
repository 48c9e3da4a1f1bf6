#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyTimestamp.h"
#include "Utilities/RelationPath.h"

// The state that every row object of one generated class shares on one database: the rows
// that row objects are bound to (once per row, however many objects share it), the new rows
// not inserted yet, the modification flags, the change callbacks and one recursive mutex. It
// builds the common statements of every class (load one row, insert, update the changed
// columns, delete) from the Description; the generated <Class>::Table supplies the
// column-indexed operations and prepares the class's own queries.
//
// Row states, by the id a row object handles: new (DbId::NEW_ID, a private row in
// newEntries), stored (the row's id; the shared row in storedEntries), removed
// (DbId::INVALID_ID, what is left in deletedEntries).
//
// Locking: the operations named "...Locked" and the row-object operations (CreateAccess,
// DestroyAccess, Set/Get of columns, Save, Remove, ...) take the mutex themselves, so that the
// generated members are one call each. Every other operation expects the caller to hold the
// mutex. Change callbacks run with it held, on the calling thread.
//
// Invariants: every accessor id in handledEntries is in exactly one of newEntries,
// deletedEntries or the accessors of the stored entry of its id. A stored entry has at least
// one accessor, except while a write of its pending changes failed when its last row object
// left it: it then stays, with its changes, until a flush writes them (or a row object binds
// to it again, or the rollback of the transaction it was left in drops it). Every stored
// entry with a column to write is in pendingRows, so that a flush walks the rows with changes
// alone, whatever number of rows row objects hold. Once
// TakeChangedAccessorsLocked has been called, every stored entry whose values changed, or that a
// row object joined or left, since its last call is in changedRows (or changesLost is set).
template <class Values_t, class CallbackData_t>
class DbTableAccess::Table : public DbTableAccess::TableBase {
public:
    using Description_t = DbTableAccess::Description<CallbackData_t>;
    using Arg_t = SQLiteDataBase::PreparedStatement::Arg_t;
    using RowResult = SQLiteDataBase::PreparedStatement::RowResult;

    // A row object's own change callbacks. The handler is made on the first registration and
    // shared by the copies of the record, so that it keeps its identity while the record
    // moves between the maps.
    class InstanceCallbacks_t {
    public:
        uint32_t Register(void (*function)(void*, void*), void* userData)
        {
            if (!handler) {
                handler = std::make_shared<CallbackHandler>();
            }
            return handler->RegisterCallback(function, userData);
        }
        void Unregister(uint32_t number)
        {
            // Without a handler nothing was registered; CallbackHandler reports a number that
            // is not a slot with MyArray's InvalidParameter.
            if (!handler) {
                handler = std::make_shared<CallbackHandler>();
            }
            handler->UnregisterCallback(number);
        }
        const std::shared_ptr<CallbackHandler>& Handler() const { return handler; }

    private:
        std::shared_ptr<CallbackHandler> handler;
    };

    struct AccessorInfo_t {
        uint32_t accessor_id = 0;
        InstanceCallbacks_t instanceCallbacks;
        // The values a new row of this row object starts with, and the reference against
        // which its columns count as modified. Never null. Shared with the description
        // defaults (one block for all row objects, so that a held row does not carry a copy)
        // until a default setter gives the row object a copy of its own: a block whose use
        // count is above one is never written.
        std::shared_ptr<Values_t> defaults;
    };
    struct NewEntryData_t {
        Values_t values;
        AccessorInfo_t accessor;
        // One per column, true = not modified.
        MyArray<bool> upToDate;
    };
    struct StoredEntryData_t {
        // Current values, pending changes included; shared by every row object on the row.
        Values_t values;
        // As last read from or written to the database, once a setter may make `values`
        // differ (see DbValuesOf); null while they are the same, so that a row without pending
        // changes, a freshly saved one among them, carries one copy of its values.
        std::unique_ptr<Values_t> dbValues;
        // One per column, true = needs no writing.
        MyArray<bool> upToDate;
        // The row objects on the row, in the order they bound to it.
        std::vector<AccessorInfo_t> accessors;
        // In pendingRows (see there).
        bool listed = false;
        // The changes round (changesRound) in which the row was last put in changedRows.
        uint64_t notedRound = 0;
    };

    // Where the value of one bound argument lives while its statement runs.
    struct ArgumentStorage_t {
        int32_t int32Value = 0;
        int64_t int64Value = 0;
        MyString text;
    };

    // Stores the three; prepares nothing (the derived constructor prepares its queries).
    Table(const Description_t& description, SQLiteDataBase& database, const MyString& idColumnName)
        : TableBase(database), description(&description), idColumnName(idColumnName)
    {
        const uint32_t count = description.GetColumnCount();
        for (uint32_t column = 0; column < count; ++column) {
            allColumns.push_back(column);
            if (description.columns.GetElement(column).name == idColumnName) {
                idColumnIndex = column;
            } else {
                insertColumns.push_back(column);
            }
        }
        storage.resize(count + 1);
    }
    // Writes nothing and closes nothing.
    ~Table() override = default;

    // The column-indexed operations of the generated Table. An index outside the columns
    // raises InvalidUsage ("GetDbValue", "invalid parameter_id parameter") in the first two.
    //
    // The column's SQLite statement literal (ToDbString with SQLITE_STATEMENT).
    virtual MyString GetDbValue(uint32_t column, const Values_t& values) const = 0;
    // Sets the column from its text (FromDbString with SQLITE_STATEMENT).
    virtual void SetDbValue(uint32_t column, const MyString& text, Values_t& values) const = 0;
    // A DbId that starts as DbId::NEW_ID, read from `text` with FromDbString.
    virtual DbId GetDbIdFromDbString(const MyString& text) const = 0;
    // Kind 0, 2, 4 and 3 records for row `id` (a stored row): kind, id and the payload
    // columns from the row's current values.
    virtual void GetInsertedCallbackData(const DbId& id, CallbackData_t& record) = 0;
    virtual void GetBeforeRemovalCallbackData(const DbId& id, CallbackData_t& record) = 0;
    virtual void GetRemovalAbortedCallbackData(const DbId& id, CallbackData_t& record) = 0;
    virtual void GetRemovedCallbackData(const DbId& id, CallbackData_t& record) = 0;
    // Copies the payload columns of `values` into `record`.
    virtual void CopyPayload(const Values_t& values, CallbackData_t& record) const = 0;
    // Points `argument` at the column's value as a statement argument of the column's
    // storage type; `storage` keeps what the value does not hold itself. The stored result is
    // the one its statement literal gives.
    virtual void GetDbArgument(uint32_t column, const Values_t& values, const Arg_t& argument,
                               ArgumentStorage_t& storage) const = 0;

    // ---- Row objects (each takes the mutex) ----

    // Registers a new row object on `id` with the description defaults and a fresh callback
    // list; returns its accessor id. A stored id is loaded unless cached. A failed
    // registration registers nothing and uses up no number.
    uint32_t CreateAccess(const DbId& id)
    {
        MyMutexAutoLock lock(mutex, true);
        AccessorInfo_t info{nextAccessorId, {}, DescriptionDefaults()};
        if (id == DbId::NEW_ID) {
            RegisterNewAccess(id, std::move(info));
        } else {
            RegisterAccess(id, info);
        }
        return nextAccessorId++;
    }
    // Unregisters the row object. The last row object of a stored row writes its changed
    // columns; a failure there is logged and the changes stay pending for the next flush.
    // Raises nothing.
    void DestroyAccess(uint32_t a) noexcept
    {
        try {
            MyMutexAutoLock lock(mutex, true);
            UnregisterAccessInternal(a);
        } catch (const MyException& e) {
            LogLostWrite(e);
        } catch (...) {
            LogLostWrite(MyException("DbTableAccess", "UnregisterAccessInternal", "Unknown error"));
        }
    }
    // Re-points the row object to `id`, keeping its number, callbacks and defaults.
    void ChangeEntryLocked(uint32_t a, const DbId& id)
    {
        MyMutexAutoLock lock(mutex, true);
        ChangeEntry(a, id);
    }
    DbId GetHandledEntryLocked(uint32_t a)
    {
        MyMutexAutoLock lock(mutex, true);
        return GetHandledEntry(a);
    }

    template <class T>
    T GetColumn(uint32_t a, T Values_t::*member)
    {
        MyMutexAutoLock lock(mutex, true);
        return GetValues(a).*member;
    }

    // The setter of every column: nothing when the value is already current; otherwise the
    // value is stored, the column's flag says whether it equals the reference (the row
    // object's default on a new row, the database value on a stored one) and, unless
    // suppressed, a kind 1 record (this column's flag set, payload as before the change)
    // reaches the class callbacks (stored rows only) and every row object on the row.
    // `same` decides both comparisons; the value type's == unless the column says otherwise.
    // `modifiedFlag` is null for a class whose records name no column.
    template <class T, class Same = std::equal_to<T>>
    void SetColumn(uint32_t a, bool suppressCallbacks, uint32_t column, T Values_t::*member,
                   bool CallbackData_t::*modifiedFlag, const T& value, Same same = Same())
    {
        MyMutexAutoLock lock(mutex, true);
        StoreColumn(a, LocateForSet(a), suppressCallbacks, column, member, modifiedFlag, value, same);
    }
    // Exactly SetColumn(mark...) then SetColumn(column...), under one lock and with one lookup
    // of the row while the mark stays as it is (the row is looked up again after the mark's
    // callbacks, which may move or remove it).
    template <class M, class T, class Same = std::equal_to<T>>
    void SetColumnMarked(uint32_t a, bool suppressCallbacks, uint32_t markColumn, M Values_t::*markMember,
                         bool CallbackData_t::*markFlag, const M& mark, uint32_t column, T Values_t::*member,
                         bool CallbackData_t::*modifiedFlag, const T& value, Same same = Same())
    {
        MyMutexAutoLock lock(mutex, true);
        SetTarget target = LocateForSet(a);
        if (StoreColumn(a, target, suppressCallbacks, markColumn, markMember, markFlag, mark, std::equal_to<M>())) {
            target = LocateForSet(a);
        }
        StoreColumn(a, target, suppressCallbacks, column, member, modifiedFlag, value, same);
    }
    template <class T>
    void SetDefaultColumn(uint32_t a, T Values_t::*member, const T& value)
    {
        MyMutexAutoLock lock(mutex, true);
        std::shared_ptr<Values_t>& defaults = GetDefaultValues(a);
        if (defaults.use_count() > 1) {
            defaults = std::make_shared<Values_t>(*defaults);
        }
        (*defaults).*member = value;
    }

    bool IsUpToDateLocked(uint32_t a, uint32_t column)
    {
        MyMutexAutoLock lock(mutex, true);
        return GetIsUpToDate(a, column);
    }
    // True when every column is; asks no further after the first false.
    bool IsUpToDateLocked(uint32_t a)
    {
        MyMutexAutoLock lock(mutex, true);
        const uint32_t count = description->GetColumnCount();
        for (uint32_t column = 0; column < count; ++column) {
            if (!GetIsUpToDate(a, column)) {
                return false;
            }
        }
        return true;
    }
    void ResetModificationFlagsLocked(uint32_t a)
    {
        MyMutexAutoLock lock(mutex, true);
        const uint32_t count = description->GetColumnCount();
        for (uint32_t column = 0; column < count; ++column) {
            SetIsUpToDate(a, column, true);
        }
    }

    // The changes not written forgotten: a stored row (for every row object on it) takes the
    // values last read from or written to the database again, a new row object its defaults;
    // every column is then up to date. Writes nothing, sends nothing; a removed row object is
    // left as it is.
    void DiscardChangesLocked(uint32_t a)
    {
        MyMutexAutoLock lock(mutex, true);
        const DbId id = GetHandledEntry(a);
        if (id == DbId::INVALID_ID) {
            return;
        }
        if (id == DbId::NEW_ID) {
            NewEntryData_t& entry = newEntries.Get(a);
            entry.values = *entry.accessor.defaults;
            for (uint32_t column = 0; column < entry.upToDate.GetSize(); ++column) {
                entry.upToDate.GetElement(column) = true;
            }
            return;
        }
        StoredEntryData_t& entry = storedEntries.Get(id);
        if (entry.dbValues) {
            NoteChanged(id, entry);
            entry.values = std::move(*entry.dbValues);
        }
        MarkWritten(id, entry);
    }

    // Save: a new row is inserted when `insertNew` (nothing otherwise); a stored row writes
    // its changed columns; a removed row raises DeletedEntry ("Save", "Entry has been
    // deleted").
    void SaveLocked(uint32_t a, bool suppressCallbacks, bool insertNew)
    {
        MyMutexAutoLock lock(mutex, true);
        const DbId id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            if (insertNew) {
                InsertNewAccess(a, suppressCallbacks);
            }
        } else if (id == DbId::INVALID_ID) {
            throw DeletedEntry("Save", "Entry has been deleted");
        } else {
            SaveToDb(a);
        }
    }
    // Writes `columns` of stored row `id` with the values of new row object `a` in one UPDATE
    // that reads nothing first, where the row also holds the new row's values in `match`. False,
    // with nothing written or sent, when row `id` is cached here (a row object holds it or its
    // changes are pending: the caller must go through a row object, which sees them) or when no
    // row matched. A written row sends `record` (kind 1, the row, its payload from the written
    // values) to the class callbacks unless suppressed; the row object stays new with its values.
    bool OverwriteStoredLocked(uint32_t a, bool suppressCallbacks, const DbId& id, const std::vector<uint32_t>& columns,
                               const std::vector<uint32_t>& match, CallbackData_t& record)
    {
        MyMutexAutoLock lock(mutex, true);
        if (GetHandledEntry(a) != DbId::NEW_ID) {
            throw InvalidUsage("OverwriteStored", "Element is not new");
        }
        if (id.GetId() < 0) {
            throw InvalidUsage("OverwriteStored", "Trying to write an invalid id");
        }
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (storedEntries.Find(id, position)) {
            return false;
        }
        const Values_t& values = newEntries.Get(a).values;
        if (storage.size() < columns.size() + match.size()) {
            storage.resize(columns.size() + match.size());
        }
        const OverwriteArguments_t arguments{this, &values, &columns, &match, static_cast<int32_t>(id.GetId())};
        database->ExecutePreparedStatement(OverwriteStatement(columns, match),
                                           Callback<MyArray<Arg_t>>(&FillOverwrite, arguments), noResults);
        if (database->GetChangedRowCount() == 0) {
            return false;
        }
        if (!suppressCallbacks) {
            record.Kind = 1;
            record.Id = id;
            CopyPayload(values, record);
            classCallbacks.TriggerCallbacks(&record, true);
        }
        return true;
    }

    void RemoveLocked(uint32_t a, bool suppressCallbacks)
    {
        MyMutexAutoLock lock(mutex, true);
        const DbId id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            throw InvalidUsage("Remove", "Trying to remove an entry that has not been inserted in database");
        }
        if (id == DbId::INVALID_ID) {
            throw DeletedEntry("Remove", "Entry has been deleted");
        }
        RemoveFromDb(a, suppressCallbacks);
    }

    uint32_t RegisterAccessorCallbackLocked(uint32_t a, void (*function)(void*, void*), void* userData)
    {
        MyMutexAutoLock lock(mutex, true);
        return RegisterAccessorCallback(a, function, userData);
    }
    void UnregisterAccessorCallbackLocked(uint32_t a, uint32_t number)
    {
        MyMutexAutoLock lock(mutex, true);
        UnregisterAccessorCallback(a, number);
    }

    // ---- Class operations (each takes the mutex) ----

    // The value of one column of any row: the cached current value when a row object holds
    // the row, else a one-column SELECT. Raises InternalError (`functionName`, "Unable to read
    // value from database") unless exactly one row comes back whose first cell is the column.
    template <class T>
    T ReadColumn(const DbId& id, uint32_t column, T Values_t::*member, const char* functionName)
    {
        MyMutexAutoLock lock(mutex, true);
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (storedEntries.Find(id, position)) {
            return (*position)->value.values.*member;
        }
        const auto& columnDescription = description->columns.GetElement(column);
        MyString statement("SELECT %s", SelectExpression(columnDescription).GetCString());
        statement.Append(" FROM %s WHERE %s = %s", description->tableName.GetCString(),
                         idColumnName.GetCString(), id.ToDbSearchString(SQLITE_STATEMENT).GetCString());
        const MyArray<MyArray<DataBase::result_t>> rows = database->Execute(statement);
        if (rows.GetSize() != 1 || rows.GetElement(0).GetSize() == 0 ||
            rows.GetElement(0).GetElement(0).name != columnDescription.name) {
            throw InternalError(functionName, "Unable to read value from database");
        }
        // Read as a load reads the column (SetDbValue), so that both agree on every text.
        Values_t values;
        SetDbValue(column, rows.GetElement(0).GetElement(0).value, values);
        return values.*member;
    }

    // Hands `read` the values of stored row `id` holding `columns` (with the mutex held): the
    // cached current values when a row object holds the row, else values with only those
    // columns read, by one prepared SELECT per set of columns (for lookups that would
    // otherwise bind a row object and read every column, BLOBs included). Raises what binding
    // a row object to `id` raises: InvalidUsage ("RegisterAccess", "Trying to insert an
    // invalid element") for DbId::INVALID_ID, ("LoadFromDb", "Invalid id") for a row that
    // does not exist.
    template <class Read>
    void ReadColumns(const DbId& id, const std::vector<uint32_t>& columns, Read read)
    {
        MyMutexAutoLock lock(mutex, true);
        if (id == DbId::INVALID_ID) {
            throw InvalidUsage("RegisterAccess", "Trying to insert an invalid element");
        }
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (storedEntries.Find(id, position)) {
            read(static_cast<const Values_t&>((*position)->value.values));
            return;
        }
        std::string key;
        AppendColumnsKey(key, columns);
        uint32_t& statementId = columnsStatementIds.try_emplace(key, NO_STATEMENT).first->second;
        const MyArray<MyString> row = LoadRowTexts(id, columns, statementId);
        Values_t values;
        for (uint32_t cell = 0; cell < row.GetSize(); ++cell) {
            SetDbValue(columns[cell], row.GetElement(cell), values);
        }
        read(static_cast<const Values_t&>(values));
    }

    void FlushLocked()
    {
        MyMutexAutoLock lock(mutex, true);
        Flush();
    }
    // The transaction of the database, which every table class on it shares.
    void BeginTransactionLocked()
    {
        {
            MyMutexAutoLock lock(mutex, true);
            BeginTransaction();
        }
        DbTableAccess::SettleTransaction(*database);
    }
    void CommitTransactionLocked()
    {
        {
            MyMutexAutoLock lock(mutex, true);
            CommitTransaction();
        }
        DbTableAccess::SettleTransaction(*database);
    }
    // Rolls back, then brings the cached rows of every table class on the database back in
    // step with it (DbTableAccess::ResynchroniseAfterRollback).
    void RollbackTransactionLocked()
    {
        {
            MyMutexAutoLock lock(mutex, true);
            RollbackTransaction();
        }
        DbTableAccess::ResynchroniseAfterRollback(*database);
    }
    bool IsInTransactionLocked()
    {
        MyMutexAutoLock lock(mutex, true);
        return IsInTransaction();
    }
    uint32_t RegisterClassCallbackLocked(void (*function)(void*, void*), void* userData)
    {
        MyMutexAutoLock lock(mutex, true);
        return classCallbacks.RegisterCallback(function, userData);
    }
    void UnregisterClassCallbackLocked(uint32_t number)
    {
        MyMutexAutoLock lock(mutex, true);
        classCallbacks.UnregisterCallback(number);
    }
    // Appends the accessor of every row object on a stored row of pendingRows: the objects
    // whose rows may have a column to write, found without walking the other rows.
    void PendingAccessorsLocked(std::vector<uint32_t>& out)
    {
        MyMutexAutoLock lock(mutex, true);
        if (pendingRows.GetSize() == 0) {
            return;
        }
        const MyArray<DbId> ids = pendingRows.GetAllKeys();
        for (uint32_t i = 0; i < ids.GetSize(); ++i) {
            for (const AccessorInfo_t& info : storedEntries.Get(ids.GetElement(i)).accessors) {
                out.push_back(info.accessor_id);
            }
        }
    }
    // Appends the accessor of every row object on stored row `id`, in the order they bound to
    // it; nothing when no row object holds the row.
    void AccessorsOnLocked(const DbId& id, std::vector<uint32_t>& out)
    {
        MyMutexAutoLock lock(mutex, true);
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (!id.HasNormal() || !storedEntries.Find(id, position)) {
            return;
        }
        for (const AccessorInfo_t& info : (*position)->value.accessors) {
            out.push_back(info.accessor_id);
        }
    }
    // For the one caller that keeps something beside every row object of the class (the
    // history layer of a record-field bank): appends the accessor of every row object on a
    // stored row whose values changed (a setter, a discard, a reload after a rollback), that was
    // inserted, or that a row object joined or left since the previous call, and starts a new
    // round. An accessor may come more than once. False, appending nothing, at the first call
    // (nothing was kept before it: every row counts as changed) and when the list was given up
    // (it could not grow, or outgrew twice the cached rows): the caller takes every row then.
    bool TakeChangedAccessorsLocked(std::vector<uint32_t>& out)
    {
        MyMutexAutoLock lock(mutex, true);
        const bool kept = trackChanges && !changesLost;
        trackChanges = true;
        changesLost = false;
        if (kept) {
            for (const DbId& id : changedRows) {
                typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
                // A row that left the cache since has no row object left to name.
                if (storedEntries.Find(id, position)) {
                    for (const AccessorInfo_t& info : (*position)->value.accessors) {
                        out.push_back(info.accessor_id);
                    }
                }
            }
        }
        changedRows.clear();
        ++changesRound;
        return kept;
    }
    // No row object and no cached or pending row.
    bool ReferencesAreClean()
    {
        MyMutexAutoLock lock(mutex, true);
        return handledEntries.GetSize() == 0 && newEntries.GetSize() == 0 &&
               deletedEntries.GetSize() == 0 && storedEntries.GetSize() == 0;
    }

    // The first half of every query: with the mutex held by the caller, take it once more,
    // write the pending changes of every stored row, release the second hold.
    void FlushForQuery()
    {
        MyMutexAutoLock lock(mutex, true);
        Flush();
    }

    // Fill-callback helpers: argument `index` as text pointing into `text`, which must live
    // until the statement has run, or as a 32-bit integer read from `value`.
    static void SetTextArgument(const MyArray<Arg_t>& arguments, uint32_t index, const MyString& text)
    {
        const Arg_t& argument = arguments.GetElement(index);
        argument.type = 1;
        argument.data = text.GetCString();
        argument.length = text.Size();
    }
    static void SetInt32Argument(const MyArray<Arg_t>& arguments, uint32_t index, const uint32_t& value)
    {
        const Arg_t& argument = arguments.GetElement(index);
        argument.type = 2;
        argument.data = &value;
        argument.length = sizeof value;
    }

    // ---- The generic operations (the caller holds the mutex) ----

    void RegisterAccess(const DbId& id, const AccessorInfo_t& info)
    {
        const uint32_t a = info.accessor_id;
        if (id == DbId::NEW_ID) {
            RegisterNewAccess(id, AccessorInfo_t(info));
            return;
        }
        if (id == DbId::INVALID_ID) {
            throw InvalidUsage("RegisterAccess", "Trying to insert an invalid element");
        }
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (storedEntries.Find(id, position)) {
            std::vector<AccessorInfo_t>& accessors = (*position)->value.accessors;
            accessors.push_back(info);
            try {
                handledEntries.Insert(a, id);
            } catch (...) {
                accessors.pop_back();
                throw;
            }
            NoteChanged(id, (*position)->value);
            return;
        }
        Values_t values = LoadFromDb(id);
        StoredEntryData_t entry{std::move(values), nullptr, AllUpToDate(), {}, false};
        entry.accessors.push_back(info);
        StoredEntryData_t& stored = storedEntries.Insert(id, std::move(entry));
        try {
            handledEntries.Insert(a, id);
        } catch (...) {
            storedEntries.Remove(id);
            throw;
        }
        NoteChanged(id, stored);
    }

    // Detaches the row object and returns its record. The last row object of a stored row
    // writes the row's changed columns first; when that write raises, the row stays cached
    // with its pending changes (for the next flush) and the exception passes on.
    AccessorInfo_t UnregisterAccessInternal(uint32_t a)
    {
        DbId id;
        AccessorInfo_t info = DetachAccess(a, id);
        WriteIfOrphan(id);
        return info;
    }

    // ChangeEntry of the row object: detaches it (the old row's last row object writes it),
    // then binds it to `id`. When either step raises, the row object is left removed
    // (DbId::INVALID_ID) with its number, callbacks and defaults, and the exception passes on.
    void ChangeEntry(uint32_t a, const DbId& id)
    {
        DbId oldId;
        AccessorInfo_t info = DetachAccess(a, oldId);
        try {
            WriteIfOrphan(oldId);
            RegisterAccess(id, info);
        } catch (...) {
            ParkAsRemoved(info);
            throw;
        }
    }

    DbId& GetHandledEntry(uint32_t a) { return handledEntries.Get(a); }

    Values_t& GetValues(uint32_t a)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            return newEntries.Get(a).values;
        }
        if (id == DbId::INVALID_ID) {
            throw DeletedEntry("GetValues", "Entry has been deleted");
        }
        return storedEntries.Get(id).values;
    }
    const Values_t& GetDbValues(uint32_t a)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID || id == DbId::INVALID_ID) {
            throw InvalidUsage("GetDbValues", "Trying to get db values of non-stored entry");
        }
        return DbValuesOf(storedEntries.Get(id));
    }
    // The row object's defaults block (see AccessorInfo_t: copy it before writing when shared).
    std::shared_ptr<Values_t>& GetDefaultValues(uint32_t a)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            return newEntries.Get(a).accessor.defaults;
        }
        if (id == DbId::INVALID_ID) {
            return deletedEntries.Get(a).defaults;
        }
        AccessorInfo_t* info = FindAccessor(storedEntries.Get(id), a);
        if (info == nullptr) {
            throw InternalError("GetDefaultValues", "accessor_id not found in table");
        }
        return info->defaults;
    }

    bool GetIsUpToDate(uint32_t a, uint32_t column)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            return newEntries.Get(a).upToDate.GetElement(column);
        }
        return GetIsUpToDate(id, column);
    }
    bool GetIsUpToDate(const DbId& id, uint32_t column)
    {
        if (id == DbId::NEW_ID) {
            throw DeletedEntry("GetIsUpToDate", "cannot call function on DbId::NEW_ID");
        }
        if (id == DbId::INVALID_ID) {
            throw DeletedEntry("GetIsUpToDate", "Entry has been deleted");
        }
        const StoredEntryData_t& entry = storedEntries.Get(id);
        return entry.upToDate.GetElement(column);
    }
    void SetIsUpToDate(uint32_t a, uint32_t column, bool upToDate)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            newEntries.Get(a).upToDate.GetElement(column) = upToDate;
        } else if (id == DbId::INVALID_ID) {
            throw DeletedEntry("SetIsUpToDate", "Entry has been deleted");
        } else {
            StoredEntryData_t& entry = storedEntries.Get(id);
            if (!upToDate) {
                ListPending(id, entry);
            }
            entry.upToDate.GetElement(column) = upToDate;
        }
    }

    // Reads row `id` with one SELECT of every column (BLOBs through QUOTE). Raises
    // InvalidUsage ("LoadFromDb", "Invalid id") unless exactly one row comes back.
    Values_t LoadFromDb(const DbId& id)
    {
        const MyArray<MyString> row = LoadRowTexts(id, allColumns, loadStatementId);
        Values_t values;
        ApplyRowTexts(row, values, nullptr);
        return values;
    }

    // Inserts the new row of row object `a`: one INSERT of every column but the id, whose new
    // id comes back from the same statement. Unless suppressed, a kind 0 record follows. When
    // the INSERT raises, the row object stays new with its values.
    DbId InsertNewAccess(uint32_t a, bool suppressCallbacks)
    {
        if (GetHandledEntry(a) != DbId::NEW_ID) {
            throw InvalidUsage("InsertNewAccess", "Element is not new");
        }
        // The new entry stays in place until the row is cached, so that a failure anywhere
        // leaves the row object new with its values.
        NewEntryData_t& entry = newEntries.Get(a);
        const DbId newId = InsertToDb(entry.values);
        {
            // The values and the record move into the cached row; when it cannot be filed
            // (Insert leaves what it was given as it was) they move back.
            StoredEntryData_t stored{std::move(entry.values), nullptr, AllUpToDate(), {}, false};
            try {
                stored.accessors.push_back(std::move(entry.accessor));
                try {
                    storedEntries.Insert(newId, std::move(stored));
                } catch (...) {
                    entry.accessor = std::move(stored.accessors.back());
                    throw;
                }
            } catch (...) {
                entry.values = std::move(stored.values);
                throw;
            }
        }
        newEntries.Remove(a);
        GetHandledEntry(a) = newId;
        NoteChanged(newId, storedEntries.Get(newId));
        if (!suppressCallbacks) {
            CallbackData_t record;
            GetInsertedCallbackData(newId, record);
            GenerateCallbacks(a, &record, false, false);
        }
        return newId;
    }

    // "INSERT INTO <table> (<columns>) VALUES (...) RETURNING <id column>": the id is the
    // one SQLite gave this very row, whatever else writes to the database. Raises
    // InternalError ("InsertToDb", "Unable to retrieve inserted ID") when no single id comes
    // back.
    DbId InsertToDb(const Values_t& values)
    {
        if (insertStatementId == NO_STATEMENT) {
            insertStatementId = database->CreatePreparedStatement(InsertStatementText());
        }
        WrittenIds_t ids;
        ExecuteWrite(insertStatementId, values, insertColumns, nullptr, &ids);
        if (ids.count != 1) {
            throw InternalError("InsertToDb", "Unable to retrieve inserted ID");
        }
        return GetDbIdFromDbString(ids.first);
    }

    // Writes the changed columns of a stored row, then takes them as the database values.
    void SaveToDb(uint32_t a)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID || id == DbId::INVALID_ID) {
            throw InvalidUsage("SaveToDb", "entry is not in database");
        }
        StoredEntryData_t& entry = storedEntries.Get(id);
        WriteChangedColumns(id, entry);
        MarkWritten(id, entry);
    }

    // One UPDATE of the columns whose flag is false ("UPDATE <table> SET <c> = ?, ... WHERE
    // <id column> = ?", each value bound as its literal would store it); no statement when
    // none is. Touches neither the flags nor the database values.
    void WriteChangedColumns(const DbId& id, StoredEntryData_t& entry)
    {
        // Writes do not nest (nothing they call reaches a Table), so one list serves them all.
        std::vector<uint32_t>& changed = changedColumns;
        changed.clear();
        const MyArray<bool>& upToDate = entry.upToDate;
        const uint32_t count = description->GetColumnCount();
        for (uint32_t column = 0; column < count; ++column) {
            if (column != idColumnIndex && !upToDate.GetElement(column)) {
                changed.push_back(column);
            }
        }
        if (changed.empty()) {
            return;
        }
        const int32_t localId = id.GetId();
        ExecuteWrite(UpdateStatement(changed), entry.values, changed, &localId, nullptr);
        // Removed by another connection (another program, a synchronisation): nothing was
        // written, and the row's values stay pending.
        if (database->GetLastChangeCount() == 0) {
            throw DataBase::Failure(description->tableName, "Save", "Entry has been deleted",
                                    DataBase::Failure::Kind::Removed);
        }
    }

    // Removes the stored row of row object `a`. Unless suppressed, kind 2 goes to the class
    // callbacks and every row object on the row; a veto sends kind 4 to the same audience and
    // raises DeletionAborted ("RemoveFromDb", "Deletion was aborted") with nothing changed.
    // Then the DELETE, every row object on the row becomes removed, and kind 3 reaches the
    // class callbacks and the removing row object.
    void RemoveFromDb(uint32_t a, bool suppressCallbacks)
    {
        const DbId id = GetHandledEntry(a);
        if (id.GetId() < 0) {
            throw InvalidUsage("RemoveFromDb", "Trying to remove an invalid id");
        }
        CallbackData_t before;
        CallbackData_t removed;
        if (!suppressCallbacks) {
            GetBeforeRemovalCallbackData(id, before);
            GetRemovedCallbackData(id, removed);
            before.AbortRemoval = false;
            GenerateCallbacks(a, &before, false, false);
            if (before.AbortRemoval) {
                CallbackData_t aborted;
                GetRemovalAbortedCallbackData(id, aborted);
                GenerateCallbacks(a, &aborted, false, false);
                throw DeletionAborted("RemoveFromDb", "Deletion was aborted");
            }
        }
        database->Execute(MyString("DELETE FROM %s WHERE %s = %d", description->tableName.GetCString(),
                                   idColumnName.GetCString(), static_cast<int>(id.GetId())));
        DropStoredEntry(id);
        if (!suppressCallbacks) {
            GenerateCallbacks(a, &removed, false, false);
        }
    }

    // Writes the pending changes of every stored row, but those of a live row that the row
    // hold keeps (DataBase::HoldsRow). A failure leaves the rows not yet written pending and
    // passes on. Rows that no row object holds any more leave the cache once written. Walks
    // pendingRows only: the rows without changes need nothing.
    void Flush()
    {
        if (pendingRows.GetSize() == 0) {
            return;
        }
        DataBase::HeldRowsPass pass;
        const MyArray<DbId> ids = pendingRows.GetAllKeys();
        for (uint32_t i = 0; i < ids.GetSize(); ++i) {
            const DbId& id = ids.GetElement(i);
            StoredEntryData_t& entry = storedEntries.Get(id);
            if (!entry.accessors.empty() && HasPendingColumns(entry) &&
                DataBase::HoldsRow(description->tableName.GetCString(), id)) {
                continue;
            }
            const bool before = entry.accessors.empty() && IsInTransaction() && HasPendingColumns(entry) &&
                                std::find(orphanedInTransaction.begin(), orphanedInTransaction.end(), id) ==
                                    orphanedInTransaction.end();
            WriteChangedColumns(id, entry);
            if (before) {
                flushedInTransaction.push_back(Flushed_t{id, entry.values, entry.upToDate});
            }
            MarkWritten(id, entry);
            if (entry.accessors.empty()) {
                storedEntries.Remove(id);
            }
        }
    }

    // Sends `record` unless `skipAll`: to the class callbacks unless `skipClassCallbacks`,
    // then to the row object's own callbacks (new or removed row) or to those of every row
    // object on the stored row, in the order they bound to it. A row object that a callback
    // unbinds from the row meanwhile is skipped.
    void GenerateCallbacks(uint32_t a, void* record, bool skipClassCallbacks, bool skipAll)
    {
        if (skipAll) {
            return;
        }
        const DbId id = GetHandledEntry(a);
        if (!skipClassCallbacks) {
            classCallbacks.TriggerCallbacks(record, true);
        }
        if (id == DbId::NEW_ID) {
            Trigger(newEntries.Get(a).accessor.instanceCallbacks.Handler(), record);
            return;
        }
        if (id == DbId::INVALID_ID) {
            Trigger(deletedEntries.Get(a).instanceCallbacks.Handler(), record);
            return;
        }
        const std::vector<AccessorInfo_t>& accessors = storedEntries.Get(id).accessors;
        if (accessors.size() == 1) {
            Trigger(accessors.front().instanceCallbacks.Handler(), record);
            return;
        }
        std::vector<uint32_t> audience;
        for (const AccessorInfo_t& info : accessors) {
            audience.push_back(info.accessor_id);
        }
        for (uint32_t listener : audience) {
            typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
            if (!storedEntries.Find(id, position)) {
                return;
            }
            if (const AccessorInfo_t* info = FindAccessor((*position)->value, listener)) {
                Trigger(info->instanceCallbacks.Handler(), record);
            }
        }
    }

    uint32_t RegisterAccessorCallback(uint32_t a, void (*function)(void*, void*), void* userData)
    {
        return AccessorCallbacks(a, "RegisterAccessorCallback").Register(function, userData);
    }
    void UnregisterAccessorCallback(uint32_t a, uint32_t number)
    {
        AccessorCallbacks(a, "UnregisterAccessorCallback").Unregister(number);
    }

    void BeginTransaction() { database->BeginTransaction(); }
    void CommitTransaction() { database->CommitTransaction(); }
    void RollbackTransaction() { database->RollbackTransaction(); }
    bool IsInTransaction() { return database->IsInTransaction(); }

    // ---- Fields ----

    const Description_t* description;
    MyHashTable<uint32_t, DbId, &Int32::Uint32HashFunction> handledEntries;
    MyHashTable<uint32_t, NewEntryData_t, &Int32::Uint32HashFunction> newEntries;
    MyHashTable<uint32_t, AccessorInfo_t, &Int32::Uint32HashFunction> deletedEntries;
    MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId> storedEntries;
    // The ids of the stored entries that may have a column to write (the entry's `listed`):
    // every entry a setter or SetIsUpToDate marked, until it is written, discarded or leaves
    // the cache. An entry here may have none left (a value set back to the stored one).
    MyHashTable<DbId, bool, &DbId::HashNormalId> pendingRows;
    // The stored entries whose last row object left them inside the open transaction without
    // its write made: that write belonged to the transaction, and its rollback drops them
    // (ReloadCachedRows); its end keeps them pending (ForgetTransactionOrphans).
    std::vector<DbId> orphanedInTransaction;
    // The rows without a row object, pending from before the open transaction, that a flush
    // wrote inside it: their values and flags as they were. That write is undone by a
    // rollback, which makes them pending again (ReloadCachedRows); its end forgets them.
    struct Flushed_t {
        DbId id;
        Values_t values;
        MyArray<bool> upToDate;
    };
    std::vector<Flushed_t> flushedInTransaction;
    // What TakeChangedAccessorsLocked hands out: off until its first call; then the ids noted
    // in the current round, each once per round (an entry that leaves the cache and comes back
    // may be noted again), or changesLost.
    bool trackChanges = false;
    bool changesLost = false;
    uint64_t changesRound = 1;
    std::vector<DbId> changedRows;
    CallbackHandler classCallbacks;
    MyMutex mutex;
    uint32_t nextAccessorId = 0;
    MyString idColumnName;

protected:
    // Fills `record` for a row event: kind, id and the payload from the row's current values.
    void FillRecord(uint32_t kind, const DbId& id, CallbackData_t& record)
    {
        record.Kind = kind;
        record.Id = id;
        CopyPayload(storedEntries.Get(id).values, record);
    }

    void ReloadCachedRows() override
    {
        MyMutexAutoLock lock(mutex, true);
        // No row object holds these changes: given up with the transaction they were part of.
        for (const DbId& id : orphanedInTransaction) {
            typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
            if (storedEntries.Find(id, position) && (*position)->value.accessors.empty()) {
                Unlist(id, (*position)->value);
                storedEntries.Remove(id);
            }
        }
        orphanedInTransaction.clear();
        const MyArray<DbId> ids = storedEntries.GetAllKeys();
        std::exception_ptr first;
        for (uint32_t i = 0; i < ids.GetSize(); ++i) {
            const DbId& id = ids.GetElement(i);
            try {
                MyArray<MyString> row;
                try {
                    row = LoadRowTexts(id, allColumns, loadStatementId);
                } catch (const InvalidUsage&) {
                    // The row was inserted by the rolled-back transaction.
                    DropStoredEntry(id);
                    continue;
                }
                StoredEntryData_t& entry = storedEntries.Get(id);
                Values_t dbValues;
                ApplyRowTexts(row, dbValues, nullptr);
                // Columns without a pending change take the database's value again.
                NoteChanged(id, entry);
                ApplyRowTexts(row, entry.values, &entry.upToDate);
                entry.dbValues = std::make_unique<Values_t>(std::move(dbValues));
            } catch (...) {
                if (!first) {
                    first = std::current_exception();
                }
            }
        }
        // Pending from before the transaction, written inside it: pending again.
        std::vector<Flushed_t> flushed;
        flushed.swap(flushedInTransaction);
        for (Flushed_t& row : flushed) {
            try {
                RestoreFlushed(row);
            } catch (...) {
                if (!first) {
                    first = std::current_exception();
                }
            }
        }
        if (first) {
            std::rethrow_exception(first);
        }
    }

    // Gives the pending columns of `row` back to its cached row, read again first when it
    // left the cache. A row the database no longer has is left out.
    void RestoreFlushed(Flushed_t& row)
    {
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (!storedEntries.Find(row.id, position)) {
            MyArray<MyString> texts;
            try {
                texts = LoadRowTexts(row.id, allColumns, loadStatementId);
            } catch (const InvalidUsage&) {
                return;
            }
            Values_t dbValues;
            ApplyRowTexts(texts, dbValues, nullptr);
            StoredEntryData_t entry;
            entry.values = std::move(row.values);
            entry.upToDate = std::move(row.upToDate);
            entry.dbValues = std::make_unique<Values_t>(std::move(dbValues));
            StoredEntryData_t& stored = storedEntries.Insert(row.id, std::move(entry));
            ListPending(row.id, stored);
            NoteChanged(row.id, stored);
            return;
        }
        // Bound again since, and read again by the rollback: its row objects take the change
        // over. Where they made changes of their own meanwhile, theirs stand and the earlier
        // one is given up, logged.
        StoredEntryData_t& entry = (*position)->value;
        if (HasPendingColumns(entry)) {
            MyException::Log("DbTableAccess", MyException::ERROR,
                             MyString("A change of %s pending before a rolled-back transaction was given up for row %s: "
                                      "its row objects changed it since",
                                      description->tableName.GetCString(), row.id.Marshall().GetCString()));
            return;
        }
        ListPending(row.id, entry);
        entry.dbValues = std::make_unique<Values_t>(std::move(entry.values));
        entry.values = std::move(row.values);
        entry.upToDate = std::move(row.upToDate);
        NoteChanged(row.id, entry);
    }

    void ForgetTransactionOrphans() noexcept override
    {
        try {
            MyMutexAutoLock lock(mutex, true);
            orphanedInTransaction.clear();
            flushedInTransaction.clear();
        } catch (...) {
            // Only a rollback reads the list, and the next transaction's begin clears it again.
        }
    }

private:
    // The row a setter writes: its id, values, reference values and up-to-date flags. The
    // mutex is held.
    struct SetTarget {
        DbId id;
        bool isNew;
        Values_t* values;
        const Values_t* reference;
        MyArray<bool>* flags;
        // The stored entry; null for a new row.
        StoredEntryData_t* entry;
    };
    SetTarget LocateForSet(uint32_t a)
    {
        // The row's entry is looked up once: nothing in StoreColumn changes the maps before the
        // callbacks run.
        const DbId id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            NewEntryData_t& entry = newEntries.Get(a);
            return SetTarget{id, true, &entry.values, entry.accessor.defaults.get(), &entry.upToDate, nullptr};
        }
        if (id == DbId::INVALID_ID) {
            throw DeletedEntry("GetValues", "Entry has been deleted");
        }
        StoredEntryData_t& entry = storedEntries.Get(id);
        // The database values part from the current ones before a setter changes those.
        if (!entry.dbValues) {
            entry.dbValues = std::make_unique<Values_t>(entry.values);
        }
        return SetTarget{id, false, &entry.values, entry.dbValues.get(), &entry.upToDate, &entry};
    }
    // SetColumn's write on a located row (the mutex is held); true when callbacks ran.
    template <class T, class Same>
    bool StoreColumn(uint32_t a, const SetTarget& target, bool suppressCallbacks, uint32_t column,
                     T Values_t::*member, bool CallbackData_t::*modifiedFlag, const T& value, const Same& same)
    {
        Values_t& current = *target.values;
        if (same(current.*member, value)) {
            return false;
        }
        // Both comparisons come before the value is stored: an identity comparison that raises
        // must not leave a stored value behind a stale flag.
        const bool equalsReference = same(target.reference->*member, value);
        CallbackData_t record;
        if (!suppressCallbacks) {
            record.Kind = 1;
            record.Id = target.id;
            if (modifiedFlag != nullptr) {
                record.*modifiedFlag = true;
            }
            CopyPayload(current, record);
        }
        if (!equalsReference && !target.isNew) {
            ListPending(target.id, *target.entry);
        }
        if (!target.isNew) {
            NoteChanged(target.id, *target.entry);
        }
        current.*member = value;
        target.flags->GetElement(column) = equalsReference;
        if (suppressCallbacks) {
            return false;
        }
        GenerateCallbacks(a, &record, target.isNew, false);
        return true;
    }

    static constexpr uint32_t NO_STATEMENT = 0xFFFFFFFF;

    // RegisterAccess of a new row object (`id` is DbId::NEW_ID); `info` moves into its entry.
    void RegisterNewAccess(const DbId& id, AccessorInfo_t&& info)
    {
        const uint32_t a = info.accessor_id;
        NewEntryData_t entry{*info.defaults, std::move(info), AllUpToDate()};
        newEntries.Insert(a, std::move(entry));
        try {
            handledEntries.Insert(a, id);
        } catch (...) {
            newEntries.Remove(a);
            throw;
        }
    }
    // Prepared UPDATE statements kept per set of changed columns; beyond this many the cache
    // starts afresh.
    static constexpr size_t MAXIMUM_UPDATE_STATEMENTS = 64;

    MyArray<bool> AllUpToDate() const
    {
        const uint32_t count = description->GetColumnCount();
        MyArray<bool> flags(count);
        for (uint32_t column = 0; column < count; ++column) {
            flags.AddElement(true);
        }
        return flags;
    }

    // The description defaults: a default Values_t with every column set from its default
    // text. Built once; the texts never change. The Table keeps a reference, so the block's
    // use count stays above one while row objects share it.
    const std::shared_ptr<Values_t>& DescriptionDefaults()
    {
        if (!descriptionDefaults) {
            auto defaults = std::make_shared<Values_t>();
            const uint32_t count = description->GetColumnCount();
            for (uint32_t column = 0; column < count; ++column) {
                SetDbValue(column, description->columns.GetElement(column).defaultText, *defaults);
            }
            descriptionDefaults = std::move(defaults);
        }
        return descriptionDefaults;
    }

    static MyString SelectExpression(const typename Description_t::ColumnDescription_t& column)
    {
        if (column.isBlob) {
            return MyString("QUOTE(%s) AS %s", column.name.GetCString(), column.name.GetCString());
        }
        return column.name;
    }

    // The cells of `columns` of row `id`, in that order, read by the statement `statementId`
    // names, which is prepared on first use: parsing the statement again for every row cost
    // more than reading the row. Raises InvalidUsage ("LoadFromDb", "Invalid id") unless
    // exactly one row comes back.
    MyArray<MyString> LoadRowTexts(const DbId& id, const std::vector<uint32_t>& columns, uint32_t& statementId)
    {
        if (statementId == NO_STATEMENT) {
            MyString statement("SELECT ");
            for (size_t cell = 0; cell < columns.size(); ++cell) {
                if (cell > 0) {
                    statement.Append(", ");
                }
                statement.Append(SelectExpression(description->columns.GetElement(columns[cell])));
            }
            statement.Append(" FROM %s WHERE %s = ?", description->tableName.GetCString(), idColumnName.GetCString());
            statementId = database->CreatePreparedStatement(statement);
        }
        LoadArguments_t load{static_cast<uint32_t>(columns.size()), static_cast<int32_t>(id.GetId()), {}, 0};
        database->ExecutePreparedStatement(statementId, Callback<MyArray<Arg_t>>(&FillLoad, &load),
                                           Callback<RowResult>(&CollectLoad, &load));
        if (load.rows != 1) {
            throw InvalidUsage("LoadFromDb", "Invalid id");
        }
        return load.row;
    }

    struct LoadArguments_t {
        uint32_t cells;
        int32_t localId;
        MyArray<MyString> row;
        uint32_t rows;
    };
    static void FillLoad(const MyArray<Arg_t>& arguments, LoadArguments_t*& load)
    {
        const Arg_t& argument = arguments.GetElement(0);
        argument.type = 2;
        argument.data = &load->localId;
        argument.length = sizeof(int32_t);
    }
    static void CollectLoad(const RowResult& result, LoadArguments_t*& load)
    {
        if (load->rows++ > 0) {
            return;
        }
        MyArray<MyString> row = MyArray<MyString>::WithExactCapacity(load->cells);
        for (uint32_t cell = 0; cell < load->cells; ++cell) {
            result.GetCellText(cell, row.AddElement(MyString()));
        }
        load->row = row;
    }

    // Sets the columns of `values` from the cells of `row` (LoadRowTexts); with `onlyUpToDate`
    // only the columns whose flag is true.
    void ApplyRowTexts(const MyArray<MyString>& row, Values_t& values, const MyArray<bool>* onlyUpToDate) const
    {
        for (uint32_t column = 0; column < row.GetSize(); ++column) {
            if (onlyUpToDate == nullptr || onlyUpToDate->GetElement(column)) {
                SetDbValue(column, row.GetElement(column), values);
            }
        }
    }

    static const Values_t& DbValuesOf(const StoredEntryData_t& entry)
    {
        return entry.dbValues ? *entry.dbValues : entry.values;
    }

    bool HasPendingColumns(const StoredEntryData_t& entry) const
    {
        for (uint32_t column = 0; column < entry.upToDate.GetSize(); ++column) {
            if (column != idColumnIndex && !entry.upToDate.GetElement(column)) {
                return true;
            }
        }
        return false;
    }

    // Every column of stored row `id` needs no writing: its values are the database's.
    void MarkWritten(const DbId& id, StoredEntryData_t& entry)
    {
        entry.dbValues.reset();
        for (uint32_t column = 0; column < entry.upToDate.GetSize(); ++column) {
            entry.upToDate.GetElement(column) = true;
        }
        Unlist(id, entry);
    }

    // Before a column of stored row `id` is marked as needing a write: a failure to list it
    // raises with the flag unchanged.
    void ListPending(const DbId& id, StoredEntryData_t& entry)
    {
        if (!entry.listed) {
            pendingRows.Insert(id, true);
            entry.listed = true;
        }
    }
    // Stored row `id` changed for TakeChangedAccessorsLocked. Never raises: a row that cannot
    // be listed gives the list up, and the next call says so.
    void NoteChanged(const DbId& id, StoredEntryData_t& entry) noexcept
    {
        if (!trackChanges || changesLost || entry.notedRound == changesRound) {
            return;
        }
        // Ids of rows that left the cache stay until the next call: the list is bounded by the
        // rows cached, not by how often row objects come and go.
        if (changedRows.size() >= 2 * static_cast<size_t>(storedEntries.GetSize()) + 64) {
            changesLost = true;
            changedRows.clear();
            return;
        }
        try {
            changedRows.push_back(id);
            entry.notedRound = changesRound;
        } catch (...) {
            changesLost = true;
            changedRows.clear();
        }
    }
    void Unlist(const DbId& id, StoredEntryData_t& entry)
    {
        if (entry.listed) {
            pendingRows.Remove(id);
            entry.listed = false;
        }
    }

    static AccessorInfo_t* FindAccessor(StoredEntryData_t& entry, uint32_t a)
    {
        for (AccessorInfo_t& info : entry.accessors) {
            if (info.accessor_id == a) {
                return &info;
            }
        }
        return nullptr;
    }

    // By value: the handler stays alive while it triggers, whatever its callbacks do.
    static void Trigger(std::shared_ptr<CallbackHandler> handler, void* record)
    {
        if (handler) {
            handler->TriggerCallbacks(record, true);
        }
    }

    InstanceCallbacks_t& AccessorCallbacks(uint32_t a, const char* functionName)
    {
        const DbId& id = GetHandledEntry(a);
        if (id == DbId::NEW_ID) {
            return newEntries.Get(a).accessor.instanceCallbacks;
        }
        if (id == DbId::INVALID_ID) {
            return deletedEntries.Get(a).instanceCallbacks;
        }
        AccessorInfo_t* info = FindAccessor(storedEntries.Get(id), a);
        if (info == nullptr) {
            throw InternalError(functionName, "Accessor not found in callback array");
        }
        return info->instanceCallbacks;
    }

    // Takes row object `a` out of the bookkeeping and returns its record; `id` receives the
    // id it handled. A stored row it was the last one on stays cached without row objects.
    AccessorInfo_t DetachAccess(uint32_t a, DbId& id)
    {
        id = handledEntries.Remove(a);
        if (id == DbId::NEW_ID) {
            return newEntries.Remove(a).accessor;
        }
        if (id == DbId::INVALID_ID) {
            return deletedEntries.Remove(a);
        }
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (storedEntries.Find(id, position)) {
            std::vector<AccessorInfo_t>& accessors = (*position)->value.accessors;
            for (auto it = accessors.begin(); it != accessors.end(); ++it) {
                if (it->accessor_id == a) {
                    AccessorInfo_t info = *it;
                    accessors.erase(it);
                    if (!accessors.empty()) {
                        NoteChanged(id, (*position)->value);
                    }
                    return info;
                }
            }
        }
        handledEntries.Insert(a, id);
        throw InternalError("UnregisterAccessInternal", "handled entry not found in table");
    }

    // Writes and drops the cached row `id` when no row object holds it any more. A failed
    // write keeps it cached, pending.
    void WriteIfOrphan(const DbId& id)
    {
        if (id == DbId::NEW_ID || id == DbId::INVALID_ID) {
            return;
        }
        typename MyHashTable<DbId, StoredEntryData_t, &DbId::HashNormalId>::Node** position = nullptr;
        if (!storedEntries.Find(id, position) || !(*position)->value.accessors.empty()) {
            return;
        }
        try {
            WriteChangedColumns(id, (*position)->value);
        } catch (...) {
            if (IsInTransaction()) {
                orphanedInTransaction.push_back(id);
            }
            throw;
        }
        Unlist(id, (*position)->value);
        storedEntries.Remove(id);
    }

    void ParkAsRemoved(const AccessorInfo_t& info)
    {
        handledEntries.Insert(info.accessor_id, DbId(DbId::INVALID_ID));
        deletedEntries.Insert(info.accessor_id, info);
    }

    // The cached row `id` no longer exists: it leaves the cache and its row objects become
    // removed; its pending changes have nowhere to go.
    void DropStoredEntry(const DbId& id)
    {
        Unlist(id, storedEntries.Get(id));
        const StoredEntryData_t entry = storedEntries.Remove(id);
        for (const AccessorInfo_t& info : entry.accessors) {
            handledEntries.Get(info.accessor_id) = DbId(DbId::INVALID_ID);
            deletedEntries.Insert(info.accessor_id, info);
        }
    }

    void LogLostWrite(const MyException& e) noexcept
    {
        try {
            MyException::Log("DbTableAccess", MyException::ERROR,
                             MyString("A row object of %s could not be released cleanly; the pending "
                                      "changes of its row wait for the next flush (%s)",
                                      description->tableName.GetCString(), e.GetDescription().GetCString()));
        } catch (...) {
        }
    }

    MyString InsertStatementText() const
    {
        MyString columns("INSERT INTO %s (", description->tableName.GetCString());
        MyString values(") VALUES (");
        for (size_t i = 0; i < insertColumns.size(); ++i) {
            columns.Append(i == 0 ? "%s" : ", %s", description->columns.GetElement(insertColumns[i]).name.GetCString());
            values.Append(i == 0 ? "?" : ", ?");
        }
        columns.Append(values);
        columns.Append(") RETURNING %s", idColumnName.GetCString());
        return columns;
    }

    uint32_t UpdateStatement(const std::vector<uint32_t>& changed)
    {
        // Rows written one after another mostly change the same columns.
        if (lastUpdateStatementId != NO_STATEMENT && changed == lastUpdateColumns) {
            return lastUpdateStatementId;
        }
        const uint32_t number = FindOrCreateUpdateStatement(changed);
        lastUpdateStatementId = NO_STATEMENT;
        try {
            lastUpdateColumns = changed;
            lastUpdateStatementId = number;
        } catch (...) {
            // Only the shortcut is lost.
        }
        return number;
    }

    // A statement map's key for a list of columns: their indices' bytes.
    static void AppendColumnsKey(std::string& key, const std::vector<uint32_t>& columns)
    {
        for (uint32_t column : columns) {
            key.append(reinterpret_cast<const char*>(&column), sizeof column);
        }
    }

    // "UPDATE <table> SET <c> = ?, ... WHERE <id column> = ?".
    MyString UpdateText(const std::vector<uint32_t>& columns) const
    {
        MyString statement("UPDATE %s SET ", description->tableName.GetCString());
        for (size_t i = 0; i < columns.size(); ++i) {
            statement.Append(i == 0 ? "%s = ?" : ", %s = ?", description->columns.GetElement(columns[i]).name.GetCString());
        }
        statement.Append(" WHERE %s = ?", idColumnName.GetCString());
        return statement;
    }

    uint32_t FindOrCreateUpdateStatement(const std::vector<uint32_t>& changed)
    {
        std::string key;
        AppendColumnsKey(key, changed);
        const auto found = updateStatementIds.find(key);
        if (found != updateStatementIds.end()) {
            return found->second;
        }
        if (updateStatementIds.size() >= MAXIMUM_UPDATE_STATEMENTS) {
            lastUpdateStatementId = NO_STATEMENT;
            for (const auto& [columns, number] : updateStatementIds) {
                database->SuppressPreparedStatement(number);
            }
            updateStatementIds.clear();
        }
        const uint32_t number = database->CreatePreparedStatement(UpdateText(changed));
        updateStatementIds.emplace(key, number);
        return number;
    }

    struct WriteArguments_t {
        Table* table;
        const Values_t* values;
        const std::vector<uint32_t>* columns;
        // The id of the row an UPDATE selects, bound after the columns; null for an INSERT.
        const int32_t* localId;
    };
    // The ids a statement returns: how many, and the first one's text.
    struct WrittenIds_t {
        uint32_t count = 0;
        MyString first;
    };
    struct WriteResults_t {
        WrittenIds_t* ids;
    };

    static void FillWrite(const MyArray<Arg_t>& arguments, const WriteArguments_t& data)
    {
        const std::vector<uint32_t>& columns = *data.columns;
        for (size_t i = 0; i < columns.size(); ++i) {
            data.table->GetDbArgument(columns[i], *data.values, arguments.GetElement(static_cast<uint32_t>(i)),
                                      data.table->storage[i]);
        }
        if (data.localId != nullptr) {
            const Arg_t& argument = arguments.GetElement(static_cast<uint32_t>(columns.size()));
            argument.type = 2;
            argument.data = data.localId;
            argument.length = sizeof(int32_t);
        }
    }
    static void CollectFirstColumn(const RowResult& row, const WriteResults_t& data)
    {
        if (data.ids->count++ == 0) {
            row.GetTextArg(0, data.ids->first);
        }
    }

    static void FillCurrentWrite(const MyArray<Arg_t>& arguments, Table*& table)
    {
        FillWrite(arguments, table->currentWrite);
    }
    static void CollectCurrentWrite(const RowResult& row, Table*& table)
    {
        CollectFirstColumn(row, table->currentResults);
    }

    struct OverwriteArguments_t {
        Table* table;
        const Values_t* values;
        const std::vector<uint32_t>* columns;
        const std::vector<uint32_t>* match;
        int32_t localId;
    };
    // The written columns and the row's id as an UPDATE's, then the matched columns.
    static void FillOverwrite(const MyArray<Arg_t>& arguments, const OverwriteArguments_t& data)
    {
        FillWrite(arguments, WriteArguments_t{data.table, data.values, data.columns, &data.localId});
        const std::vector<uint32_t>& columns = *data.columns;
        const std::vector<uint32_t>& match = *data.match;
        for (size_t i = 0; i < match.size(); ++i) {
            data.table->GetDbArgument(match[i], *data.values,
                                      arguments.GetElement(static_cast<uint32_t>(columns.size() + 1 + i)),
                                      data.table->storage[columns.size() + i]);
        }
    }
    // "UPDATE <table> SET <c> = ?, ... WHERE <id column> = ? AND <m> = ? ...", prepared once per
    // pair of column lists.
    uint32_t OverwriteStatement(const std::vector<uint32_t>& columns, const std::vector<uint32_t>& match)
    {
        std::string key;
        for (const std::vector<uint32_t>* list : {&columns, &match}) {
            AppendColumnsKey(key, *list);
            key.push_back('|');
        }
        const auto found = overwriteStatementIds.find(key);
        if (found != overwriteStatementIds.end()) {
            return found->second;
        }
        MyString statement = UpdateText(columns);
        for (uint32_t column : match) {
            statement.Append(" AND %s = ?", description->columns.GetElement(column).name.GetCString());
        }
        const uint32_t number = database->CreatePreparedStatement(statement);
        overwriteStatementIds.emplace(key, number);
        return number;
    }

    // The callbacks are made once per Table and read the write in progress from
    // currentWrite/currentResults, which hold it until the statement has run.
    void ExecuteWrite(uint32_t statement, const Values_t& values, const std::vector<uint32_t>& columns,
                      const int32_t* localId, WrittenIds_t* results)
    {
        currentWrite = WriteArguments_t{this, &values, &columns, localId};
        if (results != nullptr) {
            currentResults = WriteResults_t{results};
            database->ExecutePreparedStatement(statement, fillCurrentWrite, collectCurrentWrite);
        } else {
            database->ExecutePreparedStatement(statement, fillCurrentWrite, noResults);
        }
    }

    uint32_t idColumnIndex = NO_STATEMENT;
    std::vector<uint32_t> insertColumns;
    uint32_t insertStatementId = NO_STATEMENT;
    // Every column in description order, and the full-row read of LoadFromDb.
    std::vector<uint32_t> allColumns;
    uint32_t loadStatementId = NO_STATEMENT;
    // ReadColumns' statements, by their columns (AppendColumnsKey).
    std::unordered_map<std::string, uint32_t> columnsStatementIds;
    std::unordered_map<std::string, uint32_t> updateStatementIds;
    // OverwriteStatement's statements, by their two column lists.
    std::unordered_map<std::string, uint32_t> overwriteStatementIds;
    // The statement UpdateStatement gave last and its columns; NO_STATEMENT when none is known.
    std::vector<uint32_t> lastUpdateColumns;
    uint32_t lastUpdateStatementId = NO_STATEMENT;
    std::vector<ArgumentStorage_t> storage;
    std::vector<uint32_t> changedColumns;
    WriteArguments_t currentWrite{};
    WriteResults_t currentResults{};
    const Callback<MyArray<Arg_t>> fillCurrentWrite{&FillCurrentWrite, this};
    const Callback<RowResult> collectCurrentWrite{&CollectCurrentWrite, this};
    const Callback<RowResult> noResults;
    std::shared_ptr<Values_t> descriptionDefaults;
};

// Argument forms of the value types, for the generated GetDbArgument. Each stores what the
// type's SQLite literal stores.
namespace DbTableAccessArguments {

using Arg_t = SQLiteDataBase::PreparedStatement::Arg_t;

inline void Bind(const Arg_t& argument, const MyString& text)
{
    argument.type = 1;
    argument.data = text.GetCString();
    argument.length = text.Size();
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage&, const MyString& value)
{
    Bind(argument, value);
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage& storage, const Int32& value)
{
    storage.int32Value = value.GetValue();
    argument.type = 2;
    argument.data = &storage.int32Value;
    argument.length = sizeof(int32_t);
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage& storage, const Int64& value)
{
    storage.int64Value = value.GetValue();
    argument.type = 3;
    argument.data = &storage.int64Value;
    argument.length = sizeof(int64_t);
}
// The literal is the quoted digit, which the column's integer affinity stores as a number.
template <class Storage>
void BindValue(const Arg_t& argument, Storage&, const Bool& value)
{
    static const char one[] = "1";
    static const char zero[] = "0";
    argument.type = 1;
    argument.data = value.GetValue() ? one : zero;
    argument.length = 1;
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage& storage, const DbId& value)
{
    if (!value.HasNormal()) {
        value.ToDbString(SQLITE_STATEMENT);  // raises the literal's own error
    }
    storage.int32Value = value.GetId();
    argument.type = 2;
    argument.data = &storage.int32Value;
    argument.length = sizeof(int32_t);
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage&, const Buffer& value)
{
    // A null pointer would bind NULL; an empty buffer is the empty blob X''.
    static const uint8_t empty = 0;
    argument.type = 5;
    argument.data = value.GetSize() == 0 ? &empty : value.GetDataPtr();
    argument.length = value.GetSize();
}
// The literal is the quoted "YYYY-MM-DD HH:MM:SS" text.
template <class Storage>
void BindValue(const Arg_t& argument, Storage& storage, const MyTimestamp& value)
{
    storage.text = value.ToDbString(UNQUOTED_VALUE);
    Bind(argument, storage.text);
}
template <class Storage, class Derived, class Number, Number MaxNumber>
void BindValue(const Arg_t& argument, Storage& storage,
               const ConfigurableWindow::ConfigurationId<Derived, Number, MaxNumber>& value)
{
    storage.int64Value = static_cast<int64_t>(value.Val());
    argument.type = 3;
    argument.data = &storage.int64Value;
    argument.length = sizeof(int64_t);
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage& storage, const ConfigurableWindow::FieldType& value)
{
    storage.int64Value = static_cast<int64_t>(value.RawVal());
    argument.type = 3;
    argument.data = &storage.int64Value;
    argument.length = sizeof(int64_t);
}
template <class Storage>
void BindValue(const Arg_t& argument, Storage& storage, const ConfigurableWindow::RelationPath& value)
{
    storage.text = value.ToDbString(UNQUOTED_VALUE);
    Bind(argument, storage.text);
}

}  // namespace DbTableAccessArguments
