#pragma once

#include <cstdint>
#include <memory>

#include "Utilities/MyString.h"

// The history rows recorded for a write are kept only once the write itself has succeeded:
// a recording queues its rows in memory, and the outermost scope's Commit, which runs after
// the write, stores every queued row in one transaction of the history database; a scope left
// without Commit drops the rows queued while it lived.
//
// A scope opened inside another joins it: its Commit leaves the rows to the outer one, and
// leaving it without Commit dooms the outer one too, so that the outer Commit drops them
// instead (a caller that saves several rows in one transaction of its own opens a scope around
// it and commits it once that transaction is committed, an effect of its COMMIT:
// TransactionEnd). The history rows of a doomed scope are simply not
// there: the next recording of the same values queues them then.
//
// An outermost Commit while the facades' transaction is open (a caller's own, a script's)
// leaves the rows queued for that transaction's end (TransactionEnd): they are stored once it
// is committed and dropped when it is rolled back, with every row committed inside it since.
//
// The history file never stops a write. When it cannot be read or written (missing tables, a
// damaged file, a lock held elsewhere, refused by the version checks, a write refused), the
// rows stay queued in memory, in order, and the next outermost Commit that reaches the file
// stores them; a flush (one outermost scope) touches the file no more once it has failed
// there, so a locked file is waited for once per flush. Such a failure is written once to the
// exception log, with the file's path and the cause, and handed once to the failure notice;
// both are armed again once queued rows have been stored. Queued rows live in the singleton
// registry and are lost with the process.
//
// GUI thread only (as the record fields that use it); the scopes of a thread nest strictly.
class HistoryRecordingScope {
public:
    // Tells the user that history is not being stored for now: `path` is the history file,
    // `cause` the error met there. Called on the GUI thread from inside a save, a change of
    // row, a flush or the destruction of a record object, at most once until queued rows are
    // stored again; it must return without showing a modal dialog there (post the message to
    // the event loop), must not raise and must not use history-keeping record objects.
    using FailureNotice_t = void (*)(const MyString& path, const MyString& cause);
    // Installs the notice (the application does at start-up) and returns the previous one;
    // null, the default, tells nobody but the exception log.
    static FailureNotice_t SetFailureNotice(FailureNotice_t notice);

    // One bank's queued rows, owned by the registry's history state (Pending).
    class PendingRows {
    public:
        virtual ~PendingRows() = default;
        // Stores the rows in queue order; the history transaction is open. Raises the history
        // database's errors.
        virtual void StoreAll() = 0;
        virtual bool IsEmpty() const = 0;
        // The queue empties once stored.
        virtual void Clear() = 0;
        // An outermost scope begins: its rows are those queued from now on.
        virtual void Mark() = 0;
        // An outermost scope was doomed: drops the rows queued since Mark; true when there
        // were any.
        virtual bool DropSinceMark() = 0;
        // The first outermost scope committed inside the facades' open transaction: its rows
        // and those queued after them wait for that transaction's end (TransactionMark's
        // position is the last Mark's).
        virtual void MarkTransaction() = 0;
        // That transaction was rolled back: drops the rows queued since MarkTransaction; true
        // when there were any.
        virtual bool DropSinceTransactionMark() = 0;
    };

    HistoryRecordingScope();
    // Drops the rows the outermost scope queued unless committed; never raises.
    ~HistoryRecordingScope();
    HistoryRecordingScope(const HistoryRecordingScope&) = delete;
    HistoryRecordingScope& operator=(const HistoryRecordingScope&) = delete;

    // Outermost scope: stores the queued rows (drops this scope's rows when an inner scope was
    // left uncommitted), at the end of the facades' transaction when one is open (see the
    // class comment). Never raises for the history file: rows it does not take stay queued.
    // Inner scope: nothing yet.
    void Commit();

    // Called before a history row is queued. Raises MyException ("HistoryRecordingScope",
    // "BeforeWrite", "No recording scope") outside any scope.
    static void BeforeWrite();

    // True when the history file may be used in the current flush: it passed its checks
    // (HistoryManagerCache::CheckHistoryFile, run here once until a failure) and nothing
    // failed there since the outermost scope began. A failing check counts as FileFailed.
    static bool FileUsable();
    // Records a failure of the history file met in the current flush (see the class comment).
    static void FileFailed(const MyString& cause);

    // How many times queued rows were dropped (a doomed scope, a rolled-back transaction) in
    // this process: a caller that knows which rows record nothing more (their values are the
    // newest recorded) knows it no more once this moved.
    static uint64_t DropCount();

    // The queue of `Rows` (a PendingRows with a default constructor), made on first use in
    // the singleton registry.
    template <class Rows>
    static Rows& Pending()
    {
        static const uint32_t key = NextPendingKey();
        PendingRows* rows = FindPending(key);
        if (rows == nullptr)
            rows = &AddPending(key, std::make_unique<Rows>());
        return static_cast<Rows&>(*rows);
    }

private:
    static void StorePending();
    static void DropScopeRows();
    // Leaves the queued rows to the open transaction's end, once per transaction.
    static void HoldForTransaction();
    static uint32_t NextPendingKey();
    static PendingRows* FindPending(uint32_t key);
    static PendingRows& AddPending(uint32_t key, std::unique_ptr<PendingRows> rows);

    bool committed = false;
    static uint64_t drops;
    static uint32_t depth;
    static bool doomed;
};
