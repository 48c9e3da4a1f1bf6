#pragma once

#include <cstdint>
#include <memory>

#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyString.h"

// The mechanics that every table's synchronisation builder shares: the status words and the
// counting of answers around the per-table bodies, and the one report per phase that tells
// the engine the table's part is complete. A builder derives from it and supplies the bodies
// (the hooks below); the engine's slots are served here by message number.
//
// Pairing. The client does not pair the server's answers with its messages: it counts them.
// Every message that expects an answer adds one pending answer before it is written; every
// answer completes one, whichever message it is meant for.
//   Restore (the phase starts at message 3; the request header 0 is not counted):
//     1 (request a server row) is answered by an applied 5 (the row);
//     2 (push a local row) is answered by 4 with status 0.
//   Refresh (started by StartSync):
//     8 (row added locally)    is answered by 13: status 1 at once, status 0 once its entry
//                               is applied;
//     9 (row deleted locally)  is answered by 14 (status 0 or 1) once applied;
//     10 (row modified locally) is answered by 15 (0: update taken, 1: server's values win)
//                               once applied;
//     11 (end of the table's changes) is answered by 17;
//     16 (a row changed on the server) is not answered: it adds its own pending answer when
//        read, and completes it with the row's modification timestamp once applied.
// A table finishes its phase once it has written its last message and every pending answer
// is complete: exactly once, on whichever thread (sending, receiving or GUI) gets there last,
// with MarkTableAsFinishedRestore, or MarkTableAsFinishedSync and the greatest timestamp
// completed (-1 when none).
//
// A message for a table outside the order of its phase (4 or 5 before the table's 3, a second
// 3, a refresh answer before the table's StartSync in this phase) ends the phase with
// SYNC_PROTOCOL_VIOLATION: the counts it would touch belong to another phase.
//
// A work item (EntryExecutor) that raises is reported through DbSyncError and its exception
// passed on, so that the engine ends the phase with SYNC_UNEXPECTED_FAILURE (a restore is
// rolled back). Its answer is never completed: the table does not finish, and its timestamp
// does not advance.
class SyncTableBuilder : public DbSync::SynchronisedTable {
public:
    // The answers the table's current phase still waits for. Shared by the builder's three
    // threads (sending, receiving, GUI); every operation takes the record's own mutex, and the
    // report to the engine is made once the mutex is given back (the engine then takes its
    // phase lock and writes to the channel).
    class Progress_t {
    public:
        explicit Progress_t(int32_t tableNumber) : tableNumber(tableNumber) {}
        Progress_t(const Progress_t&) = delete;
        Progress_t& operator=(const Progress_t&) = delete;

        // A new phase of `engine` on `channel`: nothing pending, nothing done, not all sent,
        // not finished, no timestamp (-1). Both must outlive the phase.
        void Start(bool restoring, DbSync& engine, Communication& channel);
        // `count` more answers expected; called before the messages that expect them are written.
        void AddPending(uint32_t count = 1);
        // One answer complete; `timestamp` (-1 for none) may raise the greatest timestamp.
        // May finish the table.
        void Complete(int64_t timestamp);
        // The table has written its last message of the phase. May finish the table.
        void MarkAllSent();

        // True when the record was started by `engine`'s phase under way, of that kind.
        bool IsCurrent(const DbSync& engine, bool restoring) const;
        bool IsRestoring() const { return Locked(restoring); }
        bool IsAllSent() const { return Locked(allSent); }
        bool IsFinished() const { return Locked(finished); }
        uint32_t GetPending() const { return Locked(pending); }
        uint32_t GetDone() const { return Locked(done); }
        int64_t GetMaxTimestamp() const { return Locked(maxTimestamp); }

    private:
        // Under the mutex: finishes when complete; true when the caller must report.
        bool FinishIfComplete();
        void Report();
        // A copy of one of the fields below, taken under the mutex.
        template <class T>
        T Locked(const T& field) const
        {
            MyMutexAutoLock guard(mutex, false);
            return field;
        }

        const int32_t tableNumber;
        mutable MyMutex mutex;
        bool restoring = false;
        DbSync* engine = nullptr;
        Communication* channel = nullptr;
        uint64_t phase = 0;
        uint32_t pending = 0;
        uint32_t done = 0;
        bool allSent = false;
        bool finished = false;
        int64_t maxTimestamp = -1;
    };

    // Work for the GUI thread that applies one received message to the local cache and then
    // completes one answer of the table with the timestamp that Apply returns.
    class EntryExecutor : public DbSync::MainThreadExecutor {
    public:
        void Execute(bool notify) final;

    protected:
        // `builder` must outlive the executor (builders live for the program's life).
        explicit EntryExecutor(SyncTableBuilder& builder) : builder(builder) {}
        // Applies the message, with the tables' change callbacks when `notify`; returns the
        // row's modification timestamp for a server change (message 16), else -1.
        virtual int64_t Apply(bool notify) = 0;

        SyncTableBuilder& builder;
    };
    using Executor_t = std::unique_ptr<EntryExecutor>;

    // `className` names the table in failure reports (the facade's class name).
    SyncTableBuilder(int32_t tableNumber, const char* className);
    SyncTableBuilder(const SyncTableBuilder&) = delete;
    SyncTableBuilder& operator=(const SyncTableBuilder&) = delete;

    int32_t GetSyncTableNumber() override { return tableNumber; }
    const char* GetSyncClassName() const { return className; }

    // The table's restore request: unsigned long 0 and the table number. Not counted; the
    // table's restore starts with its message 3.
    void WriteRequestHeader(DbSync& engine, Communication& channel) override;
    // Message 3: starts the restore, then ReadRestoreList; the table has sent all it will
    // once the list returns true.
    void Restore(DbSync& engine, Communication& channel) override;
    // Message 4: unsigned long 0 completes one answer (of a message 2); any other value ends
    // the restore with SYNC_PROTOCOL_VIOLATION.
    void EndRestore(DbSync& engine, Communication& channel) override;
    // Message 5: ReadRestoreEntry, queued for the GUI thread; its execution completes the
    // answer of a message 1.
    void RestoreEntry(DbSync& engine, Communication& channel) override;

    // Starts the refresh: WriteLocalChanges between StartBuffering and FlushBuffer, then
    // message 11 (unsigned long 11, the table number, GetLastSyncTimestamp as an __int64).
    void StartSync(DbSync& engine, Communication& channel) override;
    // Message 13: unsigned long 1 completes one answer; 0, ReadAddedRowAnswer; any other
    // value ends the refresh with SYNC_PROTOCOL_VIOLATION.
    void HandleSyncAnswer(DbSync& engine, Communication& channel) override;
    // Message 14: unsigned long 0 or 1 (else SYNC_PROTOCOL_VIOLATION, nothing more read),
    // then ReadDeletedRowAnswer.
    void HandleRefreshAdd(DbSync& engine, Communication& channel) override;
    // Message 15: unsigned long 0 or 1 (likewise), then ReadModifiedRowAnswer.
    void HandleRefreshModify(DbSync& engine, Communication& channel) override;
    // Message 16: one pending answer added, then ReadServerChange.
    void HandleRefreshSuppress(DbSync& engine, Communication& channel) override;
    // Message 17: completes one answer (of the message 11), no timestamp.
    void Reset(DbSync& engine, Communication& channel) override;

    // The record of the current (or last) phase.
    Progress_t& GetProgress() { return progress; }
    const Progress_t& GetProgress() const { return progress; }

protected:
    // The per-table bodies. Each reads (or writes) exactly its own part of its message, on
    // the thread of the slot that calls it. An executor returned is handed to the engine;
    // null means nothing to apply, and the answer completes at once (-1). A hook that raises
    // hands nothing over; the engine ends the phase.

    // Restore, receiving thread: reads the rest of message 3 (the server's list) and writes
    // the table's messages 1 and 2 through WriteRowRequest and BeginRowPush. Returns false
    // when it has ended the phase itself (EndRestore with SYNC_PROTOCOL_VIOLATION).
    virtual bool ReadRestoreList(DbSync& engine, Communication& channel) = 0;
    // Message 5 after the table number.
    virtual Executor_t ReadRestoreEntry(DbSync& engine, Communication& channel) = 0;

    // Refresh, sending thread, channel buffering: the table's messages 8, 9 and 10, each
    // begun with BeginLocalChange.
    virtual void WriteLocalChanges(DbSync& engine, Communication& channel) = 0;
    // The table's last-synchronised modification timestamp, -1 when never.
    virtual int64_t GetLastSyncTimestamp() = 0;
    // Refresh, receiving thread, after the status word. 13 with 0: the row added.
    virtual Executor_t ReadAddedRowAnswer(DbSync& engine, Communication& channel) = 0;
    // 14, status 0 or 1: the row deleted.
    virtual Executor_t ReadDeletedRowAnswer(DbSync& engine, Communication& channel,
                                            uint32_t status) = 0;
    // 15: `overridden` when the status was 1 (the server's values replace the client's).
    virtual Executor_t ReadModifiedRowAnswer(DbSync& engine, Communication& channel,
                                             bool overridden) = 0;
    // 16: a row changed on the server; its executor returns the row's modification timestamp.
    virtual Executor_t ReadServerChange(DbSync& engine, Communication& channel) = 0;

    // Message writers that count. Each adds one pending answer, then writes.
    // Message 1: code, table number, `localId` (-1 for a new row), the identity.
    void WriteRowRequest(Communication& channel, int32_t localId, int64_t insertedBackupVersion,
                         int64_t dbSyncId);
    // Message 2: code and table number; the caller writes the row's fields.
    void BeginRowPush(Communication& channel);
    // Message 8, 9 or 10: code and table number; the caller writes the rest.
    void BeginLocalChange(Communication& channel, uint32_t code);

private:
    // Queues the executor, or completes at once for none.
    void Queue(DbSync& engine, Executor_t executor);
    // False (the phase ended with SYNC_PROTOCOL_VIOLATION) when the record is not this
    // phase's.
    bool CheckRestoreStarted(DbSync& engine, Communication& channel);
    bool CheckRefreshStarted(DbSync& engine, Communication& channel);

    const int32_t tableNumber;
    const char* const className;
    Progress_t progress;
};
