#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <wx/event.h>
#include <wx/thread.h>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "Utilities/Callback.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyString.h"

class wxEventLoopBase;
class wxWindow;

// Runs one synchronisation of the local cache database with the server at a time.
//
// A run (PerformSync, GUI thread) opens a Communication channel on a thread of its own, sends
// the request and, by the server's answer, refreshes (sends the local changes, applies the
// server's), restores the whole local database from the server in one transaction and then
// refreshes, or ends with a refusal. One receiving thread per phase hands the server's
// messages to the tables; work that touches the user interface is queued to the GUI thread
// (ExecuteInMainThread) and run one item per idle event of the application. The final status
// reaches the caller's callback on the GUI thread, exactly once per accepted run.
//
// A restore is all or nothing: the server's end of the restore counts only once every table
// has reported its part complete (earlier, it is a protocol violation), and the work it
// queued for the GUI thread is done before the transaction is committed, or dropped before
// it is rolled back. Any failure of a phase ends the run with one status: the first end of
// the phase decides it, and a lost connection gives SYNC_CHANNEL_FAILURE whichever thread
// meets it.
//
// The engine knows nothing of the tables: it meets them through SyncDBHandler (the database
// side, implemented once by the application) and SynchronisedTable (one per table). It needs a
// running toolkit application: its idle events drive the work queue and its pending events
// deliver the end of a run. The handler must outlive the engine.
//
// The access token is sent only on a TLS channel (scheme "syncs"), unless the setting
// "AllowPlainTextAccessToken" of section "Synchronisation" is 1; otherwise a run on another
// scheme ends with SYNC_UNEXPECTED_FAILURE before anything is sent.
class DbSync : public wxEvtHandler {
public:
    // The outcome of a run; the numbers are what callers test. The engine produces 1 only
    // under the test switch SkipAutoRefresh, and never a value above 19; callers may use
    // values above 19 for outcomes of their own.
    enum SyncStatus_t : int32_t {
        SYNC_SUCCESS = 0,
        SYNC_REFRESH_SKIPPED = 1,            // SkipAutoRefresh: the run ended before its refresh
        SYNC_ACCESS_TOKEN_REFUSED = 2,       // answer 2
        SYNC_CHANNEL_FAILURE = 3,            // a Communication::CommunicationError ended the run
        SYNC_UNEXPECTED_FAILURE = 4,         // any other exception, or answer 8
        SYNC_SERVER_REFUSAL_3 = 5,           // answer 3
        SYNC_SERVER_REFUSAL_4 = 6,           // answer 4
        SYNC_PROTOCOL_VIOLATION = 7,         // an answer or message outside the protocol
        SYNC_CLIENT_UPDATE_REQUIRED = 8,     // answer 5
        SYNC_SERVER_REFUSAL_6 = 9,           // answer 6
        SYNC_SERVER_REFUSAL_7 = 10,          // answer 7
        SYNC_SERVER_REFUSAL_9 = 11,          // answers 9 to 17 give 11 to 19
        SYNC_SERVER_REFUSAL_17 = 19,
        SYNC_LAST_ENGINE_STATUS = 19
    };

    class SynchronisedTable;

    // The database side of the engine, implemented once by the application. The engine calls
    // slots 1 and 3 to 9 on the run's thread, slot 2 on receiving threads and slot 10 on
    // whatever thread reports the end of a table's refresh (under the engine's refresh lock).
    class SyncDBHandler {
    public:
        SyncDBHandler() = default;
        SyncDBHandler(const SyncDBHandler&) = default;
        SyncDBHandler& operator=(const SyncDBHandler&) = default;
        virtual ~SyncDBHandler() = default;

        // Every registered table; the engine walks the array in order and never changes it.
        virtual MyArray<SynchronisedTable*>& GetSynchronisedTables() = 0;
        // The table of `tableNumber`; raises for a number that is not registered (the run
        // then ends with SYNC_UNEXPECTED_FAILURE).
        virtual SynchronisedTable* GetSynchronisedTable(int32_t tableNumber) = 0;
        // The identity under which the local database was last synchronised; -1 and -1 when
        // it has none.
        virtual void GetSyncIdentity(Int64& backupVersion, Int64& clientUniqueId) = 0;
        // Called at the start of a restore, inside its transaction: keeps the stored record
        // when it carries this application id, client unique id and backup version, else
        // replaces it with them and sets every table's last-synchronised timestamp to -1.
        virtual void CheckSyncInfo(const MyString& applicationId, const Int64& backupVersion,
                                   const Int64& clientUniqueId) = 0;
        // The one transaction of the local database in which a whole restore is written.
        virtual void BeginTransaction() = 0;
        virtual void CommitTransaction() = 0;
        virtual void RollbackTransaction() = 0;
        virtual void EnableAutoTransaction(uint32_t periodMilliseconds) = 0;
        virtual void DisableAutoTransaction() = 0;
        // Stores `timestamp` as the table's last-synchronised modification time when it is
        // greater than the stored one; numbers above 21 are ignored.
        virtual void UpdateLastSyncTimestamp(int32_t tableNumber, int64_t timestamp) = 0;
    };

    // One synchronised table (the synchronisation builder of its data-access facade). Every
    // operation from WriteRequestHeader on is given the engine and the channel. A message
    // handler is called after the engine has read the message type and the table number and
    // must read exactly the rest of its message: the engine reads the next type right after.
    class SynchronisedTable {
    public:
        SynchronisedTable() = default;
        SynchronisedTable(const SynchronisedTable&) = default;
        SynchronisedTable& operator=(const SynchronisedTable&) = default;
        virtual ~SynchronisedTable() = default;

        // The table's fixed number, 0 to 21.
        virtual int32_t GetSyncTableNumber() = 0;
        // Run's thread, second-thread sending: the restore request (unsigned long 0, the
        // table number as a long).
        virtual void WriteRequestHeader(DbSync& engine, Communication& channel) = 0;
        // Restore receiving thread: messages 3 (the table's restore list, which starts the
        // table's restore; the table answers it with its own messages), 4 (a status: 0 answers
        // one of the table's messages, any other value must end the restore with status 7) and
        // 5 (one full entry, to be stored on the GUI thread).
        virtual void Restore(DbSync& engine, Communication& channel) = 0;
        virtual void EndRestore(DbSync& engine, Communication& channel) = 0;
        virtual void RestoreEntry(DbSync& engine, Communication& channel) = 0;
        // Run's thread, channel direct: the local additions (8), deletions (9) and
        // modifications (10), spooled between StartBuffering and FlushBuffer, then the refresh
        // request (11, the table number, the last-synchronised timestamp as an __int64).
        virtual void StartSync(DbSync& engine, Communication& channel) = 0;
        // Refresh receiving thread: messages 13 to 17, served by message number (13, 14 and
        // 15 answer the table's 8, 9 and 10; 16 is a change made on the server; 17 answers
        // 11). SyncTableBuilder tells how they are counted.
        virtual void HandleSyncAnswer(DbSync& engine, Communication& channel) = 0;
        virtual void HandleRefreshAdd(DbSync& engine, Communication& channel) = 0;
        virtual void HandleRefreshModify(DbSync& engine, Communication& channel) = 0;
        virtual void HandleRefreshSuppress(DbSync& engine, Communication& channel) = 0;
        virtual void Reset(DbSync& engine, Communication& channel) = 0;
    };

    // A unit of work that a table hands to the engine to be run on the GUI thread.
    class MainThreadExecutor {
    public:
        MainThreadExecutor() = default;
        MainThreadExecutor(const MainThreadExecutor&) = default;
        MainThreadExecutor& operator=(const MainThreadExecutor&) = default;
        // The engine deletes every executor right after running it (or, for a failed
        // restore, instead of running it).
        virtual ~MainThreadExecutor() = default;
        // `withCallbacks`: the flag the caller of PerformSync gave for the executors: apply the
        // rows with the tables' change callbacks (true) or without them.
        virtual void Execute(bool withCallbacks) = 0;
    };

    // Automatic transactions of the handler for the length of a scope, also when an
    // exception leaves it. Constructed disabled, it never calls the handler.
    class AutomaticTransactionHelper {
    public:
        AutomaticTransactionHelper(bool enabled, SyncDBHandler& handler, uint32_t periodMilliseconds);
        // A failure to switch automatic transactions off is written to the exception log.
        ~AutomaticTransactionHelper();
        AutomaticTransactionHelper(const AutomaticTransactionHelper&) = delete;
        AutomaticTransactionHelper& operator=(const AutomaticTransactionHelper&) = delete;

    private:
        bool enabled;
        SyncDBHandler& handler;
    };

    // A thread running one member function of the engine with a channel and a flag. Joinable:
    // whoever starts one waits for it (Wait) and then deletes it.
    class Thread : public wxThread {
    public:
        using Function = void (DbSync::*)(Communication* channel, bool flag);

        // Creates and starts the thread; raises MyException ("DbSync::Thread", "ctor",
        // "Unable to start the thread") when it cannot be started.
        Thread(DbSync& engine, Function function, Communication* channel, bool flag);
        Thread(const Thread&) = delete;
        Thread& operator=(const Thread&) = delete;

    private:
        ExitCode Entry() override;

        DbSync& engine;
        Function function;
        Communication* channel;
        bool flag;
    };

    // Test switches, process-wide; nothing clears the two flags. From SimulateSyncFailed on,
    // every run fails with MyException ("DbSync", "PerformSync", "Simulate Sync Failed"), and
    // so with SYNC_UNEXPECTED_FAILURE, where its refresh would start: after a committed
    // restore, or at once after answer 0. From SkipAutoRefresh on (unless the first switch is
    // also set), a run ends with SYNC_REFRESH_SKIPPED where its refresh would start: a
    // successful restore is committed first, and StartSync is never called.
    static void SimulateSyncFailed();
    static void SkipAutoRefresh();
    // Keeps a copy of `callback` (dropping the copy held before); an empty callback clears
    // it, and the stored copy itself changes nothing. The refresh receiving thread calls it
    // with its channel before it reads the first answer.
    static void UtRegisterStartRefreshListeningCallback(const Callback<Communication>& callback);

    // The number of the phase under way (or last): unique in the process, new at the start of
    // every restore and every refresh, so that a table can tell its own records of this phase
    // from older ones. Any thread.
    uint64_t GetPhaseSerial() const { return phaseSerial.load(); }

    // Period of the automatic transactions of a run that asks for them.
    static constexpr uint32_t AUTO_TRANSACTION_PERIOD = 10000;
    // Capacity of the queue of work for the GUI thread.
    static constexpr uint32_t EXECUTOR_QUEUE_SIZE = 500;

    // Must be built on the GUI thread of a running toolkit application.
    explicit DbSync(SyncDBHandler& handler);
    // Ends a run under way (its channel is closed, its queued work dropped) and waits for its
    // threads; its callback is not called.
    ~DbSync() override;
    DbSync(const DbSync&) = delete;
    DbSync& operator=(const DbSync&) = delete;

    // GUI thread. Starts a run, unless one is under way: then returns at once and `callback`
    // is never called. `serverAddress` has the form scheme:host:port; only the scheme "syncs"
    // switches the channel to TLS, trusting `certificateFile`. The six identity texts are, in
    // order: the application id in decimal, the user name, the access token, the computer
    // name, the computer's fingerprint text and the application id again. With `wait` the
    // call returns once the run has ended, running a nested event loop meanwhile (the
    // interface stays alive, queued work keeps running). `executorFlag` is handed to every
    // MainThreadExecutor::Execute of the run; `automaticTransactions` switches the local
    // database to automatic transactions for the run; `parent` is not used. `callback` is
    // given the final status on the GUI thread.
    void PerformSync(const Callback<SyncStatus_t>& callback, const MyString& serverAddress,
                     const MyString& certificateFile, const MyString& applicationId,
                     const MyString& userName, const MyString& accessToken,
                     const MyString& computerName, const MyString& computerFingerprint,
                     const MyString& applicationIdAgain, bool wait, wxWindow* parent,
                     bool executorFlag, bool automaticTransactions);

    // Any thread. Queues `executor` for the GUI thread and takes ownership of it; waits while
    // the queue is full.
    void ExecuteInMainThread(MainThreadExecutor* executor);

    // A table reports that all its requests of the restore (of the refresh) are answered; on
    // the receiving thread or the GUI thread. Once every table of the phase has reported, the
    // engine tells the server (message 6, or 12). The refresh report stores the table's
    // greatest received modification timestamp through the handler.
    void MarkTableAsFinishedRestore(Communication& channel, int32_t tableNumber);
    void MarkTableAsFinishedSync(Communication& channel, int32_t tableNumber, int64_t timestamp);

    // Ends the restore (the refresh) with `status`; the first end of a phase decides its
    // status and later ones change nothing. A non-zero status closes the channel, so that a
    // thread blocked on it fails out.
    void EndRestore(Communication& channel, SyncStatus_t status);
    void EndSync(Communication& channel, SyncStatus_t status);

private:
    static std::atomic<bool> simulate_sync_failed;
    static std::atomic<bool> skip_auto_refresh;
    // The last phase number given to any engine.
    static std::atomic<uint64_t> lastPhaseSerial;
    // Owned; null when none. Guarded by its own lock.
    static Callback<Communication>* start_listening_refresh_callback;
    static std::mutex start_listening_refresh_lock;
    // Calls the stored callback, when any, with `channel`.
    static void CallStartRefreshListening(Communication& channel);
    // Starts a new phase number.
    void NextPhase();

    enum Phase_t : int32_t { PHASE_NONE = 0, PHASE_RESTORE = 1, PHASE_REFRESH = 2 };

    // The run's thread.
    void OnPerformSync(Communication* unused, bool automaticTransactions);
    // Connection, request and answer; then the phases. Raises what ends the run.
    SyncStatus_t RunProtocol();
    // The restore (answer 1), followed by the refresh when it succeeds.
    SyncStatus_t PerformSync(Communication& channel);
    SyncStatus_t PerformRefresh(Communication& channel);
    // Where a run's refresh starts: the test switches, else PerformRefresh.
    SyncStatus_t RefreshUnlessSwitchedOff(Communication& channel);
    // Receiving threads.
    void OnSyncMessageReception(Communication* channel, bool unused);
    void OnRefreshMessageReception(Communication* channel, bool unused);
    // Any thread: posts the final status to the GUI thread.
    void FinishSync(SyncStatus_t status);
    // GUI thread.
    void OnSyncFinished(wxThreadEvent& event);
    void OnExecuteInMainThread(wxIdleEvent& event);
    // Joins the run's thread, clears running and tells the callback.
    void EndRun(SyncStatus_t status);
    // An executor raised: the phase under way ends with the status of that failure.
    void FailActivePhase(SyncStatus_t status);

    // The channel of the run (null when none) and the phase under way, for executors and for
    // the engine's end.
    void SetActivePhase(Communication* channel, Phase_t phase);
    // Waits until the GUI thread has dealt with every queued executor: run it, or with
    // `discard` delete it unrun.
    void DrainExecutors(bool discard);
    // Joins and deletes a receiving thread; null does nothing.
    static void JoinThread(Thread*& thread);

    SyncDBHandler& handler;
    bool running = false;

    // Deep copies, owned by the run's threads while a run is under way.
    MyString serverAddress;
    MyString certificateFile;
    MyString identityTexts[6];
    bool executorFlag = false;
    // Read on the GUI thread when a run starts (the configuration is the GUI thread's).
    bool allowPlainTextAccessToken = false;
    Communication::Settings_t channelSettings;

    wxEventLoopBase* waitLoop = nullptr;
    bool waitFinished = false;
    SyncStatus_t waitedStatus = SYNC_SUCCESS;
    Callback<SyncStatus_t>* callback = nullptr;
    Thread* runThread = nullptr;

    // Table number (as unsigned) to "finished".
    using FinishedTables_t = MyHashTable<uint32_t, bool, &Int32::Uint32HashFunction>;
    // Every number of `order` is finished; the phase lock held by the caller.
    static bool AllFinished(const MyArray<int32_t>& order, const FinishedTables_t& tables);

    FinishedTables_t restoreTables;
    MyArray<int32_t> restoreOrder;
    MyMutex restoreLock;
    SyncStatus_t restoreStatus = SYNC_SUCCESS;
    bool restoreEnded = false;
    // Second-thread sending is on and must be ended with the restore.
    bool restoreSending = false;
    bool restoreCompleteSent = false;

    FinishedTables_t refreshTables;
    MyArray<int32_t> refreshOrder;
    MyMutex refreshLock;
    SyncStatus_t refreshStatus = SYNC_SUCCESS;
    bool refreshEnded = false;
    bool refreshCompleteSent = false;
    MySemaphore refreshDone{0};

    MainThreadExecutor* executorQueue[EXECUTOR_QUEUE_SIZE] = {};
    uint32_t queueRead = 0;
    uint32_t queueWrite = 0;
    uint32_t queueCount = 0;
    MySemaphore filledSlots{0};
    MySemaphore freeSlots{EXECUTOR_QUEUE_SIZE};
    MyMutex queueLock;

    // Executors queued and not yet dealt with by the GUI thread, the discard mode of a failed
    // restore, whether the engine's end has begun, and the phase under way.
    std::mutex pendingLock;
    std::condition_variable pendingChanged;
    uint32_t pendingExecutors = 0;
    bool discardExecutors = false;
    bool ending = false;
    Communication* activeChannel = nullptr;
    Phase_t activePhase = PHASE_NONE;

    std::atomic<uint64_t> phaseSerial{0};
};
