#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <poll.h>

#include <wx/utils.h>

#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "ConfigurableWindow/src/Database/PostgresqlHostLookup.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyStaticInitialisator.h"

using Pq = PostgresqlEngineBuilder;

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
};

namespace {

const uint32_t kPostgresqlDataBaseFactoryId = MyStaticInitialisator::GetUniqueIdentifier();

std::atomic<PostgresqlDataBase::ConfirmationHook_t> confirmationHook{nullptr};

struct StatementObserver {
    std::mutex lock;
    PostgresqlDataBase::StatementObserver_t function = nullptr;
    void* userData = nullptr;
};

StatementObserver& GetStatementObserver()
{
    static StatementObserver observer;
    return observer;
}

void Observe(const MyString& statement)
{
    StatementObserver& observer = GetStatementObserver();
    std::lock_guard<std::mutex> guard(observer.lock);
    if (observer.function != nullptr)
        observer.function(observer.userData, statement);
}

// Whether `statement` writes a record's values (a patient's name, a consultation's text), which
// the log at its default level must not hold: the record tables' rows, their links and their
// history, as opposed to the design's tables.
bool HoldsRecordValues(const MyString& statement)
{
    const std::string text(statement.GetCString(), statement.Size());
    for (const char* table : {"\"ConfigurableWindowTableData", "\"ConfigurableWindowRelationData", "\"History"})
        if (text.find(table) != std::string::npos)
            return true;
    return false;
}

// The statement's verb and table ("UPDATE \"T\"", "INSERT INTO \"T\""), without its values.
MyString StatementHead(const MyString& statement)
{
    const std::string text(statement.GetCString(), statement.Size());
    const size_t quote = text.find('"');
    const size_t end = quote == std::string::npos ? std::string::npos : text.find('"', quote + 1);
    const std::string head = end == std::string::npos ? text.substr(0, text.find(' ')) : text.substr(0, end + 1);
    return MyString::OfBytes(head.data(), static_cast<uint32_t>(head.size()));
}

// How an exception's text names `statement`: that text reaches the log at every level, so a
// statement on a record's tables is named by its head alone, its values left out.
MyString NamedStatement(const MyString& statement)
{
    return HoldsRecordValues(statement) ? MyString("%s ...", StatementHead(statement).GetCString()) : statement;
}

// The statements that never ask for confirmation, compared byte for byte at the start.
const char* const kExemptPrefixes[] = {"SELECT", "set role", "SET search_path TO",
                                       "BEGIN TRANSACTION", "COMMIT TRANSACTION"};

const char* const kExecute = "PostgresqlDataBase::Execute";

struct ResultRelease {
    void operator()(PGresult* result) const { Pq::PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultRelease>;

void AssignBytes(const char* bytes, size_t count, MyString& text)
{
    char* buffer = text.Allocate(static_cast<uint32_t>(count));
    std::memcpy(buffer, bytes, count);
    buffer[count] = '\0';
}

// The length of the UTF-8 sequence led by `lead`, 0 for a byte that cannot lead one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Server text (UTF-8) to the program's Windows-1252 bytes, into `text`. A character the code
// page cannot hold, or a malformed sequence, becomes '?'.
void FromServerText(const char* utf8, MyString& text)
{
    const size_t length = std::strlen(utf8);
    size_t i = 0;
    while (i < length && static_cast<unsigned char>(utf8[i]) < 0x80)
        ++i;
    if (i == length) {
        AssignBytes(utf8, length, text);
        return;
    }

    std::string bytes;
    if (!CodePage::FromUtf8(std::string_view(utf8, length), bytes)) {
        bytes.assign(utf8, i);
        while (i < length) {
            size_t count = SequenceLength(static_cast<unsigned char>(utf8[i]));
            if (count == 0 || i + count > length)
                count = 1;
            std::string converted;
            if (CodePage::FromUtf8(std::string_view(utf8 + i, count), converted) &&
                converted.size() == 1)
                bytes += converted;
            else
                bytes += '?';
            i += count;
        }
    }
    AssignBytes(bytes.data(), bytes.size(), text);
}

bool IsAscii(const char* bytes, size_t count)
{
    // Eight bytes at a time: no byte of an ASCII run has its top bit set.
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + sizeof seen <= count; i += sizeof seen) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        seen |= word;
    }
    for (; i < count; ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return (seen & 0x8080808080808080ULL) == 0;
}

// A result value in the program's form, as FromServerText makes it; pure ASCII is taken as
// it stands.
MyString ServerValue(const char* utf8)
{
    const size_t length = std::strlen(utf8);
    if (IsAscii(utf8, length))
        return MyString::OfBytes(utf8, static_cast<uint32_t>(length));
    MyString text;
    FromServerText(utf8, text);
    return text;
}

std::string ToServerText(const MyString& text)
{
    return CodePage::ToUtf8(std::string_view(text.GetCString(), text.Size()));
}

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

// What the client library says of a refused connection or statement (the server's own reason
// among it), on one line. Never the password: a text that holds it, however it came there, gives no reason.
std::string OneLineReason(const char* message, const std::string& password)
{
    std::string reason;
    for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
        const bool space = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
        if (!space)
            reason += *c;
        else if (!reason.empty() && reason.back() != ' ')
            reason += ' ';
    }
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    if (!password.empty() && reason.find(password) != std::string::npos)
        return std::string();
    return reason;
}

// What the server answered to a statement it refused, for the user: its primary message alone, without
// the level ("ERROR:") and the CONTEXT and other lines, which the exception's own text (the
// log's) keeps. The whole message on one line when the server gave no fields.
std::string ServerReason(const PGresult* result)
{
    const char* primary = Pq::PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return OneLineReason(primary != nullptr && *primary != '\0' ? primary : Pq::PQresultErrorMessage(result), "");
}

using Kind = DataBase::Failure::Kind;

// How long a statement waits on a lock another session holds (a row being saved by another
// program) before the server refuses it: a user is informed rather than kept waiting.
const char* const kLockTimeout = "SET lock_timeout TO '5s';";

// Every wait on the server is bounded, so that a server gone silent (a stuck host, a dropped
// route) is out of reach within seconds rather than never. A connection attempt, login
// included, gives up after 5 s. An idle connection whose peer vanished is found dead by
// keepalives within about 20 s; data the peer leaves unacknowledged for 10 s ends the
// connection.
const char* const kConnectionOptions = "connect_timeout=5 keepalives=1 keepalives_idle=10 keepalives_interval=3 "
                                       "keepalives_count=3 tcp_user_timeout=10000";
// How long a statement's answer may stay silent (no byte at all) before the server is asked,
// on a connection of its own, whether it is there: a live server sends nothing while it runs a
// long statement, and an answer that keeps arriving is read to its end however long it takes.
constexpr int kAnswerWaitMs = 12000;
// The longest the server is given to say it takes connections when a statement's answer stays
// silent; a server that does not is taken for gone.
const char* const kPingTimeout = "2";
// A statement waiting longer than this is reported to the wait hook, then at every tick.
constexpr std::chrono::milliseconds kWaitToldAfter(1000);
constexpr std::chrono::milliseconds kWaitTick(250);
// A stop asked is sent again this long after the request before, twice as long each time up
// to the longest: each request costs the server a process of its own.
constexpr std::chrono::milliseconds kStopFirstPause(500);
constexpr std::chrono::milliseconds kStopLongestPause(8000);
// How long a statement waits for an earlier one's stop still on its way before it goes on a
// new connection (a request takes a connection and one round trip, a far line's included).
constexpr std::chrono::milliseconds kStopSettleWait(3000);
// The longest a COMMIT whose answer was lost is asked after, connecting included.
constexpr std::chrono::milliseconds kLostCommitWait(10000);
// How long a connection attempt may last (connect_timeout above), so that one is started
// only while it can end within the lost COMMIT's wait.
constexpr std::chrono::milliseconds kConnectWait(5000);

// The connection string that carries the database's name, the options above and the host's
// numeric address when it has one; the host, port, user and password go beside it, so that
// none of them is parsed from text.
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

// Losses of a connection seen by this process.
std::atomic<uint64_t> lossCount{0};

std::atomic<PostgresqlDataBase::ReconnectionHook_t> reconnectionHook{nullptr};
std::atomic<PostgresqlDataBase::WaitHook_t> waitHook{nullptr};

void TellReconnected()
{
    if (const PostgresqlDataBase::ReconnectionHook_t hook = reconnectionHook.load())
        hook();
}

// The kind of a failure the server reported, from its SQLSTATE code.
Kind KindOfServerError(const char* state)
{
    const std::string code = state != nullptr ? state : "";
    if (code == "55P03")
        return Kind::Busy;
    if (code == "53100")
        return Kind::DiskFull;
    // A time limit, the user's stop or an administrator's: the server is there and answered.
    if (code == "57014")
        return Kind::Cancelled;
    if (code == "58030")
        return Kind::InputOutput;
    // Connection exceptions, the server shutting down or not yet accepting connections.
    if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03")
        return Kind::Unreachable;
    // Data exceptions, integrity constraints, a trigger's RAISE and the rest: the database
    // refused what was sent.
    return Kind::Rejected;
}

// The statements that set the session's state, which a new connection must be given again.
int SessionStatementKind(const MyString& statement)
{
    if (statement.StartsWith(MyString("%s", "set role")))
        return 0;
    if (statement.StartsWith(MyString("%s", "SET search_path TO")))
        return 1;
    return -1;
}

}  // namespace

uint32_t PostgresqlDataBase::RegistrationInfo::GetServerPort(const MyString&)
{
    return 5432;
}

PostgresqlDataBase::DataBaseFactory& PostgresqlDataBase::GetFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(
        kPostgresqlDataBaseFactoryId, "PostgresqlDataBase::DataBaseFactory");
}

PostgresqlDataBase::ConfirmationHook_t PostgresqlDataBase::SetConfirmationHook(
    ConfirmationHook_t hook)
{
    return confirmationHook.exchange(hook);
}

void PostgresqlDataBase::SetStatementObserver(StatementObserver_t observer, void* userData)
{
    StatementObserver& current = GetStatementObserver();
    std::lock_guard<std::mutex> guard(current.lock);
    current.function = observer;
    current.userData = userData;
}

void PostgresqlDataBase::DisableConfirmation()
{
    GetFactory().confirmationEnabled.store(false);
}

bool PostgresqlDataBase::IsConfirmationEnabled()
{
    return GetFactory().confirmationEnabled.load();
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

    // Every reconnection (PQreset) keeps these options.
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

void PostgresqlDataBase::Confirm(const MyString& statement)
{
    DataBaseFactory& factory = GetFactory();
    if (!factory.confirmationEnabled.load())
        return;
    for (const char* prefix : kExemptPrefixes) {
        if (statement.StartsWith(MyString("%s", prefix)))
            return;
    }
    const ConfirmationHook_t hook = confirmationHook.load();
    if (hook == nullptr)
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, No way to ask for confirmation",
                               NamedStatement(statement).GetCString()));
    if (!hook("Confirm", MyString("Will execute query : %s\n\nOK ?", statement.GetCString()))) {
        // The exception's text reaches the log at every level: a record's values stay out of
        // it, named by the statement's head; the whole statement is a debugging line.
        if (!HoldsRecordValues(statement))
            throw Refused(kExecute, MyString("Operation %s, Refused by the user", statement.GetCString()));
        MyException::Log("PostgresqlDataBase", MyException::DEBUG,
                         MyString("Refused by the user: %s", statement.GetCString()));
        throw Refused(kExecute,
                      MyString("Operation %s ..., Refused by the user", StatementHead(statement).GetCString()));
    }
    if (hook("Confirm", "Disable further warnings ?"))
        factory.confirmationEnabled.store(false);
}

bool PostgresqlDataBase::SetUpSession(Clock::time_point deadline)
{
    RenewCancel();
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
    Reconnect(Clock::time_point::max());
    if (!m_sessionReady)
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, Server cannot be reached", NamedStatement(statement).GetCString()),
            Kind::Unreachable, LostReason());
    TellReconnected();
}

PostgresqlDataBase::WaitHook_t PostgresqlDataBase::SetWaitHook(WaitHook_t hook)
{
    return waitHook.exchange(hook);
}

struct PostgresqlDataBase::Ping {
    std::mutex lock;
    bool answered = false;
    bool takesConnections = false;
};

std::shared_ptr<PostgresqlDataBase::Ping> PostgresqlDataBase::AskServerApart() const
{
    const auto ping = std::make_shared<Ping>();
    const auto ask = [ping, host = m_connectHost, address = m_hostAddress, port = m_watchPort,
                      database = m_watchDatabase, user = m_watchUser] {
        const char* const keywords[] = {"host", "hostaddr", "port", "dbname", "user", "connect_timeout", nullptr};
        const char* const values[] = {host.c_str(), address.c_str(), port.c_str(), database.c_str(),
                                      user.c_str(), kPingTimeout, nullptr};
        bool takes = false;
        try {
            takes = Pq::PQpingParams(keywords, values, 0) == PQPING_OK;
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

bool PostgresqlDataBase::AwaitInput(Waiting& waiting)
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
        pollfd ready{socket, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left, 1)));
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled > 0) {
            waiting.heard = Clock::now();
            // The server spoke: a question asked meanwhile has nothing left to say.
            waiting.ping.reset();
            // A failed read leaves the connection bad and the library no longer busy.
            Pq::PQconsumeInput(m_connection);
            return true;
        }
    }
}

namespace {

bool IsCopyState(ExecStatusType status)
{
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

}  // namespace

PGresult* PostgresqlDataBase::Exec(const char* text, int silenceMs, Clock::time_point deadline,
                                   std::vector<pg_result*>* each)
{
    if (!Pq::HasAnswerWait())
        return Pq::PQexec(m_connection, text);
    if (m_noAnswer || !Pq::PQsendQuery(m_connection, text))
        return nullptr;
    // Another thread may stop the statement while it runs, never one sent later.
    struct Running {
        Stop& stop;
        explicit Running(Stop& s) : stop(s)
        {
            std::lock_guard<std::mutex> held(stop.lock);
            stop.running = ++stop.numbered;
        }
        ~Running()
        {
            std::lock_guard<std::mutex> held(stop.lock);
            stop.running = 0;
            stop.changed.notify_all();
        }
    } running(*m_stop);
    Waiting waiting(*this, silenceMs, deadline);
    // The last result, as PQexec gives it.
    Result last;
    for (;;) {
        // Each result is read once the library holds it whole: PQgetResult would wait unbounded.
        while (Pq::PQisBusy(m_connection)) {
            if (!AwaitInput(waiting)) {
                // Taken for lost: the next statement connects again, which drops this socket.
                m_noAnswer = true;
                NoteOutOfReach();
                MyException::Log("PostgresqlDataBase", MyException::ERROR,
                                 MyString("The server did not answer within %d s", silenceMs / 1000));
                return nullptr;
            }
        }
        PGresult* next = Pq::PQgetResult(m_connection);
        if (next == nullptr)
            return last.release();
        if (last && each != nullptr)
            each->push_back(last.release());
        last.reset(next);
        // A COPY the server began gives no further result until it is ended: the caller's.
        if (IsCopyState(Pq::PQresultStatus(next)))
            return last.release();
    }
}

PostgresqlDataBase::CopyEnd PostgresqlDataBase::EndCopy(int started)
{
    CopyEnd end;
    auto status = static_cast<ExecStatusType>(started);
    Waiting waiting(*this, kAnswerWaitMs, Clock::time_point::max());
    const auto giveUp = [this, &end] {
        // Only a new connection ends it: the next statement makes one.
        m_noAnswer = true;
        return end;
    };
    for (;;) {
        if (status == PGRES_COPY_BOTH || !Pq::HasCopyEnd())
            return giveUp();
        if (status == PGRES_COPY_IN) {
            // The server fails the COPY with this reason; nothing of it is stored.
            if (Pq::PQputCopyEnd(m_connection, "COPY FROM STDIN is not supported by the program") != 1)
                return giveUp();
        } else {
            // The rows the server sends are read and dropped, so that the session goes on.
            for (;;) {
                char* row = nullptr;
                const int read = Pq::PQgetCopyData(m_connection, &row, 1);
                if (read > 0) {
                    Pq::PQfreemem(row);
                    continue;
                }
                // -1: the copy is over; -2: it failed, which the results say.
                if (read != 0)
                    break;
                if (!AwaitInput(waiting))
                    return giveUp();
            }
        }
        // The text's remaining results to the end, the first the COPY's own; a further COPY is
        // ended in turn.
        for (bool own = true;; own = false) {
            while (Pq::PQisBusy(m_connection))
                if (!AwaitInput(waiting))
                    return giveUp();
            PGresult* next = Pq::PQgetResult(m_connection);
            if (next == nullptr)
                return end;
            status = Pq::PQresultStatus(next);
            const char* tag = Pq::PQcmdStatus(next);
            if (status == PGRES_FATAL_ERROR)
                end.failed = true;
            else if (!own && !IsCopyState(status))
                end.othersRan = true;
            if (!end.failed && tag != nullptr && std::strcmp(tag, "COMMIT") == 0)
                end.committedInside = true;
            Pq::PQclear(next);
            if (IsCopyState(status))
                break;
        }
    }
}

bool PostgresqlDataBase::IsUp() const
{
    return !m_noAnswer && Pq::PQstatus(m_connection) == CONNECTION_OK;
}

void PostgresqlDataBase::Reconnect(Clock::time_point deadline, bool aside)
{
    // The name is looked up again, so that a server whose address changed (a new lease, a
    // moved tunnel end) is followed; the last addresses found when the name service finds none.
    const auto connect = [this, deadline] {
        PGconn* fresh = nullptr;
        if (m_lookup->IsName()) {
            const std::string previous = m_hostAddress;
            AimAt(m_lookup->Look([deadline] { return Clock::now() >= deadline; }).addresses);
            if (m_hostAddress != previous)
                fresh = Pq::PQsetdbLogin(m_connectHost.c_str(), m_watchPort.c_str(), nullptr, nullptr,
                                         ConnectionString(m_watchDatabase, m_hostAddress).c_str(),
                                         m_watchUser.c_str(), m_password.text.c_str());
        }
        if (fresh != nullptr) {
            Pq::PQfinish(m_connection);
            m_connection = fresh;
        } else {
            Pq::PQreset(m_connection);
        }
    };
    if (aside)
        WaitAside(connect);
    else
        connect();
    m_noAnswer = false;
    // A session set up only in part is not used: the next statement starts again.
    m_sessionReady = Pq::PQstatus(m_connection) == CONNECTION_OK && SetUpSession(deadline);
    if (!m_sessionReady)
        NoteOutOfReach();
    else
        m_outOfReach = false;
    NoteConnection();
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
    Reconnect(Clock::time_point::max());
    if (m_sessionReady) {
        MyException::Log("PostgresqlDataBase", MyException::INFO, MyString("%s", "Connected to the server again"));
        TellReconnected();
        return;
    }
    throw DataBase::InvalidOperation(
        kExecute, MyString("Operation %s, Server cannot be reached", NamedStatement(statement).GetCString()),
        Kind::Unreachable, LostReason());
}

pg_result* PostgresqlDataBase::Query(const MyString& statement, bool ask, std::string* tag, bool repeatable)
{
    // The library reads the statement as a C string: a zero byte would cut it short and run
    // something other than what was written.
    if (std::strlen(statement.GetCString()) != statement.Size())
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, Statement holds a zero byte", NamedStatement(statement).GetCString()));
    if (ask)
        Confirm(statement);
    Observe(statement);

    const std::string text = ToServerText(statement);
    Result result;
    MyString lostReason;
    bool lost = false;
    bool copied = false;
    CopyEnd copy;
    {
        // The result is complete and independent of the connection once PQexec returns.
        SemaphoreHold hold(m_semaphore);
        EnsureConnected(statement);
        SettleEarlierStop(statement);
        const auto send = [&] {
            std::vector<PGresult*> before;
            result.reset(Exec(text.c_str(), kAnswerWaitMs, Clock::time_point::max(), &before));
            // Ended here, so that the session goes on: the program neither sends nor reads a
            // copy's rows. A result before it is a statement that ran: one that fails ends the text.
            if (result && IsCopyState(Pq::PQresultStatus(result.get()))) {
                copied = true;
                const ExecStatusType status = Pq::PQresultStatus(result.get());
                result.reset();
                copy = EndCopy(status);
                for (PGresult* earlier : before) {
                    const char* tag = Pq::PQcmdStatus(earlier);
                    copy.othersRan = copy.othersRan || !IsCopyState(Pq::PQresultStatus(earlier));
                    copy.committedInside = copy.committedInside || (tag != nullptr && std::strcmp(tag, "COMMIT") == 0);
                }
            }
            for (PGresult* earlier : before)
                Pq::PQclear(earlier);
        };
        send();
        if (!IsUp()) {
            ++lossCount;
            const bool inTransaction = m_inTransaction;
            // Only what is known to change nothing is sent again at once on a new connection
            // (a BEGIN, a read the program built): a server restarted under it costs the user
            // nothing. A write, or a text of unknown effect, may have been applied before the
            // connection went. Not after a server that stopped answering: connecting to it
            // again would only double the wait.
            if (!inTransaction && !m_noAnswer && repeatable) {
                try {
                    EnsureConnected(statement);
                    send();
                } catch (const DataBase::Failure&) {
                    // Reported below as the first loss.
                }
            }
            lost = !IsUp();
            NoteConnection();
            if (lost) {
                if (inTransaction)
                    m_transactionLost = true;
                lostReason = LostReason();
            }
        }
    }
    if (lost) {
        MyException::Log("PostgresqlDataBase", MyException::ERROR, MyString("%s", "The connection to the server was lost"));
        if (!result)
            throw DataBase::InvalidOperation(
                kExecute, MyString("Operation %s, SQL returned NULL", NamedStatement(statement).GetCString()),
                Kind::Unreachable, lostReason);
        throw ServerError(kExecute,
                          MyString("Operation %s, Server returned %s", NamedStatement(statement).GetCString(),
                                   Pq::PQresultErrorMessage(result.get())),
                          lostReason, Kind::Unreachable);
    }
    // The other statements of the text are in force when nothing of it failed (committed outside
    // a transaction, in the caller's otherwise), or were committed by a COMMIT of the text's own:
    // never reported as refused, which a caller could send again.
    if (copied && copy.othersRan && (!copy.failed || copy.committedInside))
        throw CopyRowsDropped(
            kExecute,
            MyString("Operation %s, the statements ran; the rows of its COPY were not read",
                     NamedStatement(statement).GetCString()),
            MyString("%s", "Les instructions ont ete executees ; les lignes de COPY TO STDOUT ne sont pas lues par le "
                           "programme (utilisez SELECT)"));
    if (copied)
        throw ServerError(kExecute,
                          MyString("Operation %s, COPY to or from the program is not supported",
                                   NamedStatement(statement).GetCString()),
                          MyString("%s", "COPY TO STDOUT and COPY FROM STDIN are not supported; use SELECT or INSERT"),
                          Kind::Rejected);
    if (!result)
        throw DataBase::InvalidOperation(
            kExecute, MyString("Operation %s, SQL returned NULL", NamedStatement(statement).GetCString()));

    switch (Pq::PQresultStatus(result.get())) {
    case PGRES_TUPLES_OK:
        m_lastChanges = -1;
        return result.release();
    case PGRES_EMPTY_QUERY:
    case PGRES_COMMAND_OK: {
        const char* changed = Pq::PQcmdTuples(result.get());
        m_lastChanges = changed != nullptr && *changed != '\0' ? std::strtoll(changed, nullptr, 10) : -1;
        if (tag != nullptr) {
            const char* status = Pq::PQcmdStatus(result.get());
            *tag = status != nullptr ? status : "";
        }
        const int kind = SessionStatementKind(statement);
        if (kind >= 0) {
            SemaphoreHold hold(m_semaphore);
            m_sessionStatements[static_cast<size_t>(kind)] = text;
        }
        return nullptr;
    }
    default:
        throw ServerError(kExecute,
                          MyString("Operation %s, Server returned %s", NamedStatement(statement).GetCString(),
                                   Pq::PQresultErrorMessage(result.get())),
                          ServerValue(ServerReason(result.get()).c_str()),
                          KindOfServerError(Pq::PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)));
    }
}

namespace {

// A statement's complete result and what every reading of it starts from: its column and row
// counts and, when it has rows, the column names converted once.
struct OpenedResult {
    // Takes `taken`, null for a statement without rows (no columns, no rows then).
    explicit OpenedResult(PGresult* taken) : result(taken)
    {
        if (!result)
            return;
        columns = Pq::PQnfields(result.get());
        rows = Pq::PQntuples(result.get());
        if (rows == 0)
            return;
        names.reset(new MyString[static_cast<size_t>(columns)]);
        for (int column = 0; column < columns; ++column)
            FromServerText(Pq::PQfname(result.get(), column), names[column]);
    }

    Result result;
    int columns = 0;
    int rows = 0;
    std::unique_ptr<MyString[]> names;
};

// One row of a complete result; a text beyond ASCII is converted into its column's room.
class PgResultCells : public DataBase::Cells {
public:
    PgResultCells(const PGresult* result, uint32_t columns)
        : Cells(columns), m_result(result), m_converted(new MyString[columns])
    {
    }
    void SetRow(int row) { m_row = row; }

    const char* GetText(uint32_t column, uint32_t& length) const override
    {
        const int c = static_cast<int>(column);
        const char* text = Pq::PQgetvalue(m_result, m_row, c);
        const size_t bytes = std::strlen(text);
        if (IsAscii(text, bytes)) {
            length = static_cast<uint32_t>(bytes);
            return text;
        }
        MyString& converted = m_converted[column];
        FromServerText(text, converted);
        length = converted.Size();
        return converted.GetCString();
    }
    bool GetInteger(uint32_t column, int64_t& value) const override
    {
        // Digits are ASCII: the text as the server sent it reads as the converted one would.
        const char* text = Pq::PQgetvalue(m_result, m_row, static_cast<int>(column));
        return DataBase::ReadInteger(text, static_cast<uint32_t>(std::strlen(text)), value);
    }

private:
    const PGresult* m_result;
    int m_row = 0;
    std::unique_ptr<MyString[]> m_converted;
};

// Hands the rows of `taken` (taken over; null for a statement without rows) to `row` as
// ExecuteCb says.
void DeliverRows(PGresult* taken, PostgresqlDataBase::RowFunction_t row, void* userData,
                 PostgresqlDataBase::RowCountFunction_t rowCount)
{
    const OpenedResult opened(taken);
    if (opened.rows == 0)
        return;
    if (rowCount != nullptr)
        rowCount(userData, opened.rows);
    // The values reused from row to row.
    const int columns = opened.columns;
    std::unique_ptr<MyString[]> values(new MyString[static_cast<size_t>(columns)]);
    for (int r = 0; r < opened.rows; ++r) {
        for (int column = 0; column < columns; ++column) {
            // A text once longer than the inline room keeps a heap block, which a copy made
            // by the callback shares and the next write would copy: start such a cell afresh.
            if (values[column].Size() > MyString::Storage::INLINE_CAPACITY)
                values[column] = MyString();
            FromServerText(Pq::PQgetvalue(opened.result.get(), r, column), values[column]);
        }
        if (row(userData, columns, values.get(), opened.names.get()) != 0)
            return;
    }
}

}  // namespace

MyArray<MyArray<DataBase::result_t>> PostgresqlDataBase::RowsOf(pg_result* taken)
{
    const OpenedResult opened(taken);
    if (!opened.result)
        return MyArray<MyArray<DataBase::result_t>>();
    PGresult* const data = opened.result.get();
    // Sized once from the row count; every row exactly from the column count, each cell with
    // a copy of its column's name.
    MyArray<MyArray<DataBase::result_t>> rows(static_cast<uint32_t>(opened.rows));
    for (int r = 0; r < opened.rows; ++r) {
        MyArray<DataBase::result_t> cells = NewRow(static_cast<uint32_t>(opened.columns));
        for (int column = 0; column < opened.columns; ++column) {
            AddCell(cells, [&] {
                return DataBase::result_t{opened.names[column], ServerValue(Pq::PQgetvalue(data, r, column))};
            });
        }
        rows.AddElement(cells);
    }
    return rows;
}

void PostgresqlDataBase::ExecuteCb(const MyString& statement, RowFunction_t row, void* userData,
                                   RowCountFunction_t rowCount)
{
    DeliverRows(Query(statement), row, userData, rowCount);
}

void PostgresqlDataBase::ExecuteCb(const Read& read, RowFunction_t row, void* userData, RowCountFunction_t rowCount)
{
    DeliverRows(Query(read.Statement(), true, nullptr, true), row, userData, rowCount);
}

void PostgresqlDataBase::ExecuteRows(const MyString& statement, RowReader& reader)
{
    ReadRows(Query(statement), reader);
}

void PostgresqlDataBase::ExecuteRows(const Read& read, RowReader& reader)
{
    ReadRows(Query(read.Statement(), true, nullptr, true), reader);
}

void PostgresqlDataBase::ReadRows(pg_result* taken, RowReader& reader)
{
    const OpenedResult opened(taken);
    if (opened.rows == 0)
        return;
    std::vector<const char*> pointers(static_cast<size_t>(opened.columns));
    for (int column = 0; column < opened.columns; ++column)
        pointers[static_cast<size_t>(column)] = opened.names[column].GetCString();
    reader.Columns(static_cast<uint32_t>(opened.columns), pointers.data());
    PgResultCells cells(opened.result.get(), static_cast<uint32_t>(opened.columns));
    for (int r = 0; r < opened.rows; ++r) {
        cells.SetRow(r);
        reader.ReadRow(cells);
    }
}

MyArray<MyArray<DataBase::result_t>> PostgresqlDataBase::Execute(const MyString& statement)
{
    return RowsOf(Query(statement));
}

MyArray<MyArray<DataBase::result_t>> PostgresqlDataBase::Execute(const Read& read)
{
    return RowsOf(Query(read.Statement(), true, nullptr, true));
}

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

namespace {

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

uint64_t PostgresqlDataBase::GetLossCount()
{
    return lossCount.load();
}

PostgresqlDataBase::ReconnectionHook_t PostgresqlDataBase::SetReconnectionHook(ReconnectionHook_t hook)
{
    return reconnectionHook.exchange(hook);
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
        // The server says whether it takes connections before any password is asked.
        const char* const keywords[] = {"host", "hostaddr", "port", "dbname", "user", "connect_timeout", nullptr};
        const char* const values[] = {host.c_str(), address.c_str(), target.port.c_str(),
                                      target.database.c_str(), target.user.c_str(), "2", nullptr};
        if (Pq::PQpingParams(keywords, values, 0) == PQPING_OK)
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
