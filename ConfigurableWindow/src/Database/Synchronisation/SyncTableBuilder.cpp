#include "ConfigurableWindow/src/Database/Synchronisation/SyncTableBuilder.h"

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"

void SyncTableBuilder::EntryExecutor::Execute(bool withCallbacks)
{
    builder.CountAnswer(Apply(withCallbacks));
}

void SyncTableBuilder::BeginPhase(Mode_t newMode, DbSync& newEngine, Communication& newChannel,
                                  uint32_t requests, bool allSent)
{
    MyMutexAutoLock guard(lock, true);
    mode = newMode;
    engine = &newEngine;
    channel = &newChannel;
    requestsSent = requests;
    requestsAnswered = 0;
    allRequestsSent = allSent;
    finished = false;
    greatestTimestamp = -1;
}

void SyncTableBuilder::WriteRequestHeader(DbSync& engine, Communication& channel)
{
    // The restore request is the table's only request of its own; received entries add to
    // the count as they arrive.
    BeginPhase(MODE_RESTORE, engine, channel, 1, true);
    channel << static_cast<uint32_t>(0) << tableNumber;
}

void SyncTableBuilder::Restore(DbSync& engine, Communication& channel)
{
    ReadRestoreData(engine, channel);
}

void SyncTableBuilder::EndRestore(DbSync& engine, Communication& channel)
{
    uint32_t result = 0;
    channel >> result;
    if (result != 0) {
        engine.EndRestore(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    CountAnswer(-1);
}

void SyncTableBuilder::RestoreEntry(DbSync& engine, Communication& channel)
{
    CountRequest();
    Queue(engine, ReadRestoreEntry(engine, channel));
}

void SyncTableBuilder::StartSync(DbSync& engine, Communication& channel)
{
    BeginPhase(MODE_REFRESH, engine, channel, 0, false);
    channel.StartBuffering();
    const uint32_t changes = WriteLocalChanges(engine, channel);
    // Counted before they leave: an answer may come back before this thread goes on.
    {
        MyMutexAutoLock guard(lock, true);
        requestsSent += changes + 1;
    }
    channel.FlushBuffer();
    channel << static_cast<uint32_t>(11) << tableNumber << GetLastSyncTimestamp();
    MarkAllRequestsSent();
}

void SyncTableBuilder::HandleSyncAnswer(DbSync& engine, Communication& channel)
{
    uint32_t kind = 0;
    channel >> kind;
    if (kind == 0)
        Queue(engine, ReadSyncAnswerEntry(engine, channel));
    else if (kind == 1)
        CountAnswer(-1);
    else
        engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
}

void SyncTableBuilder::HandleRefreshAdd(DbSync& engine, Communication& channel)
{
    uint32_t kind = 0;
    channel >> kind;
    if (kind > 1) {
        engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    CountRequest();
    Queue(engine, ReadRefreshAdd(engine, channel, kind));
}

void SyncTableBuilder::HandleRefreshModify(DbSync& engine, Communication& channel)
{
    uint32_t kind = 0;
    channel >> kind;
    if (kind > 1) {
        engine.EndSync(channel, DbSync::SYNC_PROTOCOL_VIOLATION);
        return;
    }
    CountRequest();
    Queue(engine, ReadRefreshModify(engine, channel, kind));
}

void SyncTableBuilder::HandleRefreshSuppress(DbSync& engine, Communication& channel)
{
    CountRequest();
    Queue(engine, ReadRefreshSuppress(engine, channel));
}

void SyncTableBuilder::Reset(DbSync& engine, Communication& channel)
{
    CountAnswer(-1);
}

SyncTableBuilder::Mode_t SyncTableBuilder::GetMode() const
{
    MyMutexAutoLock guard(lock, true);
    return mode;
}

bool SyncTableBuilder::IsFinished() const
{
    MyMutexAutoLock guard(lock, true);
    return finished;
}

int64_t SyncTableBuilder::GetGreatestTimestamp() const
{
    MyMutexAutoLock guard(lock, true);
    return greatestTimestamp;
}

void SyncTableBuilder::CountRequest()
{
    MyMutexAutoLock guard(lock, true);
    ++requestsSent;
}

void SyncTableBuilder::CountAnswer(int64_t timestamp)
{
    {
        MyMutexAutoLock guard(lock, true);
        ++requestsAnswered;
        if (timestamp > greatestTimestamp)
            greatestTimestamp = timestamp;
    }
    ReportIfComplete();
}

void SyncTableBuilder::MarkAllRequestsSent()
{
    {
        MyMutexAutoLock guard(lock, true);
        allRequestsSent = true;
    }
    ReportIfComplete();
}

void SyncTableBuilder::Queue(DbSync& engine, EntryExecutor* executor)
{
    if (executor != nullptr)
        engine.ExecuteInMainThread(executor);
    else
        CountAnswer(-1);
}

void SyncTableBuilder::ReportIfComplete()
{
    Mode_t reportMode;
    DbSync* reportEngine;
    Communication* reportChannel;
    int64_t timestamp;
    {
        MyMutexAutoLock guard(lock, true);
        if (finished || !allRequestsSent || requestsAnswered < requestsSent || engine == nullptr)
            return;
        finished = true;
        reportMode = mode;
        reportEngine = engine;
        reportChannel = channel;
        timestamp = greatestTimestamp;
    }
    // Outside the builder's lock: the engine takes its own phase lock and writes to the channel.
    if (reportMode == MODE_RESTORE)
        reportEngine->MarkTableAsFinishedRestore(*reportChannel, tableNumber);
    else if (reportMode == MODE_REFRESH)
        reportEngine->MarkTableAsFinishedSync(*reportChannel, tableNumber, timestamp);
}
