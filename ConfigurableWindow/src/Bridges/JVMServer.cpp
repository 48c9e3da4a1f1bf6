/*
 * Runs static Java methods in a separate helper process and answers the calls Java makes back into
 * the program. Without a connection, Invoke first calls StartHelper, which listens on the port,
 * launches the process, lets AwaitHelper pick the connection that offers the right token, and
 * sends the class path. Invoke then exchanges messages until a final answer comes; callbacks go
 * through MainThreadExecutor, and answerQueue brings their results back. Log lines take another
 * path: a reader thread receives datagrams on the next port and queues them as events. A failed
 * exchange drops the connection, so the next Invoke starts a new helper.
 */
#include "ConfigurableWindow/src/Bridges/JVMServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Utilities/Executors.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/Platform/ProcessLauncher.h"

namespace {

const char* const SERVER_LOG_CLASS = "JVM_SERVER";
// The largest datagram a socket can carry.
constexpr size_t DATAGRAM_BUFFER_SIZE = 65536;

// Guards the two settings below, which all instances share. It is held just long enough to copy or
// replace them.
std::mutex settingsLock;
JVMServer::TimeLimits_t timeLimits;
JVMServer::HelperLauncher_t helperLauncher;

bool StartWithDefaultLauncher(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    return Platform::StartProcess(arguments, environment);
}

// A first message longer than this is not the helper's token message (84 bytes).
constexpr uint32_t FIRST_MESSAGE_LIMIT = 1024;
// Connections read at once during a start; one more closes the oldest.
constexpr size_t MAX_CANDIDATES = 8;

// A connection accepted during a start, not trusted yet.
struct Candidate {
    explicit Candidate(int descriptor) : descriptor(descriptor), message(FIRST_MESSAGE_LIMIT) {}
    ~Candidate() { JVMWire::Close(descriptor); }
    // A copy would close the same descriptor a second time, perhaps after the system had given its
    // number to something else.
    Candidate(const Candidate&) = delete;
    Candidate& operator=(const Candidate&) = delete;
    int descriptor;
    JVMWire::FirstMessage message;
};

// Owns a listening socket for the length of a start.
class Listener {
public:
    // The socket stays open until StartHelper returns or throws, and is closed on every one of
    // those paths.
    explicit Listener(int descriptor) : descriptor(descriptor) {}
    ~Listener() { JVMWire::Close(descriptor); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    const int descriptor;
};

}  // namespace

void JVMServer::SetTimeLimits(const TimeLimits_t& limits)
{
    std::lock_guard<std::mutex> lock(settingsLock);
    timeLimits = limits;
}

JVMServer::TimeLimits_t JVMServer::GetTimeLimits()
{
    std::lock_guard<std::mutex> lock(settingsLock);
    return timeLimits;
}

void JVMServer::SetHelperLauncher(HelperLauncher_t launcher)
{
    std::lock_guard<std::mutex> lock(settingsLock);
    helperLauncher = std::move(launcher);
}

JVMServer::JVMServer(const MyArray<MyString>& classPath, unsigned long port, const Callback<MyString>& logCallback,
                     const MyString& logFile, int logLevel)
    : logFile(logFile),
      logLevel(logLevel),
      logCallback(logCallback),
      port(port)
{
    // The task thread reads these: nothing of them may be shared with the caller's texts.
    this->logFile.DeepCopy();
    for (uint32_t i = 0; i < classPath.GetSize(); ++i)
        this->classPath.AddElement(classPath.GetElement(i)).DeepCopy();
    MyException::Log(SERVER_LOG_CLASS, MyException::INFO, MyString("%d : Starting instance", static_cast<int>(port)));
    // Allocated once and reused for every answer, so one exchange at a time may use it.
    messageBuffer.reset(new char[JVMWire::MESSAGE_BUFFER_SIZE]);
    // Bound before the reader thread starts, so that no queued log line can arrive without a
    // handler.
    Bind(wxEVT_THREAD, &JVMServer::OnLogDatagram, this);

    datagramSocket = JVMWire::BindDatagram(static_cast<uint16_t>(port + 1));
    if (datagramSocket < 0) {
        LogError(MyString("%d: log datagram port %d unavailable", static_cast<int>(port), static_cast<int>(port + 1)));
        // The instance still serves invocations without its log channel; the reader thread is
        // simply never started, which the destructor checks with joinable().
        return;
    }
    // The reader sleeps in poll without a time limit, and a byte in this pipe is what ends that
    // sleep. O_CLOEXEC keeps both ends out of launched programs.
    if (::pipe2(datagramWake, O_CLOEXEC) != 0) {
        JVMWire::Close(datagramSocket);
        datagramSocket = -1;
        return;
    }
    // Started last, because the thread reads the socket and pipe descriptors without a lock.
    datagramReader = std::thread(&JVMServer::ReadDatagrams, this);
}

JVMServer::~JVMServer()
{
    // An exception leaving a destructor would end the program, so a failed goodbye to the helper
    // is dropped.
    try {
        Shutdown();
    } catch (...) {
    }
    if (datagramReader.joinable()) {
        const char stop = 0;
        while (::write(datagramWake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        // The thread must be gone before its descriptors are closed; otherwise it could poll a
        // number already reused elsewhere.
        datagramReader.join();
    }
    JVMWire::Close(datagramSocket);
    JVMWire::Close(datagramWake[0]);
    JVMWire::Close(datagramWake[1]);
}

void JVMServer::LogError(const MyString& text) const
{
    MyException::Log(SERVER_LOG_CLASS, MyException::ERROR, text);
}

void JVMServer::DropConnection()
{
    connection.reset();
}

// Also false when there is no connection, so callers need not test for one first.
bool JVMServer::Send(const MyString& payload)
{
    return connection != nullptr && connection->WriteMessage(payload, GetTimeLimits().socket);
}

// True means that a message came, not that it is usable: a cut one also returns true, with the
// answer read from zero bytes. False means no connection, or a read that failed or timed out.
bool JVMServer::ReadAnswer(JVMWire::Message& answer, std::chrono::milliseconds timeout)
{
    uint32_t received = 0;
    bool truncated = false;
    if (connection == nullptr ||
        !connection->ReadMessage(messageBuffer.get(), JVMWire::MESSAGE_BUFFER_SIZE, received, truncated, timeout))
        return false;
    // A cut message would decode into a shortened text taken for the whole: it is no answer.
    answer.Read(messageBuffer.get(), truncated ? 0 : received);
    return true;
}

// Waits for the helper among whatever connects to the port. The token decides, not the order of
// arrival; the other candidates are closed when the list goes out of scope. Throws NoVMFound at
// the deadline or when polling or accepting fails.
std::unique_ptr<JVMWire::Connection> JVMServer::AwaitHelper(int listener, const std::string& helperToken,
                                                             std::chrono::steady_clock::time_point deadline)
{
    const int p = static_cast<int>(port);
    std::vector<std::unique_ptr<Candidate>> candidates;
    for (;;) {
        // Computed anew at each pass, so that traffic from other connections cannot stretch the
        // wait. The cast cuts fractions: with 0.4 ms left the count is 0 and the start ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            LogError(MyString("%d: Server never reached !", p));
            throw NoVMFound("Server never performed connection");
        }
        // Every connection is read as its bytes come, so a slow or silent one holds up none of
        // the others, and none holds the start beyond its deadline.
        std::vector<pollfd> watch(1 + candidates.size());
        // Slot 0 is the listener and candidate i sits in slot 1 + i; the loops below rely on this
        // mapping.
        watch[0] = {listener, POLLIN, 0};
        for (size_t i = 0; i < candidates.size(); ++i)
            watch[1 + i] = {candidates[i]->descriptor, POLLIN, 0};
        const int ready = ::poll(watch.data(), watch.size(), static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
        if (ready < 0 && errno != EINTR) {
            LogError(MyString("%d: Server did not accept !", p));
            throw NoVMFound("Accept failed !");
        }
        // A timeout or an interrupting signal goes round again, where the deadline check decides
        // whether to go on.
        if (ready <= 0)
            continue;
        // Refused ones are dropped after the pass, while the indices still match `watch`.
        std::vector<bool> refused(candidates.size(), false);
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (watch[1 + i].revents == 0)
                continue;
            Candidate& candidate = *candidates[i];
            // Reads what has arrived so far. PENDING keeps the candidate for a later pass; a
            // complete message with the wrong token, or any other state, falls through to the
            // refusal.
            const JVMWire::FirstMessage::State_t state = candidate.message.ReadAvailable(candidate.descriptor);
            if (state == JVMWire::FirstMessage::PENDING)
                continue;
            if (state == JVMWire::FirstMessage::COMPLETE) {
                const std::string_view payload = candidate.message.Payload();
                const MyString offered = JVMWire::Text(
                    JSON::Element::Decode(JVMWire::FromBytes(payload.data(), static_cast<uint32_t>(payload.size())), false),
                    "token");
                if (JVMWire::SameToken(std::string_view(offered.GetCString(), offered.Size()), helperToken)) {
                    auto taken = std::make_unique<JVMWire::Connection>(candidate.descriptor);
                    // The descriptor now belongs to the Connection; without this the candidate's
                    // destructor would close it under its new owner.
                    candidate.descriptor = -1;
                    return taken;
                }
            }
            refused[i] = true;
        }
        // Goes backwards so that erasing does not shift the entries still to be visited: with 1
        // and 3 refused, 3 goes first and 1 keeps its place.
        for (size_t i = candidates.size(); i-- > 0;) {
            if (refused[i]) {
                LogError(MyString("%d: connection refused: not the helper", p));
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Accepting comes after the candidates were handled, since a new entry has no slot in this
        // pass's `watch`. One connection is taken per pass; others still waiting make the next
        // poll return at once.
        if (watch[0].revents != 0) {
            const int accepted = JVMWire::AcceptWithin(listener, std::chrono::milliseconds(0));
            if (accepted == -2) {
                LogError(MyString("%d: Server did not accept !", p));
                throw NoVMFound("Accept failed !");
            }
            if (accepted >= 0) {
                if (candidates.size() == MAX_CANDIDATES) {
                    LogError(MyString("%d: connection refused: not the helper", p));
                    // Giving up the oldest rather than the newcomer lets the helper in even when
                    // silent connections have filled the list.
                    candidates.erase(candidates.begin());
                }
                candidates.push_back(std::make_unique<Candidate>(accepted));
            }
        }
    }
}

// Leaves a connection whose init was answered with "OK", or throws NoVMFound with `connection`
// empty. Invoke relies on that: an empty connection is its sign to start a helper.
void JVMServer::StartHelper()
{
    const int p = static_cast<int>(port);
    const TimeLimits_t limits = GetTimeLimits();
    DropConnection();

    // Listening begins before the launch, so the helper finds the port open however quickly it
    // connects.
    Listener listener(JVMWire::ListenLoopback(static_cast<uint16_t>(port)));
    std::string helperToken;
    bool started = false;
    if (listener.descriptor >= 0) {
        helperToken = JVMWire::NewToken();
        const std::vector<std::string> arguments = {Platform::RunningExecutable(), JVMWire::HELPER_MARKER, std::to_string(port),
                                                    logFile.GetCString(), std::to_string(logLevel)};
        // The token travels in the environment because command-line arguments can show up in
        // process listings.
        const std::vector<std::string> environment = {std::string(JVMWire::TOKEN_VARIABLE) + "=" + helperToken};
        HelperLauncher_t launcher;
        {
            std::lock_guard<std::mutex> lock(settingsLock);
            // Copied under the lock and called after its release: a launcher that itself called
            // GetTimeLimits would otherwise block forever.
            launcher = helperLauncher ? helperLauncher : StartWithDefaultLauncher;
        }
        {
            std::lock_guard<std::mutex> lock(tokenLock);
            // Set before the launch, so that the reader thread recognises even the helper's
            // earliest log lines. Datagrams bearing the previous helper's token are ignored from
            // here on.
            token = helperToken;
        }
        started = launcher(arguments, environment);
    }
    // Covers both a port that could not be opened and a launch that failed.
    if (!started) {
        LogError(MyString("%d: server not spawned...", p));
        throw NoVMFound("Server not spawned");
    }

    connection = AwaitHelper(listener.descriptor, helperToken, std::chrono::steady_clock::now() + limits.connection);

    MyArray<JSON::Element> entries;
    for (uint32_t i = 0; i < classPath.GetSize(); ++i)
        entries.AddElement(JSON::Element(classPath.GetElement(i)));
    MyDictionary<MyString, JSON::Element> init;
    init.Insert("command", JSON::Element(MyString("init")));
    init.Insert("classpath", JSON::Element(entries));
    Send(JSON::Element(init).Encode(false));

    JVMWire::Message answer;
    if (!ReadAnswer(answer, limits.socket)) {
        DropConnection();
        LogError(MyString("%d: Server hang during init !", p));
        throw NoVMFound("Server Hang Up during init command");
    }
    const MyString result = answer.Text("result");
    if (result == "OK")
        return;
    // Dropped before either throw: if it stayed set, the next Invoke would skip the start and talk
    // to a helper whose init had failed.
    DropConnection();
    if (result == "error") {
        const MyString reason = answer.Text("reason");
        LogError(MyString("%d: Server init failed : %s", p, reason.GetCString()));
        throw NoVMFound(reason);
    }
    LogError(MyString("%d: Server init failed : Unexpected answer to init command", p));
    throw NoVMFound("Unexpected answer to init command");
}

// Sends the request, then handles answers until one ends the invocation: "OK" returns, "C++ Call"
// runs a registered method and loops, anything else throws. A Java method that calls back twice
// takes three passes.
MyString JVMServer::Invoke(const MyString& classPath, const MyString& methodName, const MyString& argument)
{
    const int p = static_cast<int>(port);
    if (JVMWire::DebugWanted(SERVER_LOG_CLASS))
        MyException::Log(SERVER_LOG_CLASS, MyException::DEBUG,
                         MyString("%d: invoking command %s::%s", p, classPath.GetCString(), methodName.GetCString()));
    if (connection == nullptr)
        StartHelper();
    Send(JVMWire::Encode({{"command", MyString("invoke")},
                          {"class_path", classPath},
                          {"method_name", methodName},
                          {"argument", argument}}));
    // The limit applies to each answer, not to the whole invocation: with 10 s, a method that
    // calls back every 6 s can run for minutes.
    const std::chrono::milliseconds socketLimit = GetTimeLimits().socket;
    for (;;) {
        JVMWire::Message answer;
        if (!ReadAnswer(answer, socketLimit)) {
            // Clears the connection before the throw, so that a late answer to this request cannot
            // be taken for the answer to the next one.
            Shutdown();
            LogError(MyString("%d: Invoke: Server Hang Up during invoke command", p));
            throw MethodInvocationError("Server Hang Up during invoke command");
        }
        const MyString result = answer.Text("result");
        if (result == "OK") {
            if (JVMWire::DebugWanted(SERVER_LOG_CLASS))
                MyException::Log(SERVER_LOG_CLASS, MyException::DEBUG, MyString("%d: Invoke: OK", p));
            return answer.Text("response");
        }
        if (result != "C++ Call") {
            Shutdown();
            if (result == "error") {
                const MyString reason = answer.Text("reason");
                LogError(MyString("%d: Invoke: error : %s", p, reason.GetCString()));
                throw MethodInvocationError(reason);
            }
            LogError(MyString("%d: Invoke: error : Unexpected answer to invoke command", p));
            throw MethodInvocationError("Unexpected answer to invoke command");
        }

        const MyString name = answer.Text("method_name");
        MyException::Log(SERVER_LOG_CLASS, MyException::DEBUG, MyString("%d: Invoke: callback %s...", p, name.GetCString()));
        if (!methods.Exists(name)) {
            LogError(MyString("%d: Invoke: callback %s : unknown", p, name.GetCString()));
            Send(JVMWire::Encode({{"result", MyString("error")},
                                  {"reason", MyString("unknown method %s", name.GetCString())}}));
            // An unknown name fails just the callback: Java gets the error as its answer, and the
            // invocation goes on.
            continue;
        }
        CppMethodTriggerData_t trigger;
        trigger.argument = answer.Text("argument");
        MainThreadExecutionData_t execution;
        // Points into this stack frame, which stays valid because this thread waits below until
        // the method has been answered.
        execution.data = &trigger;
        execution.callback = methods.Get(name);
        MainThreadExecutor::PostCommand(Callback<bool>(this, &JVMServer::OnExecuteCppMethod, execution));
        Task_t task;
        // Blocks without a time limit while the method runs. One callback is outstanding at a
        // time, so the task received belongs to this request.
        if (answerQueue.Receive(task) == wxMSGQUEUE_NO_ERROR && !task.failed) {
            trigger.result = task.result;
            MyException::Log(SERVER_LOG_CLASS, MyException::DEBUG, MyString("%d: Invoke: callback %s : OK", p, name.GetCString()));
            Send(JVMWire::Encode({{"result", MyString("C++ Answer")}, {"data", trigger.result}}));
        } else {
            LogError(MyString("%d: Invoke: callback %s : unexpected answer", p, name.GetCString()));
            Send(JVMWire::Encode({{"result", MyString("error")},
                                  {"reason", MyString("unexpected error during processinf of %s", name.GetCString())}}));
        }
    }
}

// Tells the helper to end, without waiting for an answer, and leaves `connection` empty. A further
// call does nothing.
void JVMServer::Shutdown()
{
    if (connection != nullptr && connection->IsUsable())
        Send(JVMWire::Encode({{"command", MyString("shutdown")}}));
    DropConnection();
}

void JVMServer::RegisterCppMethod(const MyString& name, const Callback<CppMethodTriggerData_t>& method)
{
    methods.Insert(name, method);
}

// The executor's side of a callback. The result returns through answerQueue rather than through
// `execution.data`, which is only read here.
void JVMServer::OnExecuteCppMethod(const bool&, MainThreadExecutionData_t& execution)
{
    // The method works on texts of this thread's own; the task thread's stay untouched.
    CppMethodTriggerData_t trigger;
    trigger.argument = execution.data->argument;
    trigger.argument.DeepCopy();
    Task_t task;
    try {
        execution.callback(trigger);
        task.result = trigger.result;
    } catch (...) {
        // The task thread waits for this answer: a method that raised is answered as failed.
        task.result = MyString();
        task.failed = true;
    }
    // Reached on success and on failure alike, once per request; Invoke would wait forever without
    // it.
    answerQueue.Post(task);
}

void JVMServer::OnLogDatagram(wxThreadEvent& event)
{
    const MyString text = event.GetPayload<MyString>();
    logCallback(text);
}

// Body of the reader thread: sleeps until a datagram or the stop byte comes, and passes on the
// text of those that carry the current token.
void JVMServer::ReadDatagrams()
{
    std::unique_ptr<char[]> buffer(new char[DATAGRAM_BUFFER_SIZE]);
    for (;;) {
        pollfd watch[2] = {{datagramSocket, POLLIN, 0}, {datagramWake[0], POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the socket, so a stop is obeyed even while datagrams are still waiting.
        if (watch[1].revents != 0)
            return;
        // Every pending datagram at each wake-up.
        for (;;) {
            sockaddr_in sender{};
            socklen_t senderSize = sizeof sender;
            // MSG_DONTWAIT makes an empty socket end the inner loop. A blocking call would sleep
            // here, where the stop pipe is not watched.
            const ssize_t count = ::recvfrom(datagramSocket, buffer.get(), DATAGRAM_BUFFER_SIZE, MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&sender), &senderSize);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            // The length test must precede the token comparison, which reads TOKEN_LENGTH bytes:
            // after a shorter datagram, part of them would be left over from an earlier one.
            if (sender.sin_family != AF_INET || sender.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
                static_cast<size_t>(count) < JVMWire::TOKEN_LENGTH)
                continue;
            bool fromHelper;
            {
                std::lock_guard<std::mutex> lock(tokenLock);
                // An empty token means that no helper has been launched yet, so nothing is
                // accepted.
                fromHelper = !token.empty() &&
                             JVMWire::SameToken(std::string_view(buffer.get(), JVMWire::TOKEN_LENGTH), token);
            }
            if (!fromHelper)
                continue;
            wxThreadEvent* event = new wxThreadEvent(wxEVT_THREAD);
            {
                // Only the event holds the text once it is queued.
                const MyString text = JVMWire::FromBytes(buffer.get() + JVMWire::TOKEN_LENGTH,
                                                         static_cast<uint32_t>(count) - JVMWire::TOKEN_LENGTH);
                event->SetPayload(text);
            }
            // QueueEvent may be called from any thread and takes ownership of the event; the
            // handler then runs where this object's events are processed.
            QueueEvent(event);
        }
    }
}
