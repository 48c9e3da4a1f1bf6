// The synchronisation channel's throughput over loopback, plain and TLS, beside a raw socket
// moving the same bytes in the same program: a stream of 1 MiB texts and a stream of small
// typed values (4-byte integers), both towards the server (operator<<) and from it
// (operator>>); small values received are compared with a raw reader that buffers what one
// recv() brings. The server end is the channel tests' loopback server; it drains or produces
// as fast as it can, the same way for the raw and the channel runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "bench/BenchSupport.h"
#include "bench/SyncBenchSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

namespace {

namespace fs = std::filesystem;
using namespace SyncTest;

constexpr uint32_t kLargeText = 1024 * 1024;
constexpr int kSmallValuesPerIteration = 4096;

// Private per-user folders (the spool is a temporary file), the registry and the trust file,
// made once for the whole run.
const TrustedServerFolders& Folders()
{
    static const TrustedServerFolders folders("Sync bench server", "sync-channel-bench", false);
    return folders;
}

// The wire form of one text of `size` bytes: its length, the bytes, the zero byte.
std::string TextOnTheWire(uint32_t size)
{
    std::string bytes(4 + size + 1, 'x');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    bytes.back() = '\0';
    return bytes;
}

// Writes `unit` again and again until the peer leaves.
void Produce(ServerConnection& connection, const std::string& unit)
{
    try {
        for (;;)
            connection.WriteBytes(unit);
    } catch (const ServerError&) {
    }
}

// --- Raw socket baseline (RawPair) ---------------------------------------------------------

void BM_RawSendLargeTexts(benchmark::State& state)
{
    const std::string unit = TextOnTheWire(kLargeText);
    RawPair pair(Drain);
    for (auto _ : state)
        pair.Send(unit.data(), unit.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(unit.size()));
}

void BM_RawReceiveLargeTexts(benchmark::State& state)
{
    const std::string unit = TextOnTheWire(kLargeText);
    RawPair pair([&](ServerConnection& connection) { Produce(connection, unit); });
    std::vector<char> buffer(unit.size());
    for (auto _ : state) {
        pair.Receive(buffer.data(), 4);
        pair.Receive(buffer.data(), unit.size() - 4);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(unit.size()));
}

void BM_RawSendSmallValues(benchmark::State& state)
{
    const std::string block(4 * kSmallValuesPerIteration, 'v');
    RawPair pair(Drain);
    for (auto _ : state)
        pair.Send(block.data(), block.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}

void BM_RawReceiveSmallValues(benchmark::State& state)
{
    const std::string block(4 * kSmallValuesPerIteration, 'v');
    RawPair pair([&](ServerConnection& connection) { Produce(connection, block); });
    uint32_t value = 0;
    for (auto _ : state)
        for (int i = 0; i < kSmallValuesPerIteration; ++i) {
            pair.ReceiveBuffered(&value, sizeof value);
            benchmark::DoNotOptimize(value);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * kSmallValuesPerIteration);
}

// --- The channel --------------------------------------------------------------------------

// A channel to the loopback server, in TLS when `tls`; the server runs `serverSide` on the
// tied connections.
class ChannelPair {
public:
    template <class F>
    ChannelPair(bool tls, F serverSide)
        : m_context(MakeServerContext(Folders().Certificate())),
          m_server([this, tls, serverSide](Session& session) {
              if (tls && !session.EnterTls(m_context.get()))
                  return;
              serverSide(session);
          })
    {
        m_channel = std::make_unique<Communication>("127.0.0.1", m_server.Port(),
                                                    MyString("%s", Folders().TrustFile().c_str()));
        if (tls)
            m_channel->EnterSSL();
    }
    ~ChannelPair()
    {
        m_channel.reset();
        m_server.Finish();
    }
    Communication& Channel() { return *m_channel; }

private:
    ServerContext m_context;
    SyncTestServer m_server;
    std::unique_ptr<Communication> m_channel;
};

void BM_ChannelSendLargeTexts(benchmark::State& state)
{
    Folders();
    const MyString text("%s", std::string(kLargeText, 'x').c_str());
    ChannelPair pair(state.range(0) != 0, [](Session& session) { Drain(session.FromClient()); });
    for (auto _ : state)
        pair.Channel() << text;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kLargeText + 5));
}

void BM_ChannelReceiveLargeTexts(benchmark::State& state)
{
    Folders();
    const std::string unit = TextOnTheWire(kLargeText);
    ChannelPair pair(state.range(0) != 0, [&](Session& session) { Produce(session.ToClient(), unit); });
    MyString text;
    for (auto _ : state) {
        pair.Channel() >> text;
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(unit.size()));
}

void BM_ChannelSendSmallValues(benchmark::State& state)
{
    Folders();
    ChannelPair pair(state.range(0) != 0, [](Session& session) { Drain(session.FromClient()); });
    for (auto _ : state)
        for (int i = 0; i < kSmallValuesPerIteration; ++i)
            pair.Channel() << static_cast<uint32_t>(i);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * kSmallValuesPerIteration);
}

void BM_ChannelReceiveSmallValues(benchmark::State& state)
{
    Folders();
    const std::string block(4 * kSmallValuesPerIteration, 'v');
    ChannelPair pair(state.range(0) != 0, [&](Session& session) { Produce(session.ToClient(), block); });
    uint32_t value = 0;
    for (auto _ : state)
        for (int i = 0; i < kSmallValuesPerIteration; ++i) {
            pair.Channel() >> value;
            benchmark::DoNotOptimize(value);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * kSmallValuesPerIteration);
}

}  // namespace

BENCHMARK(BM_RawSendLargeTexts)->UseRealTime();
BENCHMARK(BM_RawReceiveLargeTexts)->UseRealTime();
BENCHMARK(BM_ChannelSendLargeTexts)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ChannelReceiveLargeTexts)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RawSendSmallValues)->UseRealTime();
BENCHMARK(BM_ChannelSendSmallValues)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_RawReceiveSmallValues)->UseRealTime();
BENCHMARK(BM_ChannelReceiveSmallValues)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();
