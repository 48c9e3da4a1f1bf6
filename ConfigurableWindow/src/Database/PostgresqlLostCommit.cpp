// The lost COMMIT: what became of a transaction whose COMMIT was sent and whose answer the
// connection lost, asked of the server on a new connection within a bound (ResolveLostCommit),
// and asked again later while the server could not say (ReadLostCommit).
//
// Called on the thread that ran the COMMIT (the GUI thread, or a caller's worker), which keeps
// telling the wait hook throughout. ResolveLostCommit holds the engine's semaphore for each
// attempt and connects on a worker of its own while it tells the hook; ReadLostCommit takes the
// semaphore to read the id and sends its question as any statement.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineParts.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

using namespace pgengine;

namespace {

// The longest a COMMIT whose answer was lost is asked after, connecting included.
constexpr std::chrono::milliseconds kLostCommitWait(10000);
// How long a connection attempt may last (connect_timeout in kConnectionOptions), so that one
// is started only while it can end within the lost COMMIT's wait.
constexpr std::chrono::milliseconds kConnectWait(5000);

// The wait hook told through a lost COMMIT's reading, which is part of the COMMIT's wait: the
// wait box stays on while the engine connects again and asks, not only while a statement of
// the reading waits for its answer.
class ToldReading {
public:
    ToldReading(PostgresqlDataBase& engine, std::chrono::steady_clock::time_point since) : m_engine(engine), m_since(since) {}
    ~ToldReading()
    {
        if (const PostgresqlDataBase::WaitHook_t hook = waitHook.load(); m_told && hook != nullptr)
            hook(m_engine, -1);
    }
    ToldReading(const ToldReading&) = delete;
    ToldReading& operator=(const ToldReading&) = delete;

    void Tick()
    {
        const PostgresqlDataBase::WaitHook_t hook = waitHook.load();
        const auto waited = std::chrono::steady_clock::now() - m_since;
        if (hook == nullptr || waited < kWaitToldAfter)
            return;
        m_told = true;
        hook(m_engine, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
    }
    // Runs `work` on a thread of its own (it blocks in the client library, which tells nobody),
    // told every tick meanwhile; its exception passes to the caller.
    template <class Work>
    void TellingWhile(Work&& work)
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> held(lock);
            done = true;
            ended.notify_one();
        });
        {
            std::unique_lock<std::mutex> held(lock);
            while (!ended.wait_for(held, kWaitTick, [&] { return done; })) {
                held.unlock();
                Tick();
                held.lock();
            }
        }
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    }
    // Waits `pause`, told meanwhile.
    void Pause(std::chrono::milliseconds pause)
    {
        const auto until = std::chrono::steady_clock::now() + pause;
        for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
            Tick();
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kWaitTick));
        }
    }

private:
    PostgresqlDataBase& m_engine;
    std::chrono::steady_clock::time_point m_since;
    bool m_told = false;
};

}  // namespace

void PostgresqlDataBase::ResolveLostCommit(const std::string& id, const MyString& lostReason, Clock::time_point sent)
{
    // The old session may still be finishing the COMMIT when the new one asks: ask again
    // until the time is up. Every step is bounded by what is left, so that the whole stays
    // within the wait: a connection attempt starts only while it can end in time.
    const auto deadline = Clock::now() + kLostCommitWait;
    const std::string question = "SELECT txid_status(" + id + ")";
    ToldReading told(*this, sent);
    for (int attempt = 0; Clock::now() < deadline; ++attempt) {
        SemaphoreHold hold(m_semaphore);
        if (attempt != 0)
            told.Pause(std::chrono::milliseconds(200));
        m_transactionLost = false;
        if (!IsUp()) {
            if (deadline - Clock::now() < kConnectWait)
                break;
            told.TellingWhile([&] { Reconnect(deadline, false); });
            if (!m_sessionReady) {
                // Noted again on this thread, whose scopes read it (AfterReportedLoss).
                NoteOutOfReach();
                continue;
            }
            TellReconnected();
        }
        told.Tick();
        const Result answer(Exec(question.c_str(), kAnswerWaitMs, deadline));
        if (!answer || Pq::PQresultStatus(answer.get()) != PGRES_TUPLES_OK || Pq::PQntuples(answer.get()) != 1)
            continue;
        const std::string status = Pq::PQgetvalue(answer.get(), 0, 0);
        if (status == "in progress")
            continue;
        if (status == "committed") {
            MyException::Log("PostgresqlDataBase", MyException::INFO,
                             MyString("%s", "A COMMIT's answer was lost; connected again, the server has it stored"));
            return;
        }
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation COMMIT TRANSACTION, Connection lost; the server did not store the transaction"),
            Kind::Unreachable, lostReason);
    }
    throw DataBase::InvalidOperation(
        kExecute, MyString("Operation COMMIT TRANSACTION, Connection lost; whether the transaction is stored is unknown"),
        Kind::OutcomeUnknown, lostReason);
}

PostgresqlDataBase::LostCommit PostgresqlDataBase::ReadLostCommit()
{
    std::string id;
    {
        SemaphoreHold hold(m_semaphore);
        id = m_lostCommitId;
    }
    if (id.empty())
        return LostCommit::None;
    try {
        const MyArray<MyArray<result_t>> rows = Execute(MyString("SELECT txid_status(%s)", id.c_str()));
        const std::string status =
            rows.GetSize() == 1 && rows.GetElement(0).GetSize() == 1 ? rows.GetElement(0).GetElement(0).value.GetCString()
                                                                     : "";
        if (status != "committed" && status != "aborted")
            return LostCommit::Unknown;
        SemaphoreHold hold(m_semaphore);
        if (m_lostCommitId == id)
            m_lostCommitId.clear();
        return status == "committed" ? LostCommit::Stored : LostCommit::NotStored;
    } catch (const DataBase::Failure&) {
        return LostCommit::Unknown;
    }
}
