#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"
#include "tests/Utilities/TestFolders.h"

namespace {

using namespace std::chrono_literals;
using Kind = DataBase::Failure::Kind;

// The exception lines as the log would get them, at every level, while alive.
class LoggedLines {
public:
    LoggedLines() : m_previous(MyException::SetLineWriter(&Write)) { Lines().clear(); }
    ~LoggedLines() { MyException::SetLineWriter(m_previous); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Write(const MyString& text) { Lines().emplace_back(text.GetCString()); }
    MyException::LineWriter m_previous;
};

// The engine on the test cluster, reached through a proxy that can fail the connection.
class PostgresqlFailures : public PostgresqlServerTest {
protected:
    void SetUp() override
    {
        PostgresqlServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        proxy = std::make_unique<LoopbackProxy>(Server().host.c_str(), Server().port);
        settings->port = proxy->Port();
        Admin().Run("CREATE TABLE patients (id integer PRIMARY KEY, name text)");
        Admin().Run("INSERT INTO patients VALUES (1, 'Dupont')");
    }
    void TearDown() override
    {
        PostgresqlServerTest::TearDown();
        proxy.reset();
    }

    // The kind of the failure `statement` raises; fails the test when it raises none.
    template <class Statement>
    Kind FailureOf(Statement&& statement, std::string* reason = nullptr)
    {
        try {
            statement();
        } catch (const DataBase::Failure& failure) {
            if (reason != nullptr)
                *reason = failure.GetReason().GetCString();
            return failure.GetKind();
        }
        ADD_FAILURE() << "nothing raised";
        return Kind::Engine;
    }
    std::string StoredName() { return Admin().Value("SELECT string_agg(name, ',' ORDER BY id) FROM patients"); }

    std::unique_ptr<LoopbackProxy> proxy;
};

// A write the server refuses, or one that waits on another session's lock past the lock
// timeout, is reported by its kind, with the server's own message alone for the user (no level, no
// CONTEXT line), the whole message in the log beside the statement; after the rollback nothing
// of it is stored and the next transaction runs as any other.
TEST_F(PostgresqlFailures, RefusedAndLockedWritesAreToldByKind)
{
    Admin().Run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN IF NEW.name = 'Refuse' THEN RAISE EXCEPTION 'nom refuse par le serveur'; END IF; "
                "RETURN NEW; END$$");
    Admin().Run("CREATE TRIGGER refuse BEFORE UPDATE ON patients FOR EACH ROW EXECUTE FUNCTION refuse()");
    struct Case {
        const char* name;
        const char* update;
        bool lockedByAnother;
        Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"trigger", "UPDATE patients SET name = 'Refuse' WHERE id = 1", false, Kind::Rejected,
         "nom refuse par le serveur"},
        {"constraint", "UPDATE patients SET id = NULL WHERE id = 1", false, Kind::Rejected, "null value"},
        {"another session's lock", "UPDATE patients SET name = 'Dupontel' WHERE id = 1", true, Kind::Busy,
         "lock timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminConnection other(Server(), DatabaseName());
        if (c.lockedByAnother) {
            other.Run("BEGIN");
            other.Run("SELECT name FROM patients WHERE id = 1 FOR UPDATE");
        }
        Db().BeginTransaction();
        const auto started = std::chrono::steady_clock::now();
        std::string reason;
        {
            LoggedLines logged;
            EXPECT_EQ(FailureOf([&] { Db().Execute(MyString("%s", c.update)); }, &reason), c.kind);
            bool inTheLog = false;
            for (const std::string& line : LoggedLines::Lines())
                inTheLog = inTheLog || (line.find(c.update) != std::string::npos &&
                                        line.find(c.reason) != std::string::npos);
            EXPECT_TRUE(inTheLog) << "the log lacks the statement and the server's words";
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.kind == Kind::Rejected && std::string(c.name) == "trigger") {
            EXPECT_EQ(reason, c.reason);
        }
        for (const char* detail : {"ERROR", "CONTEXT", "\n"})
            EXPECT_EQ(reason.find(detail), std::string::npos) << reason;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
        EXPECT_TRUE(Db().IsInTransaction());
        EXPECT_NO_THROW(Db().RollbackTransaction());
        EXPECT_FALSE(Db().IsInTransaction());
        if (c.lockedByAnother)
            other.Run("ROLLBACK");
        EXPECT_EQ(StoredName(), "Dupont");
        Db().BeginTransaction();
        Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
        Db().CommitTransaction();
        EXPECT_EQ(StoredName(), "Durand");
        Admin().Run("UPDATE patients SET name = 'Dupont'");
    }
}

TEST_F(PostgresqlFailures, TheChangeCountShowsAnUpdateOfARemovedRow)
{
    Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
    EXPECT_EQ(Db().GetLastChangeCount(), 1);
    Admin().Run("DELETE FROM patients");
    Db().Execute("UPDATE patients SET name = 'Dupont' WHERE id = 1");
    EXPECT_EQ(Db().GetLastChangeCount(), 0);
    Db().Execute("SELECT 1");
    EXPECT_EQ(Db().GetLastChangeCount(), -1);
}

// The server gone inside a transaction: that transaction is lost (nothing of it stored), its
// rollback sends nothing and cannot fail, and once the server answers again the next
// statement connects again, with the session's search path as it was, and tells the
// reconnection hook once.
TEST_F(PostgresqlFailures, AServerGoneAndBackIsConnectedAgainByTheNextStatement)
{
    static int reconnections;
    reconnections = 0;
    const PostgresqlDataBase::ReconnectionHook_t previous =
        PostgresqlDataBase::SetReconnectionHook([] { ++reconnections; });
    Admin().Run("CREATE SCHEMA practice");
    Admin().Run("CREATE TABLE practice.notes (v text)");
    Db().Execute("SET search_path TO practice");
    Db().BeginTransaction();
    Db().Execute("INSERT INTO notes VALUES ('written before the loss')");
    const uint64_t losses = PostgresqlDataBase::GetLossCount();
    proxy->SetDown(true);
    EXPECT_EQ(FailureOf([&] { Db().Execute("INSERT INTO notes VALUES ('after')"); }), Kind::Unreachable);
    EXPECT_EQ(PostgresqlDataBase::GetLossCount(), losses + 1);
    // The transaction stays the caller's until it ends it, and no statement may run in it.
    EXPECT_TRUE(Db().IsInTransaction());
    EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT 1"); }), Kind::Unreachable);
    EXPECT_NO_THROW(Db().RollbackTransaction());
    EXPECT_FALSE(Db().IsInTransaction());
    // Still away: each statement says so, and no loss is counted again.
    EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT 1"); }), Kind::Unreachable);
    EXPECT_EQ(FailureOf([&] { Db().BeginTransaction(); }), Kind::Unreachable);
    EXPECT_FALSE(Db().IsInTransaction());
    EXPECT_EQ(PostgresqlDataBase::GetLossCount(), losses + 1);
    EXPECT_EQ(reconnections, 0);

    proxy->SetDown(false);
    EXPECT_EQ(ToCells(Db().Execute("SELECT current_schema() AS s")).at(0).at(0).second, "practice");
    EXPECT_EQ(reconnections, 1);
    Db().BeginTransaction();
    Db().Execute("INSERT INTO notes VALUES ('after the return')");
    Db().CommitTransaction();
    EXPECT_EQ(Admin().Value("SELECT string_agg(v, ',') FROM practice.notes"), "after the return");
    EXPECT_EQ(reconnections, 1);
    PostgresqlDataBase::SetReconnectionHook(previous);
}

// A server restarted between two transactions costs nothing: the BEGIN that finds the
// connection dropped is sent again on a new one.
TEST_F(PostgresqlFailures, ATransactionBegunAfterARestartConnectsAgainAtOnce)
{
    Db().Execute("SELECT 1");
    proxy->SetDown(true);
    std::this_thread::sleep_for(100ms);  // the proxy drops its connections
    proxy->SetDown(false);
    EXPECT_NO_THROW(Db().BeginTransaction());
    Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
    Db().CommitTransaction();
    EXPECT_EQ(StoredName(), "Durand");
}

// A connection the server ended while the program was idle (a restart) costs nothing: the
// next read, write or transaction finds it gone before sending and runs on a new one.
TEST_F(PostgresqlFailures, AConnectionEndedWhileIdleCarriesTheNextStatement)
{
    static int reconnections;
    reconnections = 0;
    const PostgresqlDataBase::ReconnectionHook_t previous =
        PostgresqlDataBase::SetReconnectionHook([] { ++reconnections; });
    struct Case {
        const char* name;
        void (*run)(PostgresqlDataBase&);
        const char* stored;
    };
    const Case cases[] = {
        {"a write", [](PostgresqlDataBase& db) { db.Execute("UPDATE patients SET name = 'Durand' WHERE id = 1"); },
         "Durand"},
        {"a read",
         [](PostgresqlDataBase& db) {
             EXPECT_EQ(ToCells(db.Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
         },
         "Dupont"},
        {"a transaction",
         [](PostgresqlDataBase& db) {
             db.BeginTransaction();
             db.Execute("UPDATE patients SET name = 'Martin' WHERE id = 1");
             db.CommitTransaction();
         },
         "Martin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Admin().Run("UPDATE patients SET name = 'Dupont'");
        Db().Execute("SELECT 1");
        proxy->GoDown();
        proxy->SetDown(false);
        const int before = reconnections;
        EXPECT_NO_THROW(c.run(Db()));
        EXPECT_EQ(reconnections, before + 1);
        EXPECT_EQ(StoredName(), c.stored);
    }
    PostgresqlDataBase::SetReconnectionHook(previous);
}

// A server that keeps its connections open but stops answering is out of reach within
// seconds: a statement's answer held, a connection made again to it, and a COMMIT whose
// answer is lost followed by connections never answered. Once it answers again the next
// statement runs, and what it stored is there.
TEST_F(PostgresqlFailures, AServerGoneSilentIsOutOfReachWithinSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto timed = [&](auto&& statement, Kind& kind) {
        const auto start = Clock::now();
        kind = FailureOf(statement);
        return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
    };
    Kind kind = Kind::Engine;
    Db().Execute("SELECT 1");
    proxy->SetSilent(true);
    EXPECT_LT(timed([&] { Db().Execute("SELECT name FROM patients"); }, kind), 20s) << "an answer held";
    EXPECT_EQ(kind, Kind::Unreachable);
    EXPECT_LT(timed([&] { Db().Execute("SELECT 1"); }, kind), 10s) << "a connection made again";
    EXPECT_EQ(kind, Kind::Unreachable);
    EXPECT_LT(timed([&] { Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1"); }, kind), 10s)
        << "a write on a connection made again";
    EXPECT_EQ(kind, Kind::Unreachable);
    proxy->SetSilent(false);
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");

    Db().BeginTransaction();
    Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
    proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenSilent);
    EXPECT_LT(timed([&] { Db().CommitTransaction(); }, kind), 20s) << "a COMMIT's answer lost";
    EXPECT_EQ(kind, Kind::OutcomeUnknown);
    EXPECT_FALSE(Db().IsInTransaction());
    proxy->SetSilent(false);
    EXPECT_EQ(StoredName(), "Durand");
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Durand");
}

// A COMMIT whose answer is lost is not taken for a rollback: connected again, the engine asks
// the server, and says stored, not stored, or (the server still away) not known, within its
// bound; one not known is read once the server answers again, and returned once.
TEST_F(PostgresqlFailures, ACommitWhoseAnswerIsLostIsReadBackFromTheServer)
{
    using Lost = PostgresqlDataBase::LostCommit;
    struct Case {
        const char* name;
        LoopbackProxy::Commit commit;
        bool raises;
        Kind kind;
        const char* stored;
        Lost whileAway;
        Lost once;
    };
    const Case cases[] = {
        {"answer lost", LoopbackProxy::Commit::DropAnswer, false, Kind::Engine, "Durand", Lost::None, Lost::None},
        {"lost before the server", LoopbackProxy::Commit::DropBeforeServer, true, Kind::Unreachable, "Dupont",
         Lost::None, Lost::None},
        {"answer lost, server away", LoopbackProxy::Commit::DropAnswerThenDown, true, Kind::OutcomeUnknown, "Durand",
         Lost::Unknown, Lost::Stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Admin().Run("UPDATE patients SET name = 'Dupont'");
        Db().BeginTransaction();
        Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
        proxy->SetCommit(c.commit);
        const auto started = std::chrono::steady_clock::now();
        if (c.raises) {
            EXPECT_EQ(FailureOf([&] { Db().CommitTransaction(); }), c.kind);
        } else {
            EXPECT_NO_THROW(Db().CommitTransaction());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10500ms);
        EXPECT_FALSE(Db().IsInTransaction());
        EXPECT_EQ(StoredName(), c.stored);
        EXPECT_EQ(Db().ReadLostCommit(), c.whileAway);
        proxy->SetDown(false);
        EXPECT_EQ(Db().ReadLostCommit(), c.once);
        EXPECT_EQ(Db().ReadLostCommit(), Lost::None);
        EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, c.stored);
    }
}

// Mended: while a lost COMMIT's outcome was read (connecting again to a server that accepts the
// connection and never answers), the wait hook heard nothing, so that no box said the program
// waited. It is told throughout, on the COMMIT's thread, never silent past a tick or two, and
// ended once; the reading stays within its bound.
TEST_F(PostgresqlFailures, ALostCommitsReadingKeepsTheWaitToldWithinItsBound)
{
    using Clock = std::chrono::steady_clock;
    struct Told {
        std::mutex lock;
        std::vector<std::pair<Clock::time_point, int>> calls;
        std::thread::id thread;
        bool otherThread = false;
    };
    static Told told;
    told.calls.clear();
    told.thread = std::this_thread::get_id();
    const PostgresqlDataBase::WaitHook_t previous = PostgresqlDataBase::SetWaitHook([](PostgresqlDataBase&, int waitedMs) {
        std::lock_guard<std::mutex> held(told.lock);
        if (std::this_thread::get_id() != told.thread)
            told.otherThread = true;
        told.calls.emplace_back(Clock::now(), waitedMs);
    });
    Db().BeginTransaction();
    Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
    proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenSilent);
    const auto started = Clock::now();
    EXPECT_EQ(FailureOf([&] { Db().CommitTransaction(); }), Kind::OutcomeUnknown);
    const auto ended = Clock::now();
    PostgresqlDataBase::SetWaitHook(previous);
    proxy->SetSilent(false);
    EXPECT_LT(ended - started, 10500ms);
    EXPECT_FALSE(told.otherThread);
    ASSERT_GE(told.calls.size(), 2u) << "the reading told nothing";
    EXPECT_EQ(told.calls.back().second, -1);
    EXPECT_EQ(std::count_if(told.calls.begin(), told.calls.end(), [](const auto& call) { return call.second < 0; }), 1);
    EXPECT_LT(told.calls.front().first - started, 1500ms);
    for (size_t i = 1; i < told.calls.size(); ++i)
        EXPECT_LT(told.calls[i].first - told.calls[i - 1].first, 750ms) << "silent before call " << i;
    EXPECT_LT(ended - told.calls.back().first, 500ms);
    EXPECT_EQ(StoredName(), "Durand");
    EXPECT_EQ(Db().ReadLostCommit(), PostgresqlDataBase::LostCommit::Stored);
    Admin().Run("UPDATE patients SET name = 'Dupont'");
}

// The COMMIT is read from the server's own answer. A role that may not ask the transaction's
// id (as on a server before 10) stores what it wrote; a transaction in which a statement
// failed, its failure caught, is answered ROLLBACK and raises, nothing of it stored; a lost
// answer whose transaction could not be named is not known stored or not.
TEST_F(PostgresqlFailures, ACommitIsStoredOnlyWhenTheServerSaysCommit)
{
    const std::string role = DatabaseName() + "_writer";
    Admin().Run("CREATE ROLE " + role + " LOGIN PASSWORD 'writer'");
    Admin().Run("GRANT SELECT, UPDATE ON patients TO " + role);
    Admin().Run("CREATE TABLE codes (code integer UNIQUE)");
    Admin().Run("INSERT INTO codes VALUES (1)");
    Admin().Run("GRANT SELECT, INSERT ON codes TO " + role);
    settings->user = role;
    settings->password = "writer";
    struct Case {
        const char* name;
        bool mayNameTransaction;
        bool failedStatement;
        LoopbackProxy::Commit commit;
        bool raises;
        Kind kind;
        const char* stored;
    };
    const Case cases[] = {
        {"no right to name it", false, false, LoopbackProxy::Commit::Pass, false, Kind::Engine, "Durand"},
        {"a caught failure", true, true, LoopbackProxy::Commit::Pass, true, Kind::RolledBack, "Dupont"},
        {"both", false, true, LoopbackProxy::Commit::Pass, true, Kind::RolledBack, "Dupont"},
        {"answer lost, not named", false, false, LoopbackProxy::Commit::DropAnswer, true, Kind::OutcomeUnknown,
         "Durand"},
        {"answer lost after a caught failure", true, true, LoopbackProxy::Commit::DropAnswer, true,
         Kind::Unreachable, "Dupont"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Admin().Run(std::string(c.mayNameTransaction ? "GRANT" : "REVOKE") +
                    " EXECUTE ON FUNCTION txid_current_if_assigned() " + (c.mayNameTransaction ? "TO" : "FROM") +
                    " PUBLIC");
        Admin().Run("UPDATE patients SET name = 'Dupont'");
        Db().BeginTransaction();
        Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
        if (c.failedStatement) {
            EXPECT_EQ(FailureOf([&] { Db().Execute("INSERT INTO codes VALUES (1)"); }), Kind::Rejected);
        }
        proxy->SetCommit(c.commit);
        if (c.raises) {
            EXPECT_EQ(FailureOf([&] { Db().CommitTransaction(); }), c.kind);
        } else {
            EXPECT_NO_THROW(Db().CommitTransaction());
        }
        proxy->SetCommit(LoopbackProxy::Commit::Pass);
        EXPECT_FALSE(Db().IsInTransaction());
        EXPECT_EQ(StoredName(), c.stored);
        // The session goes on: the next transaction is stored.
        Db().BeginTransaction();
        Db().Execute("UPDATE patients SET name = name WHERE id = 1");
        EXPECT_NO_THROW(Db().CommitTransaction());
    }
    Admin().Run("GRANT EXECUTE ON FUNCTION txid_current_if_assigned() TO PUBLIC");
    Admin().Run("DROP OWNED BY " + role);
    Admin().Run("DROP ROLE " + role);
}

// Only a statement known to change nothing is sent again when the connection drops under its
// answer: a SELECT that writes (through a function) is stored once and raises, a read the
// program built is answered on a new connection.
TEST_F(PostgresqlFailures, OnlyAReadIsSentAgainAfterALostAnswer)
{
    Admin().Run("CREATE TABLE visits (patient integer)");
    Admin().Run("CREATE FUNCTION add_visit(p integer) RETURNS integer LANGUAGE sql AS "
                "$$INSERT INTO visits VALUES (p) RETURNING patient$$");
    struct Case {
        const char* name;
        const char* statement;
        bool builtRead;
        bool raises;
        const char* visits;
    };
    const Case cases[] = {
        {"a SELECT that writes", "SELECT add_visit(1)", false, true, "1"},
        {"a SELECT the program built to read", "SELECT count(*) AS n FROM visits", true, false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db().Execute("SELECT 1");
        proxy->DropAround(LoopbackProxy::Commit::DropAnswer, c.statement);
        const MyString statement("%s", c.statement);
        if (c.raises) {
            EXPECT_EQ(FailureOf([&] { Db().Execute(statement); }), Kind::Unreachable);
        } else {
            EXPECT_EQ(ToCells(Db().Execute(PostgresqlDataBase::Read(statement))).at(0).at(0).second, "1");
        }
        proxy->SetCommit(LoopbackProxy::Commit::Pass);
        EXPECT_EQ(Admin().Value("SELECT count(*) FROM visits"), c.visits);
    }
}

// A COPY to or from the client ends at once, refused with its reason, whatever its size: the
// connection goes on (no loss, no reconnection) and nothing of it is stored.
TEST_F(PostgresqlFailures, ACopyIsEndedAndRefusedAtOnce)
{
    static int reconnections;
    reconnections = 0;
    const PostgresqlDataBase::ReconnectionHook_t previous =
        PostgresqlDataBase::SetReconnectionHook([] { ++reconnections; });
    const char* const statements[] = {
        "COPY patients TO STDOUT",
        "COPY (SELECT i, repeat('x', 100) FROM generate_series(1, 200000) AS i) TO STDOUT",
        "COPY patients FROM STDIN",
        "COPY patients TO STDOUT; COPY patients FROM STDIN",
    };
    const uint64_t losses = PostgresqlDataBase::GetLossCount();
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        const auto started = std::chrono::steady_clock::now();
        std::string reason;
        EXPECT_EQ(FailureOf([&] { Db().Execute(MyString("%s", statement)); }, &reason), Kind::Rejected);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        EXPECT_NE(reason.find("COPY"), std::string::npos) << reason;
        EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
    }
    EXPECT_EQ(Admin().Value("SELECT count(*) FROM patients"), "1");
    EXPECT_EQ(PostgresqlDataBase::GetLossCount(), losses);
    EXPECT_EQ(reconnections, 0);
    PostgresqlDataBase::SetReconnectionHook(previous);
}

// A COPY TO STDOUT in a text of other statements: what is raised says whether the text's
// writes are in force, as the rows stored show. Ran (the COPY read to its end and nothing
// failed, or a COMMIT of the text's own stored what came before): never a refusal. Undone (a
// COPY FROM STDIN, or another failure, ending the text): refused, nothing stored.
TEST_F(PostgresqlFailures, ACopyInATextIsToldAsRefusedOnlyWhenNothingOfTheTextIsInForce)
{
    struct Case {
        const char* text;
        bool inTransaction;
        bool ran;
        const char* stored;
    };
    const Case cases[] = {
        {"INSERT INTO patients VALUES (2, 'Martin'); COPY patients TO STDOUT", false, true, "Dupont,Martin"},
        {"COPY patients TO STDOUT; INSERT INTO patients VALUES (2, 'Martin')", false, true, "Dupont,Martin"},
        {"INSERT INTO patients VALUES (2, 'Martin'); COPY patients TO STDOUT", true, true, "Dupont,Martin"},
        {"INSERT INTO patients VALUES (2, 'Martin'); COPY patients FROM STDIN", false, false, "Dupont"},
        {"INSERT INTO patients VALUES (2, 'Martin'); COPY patients TO STDOUT; SELECT 1/0", false, false, "Dupont"},
        {"INSERT INTO patients VALUES (2, 'Martin'); COMMIT; COPY patients FROM STDIN", false, true, "Dupont,Martin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.inTransaction ? " (in a transaction)" : ""));
        Admin().Run("DELETE FROM patients WHERE id <> 1");
        if (c.inTransaction)
            Db().BeginTransaction();
        bool ran = false;
        Kind kind = Kind::Engine;
        try {
            Db().Execute(MyString("%s", c.text));
            ADD_FAILURE() << "nothing raised";
        } catch (const PostgresqlDataBase::CopyRowsDropped& dropped) {
            ran = true;
            kind = dropped.GetKind();
        } catch (const DataBase::Failure& failure) {
            kind = failure.GetKind();
        }
        if (c.inTransaction)
            Db().CommitTransaction();
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(kind == Kind::Rejected, !c.ran);
        EXPECT_EQ(StoredName(), c.stored);
        // The session goes on.
        EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients WHERE id = 1")).at(0).at(0).second, "Dupont");
    }
}

// A live server is waited for however long it takes: a statement that runs past the silence
// bound, and an answer that keeps arriving past it over a slow line, are read to their end.
TEST_F(PostgresqlFailures, ALiveServerIsWaitedForHoweverLongItsAnswerTakes)
{
    struct Case {
        const char* name;
        uint32_t rate;
        const char* statement;
        size_t length;
        const char* start;
    };
    const Case cases[] = {
        {"a statement running 13 s", 0, "SELECT pg_sleep(13)::text || 'done' AS v", 4, "done"},
        {"7 MB at 500 kB a second", 500000, "SELECT repeat('x', 7000000) AS v", 7000000, "xxxx"},
    };
    const uint64_t losses = PostgresqlDataBase::GetLossCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy->SetRate(c.rate);
        const auto started = std::chrono::steady_clock::now();
        const auto rows = ToCells(Db().Execute(MyString("%s", c.statement)));
        EXPECT_GT(std::chrono::steady_clock::now() - started, 12s);
        proxy->SetRate(0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].second.size(), c.length);
        EXPECT_EQ(rows[0][0].second.substr(0, 4), c.start);
    }
    EXPECT_EQ(PostgresqlDataBase::GetLossCount(), losses);
}

std::atomic<int> waitsTold{0};
std::atomic<int> waitsEnded{0};

// A statement the server cancels raises as cancelled, never as out of reach: a limit the caller
// set, a stop asked from another thread, a stop asked from the wait hook; the last two also while
// the statement is still on its way to the server, which drops a request that comes before it
// has read the statement (the stop is sent again while the answer waits). The session goes on.
TEST_F(PostgresqlFailures, AStatementTheServerCancelsIsToldAsCancelled)
{
    enum class Stop { CallersLimit, OtherThread, WaitHook };
    struct Case {
        const char* name;
        Stop stop;
        // How long the statement takes to reach the server.
        std::chrono::milliseconds onItsWay;
    };
    const Case cases[] = {
        {"the caller's statement_timeout", Stop::CallersLimit, 0ms},
        {"Cancel from another thread", Stop::OtherThread, 0ms},
        {"Cancel from the wait hook", Stop::WaitHook, 0ms},
        {"Cancel from another thread before the server has read the statement", Stop::OtherThread, 1s},
        {"Cancel from the wait hook before the server has read the statement", Stop::WaitHook, 2s},
    };
    EXPECT_FALSE(Db().Cancel()) << "nothing runs";
    const uint64_t losses = PostgresqlDataBase::GetLossCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool held = c.onItsWay != 0ms;
        waitsTold = 0;
        waitsEnded = 0;
        std::thread stopper;
        std::atomic<bool> stopped{false};
        if (c.stop == Stop::CallersLimit)
            Db().Execute("SET statement_timeout TO '500ms'");
        proxy->HoldQueries(c.onItsWay);
        if (c.stop == Stop::OtherThread)
            stopper = std::thread([&] {
                // Refused while nothing runs: asked again until the statement is sent, however
                // late a loaded machine sends it; at once when the statement is still held.
                const auto until = std::chrono::steady_clock::now() + 10s;
                if (!held)
                    std::this_thread::sleep_for(500ms);
                while (!(stopped = Db().Cancel()) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(held ? 1ms : 50ms);
            });
        PostgresqlDataBase::WaitHook_t previous = nullptr;
        if (c.stop == Stop::WaitHook)
            previous = PostgresqlDataBase::SetWaitHook([](PostgresqlDataBase& engine, int waitedMs) {
                if (waitedMs < 0) {
                    ++waitsEnded;
                    return;
                }
                EXPECT_GE(waitedMs, 1000);
                EXPECT_EQ(waitsEnded, 0) << "told after its end";
                if (++waitsTold == 2)
                    engine.Cancel();
            });
        const auto started = std::chrono::steady_clock::now();
        std::string reason;
        EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT pg_sleep(30)"); }, &reason), Kind::Cancelled);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s + c.onItsWay);
        proxy->HoldQueries(0ms);
        EXPECT_NE(reason.find("canceling statement"), std::string::npos) << reason;
        if (stopper.joinable()) {
            stopper.join();
            EXPECT_TRUE(stopped);
        }
        if (c.stop == Stop::WaitHook) {
            // Told on until the stop took: past the second call when the first request was dropped.
            const int told = waitsTold;
            if (held)
                EXPECT_GT(told, 2);
            else
                EXPECT_EQ(told, 2);
            EXPECT_EQ(waitsEnded, 1) << "the end of the wait is told once";
            // A statement answered within a second never reaches the hook (a loaded machine may
            // take this one past it).
            const auto quick = std::chrono::steady_clock::now();
            Db().Execute("SELECT pg_sleep(0.3)");
            if (std::chrono::steady_clock::now() - quick < 1s) {
                EXPECT_EQ(waitsTold, told);
                EXPECT_EQ(waitsEnded, 1);
            }
            PostgresqlDataBase::SetWaitHook(previous);
        }
        Db().Execute("SET statement_timeout TO 0");
        EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
    }
    EXPECT_EQ(PostgresqlDataBase::GetLossCount(), losses);
    EXPECT_STREQ(DataBase::Failure::WordsFor(Kind::Cancelled).cause, "Le serveur a mis trop de temps a repondre");
}

// What the wait hook saw of a stop asked from it, as the wait box asks it ("Interrompre").
struct StopFromTheHook {
    // The hook's call that asks the stop (0: none asked).
    int askAt = 2;
    int told = 0;
    bool asked = false;
    std::chrono::milliseconds cancelTook{0};
    // The longest time between two calls of the hook, and its last call.
    std::chrono::milliseconds longestGap{0};
    std::chrono::steady_clock::time_point last{};
    std::chrono::steady_clock::time_point askedAt{};

    static StopFromTheHook& Now()
    {
        static StopFromTheHook seen;
        return seen;
    }
    static void Hook(PostgresqlDataBase& engine, int waitedMs)
    {
        StopFromTheHook& seen = Now();
        const auto now = std::chrono::steady_clock::now();
        if (seen.last != std::chrono::steady_clock::time_point{})
            seen.longestGap =
                std::max(seen.longestGap, std::chrono::duration_cast<std::chrono::milliseconds>(now - seen.last));
        seen.last = waitedMs < 0 ? std::chrono::steady_clock::time_point{} : now;
        if (waitedMs < 0 || ++seen.told != seen.askAt)
            return;
        seen.askedAt = now;
        seen.asked = engine.Cancel();
        seen.cancelTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - now);
    }
};

// A stop asked from the wait hook (as the wait box's "Interrompre" asks it) returns at once and
// the wait goes on telling the hook, while the host takes the cancel connection and never answers:
// the statement answers at its own end, as the server cannot be told; the next statement goes on
// a new connection, so that the stop, reaching the server late, stops nothing after it (inside a
// transaction, the transaction's own statements go on on its connection).
TEST_F(PostgresqlFailures, AStopReturnsAtOnceWhileTheServerCannotBeTold)
{
    StopFromTheHook::Now() = StopFromTheHook{};
    const auto previous = PostgresqlDataBase::SetWaitHook(&StopFromTheHook::Hook);
    const std::string session = ToCells(Db().Execute("SELECT pg_backend_pid()")).at(0).at(0).second;
    proxy->HoldCancels(true);
    const auto started = std::chrono::steady_clock::now();
    const auto rows = ToCells(Db().Execute("SELECT pg_sleep(4)::text || 'done'"));
    const auto answered = std::chrono::steady_clock::now() - started;
    StopFromTheHook seen = StopFromTheHook::Now();
    EXPECT_EQ(rows.at(0).at(0).second, "done") << "answered at its own end";
    EXPECT_TRUE(seen.asked);
    EXPECT_LT(seen.cancelTook, 100ms) << "the stop does not wait for the server";
    EXPECT_LT(seen.longestGap, 1s) << "the wait goes on telling the hook";
    EXPECT_GE(answered, 4s);
    EXPECT_LT(answered, 7s);
    EXPECT_EQ(proxy->Cancels(), 1u) << "one request, still on its way";

    // The stop still on its way: the next statement waits for it a while, then goes on a new
    // session, told to the hook meanwhile.
    const auto next = std::chrono::steady_clock::now();
    EXPECT_NE(ToCells(Db().Execute("SELECT pg_backend_pid()")).at(0).at(0).second, session);
    EXPECT_LT(std::chrono::steady_clock::now() - next, 6s);
    // Released while a later statement runs, the old request stops nothing.
    std::thread release([&] {
        std::this_thread::sleep_for(500ms);
        proxy->HoldCancels(false);
    });
    EXPECT_EQ(ToCells(Db().Execute("SELECT pg_sleep(1.5)::text || 'done'")).at(0).at(0).second, "done");
    release.join();
    EXPECT_EQ(StopFromTheHook::Now().longestGap < 1s, true);

    // Inside a transaction the connection is kept: the next statement waits for the stop once,
    // the later ones not at all, and the transaction is stored; the first statement after it
    // goes on a new session at once.
    StopFromTheHook::Now() = StopFromTheHook{};
    proxy->HoldCancels(true);
    const std::string inside = ToCells(Db().Execute("SELECT pg_backend_pid()")).at(0).at(0).second;
    Db().BeginTransaction();
    Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1");
    EXPECT_EQ(ToCells(Db().Execute("SELECT pg_sleep(2)::text || 'done'")).at(0).at(0).second, "done");
    EXPECT_TRUE(StopFromTheHook::Now().asked);
    const auto timed = [&](const char* statement) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ToCells(Db().Execute(statement)).at(0).at(0).second, inside);
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(timed("SELECT pg_backend_pid()"), 2s) << "waited for the stop";
    EXPECT_LT(timed("SELECT pg_backend_pid()"), 1s) << "waited once";
    Db().CommitTransaction();
    EXPECT_EQ(StoredName(), "Durand");
    const auto after = std::chrono::steady_clock::now();
    EXPECT_NE(ToCells(Db().Execute("SELECT pg_backend_pid()")).at(0).at(0).second, inside);
    EXPECT_LT(std::chrono::steady_clock::now() - after, 2s);
    proxy->HoldCancels(false);
    PostgresqlDataBase::SetWaitHook(previous);
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Durand");
}

// A stop asked while a connection is made again, to a host that takes the connection and never
// answers: the wait ends at once, the statement that needed the connection fails as stopped,
// unsent, and once the host answers the next statement connects and runs.
TEST_F(PostgresqlFailures, AStopWhileConnectingAgainEndsTheWaitAtOnce)
{
    StopFromTheHook::Now() = StopFromTheHook{};
    StopFromTheHook::Now().askAt = 1;
    Db().Execute("SELECT 1");
    proxy->GoDown();
    proxy->SetDown(false);
    proxy->SetSilent(true);
    const auto previous = PostgresqlDataBase::SetWaitHook(&StopFromTheHook::Hook);
    const Kind kind = FailureOf([&] { Db().Execute("UPDATE patients SET name = 'Durand' WHERE id = 1"); });
    const auto ended = std::chrono::steady_clock::now();
    PostgresqlDataBase::SetWaitHook(previous);
    proxy->SetSilent(false);
    const StopFromTheHook seen = StopFromTheHook::Now();
    EXPECT_TRUE(seen.asked);
    EXPECT_EQ(kind, Kind::Cancelled);
    EXPECT_LT(ended - seen.askedAt, 1s);
    EXPECT_EQ(StoredName(), "Dupont");
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
}

// A statement that takes 6 s to stop (a function that catches the stop until 6 s after the
// first one came) costs the server a handful of cancel connections, resent with a back-off
// (0.5, 1, 2, 4 s ...), not one every half second.
TEST_F(PostgresqlFailures, AStopResentWithABackOffCostsTheServerLittle)
{
    Admin().Run(R"(CREATE FUNCTION stubborn() RETURNS text LANGUAGE plpgsql AS $$
DECLARE
    first timestamptz;
BEGIN
    LOOP
        BEGIN
            PERFORM pg_sleep(0.02);
        EXCEPTION WHEN query_canceled THEN
            first := coalesce(first, clock_timestamp());
        END;
        IF first IS NOT NULL AND clock_timestamp() > first + interval '6 s' THEN
            RAISE EXCEPTION 'stopped at last' USING ERRCODE = 'query_canceled';
        END IF;
        EXIT WHEN first IS NULL AND clock_timestamp() > statement_timestamp() + interval '30 s';
    END LOOP;
    RETURN 'never stopped';
END $$)");
    StopFromTheHook::Now() = StopFromTheHook{};
    const auto previous = PostgresqlDataBase::SetWaitHook(&StopFromTheHook::Hook);
    std::string reason;
    EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT stubborn()"); }, &reason), Kind::Cancelled);
    const auto stopped = std::chrono::steady_clock::now() - StopFromTheHook::Now().askedAt;
    PostgresqlDataBase::SetWaitHook(previous);
    EXPECT_NE(reason.find("stopped at last"), std::string::npos) << reason;
    EXPECT_GE(stopped, 6s);
    EXPECT_LT(stopped, 9s);
    // Sent at 0, 0.5, 1.5 and 3.5 s: the next would be at 7.5 s.
    EXPECT_GE(proxy->Cancels(), 2u) << "sent again";
    EXPECT_LE(proxy->Cancels(), 5u);
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
}


// As above with the postmaster stopped (SIGSTOP): the stop returns at once and the wait goes on;
// the statement answers at its own end, or as stopped once the postmaster goes on. It stops the
// whole cluster for seconds, so it runs only on a cluster of the test's own
// (KYL_TEST_PG_STOPPABLE=1), never beside other programs on the shared one.
TEST_F(PostgresqlFailures, AStopReturnsAtOnceWhileThePostmasterIsStopped)
{
    if (std::getenv("KYL_TEST_PG_STOPPABLE") == nullptr)
        GTEST_SKIP() << "needs a cluster of its own (KYL_TEST_PG_STOPPABLE=1)";
    const std::string file = Admin().Value("SELECT pg_read_file('postmaster.pid')");
    const pid_t postmaster = static_cast<pid_t>(std::stol(file.substr(0, file.find('\n'))));
    for (const bool goesOnMeanwhile : {false, true}) {
        SCOPED_TRACE(goesOnMeanwhile ? "the postmaster goes on while the statement runs" : "it goes on after");
        StopFromTheHook::Now() = StopFromTheHook{};
        const auto previous = PostgresqlDataBase::SetWaitHook(&StopFromTheHook::Hook);
        Db().Execute("SELECT 1");
        ASSERT_EQ(kill(postmaster, SIGSTOP), 0);
        struct GoOn {
            pid_t pid;
            ~GoOn() { kill(pid, SIGCONT); }
        } goOn{postmaster};
        std::thread later;
        if (goesOnMeanwhile)
            later = std::thread([&] {
                std::this_thread::sleep_for(2500ms);
                kill(postmaster, SIGCONT);
            });
        const auto started = std::chrono::steady_clock::now();
        Kind kind = Kind::Engine;
        try {
            EXPECT_EQ(ToCells(Db().Execute("SELECT pg_sleep(5)::text || 'done'")).at(0).at(0).second, "done");
        } catch (const DataBase::Failure& failure) {
            kind = failure.GetKind();
        }
        const auto took = std::chrono::steady_clock::now() - started;
        if (later.joinable())
            later.join();
        kill(postmaster, SIGCONT);
        const StopFromTheHook seen = StopFromTheHook::Now();
        EXPECT_TRUE(seen.asked);
        EXPECT_LT(seen.cancelTook, 100ms);
        EXPECT_LT(seen.longestGap, 1s);
        EXPECT_EQ(kind, goesOnMeanwhile ? Kind::Cancelled : Kind::Engine);
        EXPECT_LT(took, goesOnMeanwhile ? 4s : 7s);
        EXPECT_EQ(ToCells(Db().Execute("SELECT pg_sleep(1)::text || 'next'")).at(0).at(0).second, "next");
        PostgresqlDataBase::SetWaitHook(previous);
    }
}

// A statement larger than the socket takes, sent to a server process that stopped reading it:
// the wait is told from its first second, as a silent answer's is, and the statement goes on
// once the server reads again.
TEST_F(PostgresqlFailures, AStatementTheServerStopsReadingIsWaitedForAsASilentAnswer)
{
    // Straight to the server: the relay would take the bytes itself.
    settings->port = Server().port;
    const pid_t backend =
        static_cast<pid_t>(std::stol(ToCells(Db().Execute("SELECT pg_backend_pid()::text AS pid")).at(0).at(0).second));
    using Clock = std::chrono::steady_clock;
    static std::atomic<int64_t> firstToldMs;
    firstToldMs = -1;
    static Clock::time_point started;
    const PostgresqlDataBase::WaitHook_t previous = PostgresqlDataBase::SetWaitHook([](PostgresqlDataBase&, int waitedMs) {
        int64_t none = -1;
        if (waitedMs >= 0)
            firstToldMs.compare_exchange_strong(
                none, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    });
    ASSERT_EQ(kill(backend, SIGSTOP), 0);
    struct GoOn {
        pid_t pid;
        ~GoOn() { kill(pid, SIGCONT); }
    } goOn{backend};
    constexpr auto kStopped = 4s;
    std::thread later([&] {
        std::this_thread::sleep_for(kStopped);
        kill(backend, SIGCONT);
    });
    const std::string literal(32u << 20, 'x');
    const std::string statement = "SELECT length('" + literal + "')::text AS n";
    started = Clock::now();
    std::string length;
    try {
        length = ToCells(Db().Execute(MyString::OfBytes(statement.data(), static_cast<uint32_t>(statement.size()))))
                     .at(0)
                     .at(0)
                     .second;
    } catch (const MyException& error) {
        ADD_FAILURE() << error.GetDescription().GetCString();
    }
    later.join();
    PostgresqlDataBase::SetWaitHook(previous);
    EXPECT_EQ(length, std::to_string(literal.size()));
    EXPECT_GE(firstToldMs.load(), 0);
    EXPECT_LT(firstToldMs.load(), std::chrono::duration_cast<std::chrono::milliseconds>(kStopped).count());
}

// A save costs one round trip more than its own statements: the transaction's id is asked in
// one text before the COMMIT, whether or not the role may ask it.
TEST_F(PostgresqlFailures, ASaveCostsOneRoundTripMoreThanItsStatements)
{
    const std::string role = DatabaseName() + "_saver";
    Admin().Run("CREATE ROLE " + role + " LOGIN PASSWORD 'saver'");
    Admin().Run("GRANT SELECT, UPDATE ON patients TO " + role);
    settings->user = role;
    settings->password = "saver";
    struct Case {
        const char* name;
        bool mayNameTransaction;
        uint64_t roundTrips;
    };
    // BEGIN, the UPDATE, the id, COMMIT; a refused id is undone in one more.
    const Case cases[] = {{"the id asked", true, 4}, {"the id refused", false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Admin().Run(std::string(c.mayNameTransaction ? "GRANT" : "REVOKE") +
                    " EXECUTE ON FUNCTION txid_current_if_assigned() " + (c.mayNameTransaction ? "TO" : "FROM") +
                    " PUBLIC");
        Db().Execute("SELECT 1");
        const uint64_t before = proxy->Requests();
        Db().BeginTransaction();
        Db().Execute(MyString("UPDATE patients SET name = '%s' WHERE id = 1", c.name));
        Db().CommitTransaction();
        EXPECT_EQ(proxy->Requests() - before, c.roundTrips);
        EXPECT_EQ(StoredName(), c.name);
    }
    Admin().Run("GRANT EXECUTE ON FUNCTION txid_current_if_assigned() TO PUBLIC");
    Admin().Run("DROP OWNED BY " + role);
    Admin().Run("DROP ROLE " + role);
}

// A host given by name is looked up once and connected to by its address, the first time and
// again after a loss; a name the name service cannot give is refused within the lookup's bound.
TEST_F(PostgresqlFailures, AHostNameIsLookedUpOnceWithinItsBound)
{
    settings->host = "localhost";
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
    proxy->GoDown();
    proxy->SetDown(false);
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");

    auto unknown = NewSettings();
    unknown->host = "no-such-host.invalid";
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Unknown", TestSettings(unknown));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(PostgresqlDataBase::GetInstance("Unknown", ""), PostgresqlDataBase::ConnectionRefused);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// A name server of the test's own on UDP port 53 of a loopback address: silent (a socket never
// read), or answering each A question with the address set and every other question with no
// record, as a server of a zone holding the name only as IPv4 does.
class TestNameServer {
public:
    explicit TestNameServer(const char* address) : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(53);
        if (m_socket < 0 || inet_pton(AF_INET, address, &bound.sin_addr) != 1 ||
            bind(m_socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
            m_error = std::strerror(errno);
            return;
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestNameServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    TestNameServer(const TestNameServer&) = delete;
    TestNameServer& operator=(const TestNameServer&) = delete;

    // Why it could not be bound; empty once it serves.
    const std::string& Error() const { return m_error; }
    // The IPv4 address every A question gets from now on; empty: silent. With `only`, the
    // questions on other names are told the name does not exist, `late` after they came (the
    // resolver then asks for the next name of its search list).
    void Answer(const std::string& address, const std::string& only = std::string(),
                std::chrono::milliseconds late = std::chrono::milliseconds(0))
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_answer = address;
        m_only = only;
        m_late = late;
    }

private:
    void Serve()
    {
        struct Due {
            std::chrono::steady_clock::time_point at;
            std::vector<unsigned char> reply;
            sockaddr_in to;
        };
        std::vector<Due> due;
        while (!m_stop) {
            for (size_t d = 0; d < due.size();) {
                if (due[d].at > std::chrono::steady_clock::now()) {
                    ++d;
                    continue;
                }
                (void)sendto(m_socket, due[d].reply.data(), due[d].reply.size(), 0,
                             reinterpret_cast<const sockaddr*>(&due[d].to), sizeof due[d].to);
                due.erase(due.begin() + static_cast<std::ptrdiff_t>(d));
            }
            pollfd ready{m_socket, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            std::string answer;
            std::string only;
            std::chrono::milliseconds late{};
            {
                std::lock_guard<std::mutex> held(m_lock);
                answer = m_answer;
                only = m_only;
                late = m_late;
            }
            // Silent: the question stays unread, as on a host that drops it.
            if (answer.empty())
                continue;
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t count = recvfrom(m_socket, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (count < 17)
                continue;
            // The question: its name's labels, then its type and class.
            size_t end = 12;
            std::string name;
            while (end < static_cast<size_t>(count) && query[end] != 0) {
                if (!name.empty())
                    name += '.';
                name.append(reinterpret_cast<const char*>(query) + end + 1,
                            std::min<size_t>(query[end], static_cast<size_t>(count) - end - 1));
                end += query[end] + 1;
            }
            if (end + 5 > static_cast<size_t>(count))
                continue;
            end += 5;
            const bool isA = query[end - 4] == 0 && query[end - 3] == 1;
            std::vector<unsigned char> reply(query, query + end);
            reply[2] = static_cast<unsigned char>(0x80 | (query[2] & 0x01));
            reply[3] = 0x80;
            reply[6] = 0, reply[7] = isA ? 1 : 0;
            reply[8] = reply[9] = reply[10] = reply[11] = 0;
            if (isA) {
                in_addr address{};
                inet_pton(AF_INET, answer.c_str(), &address);
                const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4};
                reply.insert(reply.end(), record, record + sizeof record);
                const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
                reply.insert(reply.end(), bytes, bytes + 4);
            }
            if (only.empty() || name == only) {
                (void)sendto(m_socket, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
                continue;
            }
            // Another name: no such name, and no record.
            reply.resize(end);
            reply[3] = 0x83;
            reply[7] = 0;
            due.push_back({std::chrono::steady_clock::now() + late, reply, from});
        }
    }

    int m_socket;
    std::string m_error;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::string m_answer;
    std::string m_only;
    std::chrono::milliseconds m_late{0};
    std::thread m_thread;
};

// Runs `work` on a thread whose /etc/resolv.conf holds `configuration` (bound over the system's
// in a mount namespace of that thread, which the lookup threads it starts share): the rest of
// the process keeps the system's resolver. Empty, or why no such namespace can be made here.
template <class Work>
std::string WithResolver(const std::string& configuration, Work&& work)
{
    const std::filesystem::path folder = testfolders::Make("kyl-resolver");
    if (folder.empty())
        return "no test folder";
    const std::filesystem::path file = folder / "resolv.conf";
    std::ofstream(file) << configuration;
    std::string unshared;
    std::thread([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
            unshared = std::strerror(errno);
            return;
        }
        work();
    }).join();
    std::filesystem::remove_all(folder);
    return unshared;
}

// A name server that never answers (naming a UDP socket the test holds and never reads): the
// connection is refused once the resolver's own wait is over (its servers x timeout x attempts,
// here 2 s), not sooner, and not after the C library's longer retries; the refusal in French.
TEST_F(PostgresqlFailures, ASilentNameServerIsGivenUpOnceTheResolversOwnWaitIsOver)
{
    TestNameServer server("127.0.0.77");
    if (!server.Error().empty())
        GTEST_SKIP() << "no name server can be bound at 127.0.0.77:53: " << server.Error();
    auto silent = NewSettings();
    silent->host = "silent.kyl-test.example";
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("SilentName", TestSettings(silent));
    bool refused = false;
    std::string reason;
    std::chrono::steady_clock::duration took{};
    const std::string unshared = WithResolver("nameserver 127.0.0.77\noptions timeout:1 attempts:2\n", [&] {
        const auto started = std::chrono::steady_clock::now();
        try {
            PostgresqlDataBase::GetInstance("SilentName", "");
        } catch (const PostgresqlDataBase::ConnectionRefused& error) {
            refused = true;
            reason = error.GetReason().GetCString();
        }
        took = std::chrono::steady_clock::now() - started;
    });
    if (!unshared.empty())
        GTEST_SKIP() << "no mount namespace of the test's own here: " << unshared;
    EXPECT_TRUE(refused);
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(reason, PostgresqlDataBase::ConnectionRefused::kNameNotLookedUp);
}

// A lookup that outlasts the wait the resolver is configured for (1 s: one server, 1 s, one try)
// as its search list makes it ask for several names in turn (two told missing after 0.9 s each,
// then the name itself): the first connection is refused, and the late answer, kept, makes the
// next request connect at once while no name server answers any more.
TEST_F(PostgresqlFailures, ALateAnswerOfTheNameServiceIsKeptForTheNextConnection)
{
    TestNameServer server("127.0.0.79");
    if (!server.Error().empty())
        GTEST_SKIP() << "no name server can be bound at 127.0.0.79:53: " << server.Error();
    server.Answer("127.0.0.1", "db", 900ms);
    auto slow = NewSettings();
    slow->host = "db";
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("SlowName", TestSettings(slow));
    bool refused = false;
    std::string name;
    std::chrono::steady_clock::duration second{};
    const std::string unshared = WithResolver(
        "nameserver 127.0.0.79\nsearch a.kyl-test.example b.kyl-test.example\noptions timeout:1 attempts:1\n", [&] {
        try {
            PostgresqlDataBase::GetInstance("SlowName", "");
        } catch (const PostgresqlDataBase::ConnectionRefused&) {
            refused = true;
        }
        std::this_thread::sleep_for(2s);
        server.Answer("");
        const auto started = std::chrono::steady_clock::now();
        try {
            name = ToCells(PostgresqlDataBase::GetInstance("SlowName", "").Execute("SELECT name FROM patients"))
                       .at(0)
                       .at(0)
                       .second;
        } catch (const MyException& error) {
            ADD_FAILURE() << "not connected: " << error.GetDescription().GetCString();
        }
        second = std::chrono::steady_clock::now() - started;
    });
    if (!unshared.empty())
        GTEST_SKIP() << "no mount namespace of the test's own here: " << unshared;
    EXPECT_TRUE(refused);
    EXPECT_EQ(name, "Dupont");
    EXPECT_LT(second, 1s);
}

// The first name server silent, the second answering: the lookup waits for the resolver to ask
// the second (its timeout, 3 s, once) and the connection is made; a reconnection looks the name
// up again and follows the server to its new address; while no name server answers, the
// addresses last found are used.
TEST_F(PostgresqlFailures, TheNameIsLookedUpAsLongAsTheResolverWaitsAndAgainAtEachReconnection)
{
    // Addresses no other case binds: the cases run side by side.
    TestNameServer silent("127.0.0.80");
    TestNameServer answering("127.0.0.81");
    if (!silent.Error().empty() || !answering.Error().empty())
        GTEST_SKIP() << "no name servers can be bound at 127.0.0.80 and .81: " << silent.Error() << answering.Error();
    // The server first at an address of its own, through a relay there on the server's port.
    std::unique_ptr<LoopbackProxy> first;
    try {
        first = std::make_unique<LoopbackProxy>(Server().host.c_str(), Server().port, "127.0.0.2", Server().port);
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no relay at 127.0.0.2: " << error.what();
    }
    answering.Answer("127.0.0.2");
    auto named = NewSettings();
    named->host = "db.kyl-test.example";
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Named", TestSettings(named));
    const auto select = [] {
        return ToCells(PostgresqlDataBase::GetInstance("Named", "").Execute("SELECT name FROM patients")).at(0).at(0).second;
    };
    const std::string unshared =
        WithResolver("nameserver 127.0.0.80\nnameserver 127.0.0.81\noptions timeout:3 attempts:1\n", [&] {
            const auto started = std::chrono::steady_clock::now();
            try {
                EXPECT_EQ(select(), "Dupont");
            } catch (const MyException& error) {
                ADD_FAILURE() << "not connected: " << error.GetDescription().GetCString();
                return;
            }
            const auto took = std::chrono::steady_clock::now() - started;
            EXPECT_GE(took, 2900ms);
            EXPECT_LT(took, 6s);

            // Moved: the old address closes its connections and takes no new ones.
            answering.Answer("127.0.0.1");
            first->GoDown();
            try {
                EXPECT_EQ(select(), "Dupont");
            } catch (const MyException& error) {
                ADD_FAILURE() << "the new address was not followed: " << error.GetDescription().GetCString();
            }

            // No name server answers: the connection ended by the server is made again at the
            // address last found (a read, sent again on the new connection).
            answering.Answer("");
            Admin().Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                        "AND pid <> pg_backend_pid()");
            try {
                const auto rows = PostgresqlDataBase::GetInstance("Named", "").Execute(
                    PostgresqlDataBase::Read("SELECT name FROM patients"));
                EXPECT_EQ(ToCells(rows).at(0).at(0).second, "Dupont");
            } catch (const MyException& error) {
                ADD_FAILURE() << "the last addresses were not used: " << error.GetDescription().GetCString();
            }
        });
    if (!unshared.empty())
        GTEST_SKIP() << "no mount namespace of the test's own here: " << unshared;
}

// Waits, at most `limit`, until `done` holds; true when it did.
template <class Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    return done();
}

// The server watch asks the server itself, on its own thread, and sends nothing on the
// engine's connection: not called while the server is away, called once it answers again
// with no statement run, after which the caller's statement connects again. The registry's
// teardown ends a watch still on.
TEST_F(PostgresqlFailures, TheServerWatchTellsOnceTheServerAnswersWithoutAStatement)
{
    static std::atomic<int> told;
    static std::atomic<int> sent;
    told = 0;
    sent = 0;
    Db().Execute("SELECT 1");
    proxy->SetDown(true);
    EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT 1"); }), Kind::Unreachable);
    PostgresqlDataBase::SetStatementObserver([](void*, const MyString&) { ++sent; }, nullptr);
    const PostgresqlDataBase::ServerAnswered_t answered = [] { ++told; };
    PostgresqlDataBase::WatchForServer(answered);
    // Its first two rounds find the server away.
    EXPECT_FALSE(WaitUntil([] { return told > 0; }, 2500ms));

    proxy->SetDown(false);
    EXPECT_TRUE(WaitUntil([] { return told > 0; }, 10s));
    EXPECT_EQ(sent, 0);
    PostgresqlDataBase::SetStatementObserver(nullptr, nullptr);
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");

    // Lost again with the watch on: it tells again once the server is back. With nothing lost
    // its first round tells at once: over before the cut, so that only a later round can
    // count below.
    told = 0;
    PostgresqlDataBase::WatchForServer(answered);
    ASSERT_TRUE(WaitUntil([] { return told > 0; }, 10s));
    proxy->SetDown(true);
    EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT 1"); }), Kind::Unreachable);
    told = 0;
    proxy->SetDown(false);
    EXPECT_TRUE(WaitUntil([] { return told > 0; }, 10s));
    PostgresqlDataBase::EndServerWatch(answered);
    PostgresqlDataBase::WatchForServer(answered);
}

// Several callers watch at once, each ending its own watch alone; a lost connection is made
// again on request once the server answers, never while it is away.
TEST_F(PostgresqlFailures, EachWatcherEndsItsOwnWatchAndTheLostConnectionIsMadeAgainOnRequest)
{
    static std::atomic<int> first;
    static std::atomic<int> second;
    first = 0;
    second = 0;
    Db().Execute("SELECT 1");
    proxy->SetDown(true);
    EXPECT_EQ(FailureOf([&] { Db().Execute("SELECT 1"); }), Kind::Unreachable);
    EXPECT_FALSE(PostgresqlDataBase::ConnectLostAgain());
    const PostgresqlDataBase::ServerAnswered_t firstAnswered = [] { ++first; };
    const PostgresqlDataBase::ServerAnswered_t secondAnswered = [] { ++second; };
    PostgresqlDataBase::WatchForServer(firstAnswered);
    PostgresqlDataBase::WatchForServer(secondAnswered);
    PostgresqlDataBase::EndServerWatch(firstAnswered);

    proxy->SetDown(false);
    EXPECT_TRUE(WaitUntil([] { return second > 0; }, 10s));
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(PostgresqlDataBase::ConnectLostAgain());
    EXPECT_EQ(ToCells(Db().Execute("SELECT name FROM patients")).at(0).at(0).second, "Dupont");
    PostgresqlDataBase::EndServerWatch(secondAnswered);
}

class PostgresqlRefusals : public PostgresqlFailures {
protected:
    void SetUp() override
    {
        keepConfirmation = true;
        PostgresqlFailures::SetUp();
        previous = PostgresqlDataBase::SetConfirmationHook([](const MyString&, const MyString&) { return false; });
    }
    void TearDown() override
    {
        PostgresqlDataBase::SetConfirmationHook(previous);
        PostgresqlFailures::TearDown();
    }
    PostgresqlDataBase::ConfirmationHook_t previous = nullptr;
};

// A user's No is logged as a refusal; a record's values never reach the lines the log writes
// at every level, a design table's statement stays whole.
TEST_F(PostgresqlRefusals, ANoIsLoggedAsARefusalWithoutTheRecordsValues)
{
    Admin().Run("CREATE TABLE \"ConfigurableWindowTableDataText\" (id integer, \"TextEntries_0\" text)");
    Admin().Run("CREATE TABLE \"ConfigurableWindowTableType\" (id integer, \"Name\" text)");
    struct Case {
        const char* statement;
        const char* said;
        const char* neverLogged;
    };
    const Case cases[] = {
        {"UPDATE \"ConfigurableWindowTableDataText\" SET \"TextEntries_0\" = 'Dupontel' WHERE id = 1",
         "Operation UPDATE \"ConfigurableWindowTableDataText\" ..., Refused by the user", "Dupontel"},
        {"UPDATE \"ConfigurableWindowTableType\" SET \"Name\" = 'Patients' WHERE id = 1",
         "Operation UPDATE \"ConfigurableWindowTableType\" SET \"Name\" = 'Patients' WHERE id = 1, Refused by the user",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        LoggedLines logged;
        try {
            Db().Execute(MyString("%s", c.statement));
            ADD_FAILURE() << "the statement ran";
        } catch (const PostgresqlDataBase::Refused& refused) {
            EXPECT_EQ(std::string(refused.GetDescription().GetCString()), c.said);
        }
        EXPECT_FALSE(LoggedLines::Lines().empty());
        for (const std::string& line : LoggedLines::Lines()) {
            EXPECT_EQ(line.find("Unknown error"), std::string::npos) << line;
            if (c.neverLogged != nullptr) {
                EXPECT_EQ(line.find(c.neverLogged), std::string::npos) << line;
            }
        }
    }
}

// A far line is a slow line: through a relay holding each chunk 300 ms each way (and, for
// an answer, 1 MB/s beside it), the connection is made, statements and a transaction run, a
// statement silent past the silence bound is waited for (the server asked apart answers over
// the same line), a long answer is read whole and a connection the server ended is made again;
// nothing is called out of reach, and a wait past a second is told to the wait hook.
TEST_F(PostgresqlFailures, AFarLineIsASlowLineNeverOutOfReach)
{
    static std::atomic<int> told;
    told = 0;
    const PostgresqlDataBase::WaitHook_t previous =
        PostgresqlDataBase::SetWaitHook([](PostgresqlDataBase&, int waitedMs) { told += waitedMs >= 0 ? 1 : 0; });
    proxy->SetLatency(300ms);
    struct Step {
        const char* name;
        uint32_t rate;
        const char* statement;
        const char* value;
    };
    const Step steps[] = {
        {"connected", 0, "SELECT name FROM patients", "Dupont"},
        {"a write", 0, "UPDATE patients SET name = 'Dupontel' WHERE id = 1", nullptr},
        {"a statement silent past the bound", 0, "SELECT pg_sleep(13), 'awake' AS state", "awake"},
        {"a long answer at 1 MB/s", 1000000, "SELECT length(repeat('x', 3000000)) AS n", "3000000"},
        {"a long answer's bytes at 1 MB/s", 1000000, "SELECT repeat('x', 2000000) AS n", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        proxy->SetRate(step.rate);
        try {
            const auto rows = Db().Execute(MyString("%s", step.statement));
            if (step.value != nullptr) {
                const auto cells = ToCells(rows);
                EXPECT_EQ(cells.at(0).back().second, step.value);
            }
        } catch (const MyException& error) {
            ADD_FAILURE() << error.GetDescription().GetCString();
        }
    }
    proxy->SetRate(0);
    EXPECT_GT(told, 0);
    try {
        Db().BeginTransaction();
        Db().Execute("UPDATE patients SET name = 'Dupont' WHERE id = 1");
        Db().CommitTransaction();
        Admin().Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                    "AND pid <> pg_backend_pid()");
        EXPECT_EQ(ToCells(Db().Execute(PostgresqlDataBase::Read("SELECT name FROM patients"))).at(0).at(0).second,
                  "Dupont");
    } catch (const MyException& error) {
        ADD_FAILURE() << error.GetDescription().GetCString();
    }
    EXPECT_EQ(StoredName(), "Dupont");
    PostgresqlDataBase::SetWaitHook(previous);
}

// The server asked apart, after a silence, whether it takes connections is asked as a
// connection is made: through a line whose ping takes two round trips of 1.2 s (the SSL
// request, the startup), a statement silent for 16 s is waited for, not given up once the
// question has had two seconds.
TEST_F(PostgresqlFailures, TheQuestionAfterASilenceTakesAConnectionsTimeOverAFarLine)
{
    EXPECT_EQ(ToCells(Db().Execute("SELECT 'near' AS line")).at(0).at(0).second, "near");
    proxy->SetLatency(600ms);
    try {
        EXPECT_EQ(ToCells(Db().Execute("SELECT pg_sleep(16), 'awake' AS state")).at(0).back().second, "awake");
    } catch (const MyException& error) {
        ADD_FAILURE() << error.GetDescription().GetCString();
    }
    proxy->SetLatency(0ms);
}

}  // namespace
