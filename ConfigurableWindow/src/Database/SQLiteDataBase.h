#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/Int32.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyString.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

// One connection to one local SQLite database file: the local cache "Tulvo.db3", the history
// databases and any other database a component opens by name.
//
// Named databases live in a process-wide registry (GetInstance), so every table class asking
// for the same name shares one connection and one transaction. A missing file is created from
// a GenerationInfo; a database can instead be attached to the connection of another
// registered one (AttachingInfo).
//
// Locking: each connection has one lock, a semaphore of count 1 with no owner. It is not
// re-entrant: Execute, ExecuteCb (with takeLock), the prepared-statement operations, the
// transaction operations and BackupInstance take it for their whole run, and callbacks that
// run under it (ExecuteCb rows, prepared-statement fill and result callbacks) must not call
// any operation of the same connection or of a database attached to it. Callers holding locks
// of their own take them before calling in. IsInTransaction takes no lock.
//
// Opening a database makes its folder the process's current directory; callers that keep
// relative paths must not rely on the directory staying put.
//
// Text is stored and returned byte for byte as the program's strings carry it; only the
// conversion functions change an encoding.
class SQLiteDataBase : public DataBase {
public:
    // The schema of a database: the statements that create it, in order, and what is added to
    // them for speed.
    class GenerationInfo {
    public:
        // A trigger or an index that makes the schema faster and changes no stored value.
        struct Addition_t {
            // "trigger" or "index", as sqlite_master names the kind.
            MyString type;
            MyString name;
            // The table it belongs to; while a database lacks that table, it is left out.
            MyString table;
            // Its CREATE statement.
            MyString statement;
        };

        virtual MyArray<MyString> GetData() const = 0;
        // Applied after GetData's statements to a new database, and to an existing one each
        // time it is opened (nothing runs when it already has them): a trigger takes the place
        // of the trigger of the same name while that one is missing or still has the text
        // GetData gives it; an index is created when missing. None by default.
        virtual std::vector<Addition_t> GetAdditions() const { return {}; }
        virtual ~GenerationInfo() = default;
    };

    // Says whether the database is attached to another registered database's connection.
    // The plain object attaches nothing; every caller inside the program passes one.
    class AttachingInfo {
    public:
        AttachingInfo() = default;
        AttachingInfo(const AttachingInfo&) = default;
        AttachingInfo& operator=(const AttachingInfo&) = default;
        virtual ~AttachingInfo() = default;
        // False for the plain object.
        virtual bool IsAttached() const;
        // The registry name of the database to attach to. The plain object raises MyException
        // ("AttachingInfo", "GetAttachedDbName", "Function called from a non-attached DB").
        virtual MyString GetAttachedDbName() const;
        // The schema that database is created with when missing. The plain object raises as
        // GetAttachedDbName does, with its own function name.
        virtual const GenerationInfo& GetAttachedDbGenerationInfo() const;
    };

    // A compiled statement, owned by the connection that created it; reached by number.
    class PreparedStatement {
    public:
        // One argument descriptor, one per "?" of the statement, filled by the fill callback.
        // The fields are mutable because the callback receives the descriptor array by const
        // reference and writes the descriptors in place.
        struct Arg_t {
            // 0 unset (refused), 1 text, 2 int32_t, 3 int64_t, 4 double, 5 byte block.
            mutable uint32_t type = 0;
            // The value (characters, bytes or number). Not copied: it must stay valid and
            // unchanged until ExecutePreparedStatement returns.
            mutable const void* data = nullptr;
            // Byte count of a text (without the terminating zero) or of a byte block.
            mutable uint32_t length = 0;
        };

        // The current row of a running statement; valid only inside the result callback.
        // The getters never raise: a column out of range or an SQL NULL reads as SQLite's
        // zero value (0, the empty text, the empty buffer).
        class RowResult {
        public:
            void GetIntArg(uint32_t column, int32_t& out) const;
            void GetInt64Arg(uint32_t column, int64_t& out) const;
            // True with the value when the column holds an integer (whose text form is then
            // the decimal of `out`); false, `out` untouched, for any other cell.
            bool GetIntegerArg(uint32_t column, int64_t& out) const;
            void GetDoubleArg(uint32_t column, double& out) const;
            // All the bytes SQLite holds for the column; a number reads as its text form.
            void GetTextArg(uint32_t column, MyString& out) const;
            // The column as DataBase::Execute gives a cell: the text up to its first zero
            // byte, and "(null)" for an SQL NULL.
            void GetCellText(uint32_t column, MyString& out) const;
            void GeBinaryArg(uint32_t column, Buffer& out) const;

        private:
            friend class PreparedStatement;
            explicit RowResult(sqlite3_stmt*& statement) : m_statement(statement) {}
            sqlite3_stmt*& m_statement;
        };

        ~PreparedStatement();
        PreparedStatement(const PreparedStatement&) = delete;
        PreparedStatement& operator=(const PreparedStatement&) = delete;

    private:
        friend class SQLiteDataBase;

        // Holds `text` uncompiled: the first run compiles it.
        explicit PreparedStatement(const MyString& text);
        // Compiles the first statement of `text`; anything after it is ignored. Raises
        // MyException ("SQLiteDataBase::PreparedStatement", "Ctor", "Unable to compile
        // statement").
        PreparedStatement(sqlite3* connection, const MyString& text);
        void Compile(sqlite3* connection);
        void Execute(sqlite3* connection, const Callback<MyArray<Arg_t>>& fill, const Callback<RowResult>& result);

        sqlite3_stmt* m_statement = nullptr;
        MyArray<Arg_t> m_arguments;
        RowResult m_row;
        MyString m_text;
    };

    // An explicit transaction for the length of a scope: begun at construction, rolled back
    // at destruction unless CommitTransaction was called. Does not nest on one database: an
    // inner helper's constructor raises "Already in transaction" and the outer transaction
    // stays open. `database` must outlive the helper.
    class TransactionHelper {
    public:
        explicit TransactionHelper(SQLiteDataBase& database);
        // Commits once; later calls do nothing. A failing commit raises and leaves the
        // helper uncommitted, so its destructor rolls back.
        void CommitTransaction();
        // A failing rollback is not passed on (its exception has been logged).
        ~TransactionHelper();
        TransactionHelper(const TransactionHelper&) = delete;
        TransactionHelper& operator=(const TransactionHelper&) = delete;

    private:
        bool m_committed = false;
        SQLiteDataBase* m_database;
    };

    // Automatic transactions for the length of a scope: EnableAutoTransaction(period) at
    // construction, DisableAutoTransaction (which commits the last batch) at destruction.
    // `database` must outlive the helper.
    class AutomaticTransactionHelper {
    public:
        AutomaticTransactionHelper(SQLiteDataBase& database, uint32_t periodMilliseconds);
        // A failing final commit is not passed on (its exception has been logged).
        ~AutomaticTransactionHelper();
        AutomaticTransactionHelper(const AutomaticTransactionHelper&) = delete;
        AutomaticTransactionHelper& operator=(const AutomaticTransactionHelper&) = delete;

    private:
        SQLiteDataBase* m_database;
    };

    // A read transaction for the length of a scope (BeginReadTransaction at construction; the
    // one it began, if any, ended at destruction, exceptions included). `database` must
    // outlive the helper.
    class ReadTransactionHelper {
    public:
        explicit ReadTransactionHelper(SQLiteDataBase& database);
        // A failing end is not passed on (its exception has been logged).
        ~ReadTransactionHelper();
        ReadTransactionHelper(const ReadTransactionHelper&) = delete;
        ReadTransactionHelper& operator=(const ReadTransactionHelper&) = delete;

    private:
        SQLiteDataBase* m_database;
        bool m_began;
    };

    // The registered database of `name` (file "<name>.db3" in the folder of the setting
    // "Data_Dir", section "General", a relative one taken in the application's folder as
    // ConfigurationManager::ReadPath does, whose error an empty one raises), opened and
    // registered on the first call. A missing file
    // is created from `generationInfo`: all its statements and then its additions run in one
    // transaction, and only a complete database ever appears under the file's name. An
    // existing file gets the additions it lacks, in one transaction; when that fails it is
    // rolled back, the failure is logged, the database is opened as it was and the next
    // opening tries again. Later calls return the same object whatever they pass. Names are
    // compared exactly (case counts). Raises DataBase::InternalError when the file cannot be
    // opened, when an existing file holds none of the schema's tables (an empty or foreign
    // file, left as it is) or when a creation statement fails; nothing is registered then.
    static SQLiteDataBase& GetInstance(const MyString& name, const GenerationInfo& generationInfo,
                                       const AttachingInfo& attachingInfo);
    // The same for a database that must exist: a missing file raises DataBase::DoesNotExist
    // ("ctor", "Database does not exist and ctor was invoked without initialisation data")
    // and registers nothing.
    static SQLiteDataBase& GetInstance(const MyString& name, const AttachingInfo& attachingInfo);
    // Destroys every registered database (attached ones before their main database) and
    // empties the registry. No other thread may use any of them meanwhile; references held
    // by callers become invalid.
    static void ReleaseAllInstances();

    // An unregistered connection to the file, created empty by SQLite when missing (no
    // schema). Owned by the caller.
    explicit SQLiteDataBase(MyFileSystemAccess::FileName_t file);
    // Finalises the statements and closes the connection (an attached object closes nothing).
    // An open transaction is lost: nothing is committed.
    ~SQLiteDataBase() override;
    SQLiteDataBase(const SQLiteDataBase&) = delete;
    SQLiteDataBase& operator=(const SQLiteDataBase&) = delete;

    // A second, independent connection to the same file, with its own lock, statements and
    // transaction state; owned by the caller. Raises MyException ("SQLiteDataBase",
    // "GetNewConnection", "Attached database !") on an attached object.
    SQLiteDataBase* GetNewConnection();

    // Runs the statements of `statement` (one or several) and returns the rows of all of
    // them, every value as text ("(null)" for an SQL NULL). Raises DataBase::InternalError
    // ("Execute", "DataBase::Execute : SQLite Error.\nSQLite message %s\nExecuted query :
    // %s\n").
    MyArray<MyArray<result_t>> Execute(const MyString& statement) override;
    // As Execute, the rows handed to `reader` as SQLite steps to them.
    void ExecuteRows(const MyString& statement, RowReader& reader) override;
    // Outside any transaction, a read whose main table spans kRangedReadRows ids or more is
    // read in ranges on DefaultRangedReadParts connections at once: this one, which reads the
    // first range and holds its read open until every range is read (so all read the same
    // data, under the rollback journal), and connections of this object's own, opened once and
    // closed with it; each connection takes the next range nobody has taken as soon as it ends
    // one, this one while the next range in order is still being read elsewhere. Each
    // connection keeps the last range statement prepared. A range that no
    // connection has taken when its turn comes is read here; one whose connection cannot be
    // opened, is busy or fails is read again here. Gives the rows of `read.plain` ordered by id; a
    // smaller read, one in a transaction, under the write-ahead log or with attached
    // databases reads `read.plain` here alone. The parts can be set for tests (1: one read).
    void ExecuteRangedRead(const RangedRead& read, RowReader& reader) override;
    static constexpr int64_t kRangedReadRows = 4000;
    void SetRangedReadParts(uint32_t parts) { rangedReadParts = parts; }
    // One range a core the machine has, from 4 (also when it tells none) to 8: each range
    // fewer on the calling thread is time off the caller's wait; more threads than cores
    // would only wait for one.
    static uint32_t DefaultRangedReadParts();
    // The ranges the last ExecuteRangedRead read on its other connections.
    uint32_t GetRangesReadApart() const { return rangesReadApart; }
    // For tests only, which connection reads which range: with a value, the other connections
    // pass on each range whose bit is set in it (bit r for range r) as if their file were busy,
    // and this one reads range 0 and those, in turn, waiting for each other range to be read
    // elsewhere instead of taking it (unless no other connection is left to). Without one,
    // the default, the threads' race decides.
    void SetRangesReadHereForTests(std::optional<uint64_t> ranges) { rangesReadHereForTests = ranges; }
    // Runs the statements and hands every row to `row` (SQLite's own arrays: a NULL value is
    // a null pointer); nothing is collected. A non-zero return from `row` stops the run, which
    // then raises as Execute does. The caller must not hold the lock, even with `takeLock`
    // false.
    void ExecuteCb(const MyString& statement,
                   int (*row)(void* userData, int columnCount, char** values, char** names),
                   void* userData, bool takeLock);

    // Explicit transactions (do not nest). Refusals raise MyException with class
    // "SQLiteDataBase": "Already in transaction", "Not in transaction", "Internal error".
    // A failing statement raises DataBase::InternalError and leaves the flags as they were
    // before that statement.
    //
    // A transaction in which a statement failed is never committed in part, whether or not
    // the caller caught the failure: its CommitTransaction rolls it back and raises
    // InternalError of kind RolledBack, as does the commit of one that SQLite ended by itself
    // (a full disk); the transaction is over then. A COMMIT that fails by itself (a deferred
    // constraint, a lock) leaves the transaction open for a rollback or another COMMIT.
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    // True while SQLite is not in autocommit mode (any transaction open on the connection,
    // whoever opened it), but for a read transaction alone (BeginReadTransaction): callers
    // that join an open transaction rather than open their own must not join that one, which
    // would commit their half-done work at its end; true also while an explicit transaction
    // that SQLite rolled back by itself (a statement failed on a full disk) awaits the
    // caller's RollbackTransaction, which then only ends it. Takes no lock.
    bool IsInTransaction() override;

    // Automatic transactions: while enabled, the connection keeps a transaction open and, at
    // the start of each later execution, commits it and opens a new one once it has been open
    // for `periodMilliseconds`. An explicit transaction replaces the automatic one while it
    // lasts. Raise "Auto transactions already enabled" / "Auto transactions not enabled".
    void EnableAutoTransaction(uint32_t periodMilliseconds);
    void DisableAutoTransaction();

    // A read transaction, so that a run of lookups takes SQLite's file locks and journal check
    // once rather than once per statement. Begun only when no transaction at all is open on
    // the connection (returns false otherwise: the open one, explicit, automatic or not, is
    // read through as it is and left alone). It behaves as autocommit would for what runs
    // inside it: a BeginTransaction commits it first and replaces it, an
    // EnableAutoTransaction takes it over, and EndReadTransaction commits it (statements of
    // this connection made in between are committed then). EndReadTransaction does nothing
    // when no read transaction is open; should its commit fail with nothing written, the
    // transaction is rolled back, and the error is raised either way.
    bool BeginReadTransaction();
    void EndReadTransaction();

    // Compiles the first statement of `text` under the next statement number of this object
    // (0, 1, 2... in creation order, never reused) and returns the number. Raises MyException
    // ("SQLiteDataBase::PreparedStatement", "Ctor", "Unable to compile statement"); no number
    // is used up then.
    uint32_t CreatePreparedStatement(const MyString& text);
    // The same, but the text is compiled at the statement's first run, not here: for the many
    // statements a table object holds, most of which a session never runs. A text that does
    // not compile raises at each run as CreatePreparedStatement would.
    uint32_t DeferPreparedStatement(const MyString& text);
    // Runs statement `number`: `fill` receives one unset descriptor per "?" and must set each
    // one; then `result` is called once per row, in the statement's order. Either callback may
    // be empty. Both run under the lock. Raises MyHashTable::InvalidParameter ("Get",
    // "Element not found") for an unknown number, and MyException
    // ("SQLiteDataBase::PreparedStatement", "Execute", ...) with "Invalid argument type",
    // "Bind failed" or "Exception during execution" (the last a DataBase::Failure, of the kind
    // SQLite's error gives). Exceptions of the callbacks pass through.
    void ExecutePreparedStatement(uint32_t number, const Callback<MyArray<PreparedStatement::Arg_t>>& fill,
                                  const Callback<PreparedStatement::RowResult>& result);
    // The rows the last prepared statement run changed (an INSERT's, an UPDATE's or a
    // DELETE's, triggers left out). Meaningful to the caller that ran it while it holds off
    // the connection's other users.
    int64_t GetLastChangeCount() const { return lastChanges; }
    // Destroys statement `number`. Raises MyHashTable::InvalidParameter ("Remove",
    // "Element not found").
    void SuppressPreparedStatement(uint32_t number);
    // The rows that the last INSERT, UPDATE or DELETE run on this connection changed, as
    // SQLite's changes() counts them.
    int64_t GetChangedRowCount();

    // Flushes the registered flush callbacks, then copies the registered database `name` to
    // `destination` when "PRAGMA integrity_check" answers exactly "ok"; otherwise raises
    // DataBase::InternalError ("BackupInstance", "BackupInstance() : Database is corrupted !!
    // (<name>)") and writes nothing. A database without any table is refused likewise
    // ("BackupInstance() : Database holds no table !! (<name>)"); one that another connection
    // keeps locked past the busy timeout raises the check's own "database is locked" error.
    // The copy is SQLite's online backup, so it holds one committed state even while other
    // connections write; work of a transaction still open on this connection is not in it. It
    // is written beside `destination` and renamed onto it once complete and synced: a failed
    // copy (MyFileSystemAccess::InternalError, "CopyFile", "Unable to copy the file %s to %s")
    // leaves an earlier file of that name as it was. The connection's lock is held from the
    // check to the end of the copy.
    static void BackupInstance(const MyString& name, const MyString& destination);
    // The copy of BackupInstance for a database file named by its path, registered or not:
    // `source` is read through a read-only connection of its own, which waits for another
    // connection's lock as the engine's connections do, and its committed state is written
    // to `destination` as BackupInstance writes it, but private to the user (mode 0600).
    // `source` is never written. No integrity check. False, with nothing written, when the
    // file holds no database (not SQLite's format, or empty). Raises
    // MyFileSystemAccess::InternalError ("CopyFile", "Unable to copy the file %s to %s") on
    // any other failure, a database still locked after the wait included; an earlier file
    // at `destination` then stays as it was.
    static bool BackupFile(const MyString& source, const MyString& destination);
    // As BackupFile, the source named by its system path (its bytes as the system holds
    // them, whatever the program's text can hold).
    static bool BackupSystemFile(const std::string& source, const MyString& destination);
    // Re-encode in place every column declared exactly "TEXT" of every table but SQLite's own,
    // in one transaction that is rolled back when a statement fails. NULL values stay NULL.
    // Raise "Already in transaction" when an explicit transaction is open. Run only on a
    // connection that no other thread uses meanwhile.
    void ConvertFromIso8859ToUTF8();
    void ConvertFromUTF8ToIso8859();

private:
    // Files the statement `make` returns under the next number.
    template <class Make>
    uint32_t AddPreparedStatement(Make make);

    class DataBaseFactory;
    static DataBaseFactory& GetDefaultFactory();
    // Looks `name` up in the registry, or builds and files it; the caller holds the
    // registry's semaphore. `generationInfo` may be null (the file must exist then).
    static SQLiteDataBase& LookupOrCreate(const MyString& name, const GenerationInfo* generationInfo,
                                          const AttachingInfo& attachingInfo);

    SQLiteDataBase(const MyString& name, const AttachingInfo& attachingInfo);
    SQLiteDataBase(const MyString& name, const GenerationInfo& generationInfo,
                   const AttachingInfo& attachingInfo);

    // Builds the file at `path` from the schema; on failure leaves no file there.
    void CreateDatabaseFile(const GenerationInfo& generationInfo);
    // What one read of sqlite_master says about the open database and `generationInfo`, whose
    // GetData gave `statements`: whether it holds one of the schema's tables at least (always
    // true for a schema without tables), and the statements that bring the additions it lacks
    // onto it.
    struct SchemaState {
        bool holdsSchema = true;
        std::vector<MyString> pendingAdditions;
    };
    SchemaState ReadSchemaState(const GenerationInfo& generationInfo, const MyArray<MyString>& statements);
    // For an existing file opened with a schema: refuses a file holding none of its tables
    // (DataBase::InternalError naming the file), then brings the additions on in one
    // transaction, rolled back on failure, which is logged and otherwise ignored.
    void CheckAndCompleteSchema(const GenerationInfo& generationInfo);
    void OpenDatabase(MyFileSystemAccess::FileName_t file, const AttachingInfo& attachingInfo);
    // Opens `fileName` (program text) into `connection` with the busy timeout and the SQL
    // functions every connection carries.
    void OpenConnection(const MyString& fileName);
    void CloseConnection() noexcept;
    // Runs `statement` without the lock and without the automatic-transaction test; the rows
    // land in lastResult.
    void InternalExecute(const MyString& statement);
    // Prepares and steps the statements of `statement` one after the other; the rows go to
    // `reader`, or to lastResult when it is null.
    void RunStatements(const MyString& statement, RowReader* reader);
    // Hands the rows of `prepared` to `reader`; false as StoreRows. The reader's exceptions
    // pass on. Touches no state of the object: a range's thread reads its own connection with it.
    static bool ReadRows(sqlite3_stmt* prepared, RowReader& reader);
    // The rows of `part` between `low` and `high` read on `other`, a connection no other thread
    // uses meanwhile, into `into`, on a thread of ExecuteRangedRead's. Raises nothing: a failure
    // (a busy file, a statement the connection cannot prepare, memory, `stop` set, `into`'s own
    // exception) leaves `complete` false and the range must be read again.
    struct RangeConnection;
    static void ReadRangeApart(RangeConnection& other, const char* part, int64_t low, int64_t high,
                               const std::atomic<bool>& stop, RowReader& into, bool& complete) noexcept;
    // The rows of `part` between `low` and `high` read on this connection into `reader`.
    void ReadRangeHere(const MyString& part, int64_t low, int64_t high, RowReader& reader);
    // Appends the rows of `prepared`, stepped to its end or to a failing step, to lastResult;
    // false when a row could not be built (out of memory).
    bool StoreRows(sqlite3_stmt* prepared);
    // The rows the last prepared statement run changed (sqlite3_changes), under the lock.
    int64_t lastChanges = 0;
    // `sqliteMessage` null stands for an aborted run.
    // `code` is SQLite's result code for the failure, which gives the error its kind. Inside an
    // explicit transaction the failure is noted: that transaction can no longer be committed.
    [[noreturn]] void RaiseExecuteError(const char* sqliteMessage, const MyString& statement, int code = 1);
    // The kind of failure SQLite's result `code` (extended or not) stands for.
    static DataBase::Failure::Kind FailureKind(int code);
    void TestAutoTransaction();
    void EndTransaction(const char* statement, const char* functionName);
    void Convert(const MyString& functionName);

    static void sqlite_db_sync_compute_phonetics(sqlite3_context* context, int argumentCount,
                                                 sqlite3_value** arguments);
    static void sqlite_db_from_utf_8_to_iso_8859_1(sqlite3_context* context, int argumentCount,
                                                   sqlite3_value** arguments);
    static void sqlite_db_from_iso_8859_1_to_utf_8(sqlite3_context* context, int argumentCount,
                                                   sqlite3_value** arguments);
    static void RegisterFunctions(sqlite3* connection);

    bool inTransaction = false;
    // A statement failed inside the explicit transaction (the caller may have caught it): its
    // COMMIT rolls back and raises, as the remote server does.
    bool statementFailed = false;
    bool autoTransactionEnabled = false;
    bool autoTransactionOpen = false;
    bool readTransactionOpen = false;
    uint32_t autoTransactionPeriod = 0;
    wxDateTime autoTransactionStart;
    sqlite3* connection = nullptr;
    // The other connections of ExecuteRangedRead, null until opened (or when that failed),
    // each with the range statement it read last kept prepared; closed with this object.
    struct RangeConnectionClose {
        void operator()(RangeConnection* other) const noexcept;
    };
    std::vector<std::unique_ptr<RangeConnection, RangeConnectionClose>> rangeConnections;
    // The range statement ReadRangeHere read last, kept prepared on `connection`.
    sqlite3_stmt* partHere = nullptr;
    std::string partHereText;
    // The bounds statement and the journal-mode check of ExecuteRangedRead, kept the same way.
    sqlite3_stmt* boundsHere = nullptr;
    std::string boundsHereText;
    sqlite3_stmt* journalModeHere = nullptr;
    std::string journalModeHereText;
    uint32_t rangedReadParts = DefaultRangedReadParts();
    uint32_t rangesReadApart = 0;
    std::optional<uint64_t> rangesReadHereForTests;
    MyString path;
    // Works on another object's connection and lock and owns neither.
    bool attached = false;
    // A handle of the connection's semaphore (count 1); an attached object holds a handle of
    // its main database's semaphore.
    MySemaphore lock;
    MyArray<MyArray<result_t>> lastResult;
    MyHashTable<uint32_t, PreparedStatement*, &Int32::Uint32HashFunction> statements;
    uint32_t nextStatementId = 0;
};
