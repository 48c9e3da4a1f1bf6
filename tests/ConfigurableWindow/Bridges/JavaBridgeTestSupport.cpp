/*
 * Gives the bridge's tests both ends of the wire without the product's own launcher. A start-up
 * hook prepares the environment and then hands over to the helper modes, so this one executable
 * can act as test program and as helper. FakeHelper plays the helper on threads of the test, while
 * StartRealHelper plays the main side against a real child process; both talk through Peer. The
 * launcher, the time limits and the log path are state of the whole process, so tests using them
 * must not overlap.
 */
#include "tests/ConfigurableWindow/Bridges/JavaBridgeTestSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "ConfigurableWindow/src/Application/HelperModes.h"
#include "Utilities/Platform/ProcessLauncher.h"
#include "tests/Utilities/TestFolders.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace bridgetest {
namespace {

// Bounds each Peer read and write, and is also the socket limit that ShortTimeLimits installs.
const std::chrono::milliseconds PEER_TIMEOUT(20000);

// SendLogToFile sets this path and LogText reads it. As a local static it is constructed at its
// first use.
std::string& LogPath()
{
    static std::string path;
    return path;
}

// A successful bind is the proof. The descriptor is closed again at once, so the answer describes
// this moment and reserves nothing.
bool Free(int type, uint16_t port)
{
    const int descriptor = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return free;
}

// The whole program's environment, which the helpers inherit: a scratch home (the helper
// mode's start writes the configuration's "JVM" defaults), the system's default Java
// runtime, and, under AddressSanitizer, its SIGSEGV handler left to the Java runtime (which
// uses the signal itself) in the helpers.
void PrepareProgram(int argc, char** argv)
{
    // A helper inherits the variable from the test program, so it skips this block and keeps its
    // parent's folder and options instead of making new ones.
    if (std::getenv("KYL_JAVA_BRIDGE_TEST_ROOT") == nullptr) {
        // Removed when the GUI test main ends, after the helpers.
        const std::filesystem::path root = testfolders::Make("java-bridge-test");
        if (!root.empty()) {
            ::setenv("KYL_JAVA_BRIDGE_TEST_ROOT", root.c_str(), 1);
            ::setenv("KYL_HOME", root.c_str(), 1);
        }
        ::setenv("JAVA_HOME", "/usr/lib/jvm/default-java", 1);
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // Options already present are kept: "a=1" becomes "a=1:handle_segv=0", and an unset
        // variable becomes plain "handle_segv=0".
        std::string options = sanitizer != nullptr ? sanitizer : "";
        ::setenv("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "handle_segv=0").c_str(), 1);
    }
    // Comes last because a helper mode started here must already see the environment set above.
    Application::RunHelperModes(argc, argv);
}

// The initialiser is what matters: it registers the hook during static initialisation, without a
// call from any test.
const bool hookSet = guitest::SetStartupHook(&PrepareProgram);

}  // namespace

MyArray<MyString> ClassPath()
{
    MyArray<MyString> path;
    path.AddElement(KYL_JAVA_BRIDGE_CLASSES);
    path.AddElement(KYL_JAVA_TEST_CLASSES);
    return path;
}

unsigned long FreePortPair()
{
    // Process id and time go into the seed so that test programs running side by side try
    // different ports. Being static, the generator goes on with its sequence from call to call.
    static std::mt19937 generator(static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(std::time(nullptr)));
    // The upper end leaves room for the neighbour: 60000 still gives 60001, which fits a 16-bit
    // port.
    std::uniform_int_distribution<int> range(20000, 60000);
    for (;;) {
        const uint16_t port = static_cast<uint16_t>(range(generator));
        if (Free(SOCK_STREAM, port) && Free(SOCK_DGRAM, static_cast<uint16_t>(port + 1)))
            return port;
    }
}

ShortTimeLimits::ShortTimeLimits(std::chrono::milliseconds connection, std::chrono::milliseconds keepAlive)
{
    JVMServer::TimeLimits_t limits;
    limits.connection = connection;
    limits.socket = PEER_TIMEOUT;
    limits.keepAlive = keepAlive;
    JVMServer::SetTimeLimits(limits);
}

ShortTimeLimits::~ShortTimeLimits()
{
    // Installs default-constructed limits, not those in force before the constructor, so an inner
    // object of this type would also end the effect of an outer one.
    JVMServer::SetTimeLimits(JVMServer::TimeLimits_t());
}

// --- Peer --------------------------------------------------------------------------------

JSON::Element Peer::Read()
{
    std::vector<char> buffer(JVMWire::MESSAGE_BUFFER_SIZE / 64);
    uint32_t received = 0;
    bool truncated = false;
    if (!connection.ReadMessage(buffer.data(), static_cast<uint32_t>(buffer.size()), received, truncated, PEER_TIMEOUT))
        return JSON::Element();
    return JSON::Element::Decode(JVMWire::FromBytes(buffer.data(), received), false);
}

// A message that does arrive is consumed and lost, so call this where the end of the connection is
// expected.
bool Peer::ReadFails()
{
    std::vector<char> buffer(4096);
    uint32_t received = 0;
    bool truncated = false;
    return !connection.ReadMessage(buffer.data(), static_cast<uint32_t>(buffer.size()), received, truncated, PEER_TIMEOUT);
}

void Peer::Send(const MyString& payload)
{
    connection.WriteMessage(payload, PEER_TIMEOUT);
}

// The length goes along with the bytes, so a payload may contain zero bytes or be no valid message
// at all.
void Peer::SendRaw(const std::string& payload)
{
    connection.WriteMessage(payload.data(), static_cast<uint32_t>(payload.size()), PEER_TIMEOUT);
}

// The first message is taken as the init without being looked at.
void Peer::AcceptInit()
{
    Read();
    Send(JVMWire::Encode({{"result", MyString("OK")}}));
}

// --- FakeHelper --------------------------------------------------------------------------

FakeHelper::FakeHelper(Script_t script, bool connect, bool sendToken)
    : script(std::move(script)), connect(connect), sendToken(sendToken)
{
    // The lambda keeps a pointer to this object, which is why the destructor has to take the
    // launcher out again. Refused starts are counted too.
    JVMServer::SetHelperLauncher([this](const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
        ++launches;
        if (refuse)
            return false;
        arguments = argv;
        for (const std::string& entry : environment) {
            const std::string prefix = std::string(JVMWire::TOKEN_VARIABLE) + "=";
            if (entry.compare(0, prefix.size(), prefix) == 0)
                token = entry.substr(prefix.size());
        }
        // Reports a successful start although nobody will connect, which leaves the bridge waiting
        // for its helper.
        if (!this->connect)
            return true;
        // Arguments have the order StartRealHelper uses: program, marker, port, log file, "0".
        const uint16_t port = static_cast<uint16_t>(std::stoi(argv.at(2)));
        // Copied for the thread, since a later start may overwrite the token member while this one
        // still runs. Without sendToken the message still goes out, with an empty token.
        const std::string offered = this->sendToken ? token : std::string();
        threads.emplace_back([this, port, offered] {
            const int descriptor = JVMWire::ConnectLoopback(port);
            if (descriptor < 0)
                return;
            Peer end(descriptor);
            end.Send(JVMWire::Encode({{"token", MyString("%s", offered.c_str())}}));
            this->script(end);
        });
        return true;
    });
}

FakeHelper::~FakeHelper()
{
    // The threads use the script and this object, so they must be joined before the members go
    // away.
    Finish();
    JVMServer::SetHelperLauncher({});
}

void FakeHelper::Finish()
{
    for (std::thread& thread : threads)
        thread.join();
    // Emptied so that the destructor's Finish after an explicit one does not join the same threads
    // twice, which would throw.
    threads.clear();
}

// --- Log ---------------------------------------------------------------------------------

void SendLogToFile()
{
    // The program's own folder (PrepareProgram), removed with it.
    const char* root = std::getenv("KYL_JAVA_BRIDGE_TEST_ROOT");
    LogPath() = (root != nullptr ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) / "bridge-test.log";
    // Text left from an earlier call would otherwise show up in LogText.
    std::remove(LogPath().c_str());
    MyException::ReconfigureLogFile(MyString("%s", LogPath().c_str()), MyException::DEBUG);
}

std::string LogText()
{
    // Opened anew on each call, so it sees what has been written by then. A file that cannot be
    // opened gives an empty text.
    std::ifstream in(LogPath());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- The real helper without JVMServer ---------------------------------------------------

std::unique_ptr<Peer> StartRealHelper(unsigned long port)
{
    // Listening starts before the process does, so the helper finds the port open however quickly
    // it connects.
    const int listener = JVMWire::ListenLoopback(static_cast<uint16_t>(port));
    if (listener < 0)
        return nullptr;
    const std::string token = JVMWire::NewToken();
    const std::string executable = Platform::RunningExecutable();
    // XDG_RUNTIME_DIR must be set by now, because a std::string cannot be made from a null
    // pointer.
    const std::string logFile = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/helper.log";
    if (!Platform::StartProcess({executable, JVMWire::HELPER_MARKER, std::to_string(port), logFile, "0"},
                                {std::string(JVMWire::TOKEN_VARIABLE) + "=" + token})) {
        JVMWire::Close(listener);
        return nullptr;
    }
    const int descriptor = JVMWire::AcceptWithin(listener, std::chrono::milliseconds(10000));
    // One connection is enough. Closing the listener here, whatever came of the wait, lets the
    // next start listen on the same port.
    JVMWire::Close(listener);
    if (descriptor < 0)
        return nullptr;
    auto end = std::make_unique<Peer>(descriptor);
    const MyString offered = JVMWire::Text(end->Read(), "token");
    // The helper's first message must carry the token given through its environment; any other
    // peer is dropped and the caller gets null.
    if (offered != MyString("%s", token.c_str()))
        return nullptr;
    return end;
}

}  // namespace bridgetest
