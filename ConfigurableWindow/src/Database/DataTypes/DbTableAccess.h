#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

class SQLiteDataBase;

// The base of every generated table-access class (the row object), and the home of the
// machinery those classes share: the column description of a table (Description), the state
// that every row object of one table class on one database shares (Table, in
// DbTableAccessTable.h) and the process-wide registries behind them.
//
// A generated class holds no row data: it is a numbered handle on a row whose values live
// once in its Table, shared by every row object on the same row of the same database.
class DbTableAccess {
public:
    // An operation called in a state that does not allow it. Class text "DbTableAccess".
    class InvalidUsage : public MyException {
    public:
        InvalidUsage(const MyString& functionName, const MyString& description)
            : MyException("DbTableAccess", functionName, description) {}
    };
    // The row object's row has been removed. Class text "MessagesAccess", as callers of the
    // table classes expect it.
    class DeletedEntry : public MyException {
    public:
        DeletedEntry(const MyString& functionName, const MyString& description)
            : MyException("MessagesAccess", functionName, description) {}
    };
    // A change callback refused a removal. Class text "MessagesAccess".
    class DeletionAborted : public MyException {
    public:
        DeletionAborted(const MyString& functionName, const MyString& description)
            : MyException("MessagesAccess", functionName, description) {}
    };
    // The database or the Table's bookkeeping did not answer as expected. Class text
    // "MessagesAccess".
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("MessagesAccess", functionName, description) {}
    };

    template <class CallbackData_t>
    class Description;
    class TableBase;
    template <class Values_t, class CallbackData_t>
    class Table;
    template <class Table_t>
    class TableRegistry;

    // True when the whole of `text` matches the SQL LIKE `pattern` ('%' any run, '_' one
    // character, ASCII letters without regard to case, no escape character). Both are read as
    // C strings. Raises nothing.
    static bool MatchesLikePattern(const MyString& text, const MyString& pattern);

    // Brings the cached rows of every table class on `database` back in step with it after a
    // rollback: each cached row is read again (columns with a pending change keep it), and a
    // row that no longer exists is dropped, its row objects becoming removed; a row left
    // pending inside the transaction by its last row object (its write failed) is dropped
    // with the transaction's writes. The static
    // RollbackTransaction of every generated class calls this; code that rolls back through
    // the engine itself (SQLiteDataBase::TransactionHelper) must call it afterwards. Takes
    // each Table's mutex in turn, never two at once; the caller must hold none of them.
    // Database errors pass through after every Table was visited (the first one is raised).
    static void ResynchroniseAfterRollback(SQLiteDataBase& database);
    // The transaction on `database` ended in a COMMIT or a new one began: a cached row left
    // pending inside it (its last row object's write failed) waits for the next flush rather
    // than being dropped by a later rollback. Raises nothing.
    static void SettleTransaction(SQLiteDataBase& database) noexcept;

    explicit DbTableAccess(bool suppressCallbacks) : suppressCallbacks(suppressCallbacks) {}
    DbTableAccess(const DbTableAccess& other) = default;
    DbTableAccess& operator=(const DbTableAccess&) = delete;
    virtual ~DbTableAccess() = default;

protected:
    // When set, nothing this row object does (setters, Save, Remove) sends a change record.
    bool suppressCallbacks;
};

// The column list of one table: names, value-type codes, default texts and which columns are
// BLOBs. Column index = position in `columns`. One per generated class, built once and kept
// in the singleton registry; generated classes derive from it with a default constructor.
template <class CallbackData_t>
class DbTableAccess::Description {
public:
    struct ColumnDescription_t {
        // The SQL column name.
        MyString name;
        // The value type of the column's Values_t member (a ColumnValueType code: 0 MyString,
        // 3 DbId, 4 Int32, 5 Bool, 6 Buffer, 7 MyTimestamp, 8 Int64, 9 to 23 the
        // configuration identifier types). Informative only: the base never reads it.
        uint32_t valueType = 0;
        // The column's default in SQLite statement text form, parsed into the defaults of
        // every new row object.
        MyString defaultText;
        // BLOB columns are read back through "QUOTE(%s) AS %s".
        bool isBlob = false;
    };

    Description(const char* tableName, std::initializer_list<ColumnDescription_t> columnList)
        : tableName("%s", tableName), columns(50)
    {
        uint32_t index = 0;
        for (const ColumnDescription_t& column : columnList) {
            columns.AddElement(column);
            columnIndexes.Insert(column.name, index++);
        }
    }
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    virtual ~Description() = default;

    uint32_t GetColumnCount() const { return columns.GetSize(); }

    MyString tableName;
    MyArray<ColumnDescription_t> columns;
    // Column name to index, 79 buckets at start.
    MyHashTable<MyString, uint32_t, &MyString::Hash> columnIndexes;
};

// What every Table has whatever its records: the database it works on and its place in the
// list of Tables of that database, through which a rollback reaches every table class.
class DbTableAccess::TableBase {
public:
    TableBase(const TableBase&) = delete;
    TableBase& operator=(const TableBase&) = delete;
    // Leaves the list of its database.
    virtual ~TableBase();

    // The database of this Table; not owned. It outlives the Table in the program (both live
    // until the end of the process).
    SQLiteDataBase* database;

protected:
    // Joins the list of `database`'s Tables.
    explicit TableBase(SQLiteDataBase& database);

    // Brings the cached rows back in step with the database after a rollback; called with
    // no lock held. Raises the first database error after trying every row.
    virtual void ReloadCachedRows() = 0;
    // The transaction was committed, or a new one began: the rows left pending inside the
    // last one stay pending. Called with no lock held.
    virtual void ForgetTransactionOrphans() noexcept = 0;

private:
    friend class DbTableAccess;
    // The Tables of every database, built before the first Table and destroyed after the
    // last one.
    struct TableList;
    static TableList& GetTableList();

public:
    // Makes sure the list of Tables exists before the caller's own singletons are built, so
    // that it outlives them. Called by every generated GetTablesHashTable.
    static void RequireTableList() { GetTableList(); }
};

// The registry of one generated class's Tables, by database key; kept in the singleton
// registry. Tables are built on first use and destroyed with the registry.
template <class Table_t>
class DbTableAccess::TableRegistry {
public:
    TableRegistry() = default;
    TableRegistry(const TableRegistry&) = delete;
    TableRegistry& operator=(const TableRegistry&) = delete;
    ~TableRegistry()
    {
        const MyArray<Table_t*> all = tables.GetAllValues();
        for (uint32_t i = 0; i < all.GetSize(); ++i) {
            delete all.GetElement(i);
        }
    }

    // The Table of `dbKey`, built by `Table_t(dbKey)` on first use. Two threads asking for a
    // new key at once build one Table. A Table whose construction raised is not kept: the
    // exception passes to the caller and the next call tries again.
    Table_t& Get(const MyString& dbKey)
    {
        std::lock_guard<std::mutex> guard(lock);
        typename MyHashTable<MyString, Table_t*, &MyString::Hash>::Node** position = nullptr;
        if (tables.Find(dbKey, position)) {
            return *(*position)->value;
        }
        Table_t* table = new Table_t(dbKey);
        try {
            tables.Insert(dbKey, table);
        } catch (...) {
            delete table;
            throw;
        }
        return *table;
    }

    MyHashTable<MyString, Table_t*, &MyString::Hash> tables;

private:
    std::mutex lock;
};
