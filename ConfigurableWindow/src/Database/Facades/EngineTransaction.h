#pragma once

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// The facades' transaction (TransactionEnd) as the database of the mode holds it, however it
// was opened. GUI thread, as the facades' transaction is.
namespace EngineTransaction {

// Whether the database of the mode is inside a transaction, as the engine itself says
// (SQLite's autocommit state, PostgreSQL's transaction status) besides the facades' own
// begin. Raises the facades' errors.
bool IsOpen();

// Runs an SQL text a caller wrote (a script's) on the database of the mode and returns the
// rows of its statements in order, as DataBase::Execute does, but that its transaction
// control goes through the facades' own begin, commit and rollback, so that what waits for
// the transaction's end (TransactionEnd) and the rows kept in memory follow it:
//   BEGIN, START TRANSACTION   the facades' BeginTransaction (modes such as IMMEDIATE or an
//                              isolation level are the engine's default ones); inside a
//                              transaction, PostgreSQL joins it (it would only warn) and
//                              SQLite refuses it as it would
//   COMMIT, END                the facades' CommitTransaction; outside one, to the engine
//   ROLLBACK, ABORT            the facades' RollbackTransaction; outside one, to the engine
//   SAVEPOINT                  to the engine, inside a transaction the facades begin first
//                              when none is open (PostgreSQL refuses one outside, SQLite
//                              begins one); the savepoint marks what waits (TransactionEnd)
//   RELEASE                    to the engine, or the facades' CommitTransaction when it
//                              releases the savepoint that began the transaction
//   ROLLBACK TO                to the engine, then the rows kept in memory are read again
//                              and what waits since the savepoint is undone
// A text without transaction control is sent as it is, in one piece; one with some is sent
// statement by statement where it has some, the others in runs of the text as written. The
// first failure stops the rest and passes on, what ran before it staying done.
MyArray<MyArray<DataBase::result_t>> Execute(const MyString& text);

}  // namespace EngineTransaction
