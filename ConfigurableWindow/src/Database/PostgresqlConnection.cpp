// The connection and its waits: the registry that makes one instance per name, the connection
// and its session's settings, the waits on the server (told to the wait hook), the reconnection
// after a loss, and the bookkeeping that keeps one failed action from waiting out a lost server
// more than once.
//
// Called on the thread that runs a statement (the GUI thread, or a caller's worker) with the
// engine's semaphore held, but for the registry's functions, which take the registry's own and
// connect under it, the scopes and the hooks' setters. The client library's blocking calls
// (connecting, the host's lookup) run on a worker while the calling thread, the semaphore
// still held, tells the wait hook: the first connection's on one WaitAside starts, a
// reconnection's on a detached thread that owns what it makes (Attempt), so that the user's
// stop gives the wait up at once. The lost COMMIT's reading runs Reconnect in place on a
// worker of its own, which tells the hook.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <poll.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlEngineParts.h"
#include "ConfigurableWindow/src/Database/PostgresqlHostLookup.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

using namespace pgengine;

namespace {

const uint32_t kPostgresqlDataBaseFactoryId = MyStaticInitialisator::GetUniqueIdentifier();

std::atomic<PostgresqlDataBase::ReconnectionHook_t> reconnectionHook{nullptr};

// The session settings the engine relies on: the converter speaks UTF-8, and a quoted value
// (quotes doubled, backslashes left alone) is a literal only with standard conforming strings.
template <class Exec>
bool PrepareSession(Exec&& exec)
{
    Result set(exec("SET client_encoding TO 'UTF8'; SET standard_conforming_strings TO on;"));
    if (!set || Pq::PQresultStatus(set.get()) != PGRES_COMMAND_OK)
        return false;
    Result check(exec("SELECT current_setting('client_encoding'), "
                      "current_setting('standard_conforming_strings')"));
    return check && Pq::PQresultStatus(check.get()) == PGRES_TUPLES_OK &&
           Pq::PQntuples(check.get()) == 1 && Pq::PQnfields(check.get()) == 2 &&
           std::strcmp(Pq::PQgetvalue(check.get(), 0, 0), "UTF8") == 0 &&
           std::strcmp(Pq::PQgetvalue(check.get(), 0, 1), "on") == 0;
}

// How long a statement waits on a lock another session holds (a row being saved by another
// program) before the server refuses it: a user is informed rather than kept waiting.
const char* const kLockTimeout = "SET lock_timeout TO '5s';";

}  // namespace

namespace pgengine {

std::string ConnectionString(const std::string& database, const std::string& hostAddress)
{
    const auto quoted = [](const std::string& value) {
        std::string text = "'";
        for (const char c : value) {
            if (c == '\\' || c == '\'')
                text += '\\';
            text += c;
        }
        return text + "'";
    };
    std::string text = "dbname=" + quoted(database) + " " + kConnectionOptions;
    if (!hostAddress.empty())
        text += " hostaddr=" + quoted(hostAddress);
    return text;
}

void ThrowConnectingStopped(const MyString& statement)
{
    throw DataBase::InvalidOperation(
        kExecute,
        MyString("Operation %s, Stopped by the user while connecting to the server", NamedStatement(statement).GetCString()),
        Kind::Cancelled);
}

// Losses of a connection seen by this process.
std::atomic<uint64_t> lossCount{0};

std::atomic<PostgresqlDataBase::WaitHook_t> waitHook{nullptr};

void TellReconnected()
{
    if (const PostgresqlDataBase::ReconnectionHook_t hook = reconnectionHook.load())
        hook();
}

}  // namespace pgengine

uint32_t PostgresqlDataBase::RegistrationInfo::GetServerPort(const MyString&)
{
    return 5432;
}

PostgresqlDataBase::DataBaseFactory& PostgresqlDataBase::GetFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(
        kPostgresqlDataBaseFactoryId, "PostgresqlDataBase::DataBaseFactory");
}

void PostgresqlDataBase::RegisterDatabaseRegistrationInfo(const MyString& name,
                                                          const RegistrationInfo& settings)
{
    DataBaseFactory& factory = GetFactory();
    SemaphoreHold hold(factory.semaphore);
    std::unique_ptr<RegistrationInfo> copy(settings.Clone());
    MyString key = name;
    key.DeepCopy();
    factory.settings.Insert(key, copy.get());
    copy.release();
}

PostgresqlDataBase& PostgresqlDataBase::GetInstance(const MyString& key, const MyString& qualifier)
{
    MyString name = qualifier.IsEmpty()
                        ? key
                        : MyString("%s/%s", qualifier.GetCString(), key.GetCString());
    name.DeepCopy();
    DataBaseFactory& factory = GetFactory();
    SemaphoreHold hold(factory.semaphore);
    if (auto* entry = factory.instances.Find(name))
        return *entry->value;
    auto* settings = factory.settings.Find(name);
    if (settings == nullptr)
        throw DataBase::DoesNotExist("DataBaseFactory::GetInstance",
                                     "No registration info found for database");
    std::unique_ptr<PostgresqlDataBase> instance(new PostgresqlDataBase(name, *settings->value));
    factory.instances.Insert(name, instance.get());
    factory.watched.push_back(instance.get());
    return *instance.release();
}

PostgresqlDataBase::PostgresqlDataBase(const MyString& name, RegistrationInfo& settings)
    : m_semaphore(1), m_stop(std::make_shared<Stop>())
{
    const std::string password = ToServerText(settings.GetPassword(name));
    const std::string user = ToServerText(settings.GetUserName(name));
    const std::string database = ToServerText(settings.GetDatabaseName(name));
    const MyString port("%" PRIu32, settings.GetServerPort(name));
    const std::string host = ToServerText(settings.GetServerAddress(name));
    m_watchPort = port.GetCString();
    m_watchDatabase = database;
    m_watchUser = user;

    // The connection goes to the addresses the lookup finds, in turn (the name kept beside each,
    // for the server's certificate and password file): the client library's own lookup is
    // bounded by nothing. A list of hosts is left to the library as given.
    m_lookup = PostgresqlHostLookup::Of(host);
    m_password.text = password;
    m_connectHost = host;
    if (m_lookup->IsName()) {
        // Waited for on a thread of its own, as the connection is: the resolver may take its
        // servers' timeouts.
        PostgresqlHostLookup::Found found;
        WaitAside([&] { found = m_lookup->Look(); });
        if (found.addresses.empty() && !found.answered)
            throw ConnectionRefused("PostgresqlDataBase",
                                    MyString("PostgresqlDataBase::PostgresqlDataBase() : Unable to connect to database: "
                                             "the server's name could not be looked up within %d s",
                                             static_cast<int>(PostgresqlHostLookup::ResolverWait().count() / 1000)),
                                    MyString("%s", ConnectionRefused::kNameNotLookedUp));
        AimAt(found.addresses);
    }

    // Every reconnection (Reconnect) is made with the same options.
    WaitAside([&] {
        m_connection = Pq::PQsetdbLogin(m_connectHost.c_str(), port.GetCString(), nullptr, nullptr,
                                        ConnectionString(database, m_hostAddress).c_str(), user.c_str(),
                                        password.c_str());
    });
    if (m_connection == nullptr || Pq::PQstatus(m_connection) != CONNECTION_OK) {
        MyString reason;
        if (m_connection != nullptr) {
            reason = ServerValue(OneLineReason(Pq::PQerrorMessage(m_connection), password).c_str());
            Pq::PQfinish(m_connection);
        }
        throw ConnectionRefused("PostgresqlDataBase",
                                "PostgresqlDataBase::PostgresqlDataBase() : Unable to connect to database", reason);
    }
    m_sessionStatements.resize(2);
    if (!SetUpSession(Clock::time_point::max())) {
        Pq::PQfinish(m_connection);
        throw DataBase::InternalError(
            "PostgresqlDataBase",
            "PostgresqlDataBase::PostgresqlDataBase() : Unable to set UTF-8 and standard "
            "conforming strings");
    }
}

void PostgresqlDataBase::AimAt(const std::vector<std::string>& addresses)
{
    // None found: the library looks the name up itself, and says why it cannot.
    const PostgresqlHostLookup::Lists lists = m_lookup->ListsFor(addresses);
    m_connectHost = lists.hosts;
    m_hostAddress = lists.addresses;
}

PostgresqlDataBase::~PostgresqlDataBase()
{
    try {
        {
            // A stop's thread still sending keeps its own request.
            std::lock_guard<std::mutex> held(m_stop->lock);
            m_stop->request.reset();
        }
        Pq::PQfinish(m_connection);
    } catch (...) {
        // Only an instance whose binding was built exists; nothing may leave a destructor.
    }
}
bool PostgresqlDataBase::SetUpSession(Clock::time_point deadline)
{
    RenewCancel();
    // Statements are sent as the socket takes them (Flush), never blocking inside the library;
    // set on every connection made. Without the pair a statement is sent whole.
    if (Pq::HasSendWait())
        Pq::PQsetnonblocking(m_connection, 1);
    // bytea values come back in the escape format, which the buffer type reads. No time limit
    // is set on statements: a statement a user waits for runs until it ends or the user stops it.
    const auto exec = [this, deadline](const char* text) { return Exec(text, kAnswerWaitMs, deadline); };
    Pq::PQclear(exec("SET bytea_output=escape;"));
    Pq::PQclear(exec(kLockTimeout));
    if (!PrepareSession(exec))
        return false;
    for (const std::string& statement : m_sessionStatements) {
        if (statement.empty())
            continue;
        Result set(exec(statement.c_str()));
        if (!set || Pq::PQresultStatus(set.get()) != PGRES_COMMAND_OK)
            return false;
    }
    return true;
}

PostgresqlDataBase::WaitHook_t PostgresqlDataBase::SetWaitHook(WaitHook_t hook)
{
    return waitHook.exchange(hook);
}

PostgresqlDataBase::Waiting::~Waiting()
{
    if (const WaitHook_t hook = waitHook.load(); told && hook != nullptr)
        hook(engine, -1);
}

void PostgresqlDataBase::Tell(Waiting& waiting)
{
    const auto now = Clock::now();
    if (const WaitHook_t hook = waitHook.load();
        hook != nullptr && now - waiting.sent >= kWaitToldAfter && now >= waiting.nextTold) {
        waiting.nextTold = now + kWaitTick;
        waiting.told = true;
        hook(*this,
             static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - waiting.sent).count()));
    }
}

template <class Work>
void PostgresqlDataBase::WaitAside(Work&& work)
{
    struct Done {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr raised;
    } done;
    const auto run = [&] {
        try {
            work();
        } catch (...) {
            done.raised = std::current_exception();
        }
        std::lock_guard<std::mutex> held(done.lock);
        done.done = true;
        done.ended.notify_all();
    };
    std::thread worker;
    try {
        worker = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
    if (worker.joinable()) {
        Waiting waiting(*this, kAnswerWaitMs, Clock::time_point::max());
        for (;;) {
            {
                std::unique_lock<std::mutex> held(done.lock);
                if (done.ended.wait_for(held, kWaitTick, [&] { return done.done; }))
                    break;
            }
            Tell(waiting);
        }
        worker.join();
    }
    if (done.raised)
        std::rethrow_exception(done.raised);
}

bool PostgresqlDataBase::AwaitInput(Waiting& waiting, bool sending)
{
    const int socket = Pq::PQsocket(m_connection);
    if (socket < 0)
        return false;
    const bool bounded = waiting.deadline != Clock::time_point::max();
    for (;;) {
        const auto now = Clock::now();
        if (now >= waiting.deadline)
            return false;
        const auto silentUntil = waiting.heard + std::chrono::milliseconds(waiting.silenceMs);
        if (now >= silentUntil) {
            // Silence alone is not a dead server: a live one sends nothing while it runs a long
            // statement. Asked apart, a server that takes connections is waited for again; the
            // wait goes on meanwhile, its hook told.
            if (bounded)
                return false;
            if (!waiting.ping)
                waiting.ping = AskServerApart();
            std::unique_lock<std::mutex> held(waiting.ping->lock);
            if (waiting.ping->answered) {
                if (!waiting.ping->takesConnections)
                    return false;
                held.unlock();
                waiting.ping.reset();
                waiting.heard = Clock::now();
                continue;
            }
        }
        Tell(waiting);
        const auto until = std::min({now >= silentUntil ? now + kWaitTick : silentUntil, waiting.deadline,
                                     now + kWaitTick});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        pollfd ready{socket, static_cast<short>(sending ? POLLIN | POLLOUT : POLLIN), 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left, 1)));
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled > 0) {
            waiting.heard = Clock::now();
            // The server spoke, or took more of the statement: a question asked meanwhile has
            // nothing left to say.
            waiting.ping.reset();
            // A failed read leaves the connection bad and the library no longer busy.
            if ((ready.revents & ~POLLOUT) != 0)
                Pq::PQconsumeInput(m_connection);
            return true;
        }
    }
}

bool PostgresqlDataBase::IsUp() const
{
    return !m_noAnswer && Pq::PQstatus(m_connection) == CONNECTION_OK;
}

// What Reconnect's connecting thread needs, copied, and what it made: a caller that stops
// waiting leaves the attempt to end on its own, and the thread then closes what it made.
struct PostgresqlDataBase::Attempt {
    Attempt(const PostgresqlDataBase& engine, Clock::time_point until)
        : functions(Pq::GetConnectFunctions()), lookup(engine.m_lookup), aimed{engine.m_connectHost, engine.m_hostAddress},
          port(engine.m_watchPort), database(engine.m_watchDatabase), user(engine.m_watchUser),
          password(engine.m_password.text), deadline(until)
    {
    }
    ~Attempt() { std::fill(password.begin(), password.end(), '\0'); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    // On the connecting thread; touches nothing of the engine.
    void Connect() noexcept
    {
        PGconn* fresh = nullptr;
        try {
            // The name is looked up again, so that a server whose address changed (a new
            // lease, a moved tunnel end) is followed; the last addresses found when the name
            // service finds none.
            if (lookup->IsName())
                aimed = lookup->ListsFor(lookup->Look([this] { return Clock::now() >= deadline || Abandoned(); }).addresses);
            fresh = functions.connect(aimed.hosts.c_str(), port.c_str(), nullptr, nullptr,
                                      ConnectionString(database, aimed.addresses).c_str(), user.c_str(), password.c_str());
        } catch (...) {
            // No connection made: the caller finds its old one lost still.
        }
        std::lock_guard<std::mutex> held(lock);
        if (abandoned && fresh != nullptr)
            functions.finish(fresh);
        else
            made = fresh;
        done = true;
        ended.notify_all();
    }
    bool Abandoned()
    {
        std::lock_guard<std::mutex> held(lock);
        return abandoned;
    }

    const Pq::ConnectFunctions functions;
    const std::shared_ptr<PostgresqlHostLookup> lookup;
    PostgresqlHostLookup::Lists aimed;
    const std::string port, database, user;
    std::string password;
    const Clock::time_point deadline;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    PGconn* made = nullptr;
};

bool PostgresqlDataBase::Reconnect(Clock::time_point deadline, bool aside)
{
    const auto attempt = std::make_shared<Attempt>(*this, deadline);
    bool started = false;
    if (aside) {
        {
            std::lock_guard<std::mutex> held(m_stop->lock);
            m_stop->connecting = true;
            m_stop->connectStopped = false;
        }
        try {
            std::thread([attempt] { attempt->Connect(); }).detach();
            started = true;
        } catch (const std::system_error&) {
            // No thread to be had: connected on this one.
        }
    }
    if (started) {
        Waiting waiting(*this, kAnswerWaitMs, Clock::time_point::max());
        bool stopped = false;
        for (;;) {
            {
                std::unique_lock<std::mutex> held(attempt->lock);
                if (attempt->ended.wait_for(held, kWaitTick, [&] { return attempt->done; }))
                    break;
                std::lock_guard<std::mutex> stopHeld(m_stop->lock);
                if (m_stop->connectStopped) {
                    attempt->abandoned = true;
                    stopped = true;
                    break;
                }
            }
            Tell(waiting);
        }
        std::lock_guard<std::mutex> held(m_stop->lock);
        m_stop->connecting = false;
        if (stopped) {
            MyException::Log("PostgresqlDataBase", MyException::INFO,
                             MyString("%s", "Connecting again was stopped by the user"));
            return false;
        }
    } else {
        {
            std::lock_guard<std::mutex> held(m_stop->lock);
            m_stop->connecting = false;
        }
        attempt->Connect();
    }
    if (attempt->made != nullptr) {
        Pq::PQfinish(m_connection);
        m_connection = attempt->made;
        m_connectHost = attempt->aimed.hosts;
        m_hostAddress = attempt->aimed.addresses;
    }
    m_noAnswer = false;
    // A session set up only in part is not used: the next statement starts again.
    m_sessionReady = Pq::PQstatus(m_connection) == CONNECTION_OK && SetUpSession(deadline);
    if (!m_sessionReady)
        NoteOutOfReach();
    else
        m_outOfReach = false;
    NoteConnection();
    return true;
}

namespace {

// The AfterReportedLoss scopes alive on this thread.
thread_local int reportedLossScopes = 0;
// The OneWaitForALostServer scopes alive on this thread, and whether a statement of theirs
// found the server out of reach.
thread_local int oneWaitScopes = 0;
thread_local bool foundInOneWait = false;

}  // namespace

void PostgresqlDataBase::NoteOutOfReach()
{
    m_outOfReach = true;
    if (oneWaitScopes > 0)
        foundInOneWait = true;
}

bool PostgresqlDataBase::WaitsAgain() const
{
    return !m_outOfReach || (reportedLossScopes == 0 && !(oneWaitScopes > 0 && foundInOneWait));
}

PostgresqlDataBase::OneWaitForALostServer::OneWaitForALostServer()
{
    if (oneWaitScopes++ == 0)
        foundInOneWait = false;
}

PostgresqlDataBase::OneWaitForALostServer::~OneWaitForALostServer()
{
    --oneWaitScopes;
}

PostgresqlDataBase::AfterReportedLoss::AfterReportedLoss()
{
    ++reportedLossScopes;
}

PostgresqlDataBase::AfterReportedLoss::~AfterReportedLoss()
{
    --reportedLossScopes;
}

MyString PostgresqlDataBase::LostReason() const
{
    if (m_noAnswer)
        return MyString("%s", "The server did not answer in time");
    return ServerValue(OneLineReason(Pq::PQerrorMessage(m_connection), "").c_str());
}

void PostgresqlDataBase::NoteIdleLoss()
{
    if (!IsUp() || !Pq::HasAnswerWait())
        return;
    // Nothing is asked of an idle connection: what it has to read is the server's goodbye (a
    // restart, a crash) and the end of the connection, or a notice.
    const int socket = Pq::PQsocket(m_connection);
    pollfd ready{socket, POLLIN, 0};
    if (socket >= 0 && poll(&ready, 1, 0) <= 0)
        return;
    if (socket >= 0 && Pq::PQconsumeInput(m_connection) && Pq::PQstatus(m_connection) == CONNECTION_OK)
        return;
    ++lossCount;
    MyException::Log("PostgresqlDataBase", MyException::INFO,
                     MyString("%s", "The connection to the server was lost while idle"));
}

void PostgresqlDataBase::EnsureConnected(const MyString& statement)
{
    // A connection that died while idle is found before a statement is sent on it, so that
    // the statement goes to a new one rather than being lost.
    NoteIdleLoss();
    // A new connection has no transaction: what the open one wrote is gone with the old.
    if (m_inTransaction && !IsUp())
        m_transactionLost = true;
    if (m_transactionLost)
        throw DataBase::InvalidOperation(
            kExecute,
            MyString("Operation %s, Connection lost inside the transaction", NamedStatement(statement).GetCString()),
            Kind::Unreachable);
    if (m_sessionReady && IsUp())
        return;
    // Found out of reach by the failure the caller reports now, or earlier in the caller's
    // action: another wait would only find it so again.
    if (!WaitsAgain())
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, Server cannot be reached", NamedStatement(statement).GetCString()),
            Kind::Unreachable, LostReason());
    if (!Reconnect(Clock::time_point::max()))
        ThrowConnectingStopped(statement);
    if (m_sessionReady) {
        MyException::Log("PostgresqlDataBase", MyException::INFO, MyString("%s", "Connected to the server again"));
        TellReconnected();
        return;
    }
    throw DataBase::InvalidOperation(
        kExecute, MyString("Operation %s, Server cannot be reached", NamedStatement(statement).GetCString()),
        Kind::Unreachable, LostReason());
}

uint64_t PostgresqlDataBase::GetLossCount()
{
    return lossCount.load();
}

PostgresqlDataBase::ReconnectionHook_t PostgresqlDataBase::SetReconnectionHook(ReconnectionHook_t hook)
{
    return reconnectionHook.exchange(hook);
}
