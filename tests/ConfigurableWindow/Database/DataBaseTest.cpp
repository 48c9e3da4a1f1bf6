/*
 * Checks how failures leave database callbacks and how transaction scopes end. The first test
 * registers plain functions for DataBase::Flush; the others run on the fixture SQLiteTest, open
 * the cache database with the one-table schema below and write to it with real SQL. Transaction
 * tests look at IsInTransaction and at the number of stored rows, because a closed transaction
 * alone does not tell a commit from a rollback. Flush registrations outlive their test, so that
 * test switches its callbacks off before it ends.
 */
#include "ConfigurableWindow/src/Database/DataBase.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/Callback.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

// The column has no type, so t takes the number 1 and the text 'refused' alike.
const ScriptInfo kSchema({"CREATE TABLE t (v)"});

TEST(DataBaseFlush, CallsEveryCallbackAndReportsFailuresAtTheEnd)
{
    EXPECT_NO_THROW(DataBase::Flush());  // nothing that fails registered yet

    // The registrations stay for the rest of the process: they act only while this test runs.
    static bool active = true;
    // Static, like the records below: a lambda without captures can still reach it, and a flush
    // later in the process finds it alive.
    static std::vector<std::string> calls;
    struct Record {
        const char* name;
        bool raise;
    };
    // The failing record is registered first, so "second(null)" in calls proves that the run went
    // on after an exception.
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
    // Slots are numbered in the order of registration, without gaps.
    EXPECT_EQ(DataBase::RegisterFlushCallback(callback, &second), slot + 1);

    // The callback's MyException does not come out itself; the handler's own exception does, once
    // both callbacks have run.
    EXPECT_THROW(DataBase::Flush(), CallbackHandler::ExceptionGenerated);
    EXPECT_EQ(calls, (std::vector<std::string>{"first(null)", "second(null)"}));
    // From here on a flush must not throw: without this line `first` would raise in every later
    // flush of the process.
    active = false;
}

// What leaves a trigger of callbacks that write, each raising nothing, a plain error or the
// refusal of a real SQLite trigger: the database's refusal as itself when it came first.
using CallbackFailures = SQLiteTest;

// Two callbacks write in turn and one exception at most leaves the trigger; the first failure
// decides its class.
TEST_F(CallbackFailures, TheFirstDatabaseFailureLeavesAsItself)
{
    enum Raise { Nothing, Plain, Refusal };
    struct Case {
        const char* what;
        std::vector<Raise> callbacks;
        const char* leaving;  // class of what leaves, null for nothing
        bool refusal;  // what leaves is the database's refusal
    };
    const std::vector<Case> cases = {
        {"nothing raised", {Nothing, Nothing}, nullptr, false},
        {"a refusal alone", {Nothing, Refusal}, "DataBase", true},
        {"a refusal before a plain error", {Refusal, Plain}, "DataBase", true},
        {"a plain error before a refusal", {Plain, Refusal}, "CallbackHandler", false},
        {"a plain error alone", {Plain, Nothing}, "CallbackHandler", false},
    };
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    // RAISE(ABORT) undoes the refused statement and hands its text back as SQLite's error message,
    // which is the reason expected below. The condition lets the value 1 of the other writers
    // pass.
    db.Execute("CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.v = 'refused' BEGIN "
               "SELECT RAISE(ABORT, 'refused by the test'); END");
    struct Writer {
        SQLiteDataBase* db;
        Raise raise;
        std::vector<std::string>* calls;
        std::string name;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> calls;
        // Filled completely before the handler gets pointers to its elements: a later push_back
        // could move them and leave those pointers dangling.
        std::vector<Writer> writers;
        for (size_t i = 0; i < c.callbacks.size(); ++i)
            writers.push_back(Writer{&db, c.callbacks[i], &calls, std::to_string(i)});
        // A new handler for each case, so no callback of an earlier case runs again.
        CallbackHandler handler;
        for (Writer& writer : writers)
            handler.RegisterCallback(
                [](void*, void* userData) {
                    auto& w = *static_cast<Writer*>(userData);
                    w.calls->push_back(w.name);
                    if (w.raise == Plain)
                        throw MyException("Test", "Write", "plain error");
                    w.db->Execute(w.raise == Refusal ? "INSERT INTO t VALUES ('refused')" : "INSERT INTO t VALUES (1)");
                },
                &writer);

        std::string leaving;
        try {
            DataBase::TriggerKeepingFailure(handler, nullptr);
        } catch (const DataBase::Failure& failure) {
            leaving = failure.GetClassName().GetCString();
            EXPECT_TRUE(c.refusal);
            EXPECT_EQ(failure.GetKind(), DataBase::Failure::Kind::Rejected);
            EXPECT_EQ(std::string(failure.GetReason().GetCString()), "refused by the test");
        } catch (const CallbackHandler::ExceptionGenerated& wrapped) {
            leaving = wrapped.GetClassName().GetCString();
            EXPECT_FALSE(c.refusal);
            EXPECT_EQ(std::string(wrapped.GetDescription().GetCString()),
                      "CallbackHandler::TriggerCallbacks : An exception was generated during the trigger of the "
                      "callbacks");
        }
        // The text is still empty if neither catch clause ran, which is the expected end of the
        // case without failures.
        EXPECT_EQ(leaving, c.leaving != nullptr ? c.leaving : "");
        EXPECT_EQ(calls, (std::vector<std::string>{"0", "1"})) << "every callback ran";
    }
}

using TransactionScope = SQLiteTest;

TEST_F(TransactionScope, EndingWithoutCommitRollsBack)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    {
        SQLiteDataBase::TransactionHelper transaction(db);
        db.Execute("INSERT INTO t VALUES (1)");
        // Shows that the helper's constructor began the transaction, so the checks after the scope
        // test how it ended.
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
        // The helper has to remember that it committed. A second real commit would end the other
        // transaction, and the next check would find none open.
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
        // There is no table nope, so this throws and the commit is skipped. The helper is
        // destroyed during unwinding, before the catch clause is entered.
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
    // The inner constructor throws, so its destructor does not run and cannot roll back the outer
    // transaction.
    ExpectRaises<MyException>([&] { SQLiteDataBase::TransactionHelper inner(db); }, "BeginTransaction",
                              "Already in transaction");
    EXPECT_TRUE(db.IsInTransaction());
    outer.CommitTransaction();
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "1");
}

TEST_F(TransactionScope, AutomaticHelperCommitsTheLastBatchAtTheEnd)
{
    SQLiteDataBase& db = SQLiteDataBase::GetInstance("cache", kSchema, SQLiteDataBase::AttachingInfo());
    // A second connection sees committed rows only; db itself would count its own uncommitted row
    // as well.
    std::unique_ptr<SQLiteDataBase> observer(db.GetNewConnection());
    {
        SQLiteDataBase::AutomaticTransactionHelper automatic(db, 3600000);
        EXPECT_TRUE(db.IsInTransaction());
        db.Execute("INSERT INTO t VALUES (1)");
        EXPECT_EQ(Value(*observer, "SELECT count(*) FROM t"), "0");
    }
    EXPECT_FALSE(db.IsInTransaction());
    // Unlike TransactionHelper, this helper commits when its scope ends without an explicit call.
    EXPECT_EQ(Value(*observer, "SELECT count(*) FROM t"), "1");
    // The mode ended with the scope: it can be enabled again.
    EXPECT_NO_THROW(db.EnableAutoTransaction(0));
    db.DisableAutoTransaction();
}

}  // namespace
