// What waits for the end of the facades' transaction (TransactionEnd) on the local cache: each
// end runs its own list in order, with no transaction open, and drops the other; a COMMIT
// that stores nothing is a rollback; outside a transaction an effect of the COMMIT runs at
// once; an owner that forgets stops what it left waiting, even while the end's effects run.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "tests/ConfigurableWindow/Database/FacadeCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using Head = ConfigurableWindowTableDataAccess;

class FacadeTransactionEnd : public FacadeTest {
protected:
    // Adds an effect that records `name` and whether a transaction was open when it ran.
    std::function<void()> Note(const std::string& name)
    {
        return [this, name] { ran.push_back(name + (Head::IsInTransaction() ? " (in a transaction)" : "")); };
    }
    std::string Heads() { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData"); }

    std::vector<std::string> ran;
};

TEST_F(FacadeTransactionEnd, EachEndRunsItsOwnListInOrderAndDropsTheOther)
{
    const struct {
        const char* what;
        std::function<void()> end;
        std::vector<std::string> ran;
        bool stored;
    } cases[] = {
        {"committed", [] { Head::CommitTransaction(); }, {"commit 1", "commit 2"}, true},
        {"rolled back", [] { Head::RollbackTransaction(); }, {"rollback 1", "rollback 2"}, false},
        // SQLite stores nothing of a transaction one of whose statements failed.
        {"committed after a failed statement",
         [] {
             EXPECT_ANY_THROW(Head::GetDatabase().Execute(MyString("%s", "INSERT INTO NoSuchTable VALUES (1)")));
             EXPECT_ANY_THROW(Head::CommitTransaction());
             EXPECT_FALSE(Head::IsInTransaction());
         },
         {"rollback 1", "rollback 2"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        const std::string before = Heads();
        Head::BeginTransaction();
        EXPECT_TRUE(TransactionEnd::IsOpen());
        TransactionEnd::AfterCommit(this, Note("commit 1"));
        TransactionEnd::AfterRollback(this, Note("rollback 1"));
        Head head;
        head.SetTableId(Table(1));
        head.Save(true);
        TransactionEnd::AfterCommit(this, Note("commit 2"));
        TransactionEnd::AfterRollback(this, Note("rollback 2"));
        EXPECT_TRUE(ran.empty()) << "ran before the end";
        c.end();
        EXPECT_EQ(ran, c.ran);
        EXPECT_FALSE(TransactionEnd::IsOpen());
        EXPECT_EQ(Heads(), c.stored ? std::to_string(std::stoi(before) + 1) : before);
    }
}

TEST_F(FacadeTransactionEnd, OutsideATransactionTheCommitsEffectRunsAtOnceAndTheRollbacksNever)
{
    TransactionEnd::AfterRollback(this, Note("rollback"));
    TransactionEnd::AfterCommit(this, Note("commit"));
    EXPECT_EQ(ran, std::vector<std::string>{"commit"});
    // Nothing stays waiting for the next transaction.
    Head::BeginTransaction();
    Head::RollbackTransaction();
    EXPECT_EQ(ran, std::vector<std::string>{"commit"});
}

// InFacadeTransaction's own undo is the rollback's first effect; an effect may forget an
// owner whose effect is still to run, and may begin a transaction whose effects wait for it.
TEST_F(FacadeTransactionEnd, EffectsMayForgetOthersAndBeginTransactionsOfTheirOwn)
{
    int owner = 0;
    EXPECT_ANY_THROW(InFacadeTransaction<Head>(
        "FacadeTransactionEnd",
        [&] {
            TransactionEnd::AfterRollback(this, [&] {
                ran.push_back("first");
                TransactionEnd::Forget(&owner);
                Head::BeginTransaction();
                TransactionEnd::AfterCommit(this, Note("inner commit"));
                ran.push_back("inner begun");
                Head::CommitTransaction();
            });
            TransactionEnd::AfterRollback(&owner, Note("forgotten"));
            TransactionEnd::AfterRollback(this, Note("last"));
            throw MyException("FacadeTransactionEnd", "Work", "refused");
        },
        [&] { ran.push_back("undone"); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"undone", "first", "inner begun", "inner commit", "last"}));
    EXPECT_FALSE(TransactionEnd::IsOpen());
}

}  // namespace
