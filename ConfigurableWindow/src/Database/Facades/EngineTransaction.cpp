/*
 * Runs a caller's SQL text so that its transaction statements go through the facades while
 * everything else reaches the engine as written. Execute splits the text, gathers neighbouring
 * ordinary statements into one run, and hands each control statement to Control, which picks the
 * facade call or the engine. Two thread-local variables carry the savepoint that began a
 * transaction from one call to the next, so a SAVEPOINT and its RELEASE may come in separate
 * texts.
 */
#include "ConfigurableWindow/src/Database/Facades/EngineTransaction.h"

#include <cstring>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/TransactionStatements.h"

namespace EngineTransaction {

namespace {

// Every facade shares the one transaction: the record heads' facade stands for them all.
using Facade = ConfigurableWindowTableDataAccess;
using Rows = MyArray<MyArray<DataBase::result_t>>;
using TransactionStatements::Kind;
using TransactionStatements::Statement;

// The savepoint whose statement began the facades' transaction (none open before it): its
// release commits, as SQLite's does.
thread_local bool openedBySavepoint = false;
// Meaningful only while openedBySavepoint is true; a stale name may remain here afterwards.
thread_local std::string openingSavepoint;

void Append(Rows& all, const Rows& rows)
{
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        all.AddElement(rows.GetElement(i));
}

// The bytes from begin up to, but not including, end.
MyString Text(const char* text, size_t begin, size_t end)
{
    return MyString::OfBytes(text + begin, static_cast<uint32_t>(end - begin));
}

Rows Send(const char* text, size_t begin, size_t end)
{
    return Facade::GetDatabase().Execute(Text(text, begin, end));
}

Rows Control(const char* text, const Statement& statement)
{
    // The transaction may have ended since by another path, such as the facades' own commit.
    // Without this reset, a later RELEASE of the same name would commit a transaction that no
    // savepoint began.
    if (!TransactionEnd::IsOpen())
        openedBySavepoint = false;
    // Read once, before the Savepoint case may begin a transaction, so it keeps telling the state
    // before this statement.
    const bool open = Facade::IsInTransaction();
    switch (statement.kind) {
    case Kind::Begin:
        if (!open) {
            Facade::BeginTransaction();
            return Rows();
        }
        // PostgreSQL only warns; SQLite refuses, as here, without failing the transaction.
        if (IsRemoteDatabase())
            return Rows();
        throw DataBase::InternalError("Execute",
                                      MyString("DataBase::Execute : SQLite Error.\nSQLite message cannot start a "
                                               "transaction within a transaction\nExecuted query : %s\n",
                                               Text(text, statement.begin, statement.end).GetCString()));
    case Kind::Commit:
        if (open) {
            Facade::CommitTransaction();
            return Rows();
        }
        // Leaves the switch for the final Send, so the engine gives its own answer to a COMMIT
        // with nothing open.
        break;
    case Kind::Rollback:
        if (open) {
            Facade::RollbackTransaction();
            return Rows();
        }
        break;
    case Kind::Savepoint: {
        if (!open)
            Facade::BeginTransaction();
        Rows rows;
        try {
            rows = Send(text, statement.begin, statement.end);
        } catch (...) {
            // Begun for it: nothing was written in it.
            if (!open && Facade::StillInTransaction())
                Facade::RollbackTransaction();
            throw;
        }
        // Recorded only once the engine has accepted the savepoint.
        if (!open) {
            openedBySavepoint = true;
            openingSavepoint = statement.name;
        }
        TransactionEnd::Savepoint(statement.name);
        return rows;
    }
    case Kind::Release: {
        // With nothing open, SAVEPOINT a begins the transaction and stores "a". SAVEPOINT b then
        // finds it open and leaves "a" stored, so RELEASE b goes to the engine and RELEASE a
        // commits.
        if (open && openedBySavepoint && TransactionStatements::SameName(statement.name, openingSavepoint)) {
            Facade::CommitTransaction();
            return Rows();
        }
        const Rows rows = Send(text, statement.begin, statement.end);
        // Told after the engine's success: a refused RELEASE throws above and leaves what waits
        // untouched.
        TransactionEnd::Released(statement.name);
        return rows;
    }
    case Kind::RollbackTo: {
        const Rows rows = Send(text, statement.begin, statement.end);
        Facade::ReadRowsAgain();
        TransactionEnd::RolledBackTo(statement.name);
        return rows;
    }
    case Kind::Other:
        break;
    }
    // What the engine answers outside the case above (an error, a warning), as before.
    return Send(text, statement.begin, statement.end);
}

}  // namespace

bool IsOpen()
{
    if (Facade::IsInTransaction())
        return true;
    // The reference cast throws std::bad_cast if the remote database is of another class.
    if (IsRemoteDatabase())
        return dynamic_cast<PostgresqlDataBase&>(Facade::GetDatabase()).ServerInTransaction();
    return false;
}

Rows Execute(const MyString& text)
{
    const char* bytes = text.GetCString();
    const size_t length = std::strlen(bytes);
    const std::vector<Statement> statements = TransactionStatements::Split(bytes, length);
    bool control = false;
    for (const Statement& statement : statements)
        control = control || statement.kind != Kind::Other;
    if (!control)
        return Facade::GetDatabase().Execute(text);
    Rows all;
    // Start offset of the ordinary statements not sent yet; npos means there are none.
    size_t run = std::string::npos;
    const auto sendRun = [&](size_t end) {
        if (run != std::string::npos)
            Append(all, Send(bytes, run, end));
        run = std::string::npos;
    };
    for (const Statement& statement : statements) {
        if (statement.kind == Kind::Other) {
            if (run == std::string::npos)
                run = statement.begin;
            continue;
        }
        // Sent first to keep the written order: for "A; B; COMMIT; C" the engine gets A and B
        // together, then the commit happens, then C goes alone.
        sendRun(statement.begin);
        Append(all, Control(bytes, statement));
    }
    // Does nothing when the text ended with a control statement.
    sendRun(length);
    return all;
}

}  // namespace EngineTransaction
