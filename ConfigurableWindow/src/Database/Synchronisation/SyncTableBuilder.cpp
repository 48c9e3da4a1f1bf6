#include "ConfigurableWindow/src/Database/Synchronisation/SyncTableBuilder.h"

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "ConfigurableWindow/src/Database/Synchronisation/DbSyncError.h"

namespace {

constexpr uint32_t MESSAGE_RESTORE_REQUEST = 0;
constexpr uint32_t MESSAGE_ROW_REQUEST = 1;
constexpr uint32_t MESSAGE_ROW_PUSH = 2;
constexpr uint32_t MESSAGE_CHANGES_END = 11;

// The status words of messages 13 to 15.
constexpr uint32_t STATUS_ENTRY = 0;
constexpr uint32_t STATUS_ACKNOWLEDGED = 1;

}  // namespace

// --- Progress_t ----------------------------------------------------------------------------

void SyncTableBuilder::Progress_t::Start(bool newRestoring, DbSync& newEngine,
                                         Communication& newChannel)
{
    MyMutexAutoLock guard(mutex, false);
    restoring = newRestoring;
    engine = &newEngine;
    channel = &newChannel;
    phase = newEngine.GetPhaseSerial();
    pending = 0;
    done = 0;
    allSent = false;
    finished = false;
    maxTimestamp = -1;
}

void SyncTableBuilder::Progress_t::AddPending(uint32_t count)
{
    MyMutexAutoLock guard(mutex, false);
    pending += count;
}

void SyncTableBuilder::Progress_t::Complete(int64_t timestamp)
{
    bool report;
    {
        MyMutexAutoLock guard(mutex, false);
        ++done;
        if (timestamp > maxTimestamp)
            maxTimestamp = timestamp;
        report = FinishIfComplete();
    }
    if (report)
        Report();
}

void SyncTableBuilder::Progress_t::MarkAllSent()
{
    bool report;
    {
        MyMutexAutoLock guard(mutex, false);
        allSent = true;
        report = FinishIfComplete();
    }
    if (report)
        Report();
}

bool SyncTableBuilder::Progress_t::FinishIfComplete()
{
    if (finished || !allSent || done < pending || engine == nullptr)
        return false;
    finished = true;
    return true;
}

void SyncTableBuilder::Progress_t::Report()
{
    // The fields read here change only with the next Start, which comes after the engine has
    // heard this phase's report.
    DbSync* reportEngine;
    Communication* reportChannel;
    bool reportRestoring;
    int64_t timestamp;
    {
        MyMutexAutoLock guard(mutex, false);
        reportEngine = engine;
        reportChannel = channel;
        reportRestoring = restoring;
        timestamp = maxTimestamp;
    }
    if (reportRestoring)
        reportEngine->MarkTableAsFinishedRestore(*reportChannel, tableNumber);
    else
        reportEngine->MarkTableAsFinishedSync(*reportChannel, tableNumber, timestamp);
}

bool SyncTableBuilder::Progress_t::IsCurrent(const DbSync& currentEngine, bool ofRestore) const
{
    MyMutexAutoLock guard(mutex, false);
    return engine == &currentEngine && phase == currentEngine.GetPhaseSerial() &&
           restoring == ofRestore;
}

// --- EntryExecutor -------------------------------------------------------------------------

void SyncTableBuilder::EntryExecutor::Execute(bool notify)
{
    int64_t timestamp;
    try {
        timestamp = Apply(notify);
    } catch (const MyException& error) {
        DbSyncError::LogSyncError(MyString("%s (%d) : <ul><li>%s::%s : %s</li></ul>",
                                           builder.GetSyncClassName(), builder.tableNumber,
                                           error.GetClassName().GetCString(),
                                           error.GetFunctionName().GetCString(),
                                           error.GetDescription().GetCString()));
        throw;
    } catch (...) {
        DbSyncError::LogSyncError(MyString("%s (%d) : <ul><li>Unknown failure</li></ul>",
                                           builder.GetSyncClassName(), builder.tableNumber));
        throw;
    }
    builder.progress.Complete(timestamp);
}

// --- SyncTableBuilder ----------------------------------------------------------------------

SyncTableBuilder::SyncTableBuilder(int32_t tableNumber, const char* className)
    : tableNumber(tableNumber), className(className), progress(tableNumber)
{
}

void SyncTableBuilder::WriteRequestHeader(DbSync&, Communication& channel)
{
    channel << MESSAGE_RESTORE_REQUEST << tableNumber;
}

void SyncTableBuilder::Restore(DbSync& engine, Communication& channel)
{
    if (progress.IsCurrent(engine, true)) {
        // A second list for the table in one restore.
        engine.EndRestore(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    progress.Start(true, engine, channel);
    if (ReadRestoreList(engine, channel))
        progress.MarkAllSent();
}

void SyncTableBuilder::EndRestore(DbSync& engine, Communication& channel)
{
    uint32_t status = 0;
    channel >> status;
    if (!CheckRestoreStarted(engine, channel))
        return;
    if (status != 0) {
        engine.EndRestore(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    progress.Complete(-1);
}

void SyncTableBuilder::RestoreEntry(DbSync& engine, Communication& channel)
{
    if (!CheckRestoreStarted(engine, channel))
        return;
    Queue(engine, ReadRestoreEntry(engine, channel));
}

void SyncTableBuilder::StartSync(DbSync& engine, Communication& channel)
{
    progress.Start(false, engine, channel);
    channel.StartBuffering();
    WriteLocalChanges(engine, channel);
    channel.FlushBuffer();
    // Counted before it leaves: its answer may come back before this thread goes on.
    progress.AddPending();
    channel << MESSAGE_CHANGES_END << tableNumber << GetLastSyncTimestamp();
    progress.MarkAllSent();
}

void SyncTableBuilder::HandleSyncAnswer(DbSync& engine, Communication& channel)
{
    uint32_t status = 0;
    channel >> status;
    if (!CheckRefreshStarted(engine, channel))
        return;
    if (status == STATUS_ACKNOWLEDGED)
        progress.Complete(-1);
    else if (status == STATUS_ENTRY)
        Queue(engine, ReadAddedRowAnswer(engine, channel));
    else
        engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
}

void SyncTableBuilder::HandleRefreshAdd(DbSync& engine, Communication& channel)
{
    uint32_t status = 0;
    channel >> status;
    if (!CheckRefreshStarted(engine, channel))
        return;
    if (status != STATUS_ENTRY && status != STATUS_ACKNOWLEDGED) {
        engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    Queue(engine, ReadDeletedRowAnswer(engine, channel, status));
}

void SyncTableBuilder::HandleRefreshModify(DbSync& engine, Communication& channel)
{
    uint32_t status = 0;
    channel >> status;
    if (!CheckRefreshStarted(engine, channel))
        return;
    if (status != STATUS_ENTRY && status != STATUS_ACKNOWLEDGED) {
        engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    Queue(engine, ReadModifiedRowAnswer(engine, channel, status == STATUS_ACKNOWLEDGED));
}

void SyncTableBuilder::HandleRefreshSuppress(DbSync& engine, Communication& channel)
{
    if (!CheckRefreshStarted(engine, channel))
        return;
    // Not an answer to anything the table sent: it counts itself.
    progress.AddPending();
    Queue(engine, ReadServerChange(engine, channel));
}

void SyncTableBuilder::Reset(DbSync& engine, Communication& channel)
{
    if (!CheckRefreshStarted(engine, channel))
        return;
    progress.Complete(-1);
}

void SyncTableBuilder::WriteRowRequest(Communication& channel, int32_t localId,
                                       int64_t insertedBackupVersion, int64_t dbSyncId)
{
    progress.AddPending();
    channel << MESSAGE_ROW_REQUEST << static_cast<uint32_t>(tableNumber) << localId
            << insertedBackupVersion << dbSyncId;
}

void SyncTableBuilder::BeginRowPush(Communication& channel)
{
    progress.AddPending();
    channel << MESSAGE_ROW_PUSH << static_cast<uint32_t>(tableNumber);
}

void SyncTableBuilder::BeginLocalChange(Communication& channel, uint32_t code)
{
    progress.AddPending();
    channel << code << tableNumber;
}

void SyncTableBuilder::Queue(DbSync& engine, Executor_t executor)
{
    if (executor == nullptr) {
        progress.Complete(-1);
        return;
    }
    // The engine owns it from here, also when queueing fails.
    engine.ExecuteInMainThread(executor.release());
}

bool SyncTableBuilder::CheckRestoreStarted(DbSync& engine, Communication& channel)
{
    if (progress.IsCurrent(engine, true))
        return true;
    engine.EndRestore(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
    return false;
}

bool SyncTableBuilder::CheckRefreshStarted(DbSync& engine, Communication& channel)
{
    if (progress.IsCurrent(engine, false))
        return true;
    engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
    return false;
}
