#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

class CallbackHandler;

// The one abstraction through which the program talks SQL: run a statement text and get its
// rows back as text, and open, commit or roll back a transaction. Implemented by the local
// SQLite engine and the remote PostgreSQL engine; each engine serialises its own use.
//
// Also the process-wide list of flush callbacks: holders of cached, not yet written rows
// (the remote table classes) register one, and whoever is about to copy a database file
// calls Flush() first.
class DataBase {
public:
    // One cell of a result row.
    struct result_t {
        // The column's name as the engine reports it (the alias for "expr AS alias").
        MyString name;
        // The value as text. SQLite gives "(null)" for an SQL NULL.
        MyString value;
    };

    // A statement or a transaction that failed, with what the user can be shown of it: the
    // kind of failure and the engine's or the server's own message on one line (empty when it
    // gave none). The description keeps the full text for the log.
    class Failure : public MyException {
    public:
        enum class Kind {
            // Anything else the engine reports (a bad statement, a corrupted file).
            Engine,
            // The database refused the change: a constraint, a trigger, a value it does not take.
            Rejected,
            DiskFull,
            InputOutput,
            // Waited past the lock timeout on a lock another connection holds.
            Busy,
            // The server cannot be reached; the connection's transaction is lost with it.
            Unreachable,
            // A COMMIT was sent but its answer was lost and the server could not be asked
            // since: the changes may or may not be stored.
            OutcomeUnknown,
            // A write of a stored record changed no row: the record was removed elsewhere.
            Removed,
            // A COMMIT ended the transaction without storing it, since a statement of it had
            // failed (a failure the caller caught, or one that made the engine end it).
            RolledBack,
            // The server cancelled the statement (a time limit set on it, a stop asked by the
            // user or an administrator); the server and the connection are fine.
            Cancelled,
        };
        Failure(const MyString& className, const MyString& functionName, const MyString& description,
                Kind kind = Kind::Engine, const MyString& reason = MyString())
            : MyException(className, functionName, description), m_kind(kind), m_reason(reason)
        {
        }
        Kind GetKind() const { return m_kind; }
        const MyString& GetReason() const { return m_reason; }

        // How the program names a failure of each kind: in a log line (English, no leading
        // separator), and to the user, its cause and what may help (untranslated program
        // texts, the caller translates; no hint: null). Static texts; raises nothing.
        struct Words {
            const char* logged;
            const char* cause;
            const char* hint;
        };
        static Words WordsFor(Kind kind) noexcept;

    private:
        Kind m_kind;
        MyString m_reason;
    };

    // A database was asked for that cannot be opened: no file and no schema to create it
    // with, or no registration for a remote database.
    class DoesNotExist : public MyException {
    public:
        DoesNotExist(const MyString& functionName, const MyString& description)
            : MyException("DataBase", functionName, description) {}
    };
    // The engine failed: open failure, SQL error, corrupted database, missing library.
    class InternalError : public Failure {
    public:
        InternalError(const MyString& functionName, const MyString& description, Kind kind = Kind::Engine,
                      const MyString& reason = MyString())
            : Failure("DataBase", functionName, description, kind, reason) {}
    };
    // The remote engine refused or failed an operation.
    class InvalidOperation : public Failure {
    public:
        InvalidOperation(const MyString& functionName, const MyString& description, Kind kind = Kind::Engine,
                         const MyString& reason = MyString())
            : Failure("DataBase", functionName, description, kind, reason) {}
    };

    // Runs one SQL text and returns its rows in the engine's order, each row's cells in the
    // statement's column order. A statement without rows (INSERT, UPDATE, CREATE...) gives
    // an empty array. Raises InternalError on an SQL error.
    virtual MyArray<MyArray<result_t>> Execute(const MyString& statement) = 0;

    // One row of ExecuteRows where the engine holds it, read column by column (0 for the
    // first, in the statement's order; a column past GetCount is never asked for). Valid only
    // during the call that hands it over, and the texts only until the next call on it.
    class Cells {
    public:
        uint32_t GetCount() const { return m_count; }
        // The cell's text as Execute would give it (up to its first zero byte; SQLite's
        // "(null)" for an SQL NULL, PostgreSQL's empty text), zero-terminated; `length` is set
        // to its byte count.
        virtual const char* GetText(uint32_t column, uint32_t& length) const = 0;
        // True with the value when that text reads whole as a 64-bit decimal integer (as
        // std::from_chars reads one: an optional minus, digits), without making the text
        // when the engine holds an integer; false, `value` untouched, otherwise. This one
        // reads GetText's text.
        virtual bool GetInteger(uint32_t column, int64_t& value) const;
        // Every cell's text at once, as RowReader's text form takes them.
        const char* const* GetTexts() const;

    protected:
        explicit Cells(uint32_t count) : m_count(count), m_texts(count) {}
        ~Cells() = default;
        Cells(const Cells&) = delete;
        Cells& operator=(const Cells&) = delete;

    private:
        uint32_t m_count;
        mutable std::vector<const char*> m_texts;
    };

    // Takes the rows of ExecuteRows one by one. The texts belong to the engine and stay valid
    // only during the call that hands them over.
    class RowReader {
    public:
        virtual ~RowReader() = default;
        // Before the first row of each statement that gives rows: its column names.
        virtual void Columns(uint32_t count, const char* const* names) = 0;
        // One row: `count` cells in the statement's column order, each the text Execute
        // would give for it. Called only by the default ReadRow; does nothing by default.
        virtual void Row(uint32_t count, const char* const* values);
        // One row as the engine holds it: what the engines call. The default hands every
        // cell's text to Row; a reader that reads cells in their own types overrides this
        // one instead.
        virtual void ReadRow(const Cells& cells);
        // For ExecuteRangedRead: a reader of its own for one range, asked on the calling
        // thread, which the engine may fill on another thread while this one reads; it must
        // share nothing written with this reader or any other. A reader that gives them is
        // handed every row of a read in ranges through TakeRange, whichever thread read each
        // range, and rows through ReadRow only for a read not in ranges. Null, the default,
        // has every row handed to this reader on the calling thread, in order.
        virtual std::unique_ptr<RowReader> NewRangeReader() { return nullptr; }
        // Once `range` is read: takes its rows after those of the ranges taken before, as if
        // each had been handed here. Called only with what NewRangeReader gave, each range
        // once, in range order.
        virtual void TakeRange(RowReader& range) { (void)range; }
    };
    // Runs `statement` as Execute does and hands its rows to `reader` as they come, without
    // building the result array. An exception from `reader` ends the run and passes on; the
    // engine is left as after a failed Execute. This default goes through Execute.
    virtual void ExecuteRows(const MyString& statement, RowReader& reader);
    // ExecuteRows for a statement built to read and nothing else, which an engine that sends
    // again after a lost connection may send again. This default is ExecuteRows.
    virtual void ExecuteReadRows(const MyString& statement, RowReader& reader) { ExecuteRows(statement, reader); }
    // A read whose rows each carry the main table's entry id in the column "ID": `plain` as
    // built, `part` those of its rows with an id between ?1 and ?2 ordered by that id, and
    // `bounds` one row, the lowest and highest id the main table holds. An engine may read a
    // large one in ranges of that id, on several connections, giving the rows of `plain`
    // ordered by that id; this default reads `plain` with ExecuteReadRows.
    struct RangedRead {
        MyString plain;
        MyString part;
        MyString bounds;
    };
    virtual void ExecuteRangedRead(const RangedRead& read, RowReader& reader) { ExecuteReadRows(read.plain, reader); }
    // Cells::GetInteger's reading of a text of `length` bytes.
    static bool ReadInteger(const char* text, uint32_t length, int64_t& value);
    virtual ~DataBase() = default;
    // Transactions do not nest; see each engine for its refusals.
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual bool IsInTransaction() = 0;

    // Calls every registered flush callback, in registration-number order, with a null data
    // pointer, on the calling thread. Every callback runs even when some raise; afterwards
    // what TriggerKeepingFailure raises is raised if any did. Nothing registered: nothing
    // happens.
    static void Flush();
    // handler.TriggerCallbacks(data, false), but when the first callback that raised raised a
    // Failure, that Failure leaves as itself (its kind and the database's own words for the
    // user); the handler's CallbackHandler::ExceptionGenerated is logged as it is made. Any
    // other first failure leaves wrapped as the handler raises it.
    static void TriggerKeepingFailure(CallbackHandler& handler, void* data);
    // Registers `function`, later called as function(nullptr, userData) by Flush(). Returns
    // the slot number; numbers of removed slots are reused. Registrations live until the end
    // of the process.
    static uint32_t RegisterFlushCallback(void (*function)(void* data, void* userData),
                                          void* userData);
    // Frees the slot of a registration, so that nothing calls a holder that is gone.
    static void UnregisterFlushCallback(uint32_t number);
    // Builds the flush list now, so that it outlives singletons built after it by a caller.
    static void RequireFlushList() { GetDefaultFactory(); }

    // Asked by a table class before a flush (the periodic one, the one before a query,
    // FlushAll, the history pass before it) writes the pending changes of a live row of
    // `table` with id `row`: true holds them, the row staying pending for its own save. A
    // row's own Save and the write of a row whose last object leaves never ask it. The record
    // layer installs it (a record whose window shows a text it refused holds its rows); none
    // installed holds nothing. GUI thread; the hold must not run statements.
    // On a thread where a HeldRowsSnapshot lives, HoldsRow answers from it instead.
    using RowHold_t = bool (*)(const char* table, const DbId& row);
    static void SetRowHold(RowHold_t hold);
    static bool HoldsRow(const char* table, const DbId& row);

    // One stored row of a table the hold keeps.
    struct HeldRow_t {
        std::string table;
        DbId row;
    };
    // The rows the hold keeps now, for a flush on another thread; installed by the record
    // layer with its hold. GUI thread; must not run statements.
    using HeldRowsLister_t = std::vector<HeldRow_t> (*)();
    static void SetHeldRowsLister(HeldRowsLister_t lister);

    // Held rows, looked up in constant time.
    class HeldRowSet {
    public:
        HeldRowSet() = default;
        explicit HeldRowSet(const std::vector<HeldRow_t>& rows);
        bool Contains(const char* table, const DbId& row) const;

    private:
        struct Table {
            std::string name;
            // Local id and user data of the rows with a normal identity.
            std::unordered_set<uint64_t> normal;
            // The others, compared one by one.
            std::vector<DbId> others;
        };
        const Table* Find(const char* table) const;
        std::vector<Table> m_tables;
    };

    // For one flush on the GUI thread: while one lives, HoldsRow on that thread lists the held
    // rows once, at its first question (through the lister), and answers every question from
    // that list, so that a flush's cost grows with the rows it writes rather than with the
    // rows times the live records. A pass made inside another shares the outer one's list.
    // Without a lister the hold is asked row by row as usual. Elsewhere than on the GUI thread
    // it does nothing (HeldRowsSnapshot answers there).
    class HeldRowsPass {
    public:
        HeldRowsPass();
        ~HeldRowsPass();
        HeldRowsPass(const HeldRowsPass&) = delete;
        HeldRowsPass& operator=(const HeldRowsPass&) = delete;
        bool Holds(const char* table, const DbId& row);

    private:
        HeldRowSet m_rows;
        bool m_listed = false;
        bool m_active = false;
    };
    // For a flush off the GUI thread (the synchronisation's upload), where the hold cannot be
    // asked (it reads the windows): made on that thread before the flush, it has the GUI
    // thread list the rows held now (waiting a few seconds at most), and while it lives
    // HoldsRow answers from that list on this thread. When no lister is installed nothing is
    // held; when the GUI thread does not answer in time (busy, or no event loop runs) or the
    // lister fails, every row a flush asks about is held, so that a live row's changes stay
    // pending for a later flush. Made on the GUI thread it does nothing. One per thread at a
    // time; must not be made while the thread holds a lock the GUI thread may wait for.
    class HeldRowsSnapshot {
    public:
        HeldRowsSnapshot();
        ~HeldRowsSnapshot();
        HeldRowsSnapshot(const HeldRowsSnapshot&) = delete;
        HeldRowsSnapshot& operator=(const HeldRowsSnapshot&) = delete;
        bool Holds(const char* table, const DbId& row) const;

    private:
        HeldRowSet m_rows;
        bool m_all = false;
        bool m_active = false;
    };

protected:
    // The flush list, a CallbackHandler built on first use and kept in the singleton
    // registry under the name "DataBase::DataBaseFactory".
    class DataBaseFactory;
    static DataBaseFactory& GetDefaultFactory();

    // An empty row with room for exactly `columnCount` cells, for the engines' results. It
    // behaves as any other array; only its first block is smaller than the minimum capacity.
    static MyArray<result_t> NewRow(uint32_t columnCount)
    {
        return MyArray<result_t>::WithExactCapacity(columnCount);
    }
    // Appends to `row` the cell `build()` returns, built in its slot (no copy). Should `build`
    // raise, the slot holds an empty cell and the exception passes on.
    template <typename Build>
    static void AddCell(MyArray<result_t>& row, Build build)
    {
        result_t* slot = row.AddElementNoConstruct();
        try {
            ::new (slot) result_t(build());
        } catch (...) {
            ::new (slot) result_t();
            throw;
        }
    }

    // No state: construction and copies copy nothing.
    DataBase() = default;
    DataBase(const DataBase&) = default;
    DataBase& operator=(const DataBase&) = default;
};
