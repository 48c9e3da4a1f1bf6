#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/Callback.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyString.h"

// The shared mechanics of the remote (PostgreSQL) table classes, the counterpart of
// DbTableAccess::Table for remote mode. A generated class `Pg<Table>Access` derives from
// PgTableAccess::Row<itself, Values_t, CallbackData_t> and supplies, as static members, what
// belongs to its table: the statement texts (Statements()), the column names, and the
// column-indexed text forms (AppendColumnText, ParseColumn, FillRecordValues).
//
// Unlike the local cache, every row object holds its own copy of the row's values; the row
// objects of one row in one database ("live objects") are kept identical through the
// registry of their Builder. Statements are plain texts sent through PostgresqlDataBase;
// names are never schema-qualified (the session's search_path decides).
class PgTableAccess {
public:
    // The state of a row object, read from its id. The local part decides when the id has one,
    // so that a stored row whose synchronised identity still holds the -1 defaults is stored.
    enum class State { New, Stored, Deleted };
    // Raises DbId::InvalidData ("operator==", "Not allowed on invalid type") for an id with
    // neither part.
    static State StateOf(const DbId& id);
    // The registry key of a stored row's id: local id and user data. Needs the local part.
    static uint64_t KeyOf(const DbId& id) { return (uint64_t(id.GetUserData()) << 32) | uint32_t(id.GetId()); }

    // The fixed texts of one class. Each statement is given exactly as sent; the row's id or
    // the values follow the prefixes.
    struct Statements_t {
        const char* className;
        const char* tableName;
        // Full-row read up to its placeholder: ... WHERE "entry_id" = 
        const char* load;
        // The insert up to "VALUES (": the values follow, joined by ", ", then ")".
        const char* insert;
        // Update: head, then items ""<Column>" = <value>" joined by ", ", then the tail and the id.
        const char* updateHead;
        const char* updateTail;
        // Delete up to its placeholder.
        const char* deleteHead;
        // The two lookups, as printf formats of their placeholders (%s).
        const char* searchByFKId;
        const char* searchByID;
        // The static getters: "SELECT \"" column "\" FROM \"<table>\" WHERE \"entry_id\" = " id.
        const char* staticGetterTail;
        // Operation names that depend on the table.
        const char* changeName;
        const char* idTranslationName;
        const char* fkTranslationName;
        // The remote columns, in column order.
        const char* const* columnNames;
        uint32_t columnCount;
        // The cells the full-row read adds after the columns: the local id of each reference
        // of the row (the facade layer's references, banks entry by entry), read by the
        // target's lookup of the stored identity, SQL NULL unless exactly one row has it.
        const char* const* referenceNames;
        uint32_t referenceCount;
    };

    // Writes `prefix` + operation + `ending` as a trace line of `e`.
    static void Trace(const MyException& e, const char* className, const char* operation, const char* ending);

    // What every builder has whatever its class: the database it works on, through which a
    // rollback reaches every remote class of that database.
    class BuilderBase {
    public:
        BuilderBase(const BuilderBase&) = delete;
        BuilderBase& operator=(const BuilderBase&) = delete;
        virtual ~BuilderBase();

        // Held by every operation that touches the registry, the database or more than one
        // object; always taken before any object's semaphore.
        MyMutex mutex;
        const MyString databaseName;

        // The database of this name, fetched on the first statement and kept.
        PostgresqlDataBase& GetDatabase();

    protected:
        explicit BuilderBase(const MyString& databaseName);
        // Reads every live row again after a rollback. Called with no lock held.
        virtual void ReloadAfterRollback() = 0;
        // The transaction's writes are settled (committed, or a new one begins): the values
        // its rows held before it are forgotten. Called with no lock held.
        virtual void ForgetStoredBefore() = 0;

    private:
        friend class PgTableAccess;
        PostgresqlDataBase* database = nullptr;
        struct BuilderList;
        static BuilderList& GetBuilderList();

    public:
        // Makes sure the list of builders and the flush list exist before the caller's own
        // singletons, so that they outlive them.
        static void RequireLists();
    };

    // Reads every live row of every remote class on `databaseName` again (see Row's
    // RollbackTransaction). The first failure is raised after every builder was visited.
    static void ResynchroniseAfterRollback(const MyString& databaseName);
    // ForgetStoredBefore on every builder of `databaseName`. Raises nothing.
    static void SettleTransaction(const MyString& databaseName) noexcept;

    template <class Derived, class Values_t, class CallbackData_t>
    class Row;
};

template <class Derived, class Values_t, class CallbackData_t>
class PgTableAccess::Row {
public:
    static constexpr uint32_t kColumns = Values_t::kColumnCount;
    using Flags_t = std::array<uint8_t, kColumns>;

    class Builder;

    // Exceptions, built with the class name of the generated class.
    class DeletedEntry : public MyException {
    public:
        DeletedEntry(const MyString& functionName, const MyString& description)
            : MyException(Derived::Statements().className, functionName, description) {}
    };
    class DeletionAborted : public MyException {
    public:
        DeletionAborted(const MyString& functionName, const MyString& description)
            : MyException(Derived::Statements().className, functionName, description) {}
    };
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException(Derived::Statements().className, functionName, description) {}
    };
    class InvalidParameter : public InvalidParameterError {
    public:
        InvalidParameter(const MyString& functionName, const MyString& description, uint32_t index)
            : InvalidParameterError(Derived::Statements().className, functionName, description, index) {}
    };

    struct SearchByFKIdResult_t {
        DbId Id;
    };
    struct SearchByIDResult_t {
        DbId Id;
        Int64 DbSyncFKBackupVersion;
        Int64 DbSyncFKClientUniqueId;
        Int32 DbSyncFKClientEntryId;
    };

    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    // The row's id: DbId::NEW_ID before the first insert, DbId::INVALID_ID once removed.
    DbId GetId() const
    {
        SemaphoreHold hold(semaphore);
        return id;
    }
    // Reference `slot` of the row (see Statements_t::referenceNames) as the row's last full
    // read found it: the stored identity it had then, with the local id the server gave it; an
    // identity without its local part when that read found none, or this object took its values
    // otherwise (a kept row, a new row). The caller compares the identity with the one stored now.
    DbId ReadReference(uint32_t slot) const
    {
        SemaphoreHold hold(semaphore);
        return slot < references.size() ? references[slot] : DbId(false, DbId::NEW_ID, 0, 0, 0, 0);
    }
    // Reference `slot` now stored as `reference`, whose local id the writer knows: what
    // ReadReference answers on this object and on the row's other live objects, so that none
    // of them asks the server for it when it reads the value back (another window on the
    // record, its listeners in the writer's key). A reference without its local id is not
    // kept. Raises MyException when the builder's lock cannot be taken.
    void KnowReference(uint32_t slot, const DbId& reference);
    // What a live object of row `rowId` answers for reference `slot` (ReadReference) when it
    // is the identity `stored` holds: `stored` takes its local id, with no query. False, and
    // `stored` unchanged, when no live object of the row knows it.
    static bool KnownReference(const DbId& rowId, uint32_t slot, DbId& stored, const MyString& db);
    // True when no column differs from what was loaded or saved (a new row: its defaults).
    bool IsUpToDate() const
    {
        SemaphoreHold hold(semaphore);
        for (uint8_t flag : unchanged)
            if (flag == 0)
                return false;
        return true;
    }
    // On a new row object, makes the current values count as the defaults (a save without
    // force then inserts nothing); does nothing on any other object.
    void ResetModificationFlags()
    {
        SemaphoreHold hold(semaphore);
        if (StateOf(id) == State::New)
            unchanged.fill(1);
    }
    // Forgets the changes not written: a stored row is read again and every live object on it
    // takes what the database holds (its pending and refused changes dropped), a new object
    // its defaults; every column is then unchanged. Writes nothing. When the row cannot be
    // read (the server gone), the changes are dropped all the same, so that no later write
    // stores what was given up, and every live object takes the values last read from or
    // written to the database (see lastStored); then the read's error is raised.
    void DiscardChanges();
    uint32_t RegisterInstanceCallback(void (*function)(void*, void*), void* userData)
    {
        MyMutexAutoLock lock(builder->mutex, true);
        return instanceCallbacks.RegisterCallback(function, userData);
    }
    void UnregisterInstanceCallback(uint32_t number)
    {
        MyMutexAutoLock lock(builder->mutex, true);
        instanceCallbacks.UnregisterCallback(number);
    }
    // With `on`, this object's own instance callbacks also hear of its setters' changes, a new
    // row's included (kind 1, the changed column's flag and previous value; a new row's record
    // carries every other value too), after those of the row's other live objects and before
    // the class callbacks: what a local row object's own listeners hear. Off, as built, they
    // hear of other objects' changes only.
    void TellOwnChanges(bool on)
    {
        MyMutexAutoLock lock(builder->mutex, true);
        tellsOwnChanges = on;
    }

    // Writes the changed columns of a stored row, or inserts a new one when `force` or when
    // one of its columns differs from its default. Raises DeletedEntry on a removed object.
    void Save(bool force)
    {
        try {
            MyMutexAutoLock lock(builder->mutex, true);
            InternalSave(force);
        } catch (const MyException& e) {
            Trace(e, Derived::Statements().className, "Save", " : Unknown error");
            throw;
        }
    }

    // Deletes the row after asking the change callbacks (kind 2); any of them raising vetoes
    // (DeletionAborted after kind 4, or the first DataBase::Failure one of them raised, as
    // itself). The row's objects become removed only once the DELETE
    // has succeeded. Raises InvalidParameter on a new or removed object.
    void Remove();

    // --- class-wide operations, the database name last -----------------------------------

    static void BeginTransaction(const MyString& db)
    {
        SettleTransaction(db);
        Transaction(db, "BeginTransaction", &PostgresqlDataBase::BeginTransaction);
    }
    // A commit that raises settles nothing: the rollback that follows gives the rows written
    // in it back the values known stored before it.
    static void CommitTransaction(const MyString& db)
    {
        Transaction(db, "CommitTransaction", &PostgresqlDataBase::CommitTransaction);
        SettleTransaction(db);
    }
    // After the rollback every live row of every remote class on the database is read again:
    // a row gone makes its objects removed; columns without a pending change take the stored
    // values. A row that cannot be read (the server gone) takes back the values known stored
    // before the transaction wrote it, in its columns without a pending change too. The
    // writes kept by row objects that ended inside the transaction are dropped.
    static void RollbackTransaction(const MyString& db)
    {
        Transaction(db, "RollbackTransaction", &PostgresqlDataBase::RollbackTransaction);
        ResynchroniseAfterRollback(db);
    }
    static bool IsInTransaction(const MyString& db)
    {
        Builder& b = GetBuilder(db);
        try {
            MyMutexAutoLock lock(b.mutex, true);
            return b.GetDatabase().IsInTransaction();
        } catch (const MyException& e) {
            Trace(e, Derived::Statements().className, "IsInTransaction", " : Unknown error");
            throw;
        }
    }
    // Writes the pending changes of every live row of the database, and the writes that the
    // destruction of a row's last object could not make, refused ones included.
    static void FlushAll(const MyString& db) { FlushCallback(nullptr, const_cast<MyString*>(&db)); }
    // The flush each builder registers with DataBase::Flush; `userData` points to the name.
    static void FlushCallback(void* data, void* userData);
    static PostgresqlDataBase& GetDatabase(const MyString& db)
    {
        Builder& b = GetBuilder(db);
        MyMutexAutoLock lock(b.mutex, true);
        return b.GetDatabase();
    }
    static uint32_t RegisterClassCallback(void (*function)(void*, void*), void* userData, const MyString& db)
    {
        Builder& b = GetBuilder(db);
        MyMutexAutoLock lock(b.mutex, true);
        return b.classCallbacks.RegisterCallback(function, userData);
    }
    static void UnregisterClassCallback(uint32_t number, const MyString& db)
    {
        Builder& b = GetBuilder(db);
        MyMutexAutoLock lock(b.mutex, true);
        b.classCallbacks.UnregisterCallback(number);
    }

    // The rows with that synchronised identity.
    static MyArray<SearchByFKIdResult_t> SearchByFKId(const Int64& backupVersion, const Int64& clientUniqueId,
                                                      const Int32& clientEntryId, const MyString& db)
    {
        return RunQuery<SearchByFKIdResult_t>("SearchByFKId", db, [&] {
            return MyString(Derived::Statements().searchByFKId,
                            backupVersion.ToDbSearchString(POSTGRESQL_STATEMENT).GetCString(),
                            clientUniqueId.ToDbSearchString(POSTGRESQL_STATEMENT).GetCString(),
                            clientEntryId.ToDbSearchString(POSTGRESQL_STATEMENT).GetCString());
        }, &ParseNothing<SearchByFKIdResult_t>, nullptr);
    }
    // The row of that local id with its synchronised identity (a live object's values win).
    static MyArray<SearchByIDResult_t> SearchByID(const DbId& rowId, const MyString& db)
    {
        return RunQuery<SearchByIDResult_t>("SearchByID", db, [&] {
            return MyString(Derived::Statements().searchByID, rowId.ToDbSearchString(POSTGRESQL_STATEMENT).GetCString());
        }, &ParseSearchByID, &OverrideSearchByID);
    }
    // Gives an id that has only a synchronised identity its local id ("invalid DB ID" unless
    // exactly one row has it); other ids pass unchanged.
    static void TranslateToLocal(DbId& target, const MyString& db);
    // Gives an id that has only a local id its synchronised identity.
    static void TranslateToDbSync(DbId& target, const MyString& db);

    static Builder& GetBuilder(const MyString& db);

protected:
    // A row object for `rowId` in the database `db`, or a new row object for DbId::NEW_ID.
    Row(const DbId& rowId, const MyString& db);
    // Writes the row's pending changes when this is its last live object; a failed write is
    // logged and kept by the builder for the next flush, unless it was made inside a
    // transaction that is then rolled back (it is dropped with that transaction's writes).
    // Never raises.
    ~Row();

    // Re-points the object to another row (or a new one); a failure leaves it removed.
    void ChangeRow(const DbId& rowId);

    // Column access for the generated members.
    template <class T>
    T GetColumn(T Values_t::*member, const char* operation) const
    {
        T result{};
        SemaphoreHold hold(semaphore);
        if (StateOf(id) == State::Deleted)
            throw DeletedEntry(operation, MyString("%s::%s : Entry has been deleted", Derived::Statements().className, operation));
        result = values.*member;
        return result;
    }
    template <class T, class Equal>
    void SetColumn(uint32_t column, T Values_t::*member, bool CallbackData_t::*recordFlag,
                   T CallbackData_t::*recordValue, const T& value, const char* operation, Equal equal);
    template <class T>
    void SetDefaultColumn(uint32_t column, T Values_t::*member, const T& value, const char* operation)
    {
        try {
            SemaphoreHold hold(semaphore);
            defaults.*member = value;
            if (StateOf(id) == State::New && unchanged[column] == 1)
                values.*member = value;
        } catch (const MyException& e) {
            Trace(e, Derived::Statements().className, operation, " : Unknown error");
            throw;
        }
    }
    template <class T>
    static T ReadColumn(const DbId& rowId, const MyString& db, uint32_t column, T Values_t::*member,
                        const char* operation);

    // The query routine: under the builder's mutex, flush, run the statement that
    // `makeStatement` builds (a read, sent again after a dropped connection), one record per row (its Id from "entry_id", the other cells by
    // `parse`), a live object of the row supplying what `override` copies.
    template <class Record, class MakeStatement>
    static MyArray<Record> RunQuery(const char* operation, const MyString& db, MakeStatement makeStatement,
                                    void (*parse)(const MyString& name, const MyString& text, Record& record),
                                    void (*override)(const Values_t& live, Record& record));

    template <class Record>
    static void ParseNothing(const MyString&, const MyString&, Record&) {}

private:
    // What RunQuery's row callback needs.
    template <class Record>
    struct QueryRun_t {
        MyArray<Record>* result;
        void (*parse)(const MyString& name, const MyString& text, Record& record);
        void (*override)(const Values_t& live, Record& record);
        Builder* builder;
        const char* operation;
        // Per cell: whether it is entry_id, learnt from the first row's names.
        std::vector<uint8_t> isId;
    };
    template <class Record>
    static int DeliverRow(void* userData, int columnCount, const MyString* values, const MyString* names);
    template <class Record>
    static void ReserveRows(void* userData, int rowCount);

protected:

private:
    friend class Builder;

    // The full-row read into `target`, its references into `read`.
    void InternalLoadFromDatabase(Values_t& target, Flags_t& flags, std::vector<DbId>& read);
    void InternalSave(bool force);
    void InternalUpdate();
    // Runs the update `text` of this stored row, minding the user's refusal (see refused).
    void ExecuteUpdate(const MyString& text);
    // Writes kept and changed rows; those the user refused only when `refusedToo`. Builder's
    // mutex held.
    static void FlushRows(Builder& b, bool refusedToo);
    // Keeps the row's pending values for the next flush or object of the row, when this is its
    // last live object.
    void Keep();
    void Insert();
    // The texts of a full-row read and of the changed columns' update.
    static MyString LoadStatement(const DbId& rowId);
    static bool UpdateStatement(const DbId& rowId, const Values_t& current, const Flags_t& flags, MyString& text);
    static void ParseRow(const MyArray<DataBase::result_t>& cells, Values_t& target, Flags_t* flags);
    // The reference cells of a full-row read whose columns `parsed` holds.
    static std::vector<DbId> ParseReferences(const MyArray<DataBase::result_t>& cells, const Values_t& parsed);
    static MyString Text(const char* format, const char* className, const char* operation)
    {
        return MyString(format, className, operation);
    }
    static void ParseSearchByID(const MyString& name, const MyString& text, SearchByIDResult_t& record);
    // Sets the synchronised part of `target` from the three DbSyncFK cells of `cells` (an
    // INSERT's RETURNING row); false, `target` unchanged, when one is missing or NULL.
    static bool ReturnedIdentity(const MyArray<DataBase::result_t>& cells, DbId& target);
    // Hands the engine the transaction id a write returned (PostgresqlDataBase::kTransactionIdItem).
    void NoteReturnedTransactionId(const MyArray<MyArray<DataBase::result_t>>& rows);
    static void OverrideSearchByID(const Values_t& live, SearchByIDResult_t& record);
    static void Transaction(const MyString& db, const char* operation, void (PostgresqlDataBase::*call)());
    // Registers this object under its id, then takes the values of another live object of
    // the row or, when it is the first, a kept failed write or the database's row. Left
    // unregistered when it raises; the trace texts name the two failures.
    void Attach(const char* copyTrace, const char* loadTrace);
    // After a write of the columns whose `written` flag is 0: those columns of the values
    // become the last stored values of every live object of the row (the values before kept
    // in storedBefore when a transaction is open). Builder's mutex held.
    void TakeWritten(const Flags_t& written);
    // Copies the defaults into the values of a new row object.
    void StartAsNew();
    void ParseDefaults();
    // The other live objects of this object's row, most recently registered first.
    std::vector<Derived*> OtherLiveObjects() const;

    uint32_t number = 0;
    mutable MySemaphore semaphore{1};
    Values_t values{};
    // The values last read from or written to the database, identical on every live object of
    // the row as `values` is: what a discard that cannot read the row gives back.
    Values_t lastStored{};
    Values_t defaults{};
    Flags_t unchanged{};
    // What ReadReference answers, from the last full read of the row (or a live object's).
    std::vector<DbId> references;
    DbId id;
    CallbackHandler instanceCallbacks;
    // See TellOwnChanges.
    bool tellsOwnChanges = false;
    MyString databaseName;
    Builder* builder;
};

template <class Derived, class Values_t, class CallbackData_t>
class PgTableAccess::Row<Derived, Values_t, CallbackData_t>::Builder : public PgTableAccess::BuilderBase {
public:
    explicit Builder(const MyString& name);
    ~Builder() override;

    uint32_t instanceCounter = 0;
    uint32_t flushCallbackId = 0;
    // The live objects of each stored row, in registration order (the last is the most
    // recent), by KeyOf of the row's id.
    std::unordered_map<uint64_t, std::vector<Derived*>> liveObjects;
    // The writes that the destruction of a row's last object could not make: the row's id,
    // values, flags and last stored values, written by the next flush or taken over by the
    // row's next object.
    struct Kept_t {
        DbId id;
        Values_t values;
        Flags_t unchanged;
        Values_t lastStored;
    };
    std::unordered_map<uint64_t, Kept_t> kept;
    // The live rows with a column changed since their last load or save (KeyOf their id): the
    // flush visits these only, so that its cost follows the changes, not the live rows.
    std::unordered_set<uint64_t> changed;
    // The stored rows whose last write the user refused at its confirmation (KeyOf their id).
    // A No refuses that statement only: the change stays pending (live or kept) and waits for
    // the row's own next save or FlushAll; the flush before a query, another row's write and
    // the destruction of the row's last object do not ask it again.
    std::unordered_set<uint64_t> refused;
    CallbackHandler classCallbacks;
    // The rows written inside the open transaction (KeyOf their id), with their last stored
    // values as they were before its first write there: a rollback that cannot read the row
    // again gives them back, so that nothing the rollback undid counts as stored.
    std::unordered_map<uint64_t, Values_t> storedBefore;
    // The rows removed inside the open transaction (KeyOf their id): the id and the objects
    // that stood on it, removed since. A rollback stores the row again, and its objects stand
    // on it again (ReloadAfterRollback); the end of the transaction forgets them.
    std::unordered_map<uint64_t, std::pair<DbId, std::vector<Derived*>>> removedInTransaction;
    // The kept rows (above) whose last object ended inside the open transaction: its write
    // belonged to it, and a rollback drops them with the rest of its writes; its end keeps
    // them for the next flush.
    std::unordered_set<uint64_t> keptInTransaction;
    // The kept rows from before the open transaction that a flush wrote inside it, as they
    // were kept: that write is undone by a rollback, which keeps them again for the next
    // flush (or gives their changes to the row's live objects); its end forgets them.
    std::unordered_map<uint64_t, Kept_t> flushedInTransaction;

    void Register(Derived* object);
    void Unregister(const Derived* object);
    // A removed object that ends or binds to another row is no longer given its row back.
    void ForgetRemoved(const Derived* object);
    // The live objects of a stored row (none: empty), most recent last.
    const std::vector<Derived*>* Find(const DbId& rowId) const;

protected:
    void ReloadAfterRollback() override;
    void ForgetStoredBefore() override;
};

#include "ConfigurableWindow/src/Database/DataTypes/PgTableAccessRow.h"
