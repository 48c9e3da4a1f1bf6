#pragma once

#include <functional>
#include <memory>
#include <string>

// What waits for the end of the facades' transaction (the one transaction every facade shares,
// begun through a facade's BeginTransaction: InFacadeTransaction's, or a caller's own, such as
// a script's): one list of effects to run once it is committed and one to run once it is
// rolled back, each dropped at the other end. A COMMIT that fails and leaves no transaction
// open (one that stored nothing, or a remote one whose answer was lost) counts as a rollback;
// a ROLLBACK that fails ends the transaction all the same.
//
// Effects run in the order they were added, once the transaction's end has returned (no
// transaction open), each failure logged and the others still run. An effect may begin a
// transaction of its own, whose effects wait for that one. What is added while the end's
// own statement runs (a notice of the rows read again after a ROLLBACK) is added outside any
// transaction. Per thread: a transaction belongs to the thread that began it. A second Begin
// while one is open (a server that only warns) joins it.
namespace TransactionEnd {

// True from a facade's BeginTransaction until that transaction ends on this thread.
bool IsOpen() noexcept;
// Runs `effect` once the open transaction is committed, now when none is open; dropped when
// it is rolled back. `owner` names who added it, for Forget.
void AfterCommit(const void* owner, std::function<void()> effect);
// Runs `effect` once the open transaction is rolled back; dropped at its COMMIT, and at once
// when none is open.
void AfterRollback(const void* owner, std::function<void()> effect);
// Drops what `owner` added (an owner going away), even among the effects of an end under
// way. Raises nothing.
void Forget(const void* owner) noexcept;

// Savepoints of the open transaction, named as a statement names them
// (TransactionStatements::Statement::name); nothing when none is open. After Savepoint, what
// is added belongs to it: RolledBackTo runs the rollback effects added since the last savepoint
// of that name and drops the commit effects added since, the transaction and the savepoint
// staying open (the effects run inside it); Released gives what was added since to the
// savepoint or transaction around it. A name no savepoint has changes nothing (the engine
// refused the statement). Savepoint raises std::bad_alloc only.
void Savepoint(const std::string& name);
void RolledBackTo(const std::string& name) noexcept;
void Released(const std::string& name) noexcept;

// A facade's BeginTransaction, once it began one.
void Began() noexcept;
// A transaction that ended without an end of its own (the connection gone): its rollback's
// effects run. Nothing when none is open.
void RolledBack() noexcept;

// Held by a facade's CommitTransaction or RollbackTransaction across its statement: takes the
// open transaction's lists, then, as the statement ended, runs one of them or gives them back
// to a transaction still open. Left with none of these (it should not be), the lists are
// dropped.
class Ending {
public:
    Ending() noexcept;
    ~Ending();
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

    void Committed() noexcept;
    void RolledBack() noexcept;
    // The statement failed and the transaction is still open, for the caller's ROLLBACK.
    void StillOpen() noexcept;

    struct Lists;

private:
    std::unique_ptr<Lists> lists;
};

}  // namespace TransactionEnd
