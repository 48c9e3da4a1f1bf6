// The Java bridge's invocation of a static echo method (the real helper on the system's Java
// runtime) beside the raw exchange it rests on: the same JSON texts, framed the same way, over
// a loopback socket to a peer that answers at once. Runs under a display (the invocation waits
// in a GUI event loop): xvfb-run -a ./JavaBridgeBench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include <wx/app.h>
#include <wx/init.h>

#include "ConfigurableWindow/src/Application/HelperModes.h"
#include "ConfigurableWindow/src/Bridges/JVM.h"
#include "ConfigurableWindow/src/Bridges/JVMWire.h"
#include "bench/BenchSupport.h"

namespace {

// Below the system's range of ephemeral ports (32768 and up), so that no connection made
// meanwhile, by this run or another program, takes a bridge's port or its log port.
constexpr unsigned long PORT_BASE = 29310;

MyString Argument(int64_t size)
{
    return MyString("%s", std::string(static_cast<size_t>(size), 'a').c_str());
}

void BM_JVMInvoke(benchmark::State& state)
{
    MyArray<MyString> classPath;
    classPath.AddElement(KYL_JAVA_BRIDGE_CLASSES);
    classPath.AddElement(KYL_JAVA_BENCH_CLASSES);
    JVM jvm(classPath, PORT_BASE + static_cast<unsigned long>(state.range(1)), Callback<MyString>(), "/dev/null", 10);
    const MyString argument = Argument(state.range(0));
    // The first invocation starts the helper and its runtime.
    jvm.Invoke("benchecho.Echo", "echo", argument, nullptr, "", "", "", false);
    for (auto _ : state) {
        const MyString result = jvm.Invoke("benchecho.Echo", "echo", argument, nullptr, "", "", "", false);
        if (result.Size() != argument.Size())
            state.SkipWithError("wrong echo");
    }
    state.SetItemsProcessed(state.iterations());
}

// The connection end alone, called as the task thread calls it (no GUI loop, no task queue).
void BM_JVMServerInvoke(benchmark::State& state)
{
    MyArray<MyString> classPath;
    classPath.AddElement(KYL_JAVA_BRIDGE_CLASSES);
    classPath.AddElement(KYL_JAVA_BENCH_CLASSES);
    JVMServer server(classPath, PORT_BASE + 10 + static_cast<unsigned long>(state.range(1)), Callback<MyString>(),
                     "/dev/null", 10);
    const MyString argument = Argument(state.range(0));
    server.Invoke("benchecho.Echo", "echo", argument);
    for (auto _ : state) {
        const MyString result = server.Invoke("benchecho.Echo", "echo", argument);
        if (result.Size() != argument.Size())
            state.SkipWithError("wrong echo");
    }
    state.SetItemsProcessed(state.iterations());
}

// The raw counterpart: the client encodes the same "invoke" object, the peer answers with
// the answer text it prepared, and the client decodes it, framed as the bridge frames.
void BM_RawFramedExchange(benchmark::State& state)
{
    const MyString argument = Argument(state.range(0));
    // Any free port: the system chooses.
    const int listener = JVMWire::ListenLoopback(0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t port = ntohs(address.sin_port);
    const MyString answer = JVMWire::Encode({{"result", MyString("OK")}, {"response", argument}});
    std::thread peer([listener, answer] {
        JVMWire::Connection connection(JVMWire::AcceptWithin(listener, std::chrono::seconds(10)));
        std::unique_ptr<char[]> buffer(new char[JVMWire::MESSAGE_BUFFER_SIZE]);
        uint32_t received;
        bool truncated;
        while (connection.ReadMessage(buffer.get(), JVMWire::MESSAGE_BUFFER_SIZE, received, truncated,
                                      std::chrono::seconds(60)))
            connection.WriteMessage(answer, std::chrono::seconds(60));
    });
    JVMWire::Connection connection(JVMWire::ConnectLoopback(port));
    std::unique_ptr<char[]> buffer(new char[JVMWire::MESSAGE_BUFFER_SIZE]);
    for (auto _ : state) {
        connection.WriteMessage(JVMWire::Encode({{"command", MyString("invoke")},
                                                 {"class_path", MyString("benchecho.Echo")},
                                                 {"method_name", MyString("echo")},
                                                 {"argument", argument}}),
                                std::chrono::seconds(60));
        uint32_t received;
        bool truncated;
        connection.ReadMessage(buffer.get(), JVMWire::MESSAGE_BUFFER_SIZE, received, truncated, std::chrono::seconds(60));
        const MyString result = JVMWire::Text(JSON::Element::Decode(JVMWire::FromBytes(buffer.get(), received), false),
                                              "response");
        if (result.Size() != argument.Size())
            state.SkipWithError("wrong echo");
    }
    state.SetItemsProcessed(state.iterations());
    ::shutdown(connection.Descriptor(), SHUT_RDWR);
    peer.join();
    JVMWire::Close(listener);
}

// {argument size, port offset}
BENCHMARK(BM_JVMInvoke)->Args({1024, 0})->Args({1048576, 2})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JVMServerInvoke)->Args({1024, 0})->Args({1048576, 2})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawFramedExchange)->Args({1024, 0})->Args({1048576, 2})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    Application::RunHelperModes(argc, argv);
    ::setenv("JAVA_HOME", "/usr/lib/jvm/default-java", 1);
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    {
        BenchFolders folders("java-bridge-bench", false);
        benchmark::RunSpecifiedBenchmarks();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
