#pragma once

#include <utility>

#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"

#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// Runs `work` inside a transaction of the current database, begun and ended through the
// facade class `Facade` (every facade shares the one transaction), and commits it. When
// `work` or the commit raises, the transaction is rolled back if it is still open (a failed
// SQLite commit may leave it open; a failed remote one has ended it), the effects waiting for
// its rollback run (TransactionEnd), `undone` first, and the error passes on. A failing
// rollback is logged under `logClass`: the first failure is the one passed on. The caller
// must not be inside a transaction; `undone` must not raise.
template <class Facade, class Work, class Undone>
void InFacadeTransaction(const char* logClass, Work&& work, Undone&& undone)
{
    Facade::BeginTransaction();
    TransactionEnd::AfterRollback(&undone, [&undone] { undone(); });
    try {
        work();
        Facade::CommitTransaction();
    } catch (...) {
        try {
            if (Facade::IsInTransaction())
                Facade::RollbackTransaction();
        } catch (const MyException& error) {
            MyException::Log(logClass, MyException::ERROR,
                             MyString("A failed transaction could not be rolled back : %s", error.GetDescription().GetCString()));
        } catch (...) {
            MyException::Log(logClass, MyException::ERROR, MyString("%s", "A failed transaction could not be rolled back"));
        }
        // Ended without a ROLLBACK of its own (the connection gone): its writes are given up.
        TransactionEnd::RolledBack();
        throw;
    }
}

template <class Facade, class Work>
void InFacadeTransaction(const char* logClass, Work&& work)
{
    InFacadeTransaction<Facade>(logClass, std::forward<Work>(work), [] {});
}

// As above when `own`; otherwise `work` runs as it is (inside the caller's transaction if
// there is one) and, when it raises, `undone` runs before the error passes on.
template <class Facade, class Work, class Undone>
void InFacadeTransactionIf(bool own, const char* logClass, Work&& work, Undone&& undone)
{
    if (own) {
        InFacadeTransaction<Facade>(logClass, std::forward<Work>(work), std::forward<Undone>(undone));
        return;
    }
    try {
        work();
    } catch (...) {
        undone();
        throw;
    }
}
