#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>

#include <wx/event.h>
#include <wx/msgqueue.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "ConfigurableWindow/src/Bridges/JVMServer.h"
#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyString.h"

class WaitDialog;
class wxGUIEventLoop;
class wxWindow;

// What a caller (a plug-in) holds to use the Java bridge: runs static Java methods in the
// helper process and lets Java code call program methods registered by name. A task thread
// does every exchange with the helper; the GUI thread keeps handling events under a wait
// dialog or a private event loop meanwhile. Every 60 s (JVMServer::TimeLimits_t) a keep-alive
// task keeps the helper from timing out, and starts one when none runs.
//
// GUI thread only: construction, destruction, Invoke and the registrations. The destructor
// first runs the tasks already queued, then ends the task thread and the helper.
class JVM : public wxThread, public wxEvtHandler, public JVMErrors {
public:
    // One task of the task thread: 1 invoke, 2 idle, 3 end; others are dropped. The texts get
    // storage of their own when the task is made, and are only read after: copies of a task
    // (the queue's) share them without copying the characters again.
    struct Task_t {
        struct Texts_t {
            MyString classPath;
            MyString methodName;
            MyString argument;
        };
        int type = 0;
        std::shared_ptr<const Texts_t> texts;

        Task_t() = default;
        Task_t(int type, const MyString& classPath, const MyString& methodName, const MyString& argument);
    };

    // Queued by the task thread when a task has finished (handed over whole, never cloned on
    // the way); `taskType` 0 when the queue failed.
    class EndTaskEvent : public wxCommandEvent {
    public:
        EndTaskEvent(wxEventType type, int id);
        // Copies the fields, the text as a deep copy.
        EndTaskEvent(const EndTaskEvent& other);
        wxEvent* Clone() const override { return new EndTaskEvent(*this); }

        int taskType = 0;
        bool isError = false;
        MyString text;
    };

    // Posts an idle task at each period while it points to its JVM.
    class IdleTimer : public GuardedTimer {
    public:
        explicit IdleTimer(JVM* jvm);
        ~IdleTimer() override;

    protected:
        void Expired() override;

    private:
        JVM* jvm;
    };

    // The five settings go to the bridge's JVMServer; the log callback receives, on the GUI
    // thread, every line that Java code writes with "Log"; the log file and level are the
    // helper's. Starts the task thread and the keep-alive timer.
    JVM(const MyArray<MyString>& classPath, unsigned long port, const Callback<MyString>& logCallback,
        const MyString& logFile, int logLevel);
    ~JVM() override;

    // Runs the static method `methodName` (String -> String) of `classPath` with `argument`
    // and returns its result. Waits under a WaitDialog (parent, title, message, dialog name)
    // with `useWaitDialog`, else in a private event loop; the GUI thread handles events
    // meanwhile, program methods called from Java included. Raises MethodInvocationError with
    // the failure's text; also at once when an invocation of this bridge is already running
    // (a program method may not invoke its own bridge) or when the task thread has ended.
    MyString Invoke(const MyString& classPath, const MyString& methodName, const MyString& argument,
                    wxWindow* parent, const MyString& title, const MyString& message, const MyString& dialogName,
                    bool useWaitDialog);

    void RegisterCppMethod(const MyString& name, const Callback<JVMServer::CppMethodTriggerData_t>& method);
    // Each replaces the callback held so far (an empty one clears it). The pre-invocation
    // callback runs before every invocation, the post-invocation one after every successful one.
    void RegisterPreInvocationCallback(const Callback<bool>& callback);
    void RegisterPostInvocationCallback(const Callback<bool>& callback);

private:
    ExitCode Entry() override;
    void OnEndTaskEvent(EndTaskEvent& event);
    // Hands `text` over to the GUI thread (it is left empty).
    void PostEnd(int taskType, bool isError, MyString& text);

    Callback<bool> preInvocationCallback;
    Callback<bool> postInvocationCallback;
    JVMServer server;
    EndTaskEvent* outcome;
    WaitDialog* waitDialog = nullptr;
    wxGUIEventLoop* eventLoop = nullptr;
    // A short call's end is taken straight from the task thread while Invoke waits briefly
    // on `endReady`, before it falls back to its event loop (see Invoke).
    std::mutex endMutex;
    std::condition_variable endReady;
    bool endAwaited = false;
    std::atomic<bool> endTaken{false};
    wxMessageQueue<Task_t> taskQueue;
    IdleTimer* idleTimer = nullptr;
    unsigned long port;
    // Set by the task thread as it ends: no task is served any more.
    std::atomic<bool> taskThreadEnded{false};
    bool threadStarted = false;
    bool invoking = false;
};

wxDECLARE_EVENT(KYL_EVT_JVM_END_TASK, JVM::EndTaskEvent);
