#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/msgqueue.h>

#include "ConfigurableWindow/src/Bridges/JVMWire.h"
#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

// The two failures of a Java bridge. `JVM` (the caller's interface, in the GUI layer) derives
// from this class, so they are named JVM::NoVMFound and JVM::MethodInvocationError.
class JVMErrors {
public:
    // The helper process could not be started or initialised (class "JVM", function
    // "No VM found").
    class NoVMFound : public MyException {
    public:
        explicit NoVMFound(const MyString& description) : MyException("JVM", "No VM found", description) {}
    };
    // An invocation failed (class "JVM", function "Invoke").
    class MethodInvocationError : public MyException {
    public:
        explicit MethodInvocationError(const MyString& description) : MyException("JVM", "Invoke", description) {}
    };
};

// The main-process end of one Java bridge: starts the helper process (a copy of this program
// in its Java helper mode) when it is needed, carries invocations over the connection, runs
// the program methods that Java code calls, and hands the helper's log datagrams to the log
// callback.
//
// The helper is authenticated: the listener is on 127.0.0.1 only, and the connection taken
// is the first one whose first message carries the one-time token handed to the helper in
// its environment; any other is closed while the wait goes on. Until then every connection
// is read as its bytes arrive, a first message of at most a kilobyte, and the start's wait
// for the connection holds whatever connects. Log datagrams must start with
// the token and come from 127.0.0.1; others are dropped. The token is never logged.
//
// Threads: StartHelper, Invoke and Shutdown run on one thread at a time (the bridge's task
// thread); the log callback and the program methods run on the GUI thread, whose event loop
// must run while an invocation waits for a program method. Methods are registered before
// the first invocation.
class JVMServer : public wxEvtHandler {
public:
    // The result of one program method, from the GUI thread to the task thread. `failed`:
    // the method raised. Copies own their text (texts share their storage with a count that
    // is not atomic, so nothing shared may cross the threads).
    struct Task_t {
        MyString result;
        bool failed = false;

        Task_t() = default;
        Task_t(const Task_t& other) : result(other.result), failed(other.failed) { result.DeepCopy(); }
        Task_t& operator=(const Task_t& other)
        {
            result = other.result;
            result.DeepCopy();
            failed = other.failed;
            return *this;
        }
    };
    // What a program method receives: it reads `argument` and writes `result` (callbacks
    // receive their argument as a constant reference, so the answer is mutable).
    struct CppMethodTriggerData_t {
        MyString argument;
        mutable MyString result;
    };
    // One GUI-thread call: the trigger data (on the waiting task thread's stack) and a clone
    // of the registered callback.
    struct MainThreadExecutionData_t {
        CppMethodTriggerData_t* data = nullptr;
        Callback<CppMethodTriggerData_t> callback;
    };

    // The bridge's time limits, process-wide: the wait for the helper's connection, each
    // socket operation (a read or write with no byte moved for that long fails), and the
    // keep-alive period of JVM. Tests shorten them.
    struct TimeLimits_t {
        std::chrono::milliseconds connection{10000};
        std::chrono::milliseconds socket{600000};
        std::chrono::milliseconds keepAlive{60000};
    };
    static void SetTimeLimits(const TimeLimits_t& limits);
    static TimeLimits_t GetTimeLimits();

    // Starts the helper: its arguments (argv[0] the program) and the variables added to its
    // environment ("NAME=value"); false when it could not be started. The default starts the
    // process with no shell and reaps it when it ends. Tests put a helper of their own here;
    // an empty launcher restores the default.
    using HelperLauncher_t = std::function<bool(const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment)>;
    static void SetHelperLauncher(HelperLauncher_t launcher);

    // Stores private copies of the settings and binds the log datagram socket on 127.0.0.1:port+1 (a failure is
    // logged; the bridge then works without the helper's log lines). No helper yet.
    JVMServer(const MyArray<MyString>& classPath, unsigned long port, const Callback<MyString>& logCallback,
              const MyString& logFile, int logLevel);
    // Shutdown, then stops the datagram reader. Never raises.
    ~JVMServer() override;
    JVMServer(const JVMServer&) = delete;
    JVMServer& operator=(const JVMServer&) = delete;

    // Starts and initialises a helper; raises NoVMFound (the connection is then gone).
    void StartHelper();
    // One invocation of a static Java method, starting a helper when none is connected.
    // Raises NoVMFound from the start, MethodInvocationError otherwise; after either the
    // connection is gone and the next invocation starts a new helper.
    MyString Invoke(const MyString& classPath, const MyString& methodName, const MyString& argument);
    // Sends "shutdown" over a usable connection and drops it.
    void Shutdown();
    // Adds a program method; a name already present raises MyHashTable's AlreadyExists and
    // keeps the first.
    void RegisterCppMethod(const MyString& name, const Callback<CppMethodTriggerData_t>& method);

    // GUI thread: the log callback with one datagram's text.
    void OnLogDatagram(wxThreadEvent& event);
    // GUI thread: runs a program method and posts its result (or its failure) to the waiting
    // task thread.
    void OnExecuteCppMethod(const bool& unused, MainThreadExecutionData_t& execution);

    unsigned long GetPort() const { return port; }

private:
    using NoVMFound = JVMErrors::NoVMFound;
    using MethodInvocationError = JVMErrors::MethodInvocationError;

    // Reads one message into the message buffer and decodes it; false when the read failed.
    // A payload longer than the buffer decodes as an invalid element.
    bool ReadAnswer(JVMWire::Message& answer, std::chrono::milliseconds timeout);
    bool Send(const MyString& payload);
    // The first connection on `listener` whose first message carries `helperToken`; every
    // other is closed. Raises NoVMFound at `deadline` or when the accept fails.
    std::unique_ptr<JVMWire::Connection> AwaitHelper(int listener, const std::string& helperToken,
                                                     std::chrono::steady_clock::time_point deadline);
    void DropConnection();
    void ReadDatagrams();
    void LogError(const MyString& text) const;

    MyArray<MyString> classPath;
    MyString logFile;
    int logLevel;
    std::unique_ptr<char[]> messageBuffer;
    std::unique_ptr<JVMWire::Connection> connection;
    int datagramSocket = -1;
    int datagramWake[2] = {-1, -1};  // written to stop the datagram reader
    std::thread datagramReader;
    Callback<MyString> logCallback;
    wxMessageQueue<Task_t> answerQueue;
    MyHashTable<MyString, Callback<CppMethodTriggerData_t>, &MyString::Hash> methods;
    unsigned long port;
    // The token of the current helper; datagrams are checked against it on the reader thread.
    std::mutex tokenLock;
    std::string token;
};
