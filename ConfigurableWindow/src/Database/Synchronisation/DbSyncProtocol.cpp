// The run itself: the request, the server's answer and the two data phases, on the run's
// thread and the receiving threads.
#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"

namespace {

// Request kind and the fixed values that travel with the identity.
constexpr uint32_t REQUEST_KIND = 1;
constexpr int64_t REQUEST_FIXED_INT64 = -1;
constexpr int32_t REQUEST_FIXED_LONG = 4;

// Message types.
constexpr uint32_t MESSAGE_RESTORE_DATA = 3;
constexpr uint32_t MESSAGE_RESTORE_TABLE_END = 4;
constexpr uint32_t MESSAGE_RESTORE_ENTRY = 5;
constexpr uint32_t MESSAGE_RESTORE_END = 7;
constexpr uint32_t MESSAGE_SYNC_ANSWER = 13;
constexpr uint32_t MESSAGE_REFRESH_ADD = 14;
constexpr uint32_t MESSAGE_REFRESH_MODIFY = 15;
constexpr uint32_t MESSAGE_REFRESH_SUPPRESS = 16;
constexpr uint32_t MESSAGE_REFRESH_RESET = 17;
constexpr uint32_t MESSAGE_REFRESH_END = 18;

// Answers 2 to 17 refuse the run; anything above is outside the protocol.
DbSync::SyncStatus_t StatusOfRefusal(uint32_t answer)
{
    switch (answer) {
    case 2: return DbSync::SYNC_ACCESS_TOKEN_REFUSED;
    case 3: return DbSync::SYNC_SERVER_REFUSAL_3;
    case 4: return DbSync::SYNC_SERVER_REFUSAL_4;
    case 5: return DbSync::SYNC_CLIENT_UPDATE_REQUIRED;
    case 6: return DbSync::SYNC_SERVER_REFUSAL_6;
    case 7: return DbSync::SYNC_SERVER_REFUSAL_7;
    case 8: return DbSync::SYNC_UNEXPECTED_FAILURE;
    default: break;
    }
    // The refusal numbers continue two higher here: answer 9 gives 11, 12 gives 14 and 17 gives
    // 19. From 18 on, the answer is a protocol violation. Answers 0 and 1 never get here, because
    // RunProtocol handles them first.
    if (answer >= 9 && answer <= 17)
        return static_cast<DbSync::SyncStatus_t>(answer + 2);
    return DbSync::SYNC_PROTOCOL_VIOLATION;
}

// Prepares the bookkeeping of a phase: the table numbers in the handler's order, each marked
// unfinished. Nothing of an earlier phase survives. Both callers hold the lock of their phase.
template <class Tables>
void RebuildPhaseTables(const MyArray<DbSync::SynchronisedTable*>& tables, MyArray<int32_t>& order,
                        Tables& finished)
{
    order = MyArray<int32_t>(tables.GetSize());
    finished = Tables();
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        const int32_t number = tables.GetElement(i)->GetSyncTableNumber();
        order.AddElement(number);
        // Insert raises on a key that exists, so a number met twice only has its flag set again;
        // both tables then share that one flag.
        if (finished.Exists(static_cast<uint32_t>(number)))
            finished.Get(static_cast<uint32_t>(number)) = false;
        else
            finished.Insert(static_cast<uint32_t>(number), false);
    }
}

}  // namespace

// Entry point of the run's thread. Whatever the protocol raises is turned into a status here, so
// the caller hears of a failure just as it hears of a success.
void DbSync::OnPerformSync(Communication*, bool automaticTransactions)
{
    SyncStatus_t status;
    try {
        // Lives inside the try block, so its destructor has run before FinishSync on the normal
        // path and on the exception path alike.
        AutomaticTransactionHelper automaticTransaction(automaticTransactions, handler,
                                                        AUTO_TRANSACTION_PERIOD);
        status = RunProtocol();
    } catch (const Communication::CommunicationError&) {
        status = SYNC_CHANNEL_FAILURE;
    } catch (...) {
        status = SYNC_UNEXPECTED_FAILURE;
    }
    // Last: the channel is gone and automatic transactions are off when the caller hears.
    FinishSync(status);
}

DbSync::SyncStatus_t DbSync::RunProtocol()
{
    // scheme:host:port
    const MyString beforePort = serverAddress.BeforeLast(':');
    // For "syncs:server:4000", beforePort is "syncs:server", which splits into the scheme "syncs"
    // and the host "server"; the port is 4000.
    const MyString scheme = beforePort.BeforeLast(':');
    const MyString host = beforePort.AfterLast(':');
    const uint32_t port = static_cast<uint32_t>(serverAddress.AfterLast(':').GetLong());
    const bool tls = scheme == "syncs";
    // Checked before connecting: nothing of the request leaves on a channel that would carry
    // the token in clear.
    if (!tls && !allowPlainTextAccessToken)
        throw MyException("DbSync", "OnPerformSync",
                          "The access token is sent only over TLS: the server address must use "
                          "the scheme \"syncs\"");

    Communication channel(host, port, certificateFile, channelSettings);
    // Known to the engine until it goes, so that the engine's end can close it.
    struct ActiveChannel {
        DbSync& engine;
        // Declared after the channel and therefore destroyed before it: the engine's pointer is
        // cleared while the channel still exists, on a return as well as on an exception.
        ~ActiveChannel() { engine.SetActivePhase(nullptr, PHASE_NONE); }
    } activeChannel{*this};
    SetActivePhase(&channel, PHASE_NONE);

    Int64 backupVersion(-1);
    Int64 clientUniqueId(-1);
    handler.GetSyncIdentity(backupVersion, clientUniqueId);
    // The order of the fields is the wire format. The access token, identityTexts[2], is left out
    // here: it follows in the second part, after EnterSSL on a TLS run, together with the user
    // name, which is sent in both parts.
    channel << REQUEST_KIND << identityTexts[0] << identityTexts[1] << identityTexts[3]
            << identityTexts[4] << identityTexts[5] << backupVersion.GetValue()
            << REQUEST_FIXED_INT64 << REQUEST_FIXED_LONG << clientUniqueId.GetValue();
    if (tls)
        channel.EnterSSL();
    channel << identityTexts[1] << identityTexts[2];

    uint32_t answer = 0;
    channel >> answer;
    // Answer 0 goes straight to the refresh, and answer 1 restores first; any other answer ends
    // the run with a status.
    if (answer == 0)
        return RefreshUnlessSwitchedOff(channel);
    if (answer == 1)
        return PerformSync(channel);
    return StatusOfRefusal(answer);
}

DbSync::SyncStatus_t DbSync::PerformSync(Communication& channel)
{
    {
        MyMutexAutoLock guard(restoreLock, true);
        restoreStatus = SYNC_SUCCESS;
        restoreEnded = false;
        restoreSending = false;
        restoreCompleteSent = false;
    }
    // Stands outside the try block: if the begin itself fails, the exception leaves without a
    // rollback, as no receiver or phase has been started yet.
    handler.BeginTransaction();

    // The new number comes before any table is called, so what the tables record during this
    // restore carries it.
    NextPhase();
    SetActivePhase(&channel, PHASE_RESTORE);
    Thread* receiver = nullptr;
    try {
        int64_t backupVersion = -1;
        int64_t clientUniqueId = -1;
        // The server's new identity comes first on the channel and is read on this thread. From
        // the start of the receiver on, message reading belongs to that thread.
        channel >> backupVersion >> clientUniqueId;
        handler.CheckSyncInfo(identityTexts[0], backupVersion, clientUniqueId);

        const MyArray<SynchronisedTable*>& tables = handler.GetSynchronisedTables();
        {
            MyMutexAutoLock guard(restoreLock, true);
            RebuildPhaseTables(tables, restoreOrder, restoreTables);
            // Started under the same hold of the lock that sets restoreSending, so whoever takes
            // restoreLock sees both changes or neither.
            channel.StartSecondThreadSending();
            restoreSending = true;
        }
        // All requests are written before the receiver exists, so no message handler can run on it
        // while a table is still writing its header.
        for (uint32_t i = 0; i < tables.GetSize(); ++i)
            tables.GetElement(i)->WriteRequestHeader(*this, channel);
        receiver = new Thread(*this, &DbSync::OnSyncMessageReception, &channel, false);
        // Returns once the restore has ended, whoever ended it.
        channel.SendFromSecondThread();
    } catch (const Communication::CommunicationError&) {
        // Changes nothing when the receiver has already ended the restore. Otherwise it closes the
        // channel, which makes a blocked receiver fail out and lets the join below return.
        EndRestore(channel, SYNC_CHANNEL_FAILURE);
    } catch (...) {
        EndRestore(channel, SYNC_UNEXPECTED_FAILURE);
    }
    // After the join the receiver can queue no more executors, so the drain below meets everything
    // it queued. The pointer is still null when the failure came before the thread was started.
    JoinThread(receiver);

    SyncStatus_t status;
    {
        MyMutexAutoLock guard(restoreLock, true);
        status = restoreStatus;
    }
    // Rows queued for the GUI thread are written inside the transaction, or not at all.
    DrainExecutors(status != SYNC_SUCCESS);
    SetActivePhase(&channel, PHASE_NONE);

    if (status != SYNC_SUCCESS) {
        // Undoes the rows together with the identity that CheckSyncInfo may have written, so the
        // next run presents the old identity again.
        handler.RollbackTransaction();
        return status;
    }
    try {
        // A failed commit is rolled back and raised again; OnPerformSync turns it into the final
        // status, and no refresh starts.
        handler.CommitTransaction();
    } catch (...) {
        handler.RollbackTransaction();
        throw;
    }
    // The restore is already committed here, so a refresh that fails does not take the restored
    // data away.
    return RefreshUnlessSwitchedOff(channel);
}

DbSync::SyncStatus_t DbSync::RefreshUnlessSwitchedOff(Communication& channel)
{
    if (simulate_sync_failed)
        throw MyException("DbSync", "PerformSync", "Simulate Sync Failed");
    if (skip_auto_refresh)
        return SYNC_REFRESH_SKIPPED;
    return PerformRefresh(channel);
}

DbSync::SyncStatus_t DbSync::PerformRefresh(Communication& channel)
{
    const MyArray<SynchronisedTable*>& tables = handler.GetSynchronisedTables();
    {
        MyMutexAutoLock guard(refreshLock, true);
        refreshStatus = SYNC_SUCCESS;
        refreshEnded = false;
        refreshCompleteSent = false;
        RebuildPhaseTables(tables, refreshOrder, refreshTables);
        // Takes back counts left from an earlier refresh. With one left over, the wait at the end
        // of the sending loop would return at once, before this refresh is answered.
        while (refreshDone.TryGet()) {
        }
    }

    NextPhase();
    SetActivePhase(&channel, PHASE_REFRESH);
    Thread* receiver = nullptr;
    try {
        // The server may answer as soon as the first table has sent.
        receiver = new Thread(*this, &DbSync::OnRefreshMessageReception, &channel, false);
        for (uint32_t i = 0; i < tables.GetSize(); ++i) {
            {
                // The receiver is already running and may end the refresh at any time, so the flag
                // is read under the lock before each table. The lock is released before StartSync,
                // which would otherwise keep the receiver from its own check while the table
                // sends.
                MyMutexAutoLock guard(refreshLock, true);
                if (refreshEnded)
                    break;
            }
            tables.GetElement(i)->StartSync(*this, channel);
        }
        // Reached after an early break too, so an end of the refresh has to post this semaphore or
        // the run's thread stays here.
        refreshDone.Get();
    } catch (const Communication::CommunicationError&) {
        // The non-zero status closes the channel, so a receiver blocked in a read fails out and
        // can be joined.
        EndSync(channel, SYNC_CHANNEL_FAILURE);
    } catch (...) {
        EndSync(channel, SYNC_UNEXPECTED_FAILURE);
    }
    JoinThread(receiver);
    // Queued work is run even when the refresh failed: unlike the restore, this phase has no
    // enclosing transaction to roll back, so changes received before the failure are still
    // applied.
    DrainExecutors(false);
    SetActivePhase(&channel, PHASE_NONE);

    MyMutexAutoLock guard(refreshLock, true);
    return refreshStatus;
}

// Reads one message per pass: the type, the table number, then the rest through the table's
// handler. Exceptions must not leave the thread, so each becomes an end of the restore.
void DbSync::OnSyncMessageReception(Communication* channelPointer, bool)
{
    Communication& channel = *channelPointer;
    try {
        for (;;) {
            uint32_t type = 0;
            channel >> type;
            if (type == MESSAGE_RESTORE_DATA || type == MESSAGE_RESTORE_TABLE_END ||
                type == MESSAGE_RESTORE_ENTRY) {
                int32_t number = 0;
                channel >> number;
                // Raises for a number that is not registered, which ends the restore with
                // SYNC_UNEXPECTED_FAILURE.
                SynchronisedTable* table = handler.GetSynchronisedTable(number);
                if (type == MESSAGE_RESTORE_DATA)
                    table->Restore(*this, channel);
                else if (type == MESSAGE_RESTORE_TABLE_END)
                    table->EndRestore(*this, channel);
                else
                    table->RestoreEntry(*this, channel);
            } else if (type == MESSAGE_RESTORE_END) {
                // The end is only acceptable once every table has reported its part complete:
                // committing earlier would keep a partial restore.
                MyMutexAutoLock guard(restoreLock, true);
                // The test and the end share one hold of restoreLock, so the set of finished
                // tables cannot change between them.
                EndRestore(channel, AllFinished(restoreOrder, restoreTables) ? SYNC_SUCCESS
                                                                             : SYNC_PROTOCOL_VIOLATION);
            } else {
                // A refresh message, such as type 13, also lands here during a restore.
                EndRestore(channel, SYNC_PROTOCOL_VIOLATION);
            }
            // Checked after each message, since a table handler or another thread may have ended
            // the restore meanwhile. The guard goes at the end of the pass, so the lock is not
            // held while the next read blocks.
            MyMutexAutoLock guard(restoreLock, true);
            if (restoreEnded)
                return;
        }
    } catch (const Communication::CommunicationError&) {
        EndRestore(channel, SYNC_CHANNEL_FAILURE);
    } catch (...) {
        EndRestore(channel, SYNC_UNEXPECTED_FAILURE);
    }
}

void DbSync::OnRefreshMessageReception(Communication* channelPointer, bool)
{
    Communication& channel = *channelPointer;
    try {
        // Called inside the try block, so an exception from the callback ends the refresh like any
        // other failure.
        CallStartRefreshListening(channel);
        for (;;) {
            uint32_t type = 0;
            channel >> type;
            // Relies on the five table messages being consecutive, 13 to 17. Type 18 goes on to
            // the next test, while 12 or 19 is a violation.
            if (type >= MESSAGE_SYNC_ANSWER && type <= MESSAGE_REFRESH_RESET) {
                int32_t number = 0;
                channel >> number;
                SynchronisedTable* table = handler.GetSynchronisedTable(number);
                switch (type) {
                case MESSAGE_SYNC_ANSWER: table->HandleSyncAnswer(*this, channel); break;
                case MESSAGE_REFRESH_ADD: table->HandleRefreshAdd(*this, channel); break;
                case MESSAGE_REFRESH_MODIFY: table->HandleRefreshModify(*this, channel); break;
                case MESSAGE_REFRESH_SUPPRESS: table->HandleRefreshSuppress(*this, channel); break;
                // Can only be 17, as the range test has let nothing else through.
                default: table->Reset(*this, channel); break;
                }
            } else if (type == MESSAGE_REFRESH_END) {
                EndSync(channel, SYNC_SUCCESS);
            } else {
                EndSync(channel, SYNC_PROTOCOL_VIOLATION);
            }
            // EndSync does not leave the loop by itself; this check does, whichever thread ended
            // the refresh.
            MyMutexAutoLock guard(refreshLock, true);
            if (refreshEnded)
                return;
        }
    } catch (const Communication::CommunicationError&) {
        EndSync(channel, SYNC_CHANNEL_FAILURE);
    } catch (...) {
        EndSync(channel, SYNC_UNEXPECTED_FAILURE);
    }
}
