#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "Utilities/MyArray.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyString.h"

struct pg_conn;
struct pg_result;
class PostgresqlHostLookup;

// One connection to the remote PostgreSQL database of remote mode, reached through the
// client library binding (PostgresqlEngineBuilder).
//
// Instances live in a process-wide registry: settings are registered under a name
// (RegisterDatabaseRegistrationInfo) and GetInstance connects one instance per name on its
// first request; the registry closes them when the singleton registry is torn down.
//
// Text: statements are sent as UTF-8 converted from the program's Windows-1252 bytes, and
// names and values come back converted to Windows-1252, both through the fixed converter. A
// character the code page cannot hold is read as '?'. The session always runs with
// client_encoding UTF8 and standard_conforming_strings on, so a value quoted by
// MyString::ToDbString(POSTGRESQL_STATEMENT) (quotes doubled) is a literal whatever it holds.
//
// Confirmation: while the process-wide switch is on (it starts on), every statement that does
// not begin, byte for byte, with "SELECT", "set role", "SET search_path TO", "BEGIN
// TRANSACTION" or "COMMIT TRANSACTION" is first shown to the user through the confirmation
// hook that the application installs (RollbackTransaction, the program's own undo, never asks). A refusal, or a missing hook, runs nothing and raises
// InvalidOperation (a refusal as its kind Refused, so that callers can keep the refused change
// apart). Once switched off the confirmation stays off for every instance until the
// singleton registry is torn down (in the application, the end of the process).
//
// Locking: each instance serialises its statements with a semaphore of count 1, held from
// sending a statement until the library holds its whole result. The confirmation is asked
// before it is taken, on the calling thread.
class PostgresqlDataBase : public DataBase {
public:
    // The user's No to a statement's confirmation: InvalidOperation with its usual text.
    class Refused : public DataBase::InvalidOperation {
    public:
        using DataBase::InvalidOperation::InvalidOperation;
    };
    // A text that ran, all but the rows of its COPY TO STDOUT, which the program does not read
    // (Execute says when): InvalidOperation of kind Engine, never Rejected, so that a caller
    // does not take the text for refused and send it again.
    class CopyRowsDropped : public DataBase::InvalidOperation {
    public:
        CopyRowsDropped(const MyString& functionName, const MyString& description, const MyString& reason)
            : DataBase::InvalidOperation(functionName, description, Kind::Engine, reason)
        {
        }
    };
    // A connection that could not be made: InternalError (kind Unreachable) with its usual
    // text, and what the client library reported of it (the server's own reason among it, on one
    // line; empty when it reported nothing or its text held the password).
    class ConnectionRefused : public DataBase::InternalError {
    public:
        // The reason when the server's name could not be looked up: the program's own words,
        // untranslated (the caller translates them, as DataBase::Failure::Words), the bound
        // and the name service's state in the description, for the log.
        static constexpr const char* kNameNotLookedUp =
            "Le nom du serveur n'a pas pu etre trouve : le service de noms n'a pas repondu a temps.";
        ConnectionRefused(const MyString& functionName, const MyString& description, const MyString& reason)
            : DataBase::InternalError(functionName, description, Kind::Unreachable, reason)
        {
        }
    };

    // A statement the server refused: InvalidOperation with its usual text, its kind read
    // from the server's error code, and the server's own message on one line (what a user
    // is shown; the usual text goes to the log).
    class ServerError : public DataBase::InvalidOperation {
    public:
        ServerError(const MyString& functionName, const MyString& description, const MyString& reason,
                    Kind kind = Kind::Rejected)
            : DataBase::InvalidOperation(functionName, description, kind, reason)
        {
        }
    };

    // The connection settings of one registered name. Each getter receives the name under
    // which the settings were registered. No data: copies copy nothing.
    class RegistrationInfo {
    public:
        RegistrationInfo() = default;
        RegistrationInfo(const RegistrationInfo&) {}
        RegistrationInfo& operator=(const RegistrationInfo&) { return *this; }

        // Host name or address of the server.
        virtual MyString GetServerAddress(const MyString& name) = 0;
        // 5432 unless overridden.
        virtual uint32_t GetServerPort(const MyString& name);
        virtual MyString GetUserName(const MyString& name) = 0;
        virtual MyString GetPassword(const MyString& name) = 0;
        // The database on the server.
        virtual MyString GetDatabaseName(const MyString& name) = 0;
        // A new heap copy, owned by the caller.
        virtual RegistrationInfo* Clone() const = 0;
        virtual ~RegistrationInfo() = default;
    };

    // Asks the user a yes/no question (in the application, a modal box without parent with
    // buttons Yes and No); true for Yes. Called on the thread that runs the statement, with no
    // lock of this engine held. An exception it raises passes to the caller of Execute, and
    // the statement is not run.
    using ConfirmationHook_t = bool (*)(const MyString& caption, const MyString& text);

    // Installs the hook for every instance and returns the previous one (null at the start).
    static ConfirmationHook_t SetConfirmationHook(ConfirmationHook_t hook);

    // Called with every statement an instance is about to send (after its confirmation, before
    // the server sees it), with the text as the caller wrote it, on the calling thread. For
    // tools and tests that watch what is sent; it must not raise or run statements.
    using StatementObserver_t = void (*)(void* userData, const MyString& statement);
    // Installs the observer (null: none) for every instance.
    static void SetStatementObserver(StatementObserver_t observer, void* userData);
    // Switches the confirmation off, as the user's Yes to "Disable further warnings ?" does.
    static void DisableConfirmation();
    static bool IsConfirmationEnabled();

    // Stores a copy (Clone) of `settings` under `name`. A name already registered raises
    // MyDictionary's AlreadyExists ("Insert", "MyDictionary::Insert : element already exists")
    // and keeps the first settings.
    static void RegisterDatabaseRegistrationInfo(const MyString& name,
                                                 const RegistrationInfo& settings);

    // The instance of the name `key` (empty `qualifier`) or "qualifier/key", connected on the
    // first request; the reference stays valid until the registry is torn down. Raises
    // DoesNotExist ("DataBaseFactory::GetInstance", "No registration info found for
    // database") for a name without settings, the binding's errors when the client library is
    // missing or incomplete, and InternalError ("PostgresqlDataBase", ...) when the connection
    // cannot be made; a failed connection leaves nothing behind, so the next request tries
    // again. Connecting happens under the registry's lock.
    static PostgresqlDataBase& GetInstance(const MyString& key, const MyString& qualifier);

    // Runs one statement and returns its rows: one (column name, value) cell per column in the
    // result's order; SQL NULL reads as the empty text. A statement without rows gives an empty
    // array. Raises InvalidOperation ("PostgresqlDataBase::Execute", ...) with the statement in
    // the text when the confirmation is refused, when the library gives no result ("Operation
    // %s, SQL returned NULL", a lost connection among others), when the server reports an error
    // ("Operation %s, Server returned %s", a ServerError) and for a statement holding a zero
    // byte; a failure's kind says which (DataBase::Failure).
    //
    // A lost connection raises with kind Unreachable. Outside a transaction the next statement
    // connects again first (the session's settings, role and search path set again), raising
    // Unreachable as long as the server does not answer; a BEGIN TRANSACTION that finds the
    // connection lost is sent once more on a new one, since it changed nothing. Inside a
    // transaction the transaction is lost with the connection: every statement raises
    // Unreachable until the transaction is ended (RollbackTransaction), which sends nothing.
    //
    // A statement waiting on a lock longer than the session's lock timeout (a few seconds)
    // raises with kind Busy. No other time limit is set on a statement: one the server
    // cancels (a limit the caller set, a stop asked through Cancel, an administrator's)
    // raises with kind Cancelled, the connection kept.
    //
    // Every wait on a server gone is bounded: the host's name is looked up at each connection
    // (the first and every new one, so that a changed address is followed) for as long as the
    // resolver is configured to wait (its servers x timeout x attempts), the last addresses
    // found used when it finds none, and connecting gives up after 5 s. A name never found
    // within that wait refuses the first connection (ConnectionRefused, its reason in French);
    // the lookup goes on, and its late answer is the next request's. An answer is read for as long as it keeps arriving; once it
    // has been silent (no byte at all) for 12 s the server is asked, on a connection of its
    // own, whether it takes connections (2 s at most, asked from a thread of its own while
    // the wait goes on): one that does is waited for again, as it runs a long statement, one
    // that does not raises Unreachable, the connection taken for lost. A connection is made on
    // a thread of its own while the calling one tells the wait hook. Keepalives end a
    // connection whose host is gone. A connection the server ended while idle (a restart) is
    // found before the next statement is sent and made again.
    // Only a statement known to change nothing is sent once more on a new connection when
    // the connection drops under it outside a transaction: a BEGIN TRANSACTION and a Read.
    //
    // A COPY to or from the client is ended at once (nothing is sent, the rows sent are read
    // and dropped); the session goes on. What it raises says what became of the text: nothing
    // of it in force (a COPY alone, or a text that failed, a COPY FROM STDIN failing it, and so
    // undone outside a transaction or failing the caller's): ServerError of kind Rejected. Its
    // other statements ran (the COPY TO STDOUT read to its end and nothing failed, or a COMMIT
    // of the text stored them): CopyRowsDropped, never a refusal; outside a transaction they
    // are committed, inside one they belong to it as any statement's changes.
    MyArray<MyArray<result_t>> Execute(const MyString& statement) override;

    // A statement the program built to read and nothing else (no write, no function that
    // writes), marked so where it is built: sent once more on a new connection when the
    // connection drops under it outside a transaction, as a restarted server costs a read
    // nothing. Never a text the program did not build (a script's, a user's).
    class Read {
    public:
        explicit Read(const MyString& statement) : m_statement(statement) {}
        const MyString& Statement() const { return m_statement; }

    private:
        MyString m_statement;
    };
    // Execute for a Read.
    MyArray<MyArray<result_t>> Execute(const Read& read);

    // Receives one row of ExecuteCb. `values` and `names` hold `columnCount` cells each, in
    // the result's column order, already in the program's Windows-1252 form (converted as
    // Execute converts them; SQL NULL is the empty text). The cells belong to the engine and
    // are valid only during the call: copy what must outlive it. Returns 0 to go on; any
    // other value stops the delivery.
    using RowFunction_t = int (*)(void* userData, int columnCount, const MyString* values,
                                  const MyString* names);
    // Given the number of rows of ExecuteCb's result once, before the first row, so that a
    // collector can size itself; a statement without rows makes no call.
    using RowCountFunction_t = void (*)(void* userData, int rowCount);
    // Runs one statement exactly as Execute does (zero-byte refusal, confirmation, error
    // texts) and hands its rows to `row`, one call per row in the result's order, instead of
    // collecting them; a statement without rows makes no call. `row` runs on the calling
    // thread after the statement has completed, with no lock of this engine held, so it may
    // run statements of its own on this instance. A non-zero return from `row` ends the
    // delivery and ExecuteCb returns normally; an exception from `row` ends it and passes to
    // the caller unchanged. Execute is built on this.
    void ExecuteCb(const MyString& statement, RowFunction_t row, void* userData,
                   RowCountFunction_t rowCount = nullptr);
    // ExecuteCb for a Read.
    void ExecuteCb(const Read& read, RowFunction_t row, void* userData, RowCountFunction_t rowCount = nullptr);

    // Asks the server to stop the statement this instance is running now, from any thread
    // (a wait hook's, a GUI's while the statement runs on another), and returns at once: the
    // request goes from a thread of its own, which takes no lock of the statement's, and is
    // sent again 0.5, 1, 2, 4 and 8 s after the one before (then every 8 s) while the statement
    // runs, as the server drops a request that reaches it before it has read the statement.
    // The statement then raises with kind Cancelled, the connection kept; one whose server
    // cannot be told (its postmaster stopped, the request held on the way) goes on to its
    // answer or its own bounds meanwhile. False when none runs or no request can be made (a
    // library without the cancel functions among others); true once asked (again: true, no
    // request more). A statement sent later is never stopped by it: while a request is still
    // on its way, the next statement waits for it (3 s at most, once, told to the wait hook), then,
    // outside a transaction, goes on a new connection, which the request cannot reach; inside
    // one it is sent, as the work the stop was asked for. While a connection is made again for
    // a statement (not the first one), the wait for it is given up at once, true: the statement
    // raises with kind Cancelled, unsent, and the next one connects anew.
    bool Cancel();
    // Told while a statement of `engine` waits for its answer past one second, then four times
    // a second, with how long it has waited, and once more with -1 when that wait is over (the
    // answer came, or the connection was given up), on the thread that runs the statement with
    // the engine's lock held; so too while a connection is made (the first one included) and
    // while a statement waits for an earlier one's stop, each a wait of its own. It may call
    // engine.Cancel() and show that the program waits, and must not raise or run statements. A
    // wait under a second never reaches the hook.
    using WaitHook_t = void (*)(PostgresqlDataBase& engine, int waitedMs);
    // Installs the hook (null: none) for every instance and returns the previous one.
    static WaitHook_t SetWaitHook(WaitHook_t hook);
    // Runs one statement exactly as Execute does and hands its rows to `reader` where the
    // library holds them, each text converted only when it is not ASCII, once the statement
    // has completed and with no lock of this engine held. The names go to Columns once,
    // before the first row.
    void ExecuteRows(const MyString& statement, RowReader& reader) override;
    // ExecuteRows for a Read.
    void ExecuteRows(const Read& read, RowReader& reader);
    void ExecuteReadRows(const MyString& statement, RowReader& reader) override { ExecuteRows(Read(statement), reader); }
    // Closes the connection.
    ~PostgresqlDataBase() override;
    // Run "BEGIN TRANSACTION", "COMMIT TRANSACTION" and "ROLLBACK TRANSACTION" as Execute does,
    // with its errors; none of them asks (the rollback is what the program does after a
    // failure or a refused statement: asking it could only leave the failed transaction open).
    // No nesting, no counting: the transaction belongs to the connection, shared by all its
    // users.
    //
    // CommitTransaction returns only when the server answers the COMMIT with the tag COMMIT. A
    // transaction in which a statement failed (one the caller caught) is rolled back by the
    // server, which answers ROLLBACK: that raises InvalidOperation of kind RolledBack, nothing
    // of it stored.
    //
    // Before the COMMIT, the transaction's id is asked in one round trip of its own (inside a
    // savepoint, so that a refused question leaves the transaction as it was), unless a write
    // of the transaction returned it already (NoteTransactionId).
    //
    // A COMMIT whose answer is lost (the connection dropped once it was sent) is not taken for
    // a rollback: the engine connects again and asks the server what became of the
    // transaction, for ten seconds at most, connecting included (an attempt starts only while
    // it can end in time). Stored: CommitTransaction returns as after a plain commit. Not
    // stored: it raises Unreachable. The server still out of reach, or one that could not name
    // the transaction before the COMMIT (no txid_current_if_assigned, or no right to run it):
    // it raises OutcomeUnknown.
    //
    // A rollback always leaves the connection out of its transaction, even when it raises.
    void BeginTransaction() override;
    void CommitTransaction() override;
    // What became of the last COMMIT that raised OutcomeUnknown with its transaction named,
    // asked of the server now (a statement as any, connecting again first): None when there
    // is none to ask (or it was answered already), Unknown while the server cannot say (still
    // away, the transaction still finishing). Stored and NotStored are returned once.
    enum class LostCommit { None, Stored, NotStored, Unknown };
    LostCommit ReadLostCommit();
    void RollbackTransaction() override;
    // Whether a transaction begun here is open: true from a successful Begin until a Commit
    // (whatever it raised: the server ends the transaction either way) or a Rollback (idem).
    // Callers decide from it whether to open a transaction of their own, so that one nested
    // inside a caller's does not end the caller's early. A "BEGIN" sent through Execute is
    // not seen.
    bool IsInTransaction() override;
    // Whether the session is inside a transaction block as the server last told the library
    // (PQtransactionStatus: in a transaction, or in a failed one), however it began; asks
    // nothing of the server. False without a connection or when the library cannot say.
    bool ServerInTransaction();
    // The select-list item a write of the open transaction adds to its RETURNING so that the
    // transaction's id comes back with its own answer: its column is kTransactionIdColumn.
    static constexpr const char* kTransactionIdItem = "txid_current_if_assigned() AS \"kyl_transaction_id\"";
    static constexpr const char* kTransactionIdColumn = "kyl_transaction_id";
    // True while a transaction begun here is open and its id is not known yet: a write that
    // returns kTransactionIdItem saves CommitTransaction its own question.
    bool WantsTransactionId();
    // The id a write of the open transaction returned (kTransactionIdItem's text; an empty
    // one, a write that wrote nothing, is not taken). Any thread; nothing outside a transaction.
    void NoteTransactionId(const MyString& id);

    // How many times a connection of this process has been found lost; a caller that tells
    // the user of a lost server in the background says so once per loss.
    static uint64_t GetLossCount();
    // Called each time a lost connection is made again (by the next statement, or by the
    // engine asking what became of a COMMIT whose answer was lost), on the thread that
    // connected, with this engine's lock held: it must not raise or run statements, only
    // note it or queue work for later.
    using ReconnectionHook_t = void (*)();
    // Installs the hook (null: none) for every instance and returns the previous one.
    static ReconnectionHook_t SetReconnectionHook(ReconnectionHook_t hook);

    // Called by the server watch, on its own thread, with the watch's lock held: it must not
    // raise, block, run statements or end the watch, only queue work for the caller's thread.
    using ServerAnswered_t = void (*)();
    // Starts watching for the server while a caller waits on it (a COMMIT's outcome to read
    // once it answers), without ever blocking the calling thread: a thread of the registry's
    // asks the server of each instance whose connection is lost, every two seconds, whether
    // it takes connections (the instance's host, port, database and user, never its password,
    // with a connect timeout of two seconds), and calls `answered` once one does or once no
    // connection is lost. Once called, the caller is expected to connect again (any statement does)
    // and end the watch; while it does not, `answered` comes at longer and longer intervals
    // (up to a minute). Several callers may watch, each with its own `answered` (called in turn);
    // a second call with the same one starts the intervals afresh. The host's name is looked
    // up again each round (as a new connection would, the last addresses found when it finds
    // none), apart, so that the teardown never waits on the name service. Nothing is asked
    // without the client library's ping function.
    static void WatchForServer(ServerAnswered_t answered);
    // Ends the watch for `answered`. Once it returns, `answered` is not called again until the
    // next WatchForServer with it; it waits for a call under way, never for a server. The
    // registry's teardown ends every watch still on, and waits for the thread.
    static void EndServerWatch(ServerAnswered_t answered) noexcept;
    // On the calling thread: each instance whose connection is lost connects again (outside
    // a transaction, bounded as any connection); true when none is lost any more. Raises
    // nothing for a server still out of reach.
    static bool ConnectLostAgain();
    // Whether the connection of some instance is lost now.
    static bool HasLostConnection();
    // Made by a caller right after a failure it reports, for what it reads before it returns
    // (the stored values of a failed save's records read again): while one lives on a thread,
    // a statement of that thread that would connect again where the engine's last try found the
    // server out of reach (its answer given up after the silence's bound, or the connection
    // attempt failed) raises Unreachable at once, so that one failed action waits out the
    // server's silence once, not once more for every read. A connection that only dropped (a
    // restart under it) is made again as ever. Nests.
    class AfterReportedLoss {
    public:
        AfterReportedLoss();
        ~AfterReportedLoss();
        AfterReportedLoss(const AfterReportedLoss&) = delete;
        AfterReportedLoss& operator=(const AfterReportedLoss&) = delete;
    };
    // Made for an action of many reads that may meet a lost server (a cancel reading every
    // record's stored values again): while one lives on a thread, once a statement of that
    // thread found the server out of reach, the later ones of that thread that would connect
    // again raise Unreachable at once, so that the action waits for the server once. Nests;
    // the outermost one starts with nothing found.
    class OneWaitForALostServer {
    public:
        OneWaitForALostServer();
        ~OneWaitForALostServer();
        OneWaitForALostServer(const OneWaitForALostServer&) = delete;
        OneWaitForALostServer& operator=(const OneWaitForALostServer&) = delete;
    };
    // The rows the last INSERT, UPDATE or DELETE run here changed; -1 after any other
    // statement. Meaningful on the thread that ran it, while no other runs on this instance.
    int64_t GetLastChangeCount() const { return m_lastChanges; }

    PostgresqlDataBase(const PostgresqlDataBase&) = delete;
    PostgresqlDataBase& operator=(const PostgresqlDataBase&) = delete;

private:
    class DataBaseFactory;
    static DataBaseFactory& GetFactory();

    // Connects with the settings (asked with `name`); raises as GetInstance says.
    PostgresqlDataBase(const MyString& name, RegistrationInfo& settings);

    using Clock = std::chrono::steady_clock;

    // Shows the statement through the hook while the switch is on; raises on refusal.
    static void Confirm(const MyString& statement);
    // Runs `statement` with the checks and errors of Execute (its confirmation only when
    // `ask`); the result of a statement with rows (the caller frees it), null for one without.
    // `tag`, when given, receives the command tag of a statement without rows. `repeatable`:
    // known to change nothing, sent once more after a dropped connection.
    pg_result* Query(const MyString& statement, bool ask = true, std::string* tag = nullptr, bool repeatable = false);
    // The rows of `taken` (taken over; null: none) as Execute gives them.
    static MyArray<MyArray<result_t>> RowsOf(pg_result* taken);
    // The rows of `taken` (taken over; null: none) handed to `reader` as ExecuteRows says.
    static void ReadRows(pg_result* taken, RowReader& reader);
    // With the semaphore held: connects again when the connection is lost, outside a
    // transaction; raises Unreachable (naming `statement`) when that fails or when the
    // connection was lost inside the open transaction.
    void EnsureConnected(const MyString& statement);
    // The last try found the server out of reach (m_outOfReach), as the scopes above read it.
    void NoteOutOfReach();
    // Whether a statement that must connect again tries (and waits for the server) under the
    // scopes alive on this thread.
    bool WaitsAgain() const;
    // With the semaphore held: notes for the server watch whether the connection is lost.
    void NoteConnection();
    // The stop's state, shared with the threads that send it (PostgresqlEngineParts.h).
    struct Stop;
    // A question asked apart whether the server takes connections, answered on its own thread.
    struct Ping;
    // A connection made on a thread of its own for Reconnect, which its caller may give up.
    struct Attempt;
    // How a statement's answer (or another wait: a connection, an earlier stop) is waited
    // for. A wait the hook was told of gets its end call when this goes.
    struct Waiting {
        Waiting(PostgresqlDataBase& e, int silence, Clock::time_point until)
            : engine(e), sent(Clock::now()), heard(sent), nextTold(sent), silenceMs(silence), deadline(until)
        {
        }
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        PostgresqlDataBase& engine;
        Clock::time_point sent;
        // The last byte read.
        Clock::time_point heard;
        // When the wait hook is called next.
        Clock::time_point nextTold;
        int silenceMs;
        // A bound on the whole wait (max: none, and a silent server is asked whether it is there).
        Clock::time_point deadline;
        // The question asked after a silence, until it is answered or the server speaks.
        std::shared_ptr<Ping> ping;
        // The wait hook was called for this wait: it gets the end call too.
        bool told = false;
    };
    // Calls the wait hook for `waiting` when its time has come.
    void Tell(Waiting& waiting);
    // Runs `work`, a blocking call of the library on the connection, on a thread of its own
    // and tells the wait hook meanwhile; returns once it has ended (the call's own bounds end
    // it), raising what it raised.
    template <class Work>
    void WaitAside(Work&& work);
    // With the semaphore held, before `statement` is sent: waits for a stop of an earlier
    // statement still on its way, then (outside a transaction) connects again, as Cancel says.
    void SettleEarlierStop(const MyString& statement);
    // Sends the stop of `statement` with its back-off while it runs (the thread Cancel starts).
    static void SendStop(std::shared_ptr<Stop> stop, uint64_t statement) noexcept;
    // With the semaphore held: sends `text` and returns its last result as PQexec does (the
    // caller frees it), at a COPY state the COPY's, which the caller ends (EndCopy). `each`,
    // when given, receives the results before the last, in order (the caller frees them). The
    // wait is bounded as Execute says, by `silenceMs`, and by `deadline` in all. Past it,
    // null, and the connection is taken for lost (IsUp false) until Reconnect.
    pg_result* Exec(const char* text, int silenceMs, Clock::time_point deadline = Clock::time_point::max(),
                    std::vector<pg_result*>* each = nullptr);
    // With the semaphore held, while the library waits for the server: reads what comes, or
    // false once the wait is over (the caller gives the connection up). Each call either reads
    // or waits within the bound. `sending`: the library holds bytes the socket did not take
    // yet, and the socket taking more ends the call too (the server read them).
    bool AwaitInput(Waiting& waiting, bool sending = false);
    // With the semaphore held: sends what the library queued, waiting as AwaitInput does; false
    // once the wait is over. A failed send returns true: the connection's results say it.
    bool Flush(Waiting& waiting);
    // What the statements after a COPY did, as EndCopy read them.
    struct CopyEnd {
        // A statement of the text failed (a COPY FROM STDIN ended among them): the server
        // ended the text, and outside a transaction undid it.
        bool failed = false;
        // A statement other than a COPY ran to its end.
        bool othersRan = false;
        // One of them was a COMMIT, which stored what came before it whatever came after.
        bool committedInside = false;
    };
    // With the semaphore held, after Exec returned at a COPY of state `status`: ends it and
    // reads the text's remaining results to the end (dropped), or gives the connection up.
    CopyEnd EndCopy(int status);
    // Asks, on a thread of its own, whether the server takes connections (2 s at most).
    std::shared_ptr<Ping> AskServerApart() const;
    // With the semaphore held: the cancel request of the current connection.
    void RenewCancel();
    // With the semaphore held: the connection answers and was not given up on.
    bool IsUp() const;
    // With the semaphore held: a new connection with the same settings, to the addresses the
    // host's name has now, its session set up within `deadline`. `aside`: made on a thread of
    // its own while this one tells the wait hook, and given up when the user stops the wait
    // (Cancel): false then, and the engine is as it was; without, on this thread, for a caller
    // that tells the hook itself (the lost COMMIT's reading).
    bool Reconnect(Clock::time_point deadline, bool aside = true);
    // Sets m_connectHost and m_hostAddress for `addresses` (none: the host as given).
    void AimAt(const std::vector<std::string>& addresses);
    // With the semaphore held: why the connection is lost, on one line.
    MyString LostReason() const;
    // With the semaphore held: finds, without waiting, a connection the server ended while
    // nothing was asked of it.
    void NoteIdleLoss();
    // With the semaphore held: the settings every session runs with, and the role and search
    // path set on the lost one, within `deadline`.
    bool SetUpSession(Clock::time_point deadline);
    // What the open transaction wrote, as far as the server can say before its COMMIT.
    enum class Written {
        // Nothing: it has no transaction id.
        Nothing,
        // The transaction id, in `id`.
        Known,
        // The server cannot say (a server without the function, a role without the right).
        Unknown,
        // A statement of it failed: the server will roll it back.
        Failed,
    };
    // With the semaphore held: asked inside a savepoint, so that a refusal of the question
    // leaves the caller's transaction as it was.
    Written WrittenTransactionId(std::string& id);
    // After a COMMIT (sent at `sent`) whose answer was lost: returns once the server says the
    // transaction `id` is stored; raises as CommitTransaction says otherwise. The wait hook is
    // told throughout, connecting included, as the COMMIT's own wait goes on.
    void ResolveLostCommit(const std::string& id, const MyString& lostReason, Clock::time_point sent);

    pg_conn* m_connection = nullptr;
    MySemaphore m_semaphore;
    std::atomic<bool> m_inTransaction{false};
    // The connection was lost while the transaction was open: the server has ended it.
    std::atomic<bool> m_transactionLost{false};
    // The open transaction's id as one of its writes returned it; empty until then. Under
    // m_transactionIdLock.
    std::mutex m_transactionIdLock;
    std::string m_returnedTransactionId;
    // The session's settings are in place on the current connection.
    bool m_sessionReady = true;
    // The server left a statement unanswered past the wait: the connection is not used again.
    bool m_noAnswer = false;
    // The last try found the server out of reach: a statement given up for its silence, or a
    // connection attempt that failed; cleared by a connection made. Read by AfterReportedLoss.
    bool m_outOfReach = false;
    // The "set role" and "SET search_path TO" statements run on this session, as sent, one per
    // kind, to be run again on a new connection.
    std::vector<std::string> m_sessionStatements;
    std::atomic<int64_t> m_lastChanges{-1};
    // The id of the transaction whose COMMIT raised OutcomeUnknown, until ReadLostCommit says.
    std::string m_lostCommitId;
    // Read by the server watch's thread: set when the connection is found lost, cleared once
    // a session is set up on a new one.
    std::atomic<bool> m_lost{false};
    // Used by Cancel from any thread and by the threads that send the stop; never null.
    std::shared_ptr<Stop> m_stop;
    // The host's name and the addresses it was last found at, shared with the server watch,
    // which asks the server where a new connection would go.
    std::shared_ptr<PostgresqlHostLookup> m_lookup;
    // Where the connection goes, with the semaphore held: the host's numeric addresses, looked
    // up again at each reconnection, comma-separated (empty for a socket folder, a list of
    // hosts, a numeric host or a name never found), and the host named once for each.
    std::string m_hostAddress;
    std::string m_connectHost;
    // A new connection's, where the host's addresses changed; wiped when the engine goes. The
    // registry's settings keep it as long.
    struct Secret {
        std::string text;
        Secret() = default;
        Secret(const Secret&) = delete;
        Secret& operator=(const Secret&) = delete;
        ~Secret() { std::fill(text.begin(), text.end(), '\0'); }
    } m_password;
    // Fixed at construction. No password.
    std::string m_watchPort;
    std::string m_watchDatabase;
    std::string m_watchUser;
};
