#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"

// Transaction states of a connection (inTransaction, autoTransactionEnabled,
// autoTransactionOpen): Idle (F, F, F), Explicit (T, F, F), Automatic (F, T, T), Explicit with
// automatic pending (T, T, F). inTransaction and autoTransactionOpen are never both true.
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
    if (autoTransactionOpen) {
        InternalExecute(kCommit);
        autoTransactionOpen = false;
    }
    InternalExecute(kBegin);
    inTransaction = true;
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
    try {
        InternalExecute(statement);
    } catch (...) {
        // SQLite may have rolled the transaction back by itself (a full disk, an I/O
        // error): the connection is then out of it, and staying "in transaction" would
        // refuse every later Begin. The automatic one reopens at the next Begin's end.
        if (sqlite3_get_autocommit(connection) != 0)
            inTransaction = false;
        throw;
    }
    inTransaction = false;
    if (autoTransactionEnabled) {
        InternalExecute(kBegin);
        autoTransactionOpen = true;
        autoTransactionStart = wxDateTime::UNow();
    }
}

bool SQLiteDataBase::IsInTransaction()
{
    return sqlite3_get_autocommit(connection) == 0;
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
    if (!inTransaction) {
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
