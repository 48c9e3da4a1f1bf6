#include "ConfigurableWindow/src/Database/Synchronisation/DbSync.h"

#include <chrono>
#include <exception>
#include <thread>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "Utilities/ConfigurationManager.h"

namespace {

// The end of a run, posted from the run's thread to the engine on the GUI thread.
wxDEFINE_EVENT(SYNC_FINISHED, wxThreadEvent);

// The engine's private id for its end-of-run events.
const int SYNC_FINISHED_ID = wxNewId();

// Section and key of the setting that lets the access token travel without TLS.
const char* const SETTINGS_SECTION = "Synchronisation";
const char* const PLAIN_TEXT_TOKEN_KEY = "AllowPlainTextAccessToken";

bool ReadAllowPlainTextAccessToken()
{
    try {
        return ConfigurationManager::KeyExists(SETTINGS_SECTION, PLAIN_TEXT_TOKEN_KEY) &&
               ConfigurationManager::ReadLong(SETTINGS_SECTION, PLAIN_TEXT_TOKEN_KEY) == 1;
    } catch (const MyException&) {
        // No usable configuration: the safe default.
        return false;
    }
}

Communication::Settings_t ReadChannelSettings()
{
    try {
        return Communication::Settings_t::FromConfiguration();
    } catch (const MyException&) {
        return Communication::Settings_t();
    }
}

MyString OwnCopy(const MyString& text)
{
    MyString copy = text;
    copy.DeepCopy();
    return copy;
}

}  // namespace

// --- AutomaticTransactionHelper ------------------------------------------------------------

DbSync::AutomaticTransactionHelper::AutomaticTransactionHelper(bool enabled, SyncDBHandler& handler,
                                                               uint32_t periodMilliseconds)
    : enabled(enabled), handler(handler)
{
    if (enabled)
        handler.EnableAutoTransaction(periodMilliseconds);
}

DbSync::AutomaticTransactionHelper::~AutomaticTransactionHelper()
{
    if (!enabled)
        return;
    try {
        handler.DisableAutoTransaction();
    } catch (const MyException& error) {
        // Already in the exception log.
        error.AddDebugInformation("DbSync::AutomaticTransactionHelper::~AutomaticTransactionHelper");
    } catch (...) {
    }
}

// --- Test switches -------------------------------------------------------------------------

std::atomic<bool> DbSync::simulate_sync_failed{false};
std::atomic<bool> DbSync::skip_auto_refresh{false};
std::atomic<uint64_t> DbSync::lastPhaseSerial{0};
Callback<Communication>* DbSync::start_listening_refresh_callback = nullptr;
std::mutex DbSync::start_listening_refresh_lock;

void DbSync::SimulateSyncFailed()
{
    simulate_sync_failed = true;
}

void DbSync::SkipAutoRefresh()
{
    skip_auto_refresh = true;
}

void DbSync::UtRegisterStartRefreshListeningCallback(const Callback<Communication>& callback)
{
    Callback<Communication>* dropped;
    {
        std::lock_guard guard(start_listening_refresh_lock);
        if (&callback == start_listening_refresh_callback)
            return;
        dropped = start_listening_refresh_callback;
        start_listening_refresh_callback = callback.IsEmpty() ? nullptr : new Callback<Communication>(callback);
    }
    delete dropped;
}

void DbSync::CallStartRefreshListening(Communication& channel)
{
    // A copy, so that the callback runs without the lock and may register another.
    Callback<Communication> callback;
    {
        std::lock_guard guard(start_listening_refresh_lock);
        if (start_listening_refresh_callback == nullptr)
            return;
        callback = *start_listening_refresh_callback;
    }
    callback(channel);
}

void DbSync::NextPhase()
{
    phaseSerial = ++lastPhaseSerial;
}

// --- Thread --------------------------------------------------------------------------------

DbSync::Thread::Thread(DbSync& engine, Function function, Communication* channel, bool flag)
    : wxThread(wxTHREAD_JOINABLE), engine(engine), function(function), channel(channel), flag(flag)
{
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR)
        throw MyException("DbSync::Thread", "ctor", "Unable to start the thread");
}

wxThread::ExitCode DbSync::Thread::Entry()
{
    (engine.*function)(channel, flag);
    return nullptr;
}

void DbSync::JoinThread(Thread*& thread)
{
    if (thread == nullptr)
        return;
    thread->Wait();
    delete thread;
    thread = nullptr;
}

// --- Engine --------------------------------------------------------------------------------

DbSync::DbSync(SyncDBHandler& handler) : handler(handler)
{
    // The application object: a console one will do, so the engine needs only the base library.
    if (wxAppConsole* application = wxAppConsole::GetInstance())
        application->Bind(wxEVT_IDLE, &DbSync::OnExecuteInMainThread, this);
    Bind(SYNC_FINISHED, &DbSync::OnSyncFinished, this, SYNC_FINISHED_ID);
}

DbSync::~DbSync()
{
    if (runThread != nullptr) {
        // Make the run end soon, and stand in for the GUI thread's queue processing, which
        // the run's thread may be waiting for.
        {
            std::lock_guard guard(pendingLock);
            discardExecutors = true;
            ending = true;
            if (activeChannel != nullptr)
                activeChannel->Close();
        }
        while (runThread->IsRunning()) {
            MainThreadExecutor* executor = nullptr;
            if (filledSlots.TryGet()) {
                {
                    MyMutexAutoLock guard(queueLock, true);
                    executor = executorQueue[queueRead];
                    queueRead = (queueRead + 1) % EXECUTOR_QUEUE_SIZE;
                    --queueCount;
                }
                freeSlots.Release();
                delete executor;
                {
                    std::lock_guard guard(pendingLock);
                    --pendingExecutors;
                }
                pendingChanged.notify_all();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        JoinThread(runThread);
    }
    if (wxAppConsole* application = wxAppConsole::GetInstance())
        application->Unbind(wxEVT_IDLE, &DbSync::OnExecuteInMainThread, this);
    // Work that no run waits for any more.
    while (queueCount != 0) {
        delete executorQueue[queueRead];
        queueRead = (queueRead + 1) % EXECUTOR_QUEUE_SIZE;
        --queueCount;
    }
    delete callback;
}

void DbSync::PerformSync(const Callback<SyncStatus_t>& newCallback, const MyString& newServerAddress,
                         const MyString& newCertificateFile, const MyString& applicationId,
                         const MyString& userName, const MyString& accessToken,
                         const MyString& computerName, const MyString& computerFingerprint,
                         const MyString& applicationIdAgain, bool wait, wxWindow* parent,
                         bool newExecutorFlag, bool automaticTransactions)
{
    if (running)
        return;

    serverAddress = OwnCopy(newServerAddress);
    certificateFile = OwnCopy(newCertificateFile);
    identityTexts[0] = OwnCopy(applicationId);
    identityTexts[1] = OwnCopy(userName);
    identityTexts[2] = OwnCopy(accessToken);
    identityTexts[3] = OwnCopy(computerName);
    identityTexts[4] = OwnCopy(computerFingerprint);
    identityTexts[5] = OwnCopy(applicationIdAgain);
    executorFlag = newExecutorFlag;
    allowPlainTextAccessToken = ReadAllowPlainTextAccessToken();
    channelSettings = ReadChannelSettings();
    running = true;
    delete callback;
    callback = new Callback<SyncStatus_t>(newCallback);

    try {
        runThread = new Thread(*this, &DbSync::OnPerformSync, nullptr, automaticTransactions);
    } catch (const MyException&) {
        EndRun(SYNC_UNEXPECTED_FAILURE);
        return;
    }

    if (!wait)
        return;
    wxAppTraits* traits = wxAppConsole::GetTraitsIfExists();
    wxEventLoopBase* loop = traits != nullptr ? traits->CreateEventLoop() : nullptr;
    // Without a loop to wait in, the end comes through OnSyncFinished as without waiting.
    if (loop == nullptr)
        return;
    waitLoop = loop;
    waitFinished = false;
    // Run until the end of the run has been handled, even if something else ends the loop
    // earlier; a handler's exception is passed on once the run has ended.
    std::exception_ptr failure;
    while (!waitFinished) {
        try {
            loop->Run();
        } catch (...) {
            if (failure == nullptr)
                failure = std::current_exception();
        }
    }
    waitLoop = nullptr;
    delete loop;
    EndRun(waitedStatus);
    if (failure != nullptr)
        std::rethrow_exception(failure);
}

void DbSync::FinishSync(SyncStatus_t status)
{
    auto* event = new wxThreadEvent(SYNC_FINISHED, SYNC_FINISHED_ID);
    event->SetInt(status);
    QueueEvent(event);
}

void DbSync::OnSyncFinished(wxThreadEvent& event)
{
    const auto status = static_cast<SyncStatus_t>(event.GetInt());
    if (waitLoop != nullptr) {
        waitedStatus = status;
        waitFinished = true;
        if (waitLoop->IsRunning())
            waitLoop->ScheduleExit(0);
        return;
    }
    EndRun(status);
}

void DbSync::EndRun(SyncStatus_t status)
{
    JoinThread(runThread);
    Callback<SyncStatus_t>* finished = callback;
    callback = nullptr;
    running = false;
    // The callback may start the next run.
    if (finished != nullptr) {
        try {
            (*finished)(status);
        } catch (...) {
            delete finished;
            throw;
        }
        delete finished;
    }
}

// --- Work for the GUI thread ---------------------------------------------------------------

void DbSync::ExecuteInMainThread(MainThreadExecutor* executor)
{
    {
        std::lock_guard guard(pendingLock);
        ++pendingExecutors;
    }
    try {
        freeSlots.Get();
    } catch (...) {
        delete executor;
        {
            std::lock_guard guard(pendingLock);
            --pendingExecutors;
        }
        pendingChanged.notify_all();
        throw;
    }
    {
        MyMutexAutoLock guard(queueLock, true);
        executorQueue[queueWrite] = executor;
        queueWrite = (queueWrite + 1) % EXECUTOR_QUEUE_SIZE;
        ++queueCount;
    }
    filledSlots.Release();
    wxWakeUpIdle();
}

void DbSync::OnExecuteInMainThread(wxIdleEvent& event)
{
    event.Skip();
    uint32_t count;
    {
        MyMutexAutoLock guard(queueLock, true);
        count = queueCount;
    }
    if (count == 0)
        return;

    filledSlots.Get();
    MainThreadExecutor* executor;
    {
        MyMutexAutoLock guard(queueLock, true);
        executor = executorQueue[queueRead];
        queueRead = (queueRead + 1) % EXECUTOR_QUEUE_SIZE;
        count = --queueCount;
    }
    freeSlots.Release();

    bool discard;
    {
        std::lock_guard guard(pendingLock);
        discard = discardExecutors;
    }
    if (!discard) {
        // A table that cannot apply the server's data must not let the phase end as a success.
        try {
            executor->Execute(executorFlag);
        } catch (const Communication::CommunicationError&) {
            FailActivePhase(SYNC_CHANNEL_FAILURE);
        } catch (...) {
            FailActivePhase(SYNC_UNEXPECTED_FAILURE);
        }
    }
    delete executor;
    {
        std::lock_guard guard(pendingLock);
        --pendingExecutors;
    }
    pendingChanged.notify_all();

    if (count != 0)
        event.RequestMore();
}

void DbSync::FailActivePhase(SyncStatus_t status)
{
    Communication* channel;
    Phase_t phase;
    {
        std::lock_guard guard(pendingLock);
        channel = activeChannel;
        phase = activePhase;
    }
    // The channel outlives every executor of its run (DrainExecutors), this one included.
    try {
        if (channel != nullptr && phase == PHASE_RESTORE)
            EndRestore(*channel, status);
        else if (channel != nullptr && phase == PHASE_REFRESH)
            EndSync(*channel, status);
    } catch (...) {
        // Ending a phase closes the channel; nothing more can be done from here.
    }
}

void DbSync::SetActivePhase(Communication* channel, Phase_t phase)
{
    std::lock_guard guard(pendingLock);
    activeChannel = channel;
    activePhase = phase;
    // A channel made after the engine's end began (the run was still connecting) is closed as
    // the end closes the one it finds, or the run would wait for the server's answer.
    if (ending && channel != nullptr)
        channel->Close();
}

void DbSync::DrainExecutors(bool discard)
{
    std::unique_lock guard(pendingLock);
    if (discard)
        discardExecutors = true;
    while (pendingExecutors != 0) {
        wxWakeUpIdle();
        pendingChanged.wait_for(guard, std::chrono::milliseconds(100));
    }
    discardExecutors = false;
}

// --- Phase bookkeeping ---------------------------------------------------------------------

bool DbSync::AllFinished(const MyArray<int32_t>& order, const FinishedTables_t& tables)
{
    for (uint32_t i = 0; i < order.GetSize(); ++i) {
        const uint32_t number = static_cast<uint32_t>(order.GetElement(i));
        if (!tables.Get(number))
            return false;
    }
    return true;
}

void DbSync::MarkTableAsFinishedRestore(Communication& channel, int32_t tableNumber)
{
    MyMutexAutoLock guard(restoreLock, true);
    const uint32_t number = static_cast<uint32_t>(tableNumber);
    if (!restoreTables.Exists(number))
        return;
    restoreTables.Get(number) = true;
    if (restoreEnded || restoreCompleteSent || !AllFinished(restoreOrder, restoreTables))
        return;
    restoreCompleteSent = true;
    channel << static_cast<uint32_t>(6);
}

void DbSync::MarkTableAsFinishedSync(Communication& channel, int32_t tableNumber, int64_t timestamp)
{
    MyMutexAutoLock guard(refreshLock, true);
    const uint32_t number = static_cast<uint32_t>(tableNumber);
    if (!refreshTables.Exists(number))
        return;
    refreshTables.Get(number) = true;
    handler.UpdateLastSyncTimestamp(tableNumber, timestamp);
    if (refreshEnded || refreshCompleteSent || !AllFinished(refreshOrder, refreshTables))
        return;
    refreshCompleteSent = true;
    channel << static_cast<uint32_t>(12);
}

void DbSync::EndRestore(Communication& channel, SyncStatus_t status)
{
    MyMutexAutoLock guard(restoreLock, true);
    if (restoreEnded)
        return;
    restoreStatus = status;
    restoreEnded = true;
    if (status != SYNC_SUCCESS)
        channel.Close();
    if (restoreSending) {
        restoreSending = false;
        channel.EndSecondThreadSending();
    }
}

void DbSync::EndSync(Communication& channel, SyncStatus_t status)
{
    MyMutexAutoLock guard(refreshLock, true);
    if (refreshEnded)
        return;
    refreshStatus = status;
    refreshEnded = true;
    if (status != SYNC_SUCCESS)
        channel.Close();
    refreshDone.Release();
}
