#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"
#include "Utilities/MyMutex.h"

// The mechanics that every table's synchronisation builder shares: the framing of the
// table's requests and of the server's answers around the per-table bodies, and the per-run
// bookkeeping that tells the engine when the table's part of a phase is complete. A builder
// derives from it and supplies the bodies (the hooks below).
//
// Completion: every request the table sends counts once (the restore request, and in a
// refresh every message 8, 9, 10 and 11), and so does every entry the server sends of its own
// (messages 5, 14, 15 and 16), so that a phase is not reported complete before its entries
// are stored. An answer counts when the server acknowledges (message 4 with 0, 13 with 1, 17)
// and when an entry (those and the entries of message 13 with 0) has been applied on the GUI
// thread. Once all requests are sent and all are answered, the table reports to the engine,
// exactly once per phase, with the greatest modification timestamp among the entries applied
// (-1 when none).
//
// The per-run state is guarded by the builder's own mutex; the engine's thread, the
// receiving thread and the GUI thread all touch it.
class SyncTableBuilder : public DbSync::SynchronisedTable {
public:
    // Work for the GUI thread that applies one received row to the local cache and then
    // counts it as answered, with the row's modification timestamp.
    class EntryExecutor : public DbSync::MainThreadExecutor {
    public:
        void Execute(bool withCallbacks) final;

    protected:
        // `builder` must outlive the executor (builders live for the program's life).
        explicit EntryExecutor(SyncTableBuilder& builder) : builder(builder) {}
        // Applies the row, with the tables' change callbacks when `withCallbacks`; returns
        // the row's modification timestamp, -1 when it has none.
        virtual int64_t Apply(bool withCallbacks) = 0;

    private:
        SyncTableBuilder& builder;
    };

    enum Mode_t : int32_t { MODE_NONE = 0, MODE_RESTORE = 1, MODE_REFRESH = 2 };

    explicit SyncTableBuilder(int32_t tableNumber) : tableNumber(tableNumber) {}
    SyncTableBuilder(const SyncTableBuilder&) = delete;
    SyncTableBuilder& operator=(const SyncTableBuilder&) = delete;

    int32_t GetSyncTableNumber() override { return tableNumber; }

    // Starts the table's restore: unsigned long 0 and the table number.
    void WriteRequestHeader(DbSync& engine, Communication& channel) override;
    // Message 3: ReadRestoreData.
    void Restore(DbSync& engine, Communication& channel) override;
    // Message 4: unsigned long 0 answers the restore request; any other value ends the
    // restore with SYNC_PROTOCOL_VIOLATION.
    void EndRestore(DbSync& engine, Communication& channel) override;
    // Message 5: ReadRestoreEntry, queued for the GUI thread.
    void RestoreEntry(DbSync& engine, Communication& channel) override;

    // Starts the table's refresh: WriteLocalChanges between StartBuffering and FlushBuffer,
    // then unsigned long 11, the table number and GetLastSyncTimestamp as an __int64.
    void StartSync(DbSync& engine, Communication& channel) override;
    // Message 13: unsigned long 0, an entry follows (ReadSyncAnswerEntry); 1, a bare
    // acknowledgement; any other value ends the refresh with SYNC_PROTOCOL_VIOLATION.
    void HandleSyncAnswer(DbSync& engine, Communication& channel) override;
    // Messages 14 and 15: an unsigned long that must be 0 or 1 (else the refresh ends with
    // SYNC_PROTOCOL_VIOLATION and nothing more is read), then the entry.
    void HandleRefreshAdd(DbSync& engine, Communication& channel) override;
    void HandleRefreshModify(DbSync& engine, Communication& channel) override;
    // Message 16: the entry.
    void HandleRefreshSuppress(DbSync& engine, Communication& channel) override;
    // Message 17: one request answered, no timestamp.
    void Reset(DbSync& engine, Communication& channel) override;

    // The state of the current (or last) phase, for the builder and its tests.
    Mode_t GetMode() const;
    bool IsFinished() const;
    int64_t GetGreatestTimestamp() const;

protected:
    // The per-table bodies. Each reads (or writes) exactly its own part of the message. The
    // executors returned are handed to the engine, which owns them from then on; null means
    // nothing to apply, and the entry counts as answered at once.
    virtual void ReadRestoreData(DbSync& engine, Communication& channel) = 0;
    virtual EntryExecutor* ReadRestoreEntry(DbSync& engine, Communication& channel) = 0;
    // Writes the table's messages 8, 9 and 10 (the channel is buffering) and returns how many
    // it wrote.
    virtual uint32_t WriteLocalChanges(DbSync& engine, Communication& channel) = 0;
    // The table's last-synchronised modification timestamp, -1 when never.
    virtual int64_t GetLastSyncTimestamp() = 0;
    virtual EntryExecutor* ReadSyncAnswerEntry(DbSync& engine, Communication& channel) = 0;
    // `kind`: the leading unsigned long, 0 or 1.
    virtual EntryExecutor* ReadRefreshAdd(DbSync& engine, Communication& channel, uint32_t kind) = 0;
    virtual EntryExecutor* ReadRefreshModify(DbSync& engine, Communication& channel, uint32_t kind) = 0;
    virtual EntryExecutor* ReadRefreshSuppress(DbSync& engine, Communication& channel) = 0;

    // One more request, or received entry, that must be answered before the phase is
    // complete for this table.
    void CountRequest();
    // One request answered; `timestamp` (-1 for none) may raise the greatest timestamp.
    void CountAnswer(int64_t timestamp);

private:
    // Resets the per-run state for a new phase.
    void BeginPhase(Mode_t mode, DbSync& engine, Communication& channel, uint32_t requests,
                    bool allSent);
    void MarkAllRequestsSent();
    void Queue(DbSync& engine, EntryExecutor* executor);
    // Tells the engine when the phase has just become complete; called without the mutex.
    void ReportIfComplete();

    const int32_t tableNumber;

    MyMutex lock;
    Mode_t mode = MODE_NONE;
    DbSync* engine = nullptr;
    Communication* channel = nullptr;
    uint32_t requestsSent = 0;
    uint32_t requestsAnswered = 0;
    bool allRequestsSent = false;
    bool finished = false;
    int64_t greatestTimestamp = -1;
};
