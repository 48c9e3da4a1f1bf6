// Whether the server takes connections, asked apart from the connection: the question a silent
// statement's wait asks (AskServerApart), and the registry's watch for the servers of lost
// connections, which tells a waiting caller once one answers.
//
// AskServerApart and NoteConnection are called on the statement's thread with the engine's
// semaphore held; the question runs on a detached thread of its own that shares only its answer
// (under the answer's lock), and the connection's state reaches the watch through an atomic.
// The watch runs on a thread of the registry's (RunWatch), holding the watch's lock except
// while it asks, and takes the registry's semaphore only to list the lost connections.
// WatchForServer, EndServerWatch, HasLostConnection and ConnectLostAgain are called on the
// caller's thread; ConnectLostAgain takes each engine's semaphore in turn.

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineParts.h"
#include "ConfigurableWindow/src/Database/PostgresqlHostLookup.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

using namespace pgengine;

namespace {

// Whether the server at `host` (numeric `address` beside it, when it has one) takes connections,
// asked as a connection is made, with the connection's options: a ping costs a connection's
// first round trips, so a line slow enough to fail it would fail the connection too. The
// server answers before any password is asked.
PGPing PingServer(const std::string& host, const std::string& address, const std::string& port,
                  const std::string& database, const std::string& user)
{
    const std::string options = ConnectionString(database, address);
    const char* const keywords[] = {"host", "port", "dbname", "user", nullptr};
    const char* const values[] = {host.c_str(), port.c_str(), options.c_str(), user.c_str(), nullptr};
    return Pq::PQpingParams(keywords, values, 1);
}

}  // namespace

std::shared_ptr<PostgresqlDataBase::Ping> PostgresqlDataBase::AskServerApart() const
{
    const auto ping = std::make_shared<Ping>();
    const auto ask = [ping, host = m_connectHost, address = m_hostAddress, port = m_watchPort,
                      database = m_watchDatabase, user = m_watchUser] {
        bool takes = false;
        try {
            takes = PingServer(host, address, port, database, user) == PQPING_OK;
        } catch (...) {
            // No library any more: no answer either.
        }
        std::lock_guard<std::mutex> held(ping->lock);
        ping->takesConnections = takes;
        ping->answered = true;
    };
    try {
        std::thread(ask).detach();
    } catch (const std::system_error&) {
        ask();
    }
    return ping;
}

void PostgresqlDataBase::NoteConnection()
{
    m_lost = !m_sessionReady || !IsUp();
}

bool PostgresqlDataBase::DataBaseFactory::LostServerAnswers()
{
    // What never changes once an instance is made: the connection's own host and addresses are
    // the connecting thread's.
    struct Target {
        std::shared_ptr<PostgresqlHostLookup> lookup;
        std::string port, database, user;
    };
    std::vector<Target> targets;
    {
        SemaphoreHold hold(semaphore);
        for (const PostgresqlDataBase* instance : watched)
            if (instance->m_lost.load())
                targets.push_back({instance->m_lookup, instance->m_watchPort, instance->m_watchDatabase,
                                   instance->m_watchUser});
    }
    if (targets.empty())
        return true;
    const auto ended = [this] {
        std::lock_guard<std::mutex> held(watch.lock);
        return watch.quit;
    };
    for (const Target& target : targets) {
        // A name is looked up again, as the next connection will, so that a server that moved
        // is found where it went; a socket folder or a list of hosts goes to the library as it is.
        std::vector<std::string> addresses;
        if (target.lookup->IsName()) {
            addresses = target.lookup->Look(ended).addresses;
            if (addresses.empty())
                continue;
        }
        const PostgresqlHostLookup::Lists lists = target.lookup->ListsFor(addresses);
        const std::string& host = lists.hosts;
        const std::string& address = lists.addresses;
        if (PingServer(host, address, target.port, target.database, target.user) == PQPING_OK)
            return true;
    }
    return false;
}

void PostgresqlDataBase::DataBaseFactory::RunWatch() noexcept
{
    using std::chrono::milliseconds;
    constexpr milliseconds kPeriod(2000);
    constexpr milliseconds kLongest(60000);
    milliseconds interval = kPeriod;
    std::unique_lock<std::mutex> held(watch.lock);
    for (;;) {
        watch.wake.wait(held, [&] { return watch.quit || !watch.answered.empty(); });
        if (watch.quit)
            return;
        if (watch.restarted) {
            interval = kPeriod;
            watch.restarted = false;
        }
        held.unlock();
        bool answers = false;
        try {
            answers = LostServerAnswers();
        } catch (...) {
            // The client library cannot be had: nothing to ask with; the next statement says why.
        }
        held.lock();
        if (watch.quit)
            return;
        milliseconds wait = kPeriod;
        if (!answers) {
            interval = kPeriod;
        } else if (!watch.answered.empty() && !watch.restarted) {
            // Called once per interval: a caller whose reconnection fails again is not called
            // every two seconds.
            for (const ServerAnswered_t answered : watch.answered)
                answered();
            wait = interval;
            interval = std::min(interval * 2, kLongest);
        }
        watch.wake.wait_for(held, wait, [&] { return watch.quit || watch.restarted; });
    }
}

void PostgresqlDataBase::WatchForServer(ServerAnswered_t answered)
{
    DataBaseFactory& factory = GetFactory();
    std::lock_guard<std::mutex> held(factory.watch.lock);
    if (factory.watch.quit || answered == nullptr)
        return;
    std::vector<ServerAnswered_t>& listed = factory.watch.answered;
    if (std::find(listed.begin(), listed.end(), answered) == listed.end())
        listed.push_back(answered);
    factory.watch.restarted = true;
    if (!factory.watch.thread.joinable())
        factory.watch.thread = std::thread([&factory] { factory.RunWatch(); });
    factory.watch.wake.notify_all();
}

void PostgresqlDataBase::EndServerWatch(ServerAnswered_t answered) noexcept
{
    // Called from destructors, and after the registry's teardown, which ended the watch.
    if (!MyStaticInitialisator::IsAvailable())
        return;
    try {
        DataBaseFactory& factory = GetFactory();
        std::lock_guard<std::mutex> held(factory.watch.lock);
        std::vector<ServerAnswered_t>& listed = factory.watch.answered;
        listed.erase(std::remove(listed.begin(), listed.end(), answered), listed.end());
    } catch (...) {
        // No registry to be had: no watch either.
    }
}

bool PostgresqlDataBase::HasLostConnection()
{
    DataBaseFactory& factory = GetFactory();
    SemaphoreHold hold(factory.semaphore);
    return std::any_of(factory.watched.begin(), factory.watched.end(),
                       [](const PostgresqlDataBase* instance) { return instance->m_lost.load(); });
}

bool PostgresqlDataBase::ConnectLostAgain()
{
    std::vector<PostgresqlDataBase*> instances;
    {
        DataBaseFactory& factory = GetFactory();
        SemaphoreHold hold(factory.semaphore);
        instances = factory.watched;
    }
    bool allUp = true;
    for (PostgresqlDataBase* instance : instances) {
        SemaphoreHold hold(instance->m_semaphore);
        if (!instance->m_lost.load())
            continue;
        try {
            if (!instance->m_inTransaction)
                instance->EnsureConnected(MyString("%s", "SELECT 1"));
        } catch (const DataBase::Failure&) {
            // Still out of reach: the result reports it.
        }
        allUp = allUp && !instance->m_lost.load();
    }
    return allUp;
}
