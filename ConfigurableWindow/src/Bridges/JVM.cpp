#include "ConfigurableWindow/src/Bridges/JVM.h"

#include <exception>

#include <wx/evtloop.h>

#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

wxDEFINE_EVENT(KYL_EVT_JVM_END_TASK, JVM::EndTaskEvent);

namespace {

const char* const LOG_CLASS = "JVM";

void Debug(unsigned long port, const char* text)
{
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
    AssignPrivate(this->classPath, classPath);
    AssignPrivate(this->methodName, methodName);
    AssignPrivate(this->argument, argument);
}

JVM::Task_t::Task_t(const Task_t& other) : Task_t(other.type, other.classPath, other.methodName, other.argument) {}

JVM::Task_t& JVM::Task_t::operator=(const Task_t& other)
{
    type = other.type;
    AssignPrivate(classPath, other.classPath);
    AssignPrivate(methodName, other.methodName);
    AssignPrivate(argument, other.argument);
    return *this;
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

void JVM::IdleTimer::Notify()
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

void JVM::PostEnd(int taskType, bool isError, const MyString& text)
{
    EndTaskEvent event(KYL_EVT_JVM_END_TASK, 0);
    event.taskType = taskType;
    event.isError = isError;
    AssignPrivate(event.text, text);
    wxPostEvent(this, event);
}

wxThread::ExitCode JVM::Entry()
{
    const int p = static_cast<int>(port);
    for (;;) {
        Task_t task;
        if (taskQueue.Receive(task) != wxMSGQUEUE_NO_ERROR) {
            MyException::Log(LOG_CLASS, MyException::ERROR, MyString("%d: Entry : unknown error", p));
            taskThreadEnded = true;
            PostEnd(0, true, "Unknown error");
            return nullptr;
        }
        switch (task.type) {
        case 1: {
            MyException::Log(LOG_CLASS, MyException::DEBUG,
                             MyString("%d: Entry : command : %s::%s", p, task.classPath.GetCString(),
                                      task.methodName.GetCString()));
            MyString failure;
            try {
                const MyString result = server.Invoke(task.classPath, task.methodName, task.argument);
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
        case 3:
            MyException::Log(LOG_CLASS, MyException::DEBUG, MyString("%d: Entry : End execution", p));
            taskThreadEnded = true;
            PostEnd(3, false, MyString());
            return nullptr;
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
        waitDialog->Destroy();
        waitDialog = nullptr;
        Debug(port, "%d: Invoke - stop wait dlg");
    } else {
        Debug(port, "%d: Invoke - evt loop");
        wxGUIEventLoop loop;
        eventLoop = &loop;
        taskQueue.Post(Task_t(1, classPath, methodName, argument));
        loop.Run();
        eventLoop = nullptr;
        Debug(port, "%d: Invoke - stop evt loop");
    }

    if (!outcome->isError) {
        MyString result;
        AssignPrivate(result, outcome->text);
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
    AssignPrivate(outcome->text, event.text);
    if (waitDialog != nullptr) {
        Debug(port, "%d: OnEndTaskEvent -> End modal");
        waitDialog->EndModal(0);
    }
    if (eventLoop != nullptr) {
        Debug(port, "%d: OnEndTaskEvent -> End event loop");
        eventLoop->Exit(0);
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
