#pragma once

#include <atomic>

#include <libpq-fe.h>

#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

// The program's only way to the PostgreSQL client library. The library is not linked: it is
// loaded by the dynamic loader the first time one of the forwarding functions below is
// called, and its eleven functions are resolved by name. The program therefore starts, and
// works in local mode, on a machine without the client library.
//
// The engine is one object per process, kept in the singleton registry under the name
// "PostgresqlEngineBuilder" and built under the registry's lock, so two threads never build
// two. A failed build raises MyException ("PostgresqlEngineBuilder", "ctor", "Unable to load
// libpq.dll") when the library cannot be loaded, or ("PostgresqlEngineBuilder", "ctor",
// "Unable to load symbol <name> from libpq.dll") for the first function, in the order of the
// members below, that the library lacks. Nothing remains of a failed build: the next call
// tries again from the start. The library is never unloaded.
//
// Once built the engine never changes, and the forwarding functions may be called from any
// thread; serialising the use of one connection is the caller's task.
class PostgresqlEngineBuilder {
public:
    // The file given to the dynamic loader: "libpq.so.5" unless changed, a soname found in
    // the system's library folders (never relative to the working directory). A change takes
    // effect at the next build; an engine already built stays as it is.
    static void SetLibraryFileName(const MyString& fileName);
    static MyString GetLibraryFileName();

    // The engine, built on the first call; raises the build errors above.
    static PostgresqlEngineBuilder& GetEngine();

    // Forwarding functions: each fetches the engine and calls the library's function of the
    // same name with its arguments unchanged, returning its result unchanged.
    static PGconn* PQsetdbLogin(const char* host, const char* port, const char* options,
                                const char* tty, const char* databaseName, const char* login,
                                const char* password);
    static ConnStatusType PQstatus(const PGconn* connection);
    static void PQfinish(PGconn* connection);
    static PGresult* PQexec(PGconn* connection, const char* query);
    static ExecStatusType PQresultStatus(const PGresult* result);
    static int PQnfields(const PGresult* result);
    static char* PQfname(const PGresult* result, int column);
    static int PQntuples(const PGresult* result);
    static char* PQgetvalue(const PGresult* result, int row, int column);
    static char* PQresultErrorMessage(const PGresult* result);
    static void PQclear(PGresult* result);
    // The connection's last error; "" when the library lacks the function, which is the one
    // function that is not required (a twelfth, resolved after the others).
    static const char* PQerrorMessage(const PGconn* connection);
    // Optional as well, resolved after it: without them no error has a field (null) and no
    // command a row count ("").
    static char* PQresultErrorField(const PGresult* result, int field);
    static char* PQcmdTuples(PGresult* result);
    // Optional, resolved last: without it no server is asked whether it answers
    // (PQPING_NO_ATTEMPT).
    static PGPing PQpingParams(const char* const* keywords, const char* const* values, int expandDatabaseName);
    // Optional: without it no command has a tag ("").
    static char* PQcmdStatus(PGresult* result);
    // Optional as a group, resolved after it: with all five a caller can wait for an answer
    // with a time limit (HasAnswerWait); without them the forwarders answer as on a lost
    // connection (0, null, -1) and callers wait through PQexec.
    static bool HasAnswerWait();
    static int PQsendQuery(PGconn* connection, const char* query);
    static int PQconsumeInput(PGconn* connection);
    static int PQisBusy(PGconn* connection);
    static PGresult* PQgetResult(PGconn* connection);
    static int PQsocket(const PGconn* connection);
    // Optional as a group, resolved after them: with all three a statement under way can be
    // stopped from another thread (HasCancel); without them nothing is stopped (null, 0).
    static bool HasCancel();
    static PGcancel* PQgetCancel(PGconn* connection);
    static void PQfreeCancel(PGcancel* cancel);
    static int PQcancel(PGcancel* cancel, char* errorBuffer, int errorBufferSize);
    // The library's PQcancel and PQfreeCancel themselves (null without them), for a thread
    // that sends a stop and may outlive the engine's teardown: the library is never unloaded.
    struct CancelFunctions {
        decltype(&::PQcancel) send = nullptr;
        decltype(&::PQfreeCancel) free = nullptr;
    };
    static CancelFunctions GetCancelFunctions();
    // PQsetdbLogin and PQfinish themselves, for a thread that connects and may outlive the
    // engine's teardown, as the cancel functions above.
    struct ConnectFunctions {
        decltype(&::PQsetdbLogin) connect = nullptr;
        decltype(&::PQfinish) finish = nullptr;
    };
    static ConnectFunctions GetConnectFunctions();
    // Optional as a group, resolved last: with the three a COPY the server began can be ended
    // (HasCopyEnd); without them the forwarders answer as on a lost connection (-1, -2).
    static bool HasCopyEnd();
    static int PQputCopyEnd(PGconn* connection, const char* errorMessage);
    static int PQgetCopyData(PGconn* connection, char** buffer, int async);
    static void PQfreemem(void* pointer);
    // Optional: without it the connection's transaction state is unknown (PQTRANS_UNKNOWN).
    static PGTransactionStatusType PQtransactionStatus(const PGconn* connection);
    // Optional as a pair: with both a statement is queued and its bytes sent as the socket takes
    // them, the caller waiting (HasSendWait); without them PQsendQuery sends it whole, blocking
    // (PQsetnonblocking fails with -1, PQflush says all was sent with 0).
    static bool HasSendWait();
    static int PQsetnonblocking(PGconn* connection, int nonblocking);
    static int PQflush(PGconn* connection);

    ~PostgresqlEngineBuilder();
    PostgresqlEngineBuilder(const PostgresqlEngineBuilder&) = delete;
    PostgresqlEngineBuilder& operator=(const PostgresqlEngineBuilder&) = delete;

private:
    friend class MyStaticInitialisator::ContainerInstance<PostgresqlEngineBuilder>;

    // Built by the registry only. Loads and resolves; raises the build errors.
    PostgresqlEngineBuilder();

    // The resolved functions, in resolution order, then the library handle.
    decltype(&::PQsetdbLogin) m_setdbLogin = nullptr;
    decltype(&::PQstatus) m_status = nullptr;
    decltype(&::PQfinish) m_finish = nullptr;
    decltype(&::PQexec) m_exec = nullptr;
    decltype(&::PQresultStatus) m_resultStatus = nullptr;
    decltype(&::PQnfields) m_nfields = nullptr;
    decltype(&::PQfname) m_fname = nullptr;
    decltype(&::PQntuples) m_ntuples = nullptr;
    decltype(&::PQgetvalue) m_getvalue = nullptr;
    decltype(&::PQresultErrorMessage) m_resultErrorMessage = nullptr;
    decltype(&::PQclear) m_clear = nullptr;
    decltype(&::PQerrorMessage) m_errorMessage = nullptr;
    decltype(&::PQresultErrorField) m_resultErrorField = nullptr;
    decltype(&::PQcmdTuples) m_cmdTuples = nullptr;
    decltype(&::PQpingParams) m_pingParams = nullptr;
    decltype(&::PQcmdStatus) m_cmdStatus = nullptr;
    decltype(&::PQsendQuery) m_sendQuery = nullptr;
    decltype(&::PQconsumeInput) m_consumeInput = nullptr;
    decltype(&::PQisBusy) m_isBusy = nullptr;
    decltype(&::PQgetResult) m_getResult = nullptr;
    decltype(&::PQsocket) m_socket = nullptr;
    decltype(&::PQgetCancel) m_getCancel = nullptr;
    decltype(&::PQfreeCancel) m_freeCancel = nullptr;
    decltype(&::PQcancel) m_cancel = nullptr;
    decltype(&::PQputCopyEnd) m_putCopyEnd = nullptr;
    decltype(&::PQgetCopyData) m_getCopyData = nullptr;
    decltype(&::PQfreemem) m_freemem = nullptr;
    decltype(&::PQtransactionStatus) m_transactionStatus = nullptr;
    decltype(&::PQsetnonblocking) m_setnonblocking = nullptr;
    decltype(&::PQflush) m_flush = nullptr;
    void* m_library = nullptr;

    // The built engine while it lives, so that the forwarding functions of a statement's
    // many cells do not each take the registry's lock. Cleared by the destructor.
    static std::atomic<PostgresqlEngineBuilder*> s_built;
};
