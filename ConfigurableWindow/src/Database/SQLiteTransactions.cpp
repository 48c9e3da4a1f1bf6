#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"

// Transaction states of a connection (inTransaction, autoTransactionEnabled,
// autoTransactionOpen, readTransactionOpen): Idle (F, F, F, F), Explicit (T, F, F, F),
// Automatic (F, T, T, F), Explicit with automatic pending (T, T, F, F), Read (F, F, F, T).
// At most one of inTransaction, autoTransactionOpen and readTransactionOpen is true.
// Every operation but IsInTransaction runs under the connection's lock, and a failing
// statement leaves the flags as the steps before it set them, but for an explicit
// transaction that SQLite has already ended (then Idle, or (F, T, F) until the next end).

namespace {

const char kClass[] = "SQLiteDataBase";
const char kBegin[] = "BEGIN TRANSACTION";
const char kCommit[] = "COMMIT TRANSACTION";
const char kRollback[] = "ROLLBACK TRANSACTION";

}  // namespace

void SQLiteDataBase::BeginTransaction()
{
    SemaphoreHold scope(lock);
    if (inTransaction) {
        throw MyException(kClass, "BeginTransaction", "Already in transaction");
    }
    // A transaction a failed rollback left behind is no one's: its writes were given up.
    if (!autoTransactionOpen && !readTransactionOpen && sqlite3_get_autocommit(connection) == 0) {
        InternalExecute(kRollback);
    }
    // An implicit transaction ends where an explicit one starts, as autocommit would have.
    if (autoTransactionOpen || readTransactionOpen) {
        InternalExecute(kCommit);
        autoTransactionOpen = false;
        readTransactionOpen = false;
    }
    InternalExecute(kBegin);
    inTransaction = true;
    statementFailed = false;
}

void SQLiteDataBase::CommitTransaction()
{
    EndTransaction(kCommit, "CommitTransaction");
}

void SQLiteDataBase::RollbackTransaction()
{
    EndTransaction(kRollback, "RollbackTransaction");
}

void SQLiteDataBase::EndTransaction(const char* statement, const char* functionName)
{
    SemaphoreHold scope(lock);
    if (!inTransaction) {
        throw MyException(kClass, functionName, "Not in transaction");
    }
    if (autoTransactionOpen) {
        throw MyException(kClass, functionName, "Internal error");
    }
    // A COMMIT after a failed statement stores nothing: what the transaction wrote before the
    // failure is rolled back with the rest, so that no caller's write is stored by half.
    const bool endedBySqlite = sqlite3_get_autocommit(connection) != 0;
    const bool rolledBack = statement == kCommit && (statementFailed || endedBySqlite);
    if (rolledBack)
        statement = kRollback;
    try {
        // A statement that failed part-way on a full disk or an I/O error may have made SQLite
        // roll the whole transaction back already: the rollback then has nothing left to do.
        if (statement != kRollback || !endedBySqlite)
            InternalExecute(statement);
    } catch (...) {
        // A COMMIT's own failure leaves the transaction as it was, for another COMMIT.
        if (statement == kCommit)
            statementFailed = false;
        // SQLite may have rolled the transaction back by itself (a full disk, an I/O
        // error): the connection is then out of it, and staying "in transaction" would
        // refuse every later Begin. The automatic one reopens at the next Begin's end.
        if (sqlite3_get_autocommit(connection) != 0)
            inTransaction = false;
        // A rollback that failed has ended the caller's transaction all the same: its writes
        // are given up, and the next Begin rolls back what SQLite still holds.
        if (statement == kRollback)
            inTransaction = false;
        throw;
    }
    inTransaction = false;
    statementFailed = false;
    if (autoTransactionEnabled) {
        InternalExecute(kBegin);
        autoTransactionOpen = true;
        autoTransactionStart = wxDateTime::UNow();
    }
    if (rolledBack)
        throw DataBase::InternalError(functionName,
                                      "SQLiteDataBase::CommitTransaction : a statement of the transaction had "
                                      "failed, nothing of it is stored",
                                      DataBase::Failure::Kind::RolledBack);
}

bool SQLiteDataBase::IsInTransaction()
{
    // An explicit transaction that SQLite ended by itself after a failed statement is still
    // the caller's to end: until its rollback, a Begin would refuse.
    return inTransaction || (sqlite3_get_autocommit(connection) == 0 && !readTransactionOpen);
}

bool SQLiteDataBase::BeginReadTransaction()
{
    SemaphoreHold scope(lock);
    if (sqlite3_get_autocommit(connection) == 0) {
        return false;
    }
    InternalExecute(kBegin);
    readTransactionOpen = true;
    return true;
}

void SQLiteDataBase::EndReadTransaction()
{
    SemaphoreHold scope(lock);
    if (!readTransactionOpen) {
        return;
    }
    try {
        InternalExecute(kCommit);
    } catch (...) {
        // A transaction that wrote nothing loses nothing by a rollback; one that wrote stays
        // open for the next Begin (or end) to commit.
        if (sqlite3_get_autocommit(connection) == 0 && sqlite3_txn_state(connection, nullptr) != SQLITE_TXN_WRITE) {
            try {
                InternalExecute(kRollback);
            } catch (...) {
                // The commit's failure is the one passed on.
            }
        }
        if (sqlite3_get_autocommit(connection) != 0)
            readTransactionOpen = false;
        throw;
    }
    readTransactionOpen = false;
}

void SQLiteDataBase::EnableAutoTransaction(uint32_t periodMilliseconds)
{
    SemaphoreHold scope(lock);
    if (autoTransactionEnabled) {
        throw MyException(kClass, "EnableAutoTransaction", "Auto transactions already enabled");
    }
    if (autoTransactionOpen) {
        throw MyException(kClass, "EnableAutoTransaction", "Internal error");
    }
    autoTransactionEnabled = true;
    autoTransactionPeriod = periodMilliseconds;
    if (readTransactionOpen) {
        // Taken over: its first batch starts now.
        readTransactionOpen = false;
        autoTransactionOpen = true;
        autoTransactionStart = wxDateTime::UNow();
    } else if (!inTransaction) {
        InternalExecute(kBegin);
        autoTransactionOpen = true;
        autoTransactionStart = wxDateTime::UNow();
    }
}

void SQLiteDataBase::DisableAutoTransaction()
{
    SemaphoreHold scope(lock);
    if (!autoTransactionEnabled) {
        throw MyException(kClass, "DisableAutoTransaction", "Auto transactions not enabled");
    }
    if (autoTransactionOpen) {
        InternalExecute(kCommit);
        autoTransactionOpen = false;
    }
    autoTransactionEnabled = false;
}

void SQLiteDataBase::TestAutoTransaction()
{
    SemaphoreHold scope(lock);
    if (!autoTransactionEnabled || !autoTransactionOpen) {
        return;
    }
    const wxDateTime now = wxDateTime::UNow();
    const int64_t elapsed = (now - autoTransactionStart).GetMilliseconds().GetValue();
    // A clock that went back counts as "not yet".
    if (elapsed < 0 || elapsed < static_cast<int64_t>(autoTransactionPeriod)) {
        return;
    }
    InternalExecute(kCommit);
    autoTransactionOpen = false;
    InternalExecute(kBegin);
    autoTransactionOpen = true;
    autoTransactionStart = now;
}

// --- Scope helpers --------------------------------------------------------------------

SQLiteDataBase::TransactionHelper::TransactionHelper(SQLiteDataBase& database) : m_database(&database)
{
    m_database->BeginTransaction();
}

void SQLiteDataBase::TransactionHelper::CommitTransaction()
{
    if (!m_committed) {
        m_database->CommitTransaction();
        m_committed = true;
    }
}

SQLiteDataBase::TransactionHelper::~TransactionHelper()
{
    if (!m_committed) {
        try {
            m_database->RollbackTransaction();
        } catch (...) {
            // Logged when it was raised; a destructor lets nothing out.
        }
    }
}

SQLiteDataBase::ReadTransactionHelper::ReadTransactionHelper(SQLiteDataBase& database)
    : m_database(&database), m_began(database.BeginReadTransaction())
{
}

SQLiteDataBase::ReadTransactionHelper::~ReadTransactionHelper()
{
    if (m_began) {
        try {
            m_database->EndReadTransaction();
        } catch (...) {
            // Logged when it was raised; a destructor lets nothing out.
        }
    }
}

SQLiteDataBase::AutomaticTransactionHelper::AutomaticTransactionHelper(SQLiteDataBase& database,
                                                                       uint32_t periodMilliseconds)
    : m_database(&database)
{
    m_database->EnableAutoTransaction(periodMilliseconds);
}

SQLiteDataBase::AutomaticTransactionHelper::~AutomaticTransactionHelper()
{
    try {
        m_database->DisableAutoTransaction();
    } catch (...) {
        // Logged when it was raised; a destructor lets nothing out.
    }
}
