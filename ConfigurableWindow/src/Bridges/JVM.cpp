#include "ConfigurableWindow/src/Bridges/JVM.h"

#include <chrono>
#include <exception>
#include <thread>

#include <wx/evtloop.h>

#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

wxDEFINE_EVENT(KYL_EVT_JVM_END_TASK, JVM::EndTaskEvent);

namespace {

const char* const LOG_CLASS = "JVM";

void Debug(unsigned long port, const char* text)
{
    if (JVMWire::DebugWanted(LOG_CLASS))
        MyException::Log(LOG_CLASS, MyException::DEBUG, MyString(text, static_cast<int>(port)));
}

// A copy of `text` with storage of its own (it crosses threads).
void AssignPrivate(MyString& target, const MyString& text)
{
    target = text;
    target.DeepCopy();
}

}  // namespace

// --- Task_t, EndTaskEvent, IdleTimer -----------------------------------------------------

JVM::Task_t::Task_t(int type, const MyString& classPath, const MyString& methodName, const MyString& argument)
    : type(type)
{
    auto own = std::make_shared<Texts_t>();
    AssignPrivate(own->classPath, classPath);
    AssignPrivate(own->methodName, methodName);
    AssignPrivate(own->argument, argument);
    texts = std::move(own);
}

JVM::EndTaskEvent::EndTaskEvent(wxEventType type, int id) : wxCommandEvent(type, id) {}

JVM::EndTaskEvent::EndTaskEvent(const EndTaskEvent& other)
    : wxCommandEvent(other), taskType(other.taskType), isError(other.isError)
{
    AssignPrivate(text, other.text);
}

JVM::IdleTimer::IdleTimer(JVM* jvm) : jvm(jvm)
{
    Start(static_cast<int>(JVMServer::GetTimeLimits().keepAlive.count()), wxTIMER_CONTINUOUS);
}

JVM::IdleTimer::~IdleTimer()
{
    Stop();
    jvm = nullptr;
}

void JVM::IdleTimer::Expired()
{
    if (jvm != nullptr)
        jvm->taskQueue.Post(Task_t(2, MyString(), MyString(), MyString()));
}

// --- JVM ---------------------------------------------------------------------------------

JVM::JVM(const MyArray<MyString>& classPath, unsigned long port, const Callback<MyString>& logCallback,
         const MyString& logFile, int logLevel)
    : wxThread(wxTHREAD_JOINABLE),
      wxEvtHandler(),
      server(classPath, port, logCallback, logFile, logLevel),
      outcome(new EndTaskEvent(KYL_EVT_JVM_END_TASK, 0)),
      port(port)
{
    Debug(port, "%d: Spawn JVM object");
    Bind(KYL_EVT_JVM_END_TASK, &JVM::OnEndTaskEvent, this, wxID_ANY);
    // Without a task thread nothing is served: Invoke then fails at once.
    threadStarted = Create() == wxTHREAD_NO_ERROR && Run() == wxTHREAD_NO_ERROR;
    if (!threadStarted) {
        MyException::Log(LOG_CLASS, MyException::ERROR, MyString("%d: no task thread", static_cast<int>(port)));
        taskThreadEnded = true;
    }
    idleTimer = new IdleTimer(this);
}

JVM::~JVM()
{
    Debug(port, "%d: destroying JVM object");
    delete idleTimer;
    idleTimer = nullptr;
    if (threadStarted) {
        // Behind the tasks already queued, which run first.
        taskQueue.Post(Task_t(3, MyString(), MyString(), MyString()));
        Wait(wxTHREAD_WAIT_BLOCK);
    }
    delete outcome;
}

void JVM::PostEnd(int taskType, bool isError, MyString& text)
{
    {
        std::lock_guard<std::mutex> lock(endMutex);
        if (endAwaited) {
            // Invoke is still in its short wait: the outcome goes to it directly, without the
            // toolkit's wake-up.
            outcome->taskType = taskType;
            outcome->isError = isError;
            outcome->text = text;
            text = MyString();
            outcome->text.DeepCopy();
            endTaken = true;
            endAwaited = false;
            endReady.notify_one();
            return;
        }
    }
    auto* event = new EndTaskEvent(KYL_EVT_JVM_END_TASK, 0);
    event->taskType = taskType;
    event->isError = isError;
    event->text = text;
    text = MyString();
    // Copies only when somebody on this thread still shares the characters.
    event->text.DeepCopy();
    QueueEvent(event);
}

wxThread::ExitCode JVM::Entry()
{
    const int p = static_cast<int>(port);
    for (;;) {
        Task_t task;
        // A caller often invokes again as soon as a call has ended: the next task is looked for
        // a short while before this thread sleeps, so that such a call needs no wake-up.
        static constexpr auto nextTaskSpin = std::chrono::microseconds(200);
        const auto spinEnd = std::chrono::steady_clock::now() + nextTaskSpin;
        bool received = false;
        while (!received && std::chrono::steady_clock::now() < spinEnd) {
            received = taskQueue.ReceiveTimeout(0, task) == wxMSGQUEUE_NO_ERROR;
            if (!received)
                std::this_thread::yield();
        }
        if (!received && taskQueue.Receive(task) != wxMSGQUEUE_NO_ERROR) {
            MyException::Log(LOG_CLASS, MyException::ERROR, MyString("%d: Entry : unknown error", p));
            taskThreadEnded = true;
            MyString failure("Unknown error");
            PostEnd(0, true, failure);
            return nullptr;
        }
        switch (task.type) {
        case 1: {
            if (JVMWire::DebugWanted(LOG_CLASS))
                MyException::Log(LOG_CLASS, MyException::DEBUG,
                                 MyString("%d: Entry : command : %s::%s", p, task.texts->classPath.GetCString(),
                                          task.texts->methodName.GetCString()));
            MyString failure;
            try {
                MyString result = server.Invoke(task.texts->classPath, task.texts->methodName, task.texts->argument);
                PostEnd(1, false, result);
                break;
            } catch (const MyException& error) {
                // The bridge's two failures, and whatever else a layer below raised.
                failure = error.GetDescription();
            } catch (const std::exception& error) {
                failure = MyString("%s", error.what());
            } catch (...) {
                failure = "Unknown error";
            }
            MyException::Log(LOG_CLASS, MyException::ERROR,
                             MyString("%d: Entry : invocation error : %s", p, failure.GetCString()));
            // Whatever failed, the exchange is over: the next invocation starts afresh.
            try {
                server.Shutdown();
            } catch (...) {
            }
            PostEnd(1, true, failure);
            break;
        }
        case 2:
            MyException::Log(LOG_CLASS, MyException::DEBUG, MyString("%d: Entry : Idle", p));
            try {
                server.Invoke(MyString(), "Idle", MyString());
            } catch (...) {
                try {
                    server.Shutdown();
                } catch (...) {
                }
            }
            break;
        case 3: {
            MyException::Log(LOG_CLASS, MyException::DEBUG, MyString("%d: Entry : End execution", p));
            taskThreadEnded = true;
            MyString none;
            PostEnd(3, false, none);
            return nullptr;
        }
        default:
            break;
        }
    }
}

MyString JVM::Invoke(const MyString& classPath, const MyString& methodName, const MyString& argument,
                     wxWindow* parent, const MyString& title, const MyString& message, const MyString& dialogName,
                     bool useWaitDialog)
{
    const int p = static_cast<int>(port);
    Debug(port, "%d: Invoke");
    // One invocation at a time: a program method invoking its own bridge would wait for a
    // task thread that waits for it.
    if (invoking) {
        MyException::Log(LOG_CLASS, MyException::ERROR, MyString("%d: Invoke - already invoking", p));
        throw MethodInvocationError("Invocation already in progress");
    }
    if (taskThreadEnded) {
        MyException::Log(LOG_CLASS, MyException::ERROR, MyString("%d: Invoke - no task thread", p));
        throw MethodInvocationError("Unknown error");
    }
    struct Running {
        bool& flag;
        explicit Running(bool& flag) : flag(flag) { flag = true; }
        ~Running() { flag = false; }
    } running(invoking);

    preInvocationCallback(true);
    if (useWaitDialog) {
        Debug(port, "%d: Invoke - wait dlg");
        waitDialog = new WaitDialog(parent, title, message, dialogName, 0);
        taskQueue.Post(Task_t(1, classPath, methodName, argument));
        waitDialog->ShowModal();
        // Deleted now, not at the next idle time: its deletion writes its geometry into the
        // configuration, which must happen while the caller's configuration is still there.
        delete waitDialog;
        waitDialog = nullptr;
        Debug(port, "%d: Invoke - stop wait dlg");
    } else {
        // Most calls end within a few hundred microseconds: the GUI thread first waits that
        // long for the task thread, and only then keeps its events going in a private loop.
        // A program method Java calls meanwhile waits at most that long for the loop.
        // The first part of that wait spins: waking a sleeping thread costs about as much as
        // a short call itself.
        static constexpr auto spinWait = std::chrono::microseconds(100);
        static constexpr auto shortWait = std::chrono::milliseconds(2);
        {
            std::lock_guard<std::mutex> lock(endMutex);
            endAwaited = true;
            endTaken = false;
        }
        taskQueue.Post(Task_t(1, classPath, methodName, argument));
        const auto spinEnd = std::chrono::steady_clock::now() + spinWait;
        while (!endTaken.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinEnd)
            std::this_thread::yield();
        bool taken;
        {
            std::unique_lock<std::mutex> lock(endMutex);
            taken = endReady.wait_for(lock, shortWait, [this] { return endTaken.load(); });
            // From here on the end comes as an event.
            endAwaited = false;
        }
        if (!taken) {
            Debug(port, "%d: Invoke - evt loop");
            wxGUIEventLoop loop;
            wxEventLoopActivator active(&loop);
            eventLoop = &loop;
            // Dispatched event by event until the end of the task clears `eventLoop`: a run of
            // the toolkit's own loop waits for the display server as it ends, at every call.
            while (eventLoop != nullptr)
                loop.Dispatch();
            Debug(port, "%d: Invoke - stop evt loop");
        }
    }

    if (!outcome->isError) {
        // The event handed its text over to this thread: shared, not copied.
        const MyString result = outcome->text;
        outcome->text = MyString();
        postInvocationCallback(true);
        Debug(port, "%d: done");
        return result;
    }
    MyException::Log(LOG_CLASS, MyException::ERROR,
                     MyString("%d: Invoke - error received : %s", p, outcome->text.GetCString()));
    throw MethodInvocationError(outcome->text);
}

void JVM::OnEndTaskEvent(EndTaskEvent& event)
{
    Debug(port, "%d: OnEndTaskEvent");
    outcome->taskType = event.taskType;
    outcome->isError = event.isError;
    outcome->text = event.text;
    if (waitDialog != nullptr) {
        Debug(port, "%d: OnEndTaskEvent -> End modal");
        waitDialog->EndModal(0);
    }
    if (eventLoop != nullptr) {
        Debug(port, "%d: OnEndTaskEvent -> End event loop");
        eventLoop = nullptr;
    }
}

void JVM::RegisterCppMethod(const MyString& name, const Callback<JVMServer::CppMethodTriggerData_t>& method)
{
    server.RegisterCppMethod(name, method);
}

void JVM::RegisterPreInvocationCallback(const Callback<bool>& callback)
{
    preInvocationCallback = callback;
}

void JVM::RegisterPostInvocationCallback(const Callback<bool>& callback)
{
    postInvocationCallback = callback;
}
