#include "ConfigurableWindow/src/Database/DataBase.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/Callback.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

const ScriptInfo kSchema({"CREATE TABLE t (v)"});

TEST(DataBaseFlush, CallsEveryCallbackAndReportsFailuresAtTheEnd)
{
    EXPECT_NO_THROW(DataBase::Flush());  // nothing that fails registered yet

    // The registrations stay for the rest of the process: they act only while this test runs.
    static bool active = true;
    static std::vector<std::string> calls;
    struct Record {
        const char* name;
        bool raise;
    };
    static Record first{"first", true};
    static Record second{"second", false};
    auto callback = [](void* data, void* userData) {
        if (!active) {
            return;
        }
        const auto* record = static_cast<Record*>(userData);
        calls.push_back(std::string(record->name) + (data == nullptr ? "(null)" : "(data)"));
        if (record->raise) {
            throw MyException("Test", "Flush", "write failed");
        }
    };
    const uint32_t slot = DataBase::RegisterFlushCallback(callback, &first);
    EXPECT_EQ(DataBase::RegisterFlushCallback(callback, &second), slot + 1);

    EXPECT_THROW(DataBase::Flush(), CallbackHandler::ExceptionGenerated);
    EXPECT_EQ(calls, (std::vector<std::string>{"first(null)", "second(null)"}));
    active = false;
}

using TransactionScope = SQLiteTest;

TEST_F(TransactionScope, EndingWithoutCommitRollsBack)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    {
        SQLiteDataBase::TransactionHelper transaction(db);
        db.Execute("INSERT INTO t VALUES (1)");
        EXPECT_TRUE(db.IsInTransaction());
    }
    EXPECT_FALSE(db.IsInTransaction());
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "0");
}

TEST_F(TransactionScope, CommittingTwiceCommitsOnce)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    {
        SQLiteDataBase::TransactionHelper transaction(db);
        db.Execute("INSERT INTO t VALUES (1)");
        transaction.CommitTransaction();
        // A transaction of someone else is open now; the second call must not touch it.
        db.BeginTransaction();
        EXPECT_NO_THROW(transaction.CommitTransaction());
        EXPECT_TRUE(db.IsInTransaction());
        db.RollbackTransaction();
    }
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "1");
}

TEST_F(TransactionScope, ExceptionLeavingTheScopeRollsBack)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    try {
        SQLiteDataBase::TransactionHelper transaction(db);
        db.Execute("INSERT INTO t VALUES (1)");
        db.Execute("INSERT INTO nope VALUES (1)");
        transaction.CommitTransaction();
    } catch (const DataBase::InternalError&) {
    }
    EXPECT_FALSE(db.IsInTransaction());
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "0");
}

TEST_F(TransactionScope, InnerHelperIsRefusedAndOuterStaysOpen)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    SQLiteDataBase::TransactionHelper outer(db);
    db.Execute("INSERT INTO t VALUES (1)");
    ExpectRaises<MyException>([&] { SQLiteDataBase::TransactionHelper inner(db); }, "BeginTransaction",
                              "Already in transaction");
    EXPECT_TRUE(db.IsInTransaction());
    outer.CommitTransaction();
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "1");
}

TEST_F(TransactionScope, AutomaticHelperCommitsTheLastBatchAtTheEnd)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    std::unique_ptr<SQLiteDataBase> observer(db.GetNewConnection());
    {
        SQLiteDataBase::AutomaticTransactionHelper automatic(db, 3600000);
        EXPECT_TRUE(db.IsInTransaction());
        db.Execute("INSERT INTO t VALUES (1)");
        EXPECT_EQ(Value(*observer, "SELECT count(*) FROM t"), "0");
    }
    EXPECT_FALSE(db.IsInTransaction());
    EXPECT_EQ(Value(*observer, "SELECT count(*) FROM t"), "1");
    // The mode ended with the scope: it can be enabled again.
    EXPECT_NO_THROW(db.EnableAutoTransaction(0));
    db.DisableAutoTransaction();
}

}  // namespace
