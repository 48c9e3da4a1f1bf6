#pragma once

#include <cstdint>

// The history rows recorded for a write are kept only once the write itself has succeeded:
// they go into one transaction of the history database, opened by the first row written
// while a scope lives and committed when the outermost scope commits; a scope left without
// Commit rolls them back.
//
// A scope opened inside another joins it: its Commit leaves the rows to the outer one, and
// leaving it without Commit dooms the outer one too, so that the outer Commit rolls
// everything back instead (a caller that saves several rows in one transaction of its own
// opens a scope around it and commits it after its own commit). The history rows of a
// doomed or failed scope are simply not there: the next recording of the same values writes
// them then.
//
// GUI thread only (as the record fields that use it); the scopes of a thread nest strictly.
class HistoryRecordingScope {
public:
    HistoryRecordingScope();
    // Rolls back what the outermost scope began unless committed; never raises (a failed
    // rollback is logged).
    ~HistoryRecordingScope();
    HistoryRecordingScope(const HistoryRecordingScope&) = delete;
    HistoryRecordingScope& operator=(const HistoryRecordingScope&) = delete;

    // Outermost scope: commits the history rows (rolls them back when an inner scope was
    // left uncommitted). Raises the history database's error when the commit fails, after
    // rolling back. Inner scope: nothing yet.
    void Commit();

    // Called before a history row is written: opens the history transaction on the first
    // call of the outermost scope. Raises MyException ("HistoryRecordingScope", "BeforeWrite",
    // "No recording scope") outside any scope, and the history database's errors (among them
    // "Already in transaction" when someone else holds a transaction there).
    static void BeforeWrite();

private:
    static void Rollback();

    bool committed = false;
    static uint32_t depth;
    static bool begun;
    static bool doomed;
};
