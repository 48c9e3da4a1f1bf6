// The transaction: its begin, commit and rollback, the engine's own view of whether one is
// open beside the server's, and the transaction's id, which a COMMIT whose answer is lost is
// asked after (PostgresqlLostCommit.cpp).
//
// Called on the thread that runs the transaction's statements (the GUI thread, or a caller's
// worker); WantsTransactionId and NoteTransactionId from any thread. The statements go through
// Query, which takes the engine's semaphore; what reads the connection itself (the id asked
// before the COMMIT, the rollback's check) takes it on its own. The id a write returned is kept
// under a lock of its own.

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineParts.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/MyString.h"

using namespace pgengine;

void PostgresqlDataBase::BeginTransaction()
{
    m_transactionLost = false;
    {
        std::lock_guard<std::mutex> hold(m_transactionIdLock);
        m_returnedTransactionId.clear();
    }
    // It changes nothing: sent once more on a new connection when the connection drops under it.
    const Result none(Query(MyString("%s", "BEGIN TRANSACTION"), true, nullptr, true));
    m_inTransaction = true;
}

PostgresqlDataBase::Written PostgresqlDataBase::WrittenTransactionId(std::string& id)
{
    if (m_transactionLost || !IsUp())
        return Written::Nothing;
    {
        // Returned by a write of this transaction: nothing to ask.
        std::lock_guard<std::mutex> hold(m_transactionIdLock);
        if (!m_returnedTransactionId.empty()) {
            id = m_returnedTransactionId;
            return Written::Known;
        }
    }
    const auto commandOk = [](const Result& done) {
        return done && Pq::PQresultStatus(done.get()) == PGRES_COMMAND_OK;
    };
    // One round trip: the server runs the three in turn and stops at the first refused.
    std::vector<PGresult*> each;
    Result last(Exec("SAVEPOINT kyl_transaction_id; SELECT txid_current_if_assigned(); "
                     "RELEASE SAVEPOINT kyl_transaction_id",
                     kAnswerWaitMs, Clock::time_point::max(), &each));
    std::vector<Result> results;
    for (PGresult* result : each)
        results.emplace_back(result);
    results.push_back(std::move(last));
    // The savepoint is refused only inside a transaction that already failed.
    if (!commandOk(results.front()))
        return Written::Failed;
    if (results.size() == 3) {
        const Result& asked = results[1];
        if (!commandOk(results[2]) || Pq::PQresultStatus(asked.get()) != PGRES_TUPLES_OK ||
            Pq::PQntuples(asked.get()) != 1)
            return Written::Failed;
        id = Pq::PQgetvalue(asked.get(), 0, 0);
        return id.empty() ? Written::Nothing : Written::Known;
    }
    // The question was refused (no such function, no right to it): undone with the savepoint,
    // the caller's writes stay.
    if (!commandOk(Result(Exec("ROLLBACK TO SAVEPOINT kyl_transaction_id; RELEASE SAVEPOINT kyl_transaction_id",
                               kAnswerWaitMs))))
        return Written::Failed;
    return Written::Unknown;
}

void PostgresqlDataBase::CommitTransaction()
{
    // A failed COMMIT still ends the transaction on the server (it rolls back), and so does a
    // lost connection.
    struct Ended {
        std::atomic<bool>& open;
        std::atomic<bool>& lost;
        ~Ended() { open = false, lost = false; }
    } ended{m_inTransaction, m_transactionLost};
    std::string id;
    Written written = Written::Nothing;
    bool lostBefore = false;
    {
        SemaphoreHold hold(m_semaphore);
        lostBefore = m_transactionLost;
        written = WrittenTransactionId(id);
    }
    std::string tag;
    const Clock::time_point sent = Clock::now();
    try {
        const Result none(Query("COMMIT TRANSACTION", true, &tag));
    } catch (const DataBase::Failure& failure) {
        // Lost before the COMMIT was sent, or nothing written (or nothing that could be
        // stored): nothing can be stored.
        if (failure.GetKind() != Kind::Unreachable || lostBefore || written == Written::Nothing ||
            written == Written::Failed)
            throw;
        if (written == Written::Unknown)
            throw DataBase::InvalidOperation(
                kExecute,
                MyString("%s", "Operation COMMIT TRANSACTION, Connection lost; the server could not name the "
                               "transaction, whether it is stored is unknown"),
                Kind::OutcomeUnknown, failure.GetReason());
        try {
            ResolveLostCommit(id, failure.GetReason(), sent);
        } catch (const DataBase::Failure& unresolved) {
            // Still unknown: kept, for ReadLostCommit to ask once the server answers.
            if (unresolved.GetKind() == Kind::OutcomeUnknown) {
                SemaphoreHold hold(m_semaphore);
                m_lostCommitId = id;
            }
            throw;
        }
        return;
    }
    // The server's own answer says whether it stored the transaction; a library without the
    // tag's function leaves it unsaid (""), read as before.
    if (!tag.empty() && tag != "COMMIT")
        throw DataBase::InvalidOperation(
            kExecute,
            MyString("Operation COMMIT TRANSACTION, Server returned %s: a statement of the transaction had failed, "
                     "nothing of it is stored",
                     tag.c_str()),
            Kind::RolledBack);
}

void PostgresqlDataBase::RollbackTransaction()
{
    // The program's own undo after a failure or a refusal: it changes nothing stored, and a
    // refusal would leave the connection inside a failed transaction, so it is never asked.
    // Whatever becomes of it, the transaction is over: the server ends it with the session.
    struct Ended {
        std::atomic<bool>& open;
        std::atomic<bool>& lost;
        ~Ended() { open = false, lost = false; }
    } ended{m_inTransaction, m_transactionLost};
    {
        SemaphoreHold hold(m_semaphore);
        // Lost with the connection: nothing is left to roll back.
        if (m_transactionLost || !IsUp())
            return;
    }
    const Result rolledBack(Query("ROLLBACK TRANSACTION", false));
}

bool PostgresqlDataBase::IsInTransaction()
{
    return m_inTransaction;
}

bool PostgresqlDataBase::ServerInTransaction()
{
    SemaphoreHold hold(m_semaphore);
    if (m_connection == nullptr)
        return false;
    const PGTransactionStatusType status = Pq::PQtransactionStatus(m_connection);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool PostgresqlDataBase::WantsTransactionId()
{
    if (!m_inTransaction)
        return false;
    std::lock_guard<std::mutex> hold(m_transactionIdLock);
    return m_returnedTransactionId.empty();
}

void PostgresqlDataBase::NoteTransactionId(const MyString& id)
{
    if (!m_inTransaction || id.Size() == 0)
        return;
    std::lock_guard<std::mutex> hold(m_transactionIdLock);
    if (m_returnedTransactionId.empty())
        m_returnedTransactionId.assign(id.GetCString(), id.Size());
}
