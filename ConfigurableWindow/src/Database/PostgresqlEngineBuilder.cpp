/*
 * Loads the PostgreSQL client library at run time and sends calls to it through function pointers.
 * The constructor opens the library by a file name kept behind a mutex, throws if a required
 * function is missing, leaves optional ones null, and publishes the finished object in an atomic
 * pointer as its last step. The static forwarders reach the object through GetEngine, which reads
 * that pointer and turns to the registry when it is null. Optional functions that are useful only
 * together are cleared together, so one pointer can answer for its group. The file name is read
 * only during construction.
 */
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"

#include <dlfcn.h>

#include <mutex>

namespace {

const uint32_t kEngineId = MyStaticInitialisator::GetUniqueIdentifier();

// A local static is made on first use, so a static initialiser in another unit can set the file
// name before this unit's own statics are ready.
std::mutex& FileNameLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out the shared string itself, so FileNameLock must be held for as long as the reference is
// used.
MyString& FileName()
{
    static MyString fileName("libpq.so.5");
    return fileName;
}

// Resolves `name` into `target`; the first failure ends the build, so later names are not
// tried.
template <class F>
void Resolve(void* library, const char* name, F& target)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        throw MyException("PostgresqlEngineBuilder", "ctor",
                          MyString("Unable to load symbol %s from libpq.dll", name));
    // The cast is unchecked: F comes from the member passed in, so the compiler cannot notice a
    // name paired with the wrong member. On a missing symbol the throw above leaves `target` as it
    // was.
    target = reinterpret_cast<F>(symbol);
}

}  // namespace

std::atomic<PostgresqlEngineBuilder*> PostgresqlEngineBuilder::s_built{nullptr};

void PostgresqlEngineBuilder::SetLibraryFileName(const MyString& fileName)
{
    std::lock_guard<std::mutex> guard(FileNameLock());
    MyString copy = fileName;
    copy.DeepCopy();
    FileName() = copy;
}

MyString PostgresqlEngineBuilder::GetLibraryFileName()
{
    // The lock is held until the copy is complete, and the result goes out by value, so no
    // reference to the shared string leaves this function.
    std::lock_guard<std::mutex> guard(FileNameLock());
    MyString copy = FileName();
    copy.DeepCopy();
    return copy;
}

PostgresqlEngineBuilder::PostgresqlEngineBuilder()
{
    // A local copy keeps the characters alive for dlopen without holding the name's lock while the
    // library loads.
    const MyString fileName = GetLibraryFileName();
    // RTLD_LOCAL: the library's names must not leak into the lookups of other libraries.
    m_library = dlopen(fileName.GetCString(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds the library's undefined functions during dlopen, so a dependency that cannot
    // be bound shows up here as null and not in the middle of a later call.
    if (m_library == nullptr)
        throw MyException("PostgresqlEngineBuilder", "ctor", "Unable to load libpq.dll");
    // A failed build keeps the library loaded: it is never unloaded, and a later build gets
    // the same handle back from the loader.
    Resolve(m_library, "PQsetdbLogin", m_setdbLogin);
    // Names passed to Resolve are required: a missing one throws, which is why their forwarders
    // call the pointer without a null test.
    Resolve(m_library, "PQstatus", m_status);
    Resolve(m_library, "PQfinish", m_finish);
    Resolve(m_library, "PQexec", m_exec);
    Resolve(m_library, "PQresultStatus", m_resultStatus);
    Resolve(m_library, "PQnfields", m_nfields);
    Resolve(m_library, "PQfname", m_fname);
    Resolve(m_library, "PQntuples", m_ntuples);
    Resolve(m_library, "PQgetvalue", m_getvalue);
    Resolve(m_library, "PQresultErrorMessage", m_resultErrorMessage);
    Resolve(m_library, "PQclear", m_clear);
    // Optional: without it a refused connection only names no reason.
    m_errorMessage = reinterpret_cast<decltype(m_errorMessage)>(dlsym(m_library, "PQerrorMessage"));
    // From here null marks an absent function and does not stop the build, so each forwarder of an
    // optional function needs a fallback.
    m_resultErrorField = reinterpret_cast<decltype(m_resultErrorField)>(dlsym(m_library, "PQresultErrorField"));
    m_cmdTuples = reinterpret_cast<decltype(m_cmdTuples)>(dlsym(m_library, "PQcmdTuples"));
    m_pingParams = reinterpret_cast<decltype(m_pingParams)>(dlsym(m_library, "PQpingParams"));
    m_cmdStatus = reinterpret_cast<decltype(m_cmdStatus)>(dlsym(m_library, "PQcmdStatus"));
    m_sendQuery = reinterpret_cast<decltype(m_sendQuery)>(dlsym(m_library, "PQsendQuery"));
    m_consumeInput = reinterpret_cast<decltype(m_consumeInput)>(dlsym(m_library, "PQconsumeInput"));
    m_isBusy = reinterpret_cast<decltype(m_isBusy)>(dlsym(m_library, "PQisBusy"));
    m_getResult = reinterpret_cast<decltype(m_getResult)>(dlsym(m_library, "PQgetResult"));
    m_socket = reinterpret_cast<decltype(m_socket)>(dlsym(m_library, "PQsocket"));
    // All five or none: with PQsendQuery present but PQsocket absent, m_sendQuery is cleared too,
    // and HasAnswerWait, which tests only that pointer, returns false.
    if (m_sendQuery == nullptr || m_consumeInput == nullptr || m_isBusy == nullptr || m_getResult == nullptr ||
        m_socket == nullptr)
        m_sendQuery = nullptr, m_consumeInput = nullptr, m_isBusy = nullptr, m_getResult = nullptr, m_socket = nullptr;
    m_getCancel = reinterpret_cast<decltype(m_getCancel)>(dlsym(m_library, "PQgetCancel"));
    m_freeCancel = reinterpret_cast<decltype(m_freeCancel)>(dlsym(m_library, "PQfreeCancel"));
    m_cancel = reinterpret_cast<decltype(m_cancel)>(dlsym(m_library, "PQcancel"));
    // Without PQfreeCancel a cancel object could not be released, so a partial set is dropped
    // whole.
    if (m_getCancel == nullptr || m_freeCancel == nullptr || m_cancel == nullptr)
        m_getCancel = nullptr, m_freeCancel = nullptr, m_cancel = nullptr;
    m_putCopyEnd = reinterpret_cast<decltype(m_putCopyEnd)>(dlsym(m_library, "PQputCopyEnd"));
    m_getCopyData = reinterpret_cast<decltype(m_getCopyData)>(dlsym(m_library, "PQgetCopyData"));
    m_freemem = reinterpret_cast<decltype(m_freemem)>(dlsym(m_library, "PQfreemem"));
    // PQgetCopyData allocates buffers that PQfreemem must release, so neither is offered alone.
    if (m_putCopyEnd == nullptr || m_getCopyData == nullptr || m_freemem == nullptr)
        m_putCopyEnd = nullptr, m_getCopyData = nullptr, m_freemem = nullptr;
    m_transactionStatus = reinterpret_cast<decltype(m_transactionStatus)>(dlsym(m_library, "PQtransactionStatus"));
    m_setnonblocking = reinterpret_cast<decltype(m_setnonblocking)>(dlsym(m_library, "PQsetnonblocking"));
    m_flush = reinterpret_cast<decltype(m_flush)>(dlsym(m_library, "PQflush"));
    // A connection set nonblocking may keep unsent bytes queued, and PQflush is what pushes them
    // out, hence the pair.
    if (m_setnonblocking == nullptr || m_flush == nullptr)
        m_setnonblocking = nullptr, m_flush = nullptr;
    // Must stay last: the release store pairs with the acquire load in GetEngine, so a thread that
    // sees the pointer also sees every member filled in above. A constructor that throws never
    // gets here, and no half-resolved engine is published.
    s_built.store(this, std::memory_order_release);
}

PostgresqlEngineBuilder::~PostgresqlEngineBuilder()
{
    // Later GetEngine calls then go to the registry and not to a dead object. There is no dlclose,
    // so function pointers already handed out stay callable.
    s_built.store(nullptr, std::memory_order_release);
}

PostgresqlEngineBuilder& PostgresqlEngineBuilder::GetEngine()
{
    if (PostgresqlEngineBuilder* built = s_built.load(std::memory_order_acquire))
        return *built;
    // Reached before the first build has finished, after a failed one and after the destructor has
    // run; several threads may arrive here at once.
    return MyStaticInitialisator::GetContainer<PostgresqlEngineBuilder>(kEngineId,
                                                                       "PostgresqlEngineBuilder");
}

// As in the other forwarders, GetEngine may have to build first, so even a plain call can throw
// before the library is entered.
PGconn* PostgresqlEngineBuilder::PQsetdbLogin(const char* host, const char* port,
                                              const char* options, const char* tty,
                                              const char* databaseName, const char* login,
                                              const char* password)
{
    return GetEngine().m_setdbLogin(host, port, options, tty, databaseName, login, password);
}

ConnStatusType PostgresqlEngineBuilder::PQstatus(const PGconn* connection)
{
    return GetEngine().m_status(connection);
}

void PostgresqlEngineBuilder::PQfinish(PGconn* connection)
{
    GetEngine().m_finish(connection);
}

PGresult* PostgresqlEngineBuilder::PQexec(PGconn* connection, const char* query)
{
    return GetEngine().m_exec(connection, query);
}

ExecStatusType PostgresqlEngineBuilder::PQresultStatus(const PGresult* result)
{
    return GetEngine().m_resultStatus(result);
}

int PostgresqlEngineBuilder::PQnfields(const PGresult* result)
{
    return GetEngine().m_nfields(result);
}

char* PostgresqlEngineBuilder::PQfname(const PGresult* result, int column)
{
    return GetEngine().m_fname(result, column);
}

int PostgresqlEngineBuilder::PQntuples(const PGresult* result)
{
    return GetEngine().m_ntuples(result);
}

// The text belongs to the result and is gone after PQclear. An SQL NULL also comes back as an
// empty string.
char* PostgresqlEngineBuilder::PQgetvalue(const PGresult* result, int row, int column)
{
    return GetEngine().m_getvalue(result, row, column);
}

const char* PostgresqlEngineBuilder::PQerrorMessage(const PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_errorMessage != nullptr ? engine.m_errorMessage(connection) : "";
}

char* PostgresqlEngineBuilder::PQresultErrorField(const PGresult* result, int field)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_resultErrorField != nullptr ? engine.m_resultErrorField(result, field) : nullptr;
}

char* PostgresqlEngineBuilder::PQcmdTuples(PGresult* result)
{
    // The return type is a non-const char*, which a literal cannot supply. The array is static so
    // that it outlives the call; all callers share it, so it must not be written to.
    static char none[] = "";
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_cmdTuples != nullptr ? engine.m_cmdTuples(result) : none;
}

PGPing PostgresqlEngineBuilder::PQpingParams(const char* const* keywords, const char* const* values,
                                             int expandDatabaseName)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    // The library gives the same value for unusable parameters, so a caller cannot tell those from
    // an absent function.
    return engine.m_pingParams != nullptr ? engine.m_pingParams(keywords, values, expandDatabaseName)
                                          : PQPING_NO_ATTEMPT;
}

char* PostgresqlEngineBuilder::PQcmdStatus(PGresult* result)
{
    static char none[] = "";
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_cmdStatus != nullptr ? engine.m_cmdStatus(result) : none;
}

bool PostgresqlEngineBuilder::HasAnswerWait()
{
    return GetEngine().m_sendQuery != nullptr;
}

int PostgresqlEngineBuilder::PQsendQuery(PGconn* connection, const char* query)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_sendQuery != nullptr ? engine.m_sendQuery(connection, query) : 0;
}

int PostgresqlEngineBuilder::PQconsumeInput(PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_consumeInput != nullptr ? engine.m_consumeInput(connection) : 0;
}

int PostgresqlEngineBuilder::PQisBusy(PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    // Zero means not busy, so a loop that waits while busy ends at once; PQgetResult then returns
    // null, the usual sign that no results remain.
    return engine.m_isBusy != nullptr ? engine.m_isBusy(connection) : 0;
}

PGresult* PostgresqlEngineBuilder::PQgetResult(PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_getResult != nullptr ? engine.m_getResult(connection) : nullptr;
}

int PostgresqlEngineBuilder::PQsocket(const PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_socket != nullptr ? engine.m_socket(connection) : -1;
}

bool PostgresqlEngineBuilder::HasCancel()
{
    return GetEngine().m_cancel != nullptr;
}

PGcancel* PostgresqlEngineBuilder::PQgetCancel(PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_getCancel != nullptr ? engine.m_getCancel(connection) : nullptr;
}

void PostgresqlEngineBuilder::PQfreeCancel(PGcancel* cancel)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    // Without the group PQgetCancel gives out only null, so skipping the call leaves nothing
    // unreleased.
    if (engine.m_freeCancel != nullptr)
        engine.m_freeCancel(cancel);
}

PostgresqlEngineBuilder::CancelFunctions PostgresqlEngineBuilder::GetCancelFunctions()
{
    const PostgresqlEngineBuilder& engine = GetEngine();
    // Filled by position: the order must match `send`, `free` in the struct. Both are null or
    // neither is.
    return {engine.m_cancel, engine.m_freeCancel};
}

PostgresqlEngineBuilder::ConnectFunctions PostgresqlEngineBuilder::GetConnectFunctions()
{
    const PostgresqlEngineBuilder& engine = GetEngine();
    // Both functions are required ones, so unlike the cancel pair these are never null.
    return {engine.m_setdbLogin, engine.m_finish};
}

int PostgresqlEngineBuilder::PQcancel(PGcancel* cancel, char* errorBuffer, int errorBufferSize)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    // The fallback leaves errorBuffer untouched, so a caller that reads it after a 0 must have
    // initialised it.
    return engine.m_cancel != nullptr ? engine.m_cancel(cancel, errorBuffer, errorBufferSize) : 0;
}

bool PostgresqlEngineBuilder::HasCopyEnd()
{
    return GetEngine().m_putCopyEnd != nullptr;
}

int PostgresqlEngineBuilder::PQputCopyEnd(PGconn* connection, const char* errorMessage)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_putCopyEnd != nullptr ? engine.m_putCopyEnd(connection, errorMessage) : -1;
}

int PostgresqlEngineBuilder::PQgetCopyData(PGconn* connection, char** buffer, int async)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    // The fallback is -2, the library's error value, because -1 would mean that the copy had ended
    // normally. `buffer` is not written in that case.
    return engine.m_getCopyData != nullptr ? engine.m_getCopyData(connection, buffer, async) : -2;
}

void PostgresqlEngineBuilder::PQfreemem(void* pointer)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    if (engine.m_freemem != nullptr)
        engine.m_freemem(pointer);
}

PGTransactionStatusType PostgresqlEngineBuilder::PQtransactionStatus(const PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_transactionStatus != nullptr ? engine.m_transactionStatus(connection) : PQTRANS_UNKNOWN;
}

bool PostgresqlEngineBuilder::HasSendWait()
{
    // Tested apart from HasAnswerWait: true here does not say that PQsendQuery is present.
    return GetEngine().m_flush != nullptr;
}

int PostgresqlEngineBuilder::PQsetnonblocking(PGconn* connection, int nonblocking)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    return engine.m_setnonblocking != nullptr ? engine.m_setnonblocking(connection, nonblocking) : -1;
}

int PostgresqlEngineBuilder::PQflush(PGconn* connection)
{
    PostgresqlEngineBuilder& engine = GetEngine();
    // Zero means nothing is left to send, so a loop that flushes until done ends at once when the
    // pair is absent.
    return engine.m_flush != nullptr ? engine.m_flush(connection) : 0;
}

char* PostgresqlEngineBuilder::PQresultErrorMessage(const PGresult* result)
{
    return GetEngine().m_resultErrorMessage(result);
}

void PostgresqlEngineBuilder::PQclear(PGresult* result)
{
    // Frees the result together with the strings PQfname and PQgetvalue returned from it, so copy
    // those first.
    GetEngine().m_clear(result);
}
