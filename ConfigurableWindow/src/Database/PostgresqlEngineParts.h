#pragma once

// What the units of the PostgreSQL engine share, and nothing outside them includes: the
// registry's and the stop's state, the result handle, the bounds on every wait, the hooks'
// slots and the text helpers more than one unit uses. Each of these is defined once, in the
// unit named beside it; the engine's own files read it through `using namespace pgengine`.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

using Pq = PostgresqlEngineBuilder;

// The registry of settings and instances, and the server watch's state (PostgresqlConnection.cpp,
// PostgresqlServerWatch.cpp).
class PostgresqlDataBase::DataBaseFactory {
public:
    DataBaseFactory() : semaphore(1)
    {
        // The instances close their connections through the binding, which the registry
        // builds after this factory and so destroys before it: close them while it lives.
        MyStaticInitialisator::RegisterPreHook(&DataBaseFactory::CloseAll, this);
    }
    ~DataBaseFactory()
    {
        CloseAll(this);
        const MyArray<MyString> names = settings.GetAllKeys();
        for (uint32_t i = 0; i < names.GetSize(); ++i)
            delete settings.Get(names.GetElement(i));
    }
    DataBaseFactory(const DataBaseFactory&) = delete;
    DataBaseFactory& operator=(const DataBaseFactory&) = delete;

    static void CloseAll(void* data)
    {
        auto& factory = *static_cast<DataBaseFactory*>(data);
        // The watch reads the instances: it ends before they go.
        {
            std::lock_guard<std::mutex> held(factory.watch.lock);
            factory.watch.quit = true;
        }
        factory.watch.wake.notify_all();
        if (factory.watch.thread.joinable())
            factory.watch.thread.join();
        factory.watched.clear();
        const MyArray<MyString> names = factory.instances.GetAllKeys();
        for (uint32_t i = 0; i < names.GetSize(); ++i)
            delete factory.instances.Remove(names.GetElement(i));
    }

    // Guards both dictionaries; connecting happens while it is held.
    MySemaphore semaphore;
    MyDictionary<MyString, PostgresqlDataBase*> instances;
    MyDictionary<MyString, RegistrationInfo*> settings;
    // Written only by the thread that asks the user; atomic so that readers on other threads
    // see a whole value.
    std::atomic<bool> confirmationEnabled{true};
    // The instances in the order they were made, for the server watch (under the semaphore).
    std::vector<PostgresqlDataBase*> watched;

    struct Watch {
        // Guards the rest, and is held while `answered` runs.
        std::mutex lock;
        std::condition_variable wake;
        std::thread thread;
        // Empty while nobody watches; each called in the order it came.
        std::vector<ServerAnswered_t> answered;
        // A new watch since the thread last looked: its intervals start afresh.
        bool restarted = false;
        bool quit = false;
    } watch;

    void RunWatch() noexcept;
    // Whether the server of some instance whose connection is lost takes connections, or no
    // connection is lost. Takes the semaphore; asks the servers without it.
    bool LostServerAnswers();
};

// What Cancel, the threads that send a stop and the statement's own wait share.
struct PostgresqlDataBase::Stop {
    Stop() : send(Pq::GetCancelFunctions().send) {}
    // The library's PQcancel (null: none).
    decltype(&::PQcancel) const send;
    std::mutex lock;
    std::condition_variable changed;
    // The cancel request of the current connection (null: none can be made); a thread that
    // sends it holds its own share.
    std::shared_ptr<pg_cancel> request;
    // The statement under way (0: none) and the last one numbered.
    uint64_t running = 0;
    uint64_t numbered = 0;
    // The statement the stop was asked for.
    uint64_t askedFor = 0;
    // Requests of the current connection sent and not yet taken by the server.
    int onItsWay = 0;
    // A statement waited for them in vain: the later ones of the connection wait no more.
    bool waitedInVain = false;
    // A connection is being made again while the caller waits (Reconnect), and whether the
    // user stopped that wait.
    bool connecting = false;
    bool connectStopped = false;
};

// Whether the server takes connections, asked apart (PostgresqlServerWatch.cpp); read by the wait
// that asked it.
struct PostgresqlDataBase::Ping {
    std::mutex lock;
    bool answered = false;
    bool takesConnections = false;
};

namespace pgengine {

inline constexpr const char* kExecute = "PostgresqlDataBase::Execute";

struct ResultRelease {
    void operator()(PGresult* result) const { Pq::PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultRelease>;

using Kind = DataBase::Failure::Kind;

// Every wait on the server is bounded, so that a server gone silent (a stuck host, a dropped
// route) is out of reach within seconds rather than never. A connection attempt, login
// included, gives up after 5 s. An idle connection whose peer vanished is found dead by
// keepalives within about 20 s; data the peer leaves unacknowledged for 10 s ends the
// connection.
inline constexpr const char* kConnectionOptions = "connect_timeout=5 keepalives=1 keepalives_idle=10 keepalives_interval=3 "
                                                  "keepalives_count=3 tcp_user_timeout=10000";
// How long a statement's answer may stay silent (no byte at all) before the server is asked,
// on a connection of its own, whether it is there: a live server sends nothing while it runs a
// long statement, and an answer that keeps arriving is read to its end however long it takes.
inline constexpr int kAnswerWaitMs = 12000;
// A statement waiting longer than this is reported to the wait hook, then at every tick.
inline constexpr std::chrono::milliseconds kWaitToldAfter(1000);
inline constexpr std::chrono::milliseconds kWaitTick(250);

// Losses of a connection seen by this process (PostgresqlConnection.cpp).
extern std::atomic<uint64_t> lossCount;
// The wait hook of every instance (PostgresqlConnection.cpp).
extern std::atomic<PostgresqlDataBase::WaitHook_t> waitHook;
// Calls the reconnection hook, if one is installed (PostgresqlConnection.cpp).
void TellReconnected();
// The connection string that carries the database's name, kConnectionOptions and the host's
// numeric address when it has one; the host, port, user and password go beside it, so that
// none of them is parsed from text (PostgresqlConnection.cpp).
std::string ConnectionString(const std::string& database, const std::string& hostAddress);
// The user stopped the wait for a new connection that `statement` needed: it was not sent,
// and fails as a stop does (PostgresqlConnection.cpp).
[[noreturn]] void ThrowConnectingStopped(const MyString& statement);

// The text helpers (PostgresqlStatement.cpp).

// How an exception's text names `statement`: that text reaches the log at every level, so a
// statement on a record's tables is named by its head alone, its values left out.
MyString NamedStatement(const MyString& statement);
// A result value in the program's form, as FromServerText makes it; pure ASCII is taken as
// it stands.
MyString ServerValue(const char* utf8);
// The program's Windows-1252 bytes as the server's UTF-8.
std::string ToServerText(const MyString& text);
// What the client library says of a refused connection or statement (the server's own reason
// among it), on one line. Never the password: a text that holds it, however it came there, gives no reason.
std::string OneLineReason(const char* message, const std::string& password);

}  // namespace pgengine
