// The stop of a running statement: the cancel request of each connection, Cancel, the detached
// thread that sends the request again with its back-off while the statement runs, and the wait
// of a later statement for a request still on its way. While a connection is made again for a
// statement, Cancel gives that wait up instead (Reconnect reads the stop's state).
//
// Cancel is called from any thread (a wait hook's, a GUI's while the statement runs on
// another) and takes only the stop's own lock; so does the detached thread it starts
// (SendStop), which sends with no lock held and touches nothing but the stop's state.
// RenewCancel and SettleEarlierStop run on the statement's (or the connecting) thread with the
// engine's semaphore held.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineParts.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

using namespace pgengine;

namespace {

// A stop asked is sent again this long after the request before, twice as long each time up
// to the longest: each request costs the server a process of its own.
constexpr std::chrono::milliseconds kStopFirstPause(500);
constexpr std::chrono::milliseconds kStopLongestPause(8000);
// How long a statement waits for an earlier one's stop still on its way before it goes on a
// new connection (a request takes a connection and one round trip, a far line's included).
constexpr std::chrono::milliseconds kStopSettleWait(3000);

}  // namespace

void PostgresqlDataBase::RenewCancel()
{
    const Pq::CancelFunctions functions = Pq::GetCancelFunctions();
    pg_cancel* const made = functions.send != nullptr ? Pq::PQgetCancel(m_connection) : nullptr;
    std::shared_ptr<pg_cancel> request;
    // Freed by its last holder, a stop's thread perhaps, after the engine's teardown.
    if (made != nullptr)
        request.reset(made, [free = functions.free](pg_cancel* cancel) { free(cancel); });
    std::lock_guard<std::mutex> held(m_stop->lock);
    m_stop->request = std::move(request);
    // What is still on its way names the old session, which is gone with its connection.
    m_stop->onItsWay = 0;
    m_stop->waitedInVain = false;
}

bool PostgresqlDataBase::Cancel()
{
    const std::shared_ptr<Stop> stop = m_stop;
    std::lock_guard<std::mutex> held(stop->lock);
    if (stop->connecting) {
        stop->connectStopped = true;
        return true;
    }
    if (stop->running == 0 || !stop->request)
        return false;
    if (stop->askedFor == stop->running)
        return true;
    try {
        std::thread(&PostgresqlDataBase::SendStop, stop, stop->running).detach();
    } catch (const std::system_error&) {
        return false;
    }
    stop->askedFor = stop->running;
    return true;
}

void PostgresqlDataBase::SendStop(std::shared_ptr<Stop> stop, uint64_t statement) noexcept
{
    // PQcancel connects, sends and reads until the server closes, bounded by nothing: only
    // this thread waits for it, and it touches nothing but the shared state.
    auto pause = kStopFirstPause;
    std::unique_lock<std::mutex> held(stop->lock);
    while (stop->running == statement && stop->request && stop->send != nullptr) {
        const std::shared_ptr<pg_cancel> request = stop->request;
        ++stop->onItsWay;
        held.unlock();
        char error[256];
        (void)stop->send(request.get(), error, sizeof error);
        held.lock();
        if (request == stop->request && stop->onItsWay > 0 && --stop->onItsWay == 0)
            stop->waitedInVain = false;
        stop->changed.notify_all();
        stop->changed.wait_for(held, pause, [&] { return stop->running != statement; });
        pause = std::min(pause * 2, kStopLongestPause);
    }
}

void PostgresqlDataBase::SettleEarlierStop(const MyString& statement)
{
    bool waited = false;
    {
        std::lock_guard<std::mutex> held(m_stop->lock);
        if (m_stop->onItsWay == 0)
            return;
        waited = m_stop->waitedInVain;
    }
    if (!waited) {
        Waiting waiting(*this, kAnswerWaitMs, Clock::now() + kStopSettleWait);
        for (;;) {
            {
                std::unique_lock<std::mutex> held(m_stop->lock);
                if (m_stop->changed.wait_for(held, kWaitTick, [this] { return m_stop->onItsWay == 0; }))
                    return;
            }
            if (Clock::now() >= waiting.deadline)
                break;
            Tell(waiting);
        }
        std::lock_guard<std::mutex> held(m_stop->lock);
        m_stop->waitedInVain = true;
    }
    // Inside a transaction the stop was asked for the transaction's own work: a statement it
    // reaches fails as stopped, and the caller rolls back.
    if (m_inTransaction)
        return;
    MyException::Log("PostgresqlDataBase", MyException::INFO,
                     MyString("%s", "A stop is still on its way to the server: the next statement goes on a new "
                                    "connection"));
    if (!Reconnect(Clock::time_point::max()))
        ThrowConnectingStopped(statement);
    if (!m_sessionReady)
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, Server cannot be reached", NamedStatement(statement).GetCString()),
            Kind::Unreachable, LostReason());
    TellReconnected();
}
