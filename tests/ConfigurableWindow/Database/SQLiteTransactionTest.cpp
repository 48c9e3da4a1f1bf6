#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/mount.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/Callback.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

using namespace std::chrono_literals;

const ScriptInfo kTransactionSchema({"CREATE TABLE t (v)"});

// A registered database and a second connection that shows what has been committed.
class Transactions : public SQLiteTest {
protected:
    void SetUp() override
    {
        SQLiteTest::SetUp();
        db = &SQLiteDataBase::GetInstance("cache", kTransactionSchema, SQLiteDataBase::AttachingInfo());
        observer.reset(db->GetNewConnection());
    }
    void TearDown() override
    {
        observer.reset();
        SQLiteTest::TearDown();
    }
    std::string Committed() { return Value(*observer, "SELECT count(*) FROM t"); }
    void Insert() { db->Execute("INSERT INTO t VALUES (1)"); }

    SQLiteDataBase* db = nullptr;
    std::unique_ptr<SQLiteDataBase> observer;
};

enum class Op { Begin, Commit, Rollback, Enable, Disable };

void Apply(SQLiteDataBase& db, Op op)
{
    switch (op) {
        case Op::Begin: db.BeginTransaction(); break;
        case Op::Commit: db.CommitTransaction(); break;
        case Op::Rollback: db.RollbackTransaction(); break;
        case Op::Enable: db.EnableAutoTransaction(3600000); break;
        case Op::Disable: db.DisableAutoTransaction(); break;
    }
}

struct TransactionRefusalCase {
    const char* name;
    std::vector<Op> before;
    Op refused;
    const char* function;
    const char* description;
    bool inTransactionAfter;

    friend void PrintTo(const TransactionRefusalCase& c, std::ostream* os) { *os << c.name; }
};

const TransactionRefusalCase kTransactionRefusals[] = {
    {"BeginTwice", {Op::Begin}, Op::Begin, "BeginTransaction", "Already in transaction", true},
    {"CommitWithoutTransaction", {}, Op::Commit, "CommitTransaction", "Not in transaction", false},
    {"RollbackWithoutTransaction", {}, Op::Rollback, "RollbackTransaction", "Not in transaction", false},
    {"CommitOfOnlyAnAutomaticOne", {Op::Enable}, Op::Commit, "CommitTransaction", "Not in transaction", true},
    {"EnableTwice", {Op::Enable}, Op::Enable, "EnableAutoTransaction", "Auto transactions already enabled", true},
    {"DisableWhenOff", {}, Op::Disable, "DisableAutoTransaction", "Auto transactions not enabled", false},
};

class TransactionRefusals : public Transactions, public ::testing::WithParamInterface<TransactionRefusalCase> {};

TEST_P(TransactionRefusals, ChangeNothing)
{
    const TransactionRefusalCase& c = GetParam();
    for (Op op : c.before) {
        Apply(*db, op);
    }
    ExpectRaises<MyException>([&] { Apply(*db, c.refused); }, c.function, c.description);
    EXPECT_EQ(db->IsInTransaction(), c.inTransactionAfter);
    // Whatever was open still works as before.
    Insert();
    if (c.inTransactionAfter) {
        EXPECT_EQ(Committed(), "0");
    } else {
        EXPECT_EQ(Committed(), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(States, TransactionRefusals, ::testing::ValuesIn(kTransactionRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transactions, PeriodZeroCommitsBeforeEveryExecution)
{
    db->EnableAutoTransaction(0);
    EXPECT_TRUE(db->IsInTransaction());
    Insert();
    EXPECT_EQ(Committed(), "0");
    db->Execute("SELECT 1");
    EXPECT_EQ(Committed(), "1");
    db->DisableAutoTransaction();
    EXPECT_FALSE(db->IsInTransaction());
}

TEST_F(Transactions, CommitsComeWithTheFirstExecutionAfterThePeriod)
{
    db->EnableAutoTransaction(400);
    Insert();
    Insert();
    EXPECT_EQ(Committed(), "0");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Committed(), "0");  // nothing happens without an execution
    Insert();                     // commits the first two, then lands in the new batch
    EXPECT_EQ(Committed(), "2");
    db->DisableAutoTransaction();
    EXPECT_EQ(Committed(), "3");
}

TEST_F(Transactions, ExplicitTransactionReplacesTheAutomaticOne)
{
    db->EnableAutoTransaction(3600000);
    Insert();
    db->BeginTransaction();  // commits the automatic batch first
    EXPECT_EQ(Committed(), "1");
    Insert();
    db->RollbackTransaction();  // and a new automatic transaction opens
    EXPECT_TRUE(db->IsInTransaction());
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "1");
    Insert();
    db->DisableAutoTransaction();
    EXPECT_EQ(Committed(), "2");
}

TEST_F(Transactions, EnablingDuringAnExplicitTransactionWaitsForItsEnd)
{
    db->BeginTransaction();
    Insert();
    db->EnableAutoTransaction(3600000);
    db->CommitTransaction();
    EXPECT_EQ(Committed(), "1");
    EXPECT_TRUE(db->IsInTransaction());  // the automatic one
    Insert();
    EXPECT_EQ(Committed(), "1");
    db->DisableAutoTransaction();
    EXPECT_EQ(Committed(), "2");
}

TEST_F(Transactions, DisablingDuringAnExplicitTransactionCommitsNothing)
{
    db->BeginTransaction();
    Insert();
    db->EnableAutoTransaction(0);
    db->DisableAutoTransaction();
    EXPECT_TRUE(db->IsInTransaction());
    EXPECT_EQ(Committed(), "0");
    db->RollbackTransaction();
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "0");
}

TEST_F(Transactions, FailedCommitLeavesTheTransactionOpen)
{
    db->Execute("PRAGMA foreign_keys = ON");
    db->Execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    db->Execute("CREATE TABLE child (p REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    db->BeginTransaction();
    db->Execute("INSERT INTO child VALUES (42)");
    EXPECT_THROW(db->CommitTransaction(), DataBase::InternalError);
    EXPECT_TRUE(db->IsInTransaction());
    db->RollbackTransaction();  // still an open explicit transaction for the engine
    EXPECT_FALSE(db->IsInTransaction());
    EXPECT_NO_THROW(db->BeginTransaction());
    db->CommitTransaction();
}

TEST_F(Transactions, IsInTransactionSeesTransactionsOpenedByStatementText)
{
    EXPECT_FALSE(db->IsInTransaction());
    db->Execute("BEGIN");
    EXPECT_TRUE(db->IsInTransaction());
    db->Execute("COMMIT");
    EXPECT_FALSE(db->IsInTransaction());
}

// A transaction that SQLite ended by itself (as on a full disk) is still the caller's to end:
// its commit reports the failure (the writes are gone), its rollback has nothing left to undo;
// either way the next one can begin.
TEST_F(Transactions, ATransactionEndedBySQLiteItselfCanBeFollowedByANewOne)
{
    for (const Op end : {Op::Commit, Op::Rollback}) {
        SCOPED_TRACE(end == Op::Commit ? "commit" : "rollback");
        db->BeginTransaction();
        Insert();
        db->Execute("ROLLBACK");  // what SQLite does itself on some errors
        EXPECT_TRUE(db->IsInTransaction());
        if (end == Op::Commit) {
            EXPECT_THROW(Apply(*db, end), DataBase::InternalError);
        } else {
            EXPECT_NO_THROW(Apply(*db, end));
        }
        EXPECT_FALSE(db->IsInTransaction());
        EXPECT_NO_THROW(db->BeginTransaction());
        Insert();
        db->CommitTransaction();
    }
    EXPECT_EQ(Committed(), "2");
}

// A statement that failed inside a transaction, its failure caught by the caller, leaves a
// transaction that cannot be committed: the COMMIT rolls back what the statements before it
// wrote and raises its own kind, as the remote server answers ROLLBACK; the next transaction
// runs as any other.
TEST_F(Transactions, ACommitAfterACaughtFailureStoresNothingAndSaysSo)
{
    db->Execute("CREATE TABLE codes (code INTEGER UNIQUE)");
    db->Execute("CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.v = 'refuse' "
                "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END");
    struct Case {
        const char* name;
        const char* failing;
    };
    const Case cases[] = {
        {"constraint", "INSERT INTO codes VALUES (1)"},
        {"trigger", "INSERT INTO t VALUES ('refuse')"},
        {"unknown table", "INSERT INTO nowhere VALUES (1)"},
        {"ended by SQLite", "ROLLBACK"},
    };
    db->Execute("INSERT INTO codes VALUES (1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->BeginTransaction();
        Insert();
        if (std::string(c.failing) == "ROLLBACK") {
            db->Execute(c.failing);
        } else {
            EXPECT_THROW(db->Execute(c.failing), DataBase::InternalError);
            Insert();
        }
        try {
            db->CommitTransaction();
            ADD_FAILURE() << "the COMMIT returned";
        } catch (const DataBase::Failure& failure) {
            EXPECT_EQ(failure.GetKind(), DataBase::Failure::Kind::RolledBack);
        }
        EXPECT_FALSE(db->IsInTransaction());
        EXPECT_EQ(Committed(), "0");
    }
    // Failures outside a transaction, or in one rolled back since, mark nothing.
    EXPECT_THROW(db->Execute("INSERT INTO codes VALUES (1)"), DataBase::InternalError);
    db->BeginTransaction();
    Insert();
    db->CommitTransaction();
    EXPECT_EQ(Committed(), "1");
}

// --- read transactions -------------------------------------------------------------------

// Alone, a read scope holds the connection's statements until its end, as one transaction,
// and is not a transaction callers would join.
TEST_F(Transactions, ReadScopeAloneCommitsItsOwnAtItsEnd)
{
    {
        const SQLiteDataBase::ReadTransactionHelper reading(*db);
        EXPECT_FALSE(db->IsInTransaction());
        Insert();
        EXPECT_EQ(Committed(), "0");
    }
    EXPECT_EQ(Committed(), "1");
    EXPECT_NO_THROW(db->BeginTransaction());
    db->RollbackTransaction();
}

// Inside a transaction already open the scope reads its uncommitted rows and neither ends nor
// commits it, whichever kind it is.
TEST_F(Transactions, ReadScopeInsideAnOpenTransactionLeavesIt)
{
    for (const Op open : {Op::Begin, Op::Enable}) {
        SCOPED_TRACE(open == Op::Begin ? "explicit" : "automatic");
        Apply(*db, open);
        Insert();
        {
            const SQLiteDataBase::ReadTransactionHelper reading(*db);
            EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "1");
        }
        EXPECT_TRUE(db->IsInTransaction());
        EXPECT_EQ(Committed(), "0");
        if (open == Op::Begin) {
            db->RollbackTransaction();
            EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "0");
        } else {
            db->Execute("DELETE FROM t");
            db->DisableAutoTransaction();
        }
    }
    EXPECT_FALSE(db->IsInTransaction());
}

TEST_F(Transactions, ReadScopeEndsOnAnException)
{
    try {
        const SQLiteDataBase::ReadTransactionHelper reading(*db);
        Insert();
        throw std::runtime_error("description failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Committed(), "1");  // as autocommit would have it
    EXPECT_NO_THROW(db->Execute("BEGIN"));  // SQLite itself is out of any transaction
    db->Execute("ROLLBACK");
}

// What opens inside a read scope replaces it: an explicit transaction after committing the
// scope's statements, an automatic one by taking it over; the scope's end touches neither.
TEST_F(Transactions, ReadScopeGivesWayToTransactionsOpenedInside)
{
    {
        const SQLiteDataBase::ReadTransactionHelper reading(*db);
        Insert();
        db->BeginTransaction();
        EXPECT_EQ(Committed(), "1");
        Insert();
        db->RollbackTransaction();
        EXPECT_FALSE(db->IsInTransaction());
        db->BeginTransaction();
        Insert();
    }
    EXPECT_TRUE(db->IsInTransaction());  // the explicit one, still the caller's
    EXPECT_EQ(Committed(), "1");
    db->CommitTransaction();
    EXPECT_EQ(Committed(), "2");
    {
        const SQLiteDataBase::ReadTransactionHelper reading(*db);
        Insert();
        db->EnableAutoTransaction(3600000);
        Insert();
    }
    EXPECT_TRUE(db->IsInTransaction());
    EXPECT_EQ(Committed(), "2");
    db->DisableAutoTransaction();
    EXPECT_EQ(Committed(), "4");
}

// --- failures ------------------------------------------------------------------------------

// How a statement is sent: as text, or as the table classes send theirs, prepared.
enum class Way { Text, Prepared };

void RunOn(SQLiteDataBase& db, Way way, const char* sql)
{
    if (way == Way::Text) {
        db.Execute(sql);
        return;
    }
    const uint32_t number = db.CreatePreparedStatement(MyString("%s", sql));
    try {
        db.ExecutePreparedStatement(number, Callback<MyArray<SQLiteDataBase::PreparedStatement::Arg_t>>(),
                                    Callback<SQLiteDataBase::PreparedStatement::RowResult>());
    } catch (...) {
        db.SuppressPreparedStatement(number);
        throw;
    }
    db.SuppressPreparedStatement(number);
}

struct FailureCase {
    const char* name;
    // Set up on the database (and, for a lock, on the second connection) before the write.
    const char* schema;
    const char* write;
    DataBase::Failure::Kind kind;
    // What the engine's own message says, which the user is shown.
    const char* reason;
    bool lockedByAnother;

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

const FailureCase kFailures[] = {
    {"RaisingTrigger", "CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.v = 2 BEGIN SELECT RAISE(ABORT, 'date refusee'); END",
     "INSERT INTO t VALUES (2)", DataBase::Failure::Kind::Rejected, "date refusee", false},
    {"Constraint", "CREATE TABLE u (v NOT NULL)", "INSERT INTO u VALUES (NULL)", DataBase::Failure::Kind::Rejected,
     "NOT NULL constraint failed", false},
    {"AnotherProgramsLock", "", "INSERT INTO t VALUES (2)", DataBase::Failure::Kind::Busy, "locked", true},
};

class Failures : public Transactions, public ::testing::WithParamInterface<FailureCase> {};

// A failing write inside a transaction is reported by its kind, and after the rollback nothing of
// the transaction is stored and the next one begins as any other.
TEST_P(Failures, AreToldByKindAndLeaveTheConnectionReady)
{
    const FailureCase& c = GetParam();
    if (*c.schema != '\0')
        db->Execute(c.schema);
    for (const Way way : {Way::Text, Way::Prepared}) {
        SCOPED_TRACE(way == Way::Text ? "text" : "prepared");
        if (c.lockedByAnother)
            observer->Execute("BEGIN IMMEDIATE");
        db->BeginTransaction();
        // A row written before the failing write is given up with it (a lock held by another
        // connection refuses the first write already).
        if (!c.lockedByAnother)
            Insert();
        const auto started = std::chrono::steady_clock::now();
        try {
            RunOn(*db, way, c.write);
            ADD_FAILURE() << "the write went through";
        } catch (const DataBase::Failure& failure) {
            EXPECT_EQ(failure.GetKind(), c.kind);
            EXPECT_NE(std::string(failure.GetReason().GetCString()).find(c.reason), std::string::npos)
                << failure.GetReason().GetCString();
        }
        if (c.lockedByAnother) {
            // A few seconds, not the half minute a user would take for a frozen window.
            EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
            observer->Execute("ROLLBACK");
        }
        if (db->IsInTransaction())
            db->RollbackTransaction();
        EXPECT_FALSE(db->IsInTransaction());
        EXPECT_EQ(Committed(), "0");
        EXPECT_NO_THROW(db->BeginTransaction());
        db->RollbackTransaction();
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// An UPDATE of a row another connection removed changes nothing, and says so.
TEST_F(Transactions, ChangeCountShowsAWriteOfARemovedRow)
{
    Insert();
    RunOn(*db, Way::Prepared, "UPDATE t SET v = 5 WHERE v = 1");
    EXPECT_EQ(db->GetLastChangeCount(), 1);
    observer->Execute("DELETE FROM t");
    RunOn(*db, Way::Prepared, "UPDATE t SET v = 6 WHERE v = 5");
    EXPECT_EQ(db->GetLastChangeCount(), 0);
}

// A small file system of its own, mounted for the test where the test may mount one.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where) : m_where(where)
    {
        std::filesystem::create_directories(where);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

// A full disk is reported as such, and leaves the connection out of the failed transaction, the
// rows written before it all there and none of the failed transaction's.
TEST_F(Transactions, AFullDiskIsToldAndTheNextTransactionBegins)
{
    SmallDisk disk(DataDir() / "small");
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here (needs root and mount rights)";
    std::unique_ptr<SQLiteDataBase> full(OpenFile(DataDir() / "small" / "full.db3"));
    full->Execute("CREATE TABLE b (v BLOB)");
    full->Execute("INSERT INTO b VALUES (zeroblob(1000))");
    bool told = false;
    for (int i = 0; i < 1000 && !told; ++i) {
        full->BeginTransaction();
        try {
            full->Execute("INSERT INTO b VALUES (zeroblob(20000))");
            full->CommitTransaction();
        } catch (const DataBase::Failure& failure) {
            told = true;
            EXPECT_EQ(failure.GetKind(), DataBase::Failure::Kind::DiskFull) << failure.GetDescription().GetCString();
            if (full->IsInTransaction())
                full->RollbackTransaction();
        }
    }
    ASSERT_TRUE(told) << "the disk never filled";
    EXPECT_FALSE(full->IsInTransaction());
    EXPECT_NE(Value(*full, "SELECT count(*) FROM b"), "0");
    EXPECT_EQ(Value(*full, "PRAGMA integrity_check"), "ok");
    EXPECT_NO_THROW(full->BeginTransaction());
    full->RollbackTransaction();
}

// A disk already full when a transaction's first write comes: the statement fails (its journal
// has no room) and SQLite may have ended the transaction by itself. The caller still sees it
// open and its rollback ends it; once there is room, the next transaction stores.
TEST_F(Transactions, AWriteOnAFullDiskLeavesItsTransactionToTheCallersRollback)
{
    SmallDisk disk(DataDir() / "small");
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here (needs root and mount rights)";
    std::unique_ptr<SQLiteDataBase> full(OpenFile(DataDir() / "small" / "full.db3"));
    full->Execute("CREATE TABLE b (v TEXT)");
    full->Execute("INSERT INTO b VALUES ('before')");
    const std::filesystem::path filler = DataDir() / "small" / "filler";
    {
        std::FILE* out = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        while (std::fputc('x', out) != EOF && std::fflush(out) == 0) {
        }
        std::fclose(out);
    }
    full->BeginTransaction();
    try {
        full->Execute("UPDATE b SET v = 'after'");
        full->CommitTransaction();
        ADD_FAILURE() << "stored on a full disk";
    } catch (const DataBase::Failure& failure) {
        EXPECT_EQ(failure.GetKind(), DataBase::Failure::Kind::DiskFull) << failure.GetDescription().GetCString();
    }
    if (full->IsInTransaction()) {
        EXPECT_NO_THROW(full->RollbackTransaction());
    }
    EXPECT_FALSE(full->IsInTransaction());
    std::filesystem::remove(filler);
    EXPECT_NO_THROW(full->BeginTransaction());
    full->Execute("UPDATE b SET v = 'after'");
    full->CommitTransaction();
    EXPECT_EQ(Value(*full, "SELECT v FROM b"), "after");
}

}  // namespace
