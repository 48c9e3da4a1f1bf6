#include "Utilities/Executors.h"

#include <exception>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"

const uint32_t MainThreadExecutor::id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

// The executor's own event type. The work travels as the payload of a thread event (the
// toolkit's event made to be queued from other threads, and the one event of its base
// library), so work still queued when the event is dropped is freed with it.
const wxEventType EXECUTOR_COMMAND = wxNewEventType();

using Work_t = std::shared_ptr<Callback<bool>>;

}  // namespace

// --- MainThreadExecutor ------------------------------------------------------------------

MainThreadExecutor::MainThreadExecutor()
{
    Bind(wxEventTypeTag<wxThreadEvent>(EXECUTOR_COMMAND), &MainThreadExecutor::OnCommand, this,
         wxID_ANY);
}

MainThreadExecutor& MainThreadExecutor::GetInstance()
{
    return MyStaticInitialisator::GetContainer<MainThreadExecutor>(id, "MainThreadExecutor");
}

void MainThreadExecutor::PostCommand(const Callback<bool>& work)
{
    wxThreadEvent event(EXECUTOR_COMMAND, 1);
    event.SetPayload(std::make_shared<Callback<bool>>(work));
    wxPostEvent(&GetInstance(), event);
}

void MainThreadExecutor::OnCommand(wxThreadEvent& event)
{
    const Work_t work = event.GetPayload<Work_t>();
    if (work != nullptr)
        (*work)(false);
}

// --- SeparateThreadExecutor --------------------------------------------------------------

SeparateThreadExecutor::SeparateThreadExecutor(const Callback<bool>& work, bool wait)
    : wxThread(wait ? wxTHREAD_JOINABLE : wxTHREAD_DETACHED), work(work), wait(wait)
{
}

SeparateThreadExecutor::~SeparateThreadExecutor()
{
    delete loop;
}

void SeparateThreadExecutor::ExecuteCommand(const Callback<bool>& work, bool wait)
{
    if (!wait) {
        // Deletes itself once its body has returned; until it runs, it is ours to delete.
        auto* thread = new SeparateThreadExecutor(work, false);
        if (thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR) {
            delete thread;
            throw MyException("SeparateThreadExecutor", "ExecuteCommand", "Unable to start the thread");
        }
        return;
    }

    SeparateThreadExecutor thread(work, true);
    wxAppTraits* traits = wxAppConsole::GetTraitsIfExists();
    thread.loop = traits != nullptr ? traits->CreateEventLoop() : nullptr;
    // Without a loop to wait in, the stop request could never be delivered: the caller would
    // never return.
    if (thread.loop == nullptr)
        throw MyException("SeparateThreadExecutor", "ExecuteCommand", "No event loop to wait in");
    if (thread.Create() != wxTHREAD_NO_ERROR || thread.Run() != wxTHREAD_NO_ERROR)
        throw MyException("SeparateThreadExecutor", "ExecuteCommand", "Unable to start the thread");

    // The stop request refers to this object, so the loop is run until that request has
    // been handled, even if something else ends the loop earlier. A request handled before
    // the loop starts keeps it from starting.
    // A handler's exception that ends the loop early is passed on once the stop request has
    // been handled and the thread has ended.
    std::exception_ptr failure;
    while (!thread.stopped) {
        thread.loopRunning = true;
        try {
            thread.loop->Run();
        } catch (...) {
            if (failure == nullptr)
                failure = std::current_exception();
        }
        thread.loopRunning = false;
    }
    thread.Wait();
    delete thread.loop;
    thread.loop = nullptr;
    if (failure != nullptr)
        std::rethrow_exception(failure);
}

wxThread::ExitCode SeparateThreadExecutor::Entry()
{
    const Callback<bool> stop(this, &SeparateThreadExecutor::OnStopLoop);
    try {
        work(false);
    } catch (...) {
        if (wait)
            MainThreadExecutor::PostCommand(stop);
        throw;
    }
    if (wait)
        MainThreadExecutor::PostCommand(stop);
    return nullptr;
}

void SeparateThreadExecutor::OnStopLoop(const bool&)
{
    stopped = true;
    if (loopRunning)
        loop->ScheduleExit(0);
}
