#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"

struct ssl_ctx_st;
struct ssl_st;

// The server side of the synchronisation channel, on 127.0.0.1, for tests: the two tied
// connections with their challenge, TLS on request, and values in the channel's binary forms
// (little-endian; a text is a uint32_t length, the bytes and a zero byte). A script runs on
// the server's thread once the connections are tied, so a test (or a protocol test built on
// this) plays any exchange, and any misbehaviour, from there.
//
// Every wait of the server is bounded (ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS unless
// set otherwise), so a client that goes wrong fails the test instead of hanging it.
namespace SyncTest {

// Raised on the server's side when the peer closed, stayed silent or sent something else than
// the script expects. The script's caller records the text.
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A server-side TLS context with `certificate`. `maximumVersion` (TLS1_1_VERSION, ...) caps
// the versions offered; 0 leaves OpenSSL's range. A cap below TLS 1.2 also lowers the security
// level so that the old version can really be negotiated. No session tickets are sent.
struct ServerContextDeleter {
    void operator()(ssl_ctx_st* context) const;
};
using ServerContext = std::unique_ptr<ssl_ctx_st, ServerContextDeleter>;
ServerContext MakeServerContext(const TestCertificate& certificate, int maximumVersion = 0);

// One accepted connection, blocking, optionally switched to TLS (server side).
class ServerConnection {
public:
    static constexpr int DEFAULT_TIMEOUT_MILLISECONDS = 10000;

    explicit ServerConnection(int fd);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    void SetTimeout(int milliseconds);

    // The server's TLS handshake; false when it failed (the connection then stays plain).
    bool AcceptTls(ssl_ctx_st* context);
    bool IsTls() const { return m_tls != nullptr; }
    // The host name the client sent as SNI ("" for none), and the negotiated version.
    std::string ServerName() const;
    int TlsVersion() const;

    // Raise ServerError when the peer closes or stays silent first.
    void ReadExact(void* destination, size_t size);
    std::string ReadBytes(size_t size);
    // What has arrived, up to `size` bytes; 0 once the peer closed, failed or stayed silent.
    size_t ReadSome(void* destination, size_t size);
    void WriteAll(const void* source, size_t size);
    void WriteBytes(const std::string& bytes);
    // Each byte on its own: one send (in TLS one record) per byte, without coalescing.
    void WriteByteByByte(const std::string& bytes);
    // Straight onto the socket, around TLS (to corrupt a TLS stream).
    void WriteRaw(const std::string& bytes);

    // How the peer's stream ended, waiting at most `milliseconds` for it. kData: bytes came
    // instead (they are consumed).
    enum class End { kClosed, kCloseNotify, kTimedOut, kData };
    End WaitForEnd(int milliseconds);

    // Sends the TLS close notification; the socket stays open.
    void SendCloseNotify();
    // Closes now (an orderly end of the stream, no TLS close notification).
    void Close();
    // Closes with a reset (SO_LINGER 0): pending data is dropped.
    void Reset();

private:
    int m_fd;
    ssl_st* m_tls = nullptr;
};

// A listening socket on 127.0.0.1 and an ephemeral port.
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return m_port; }
    // The next connection, or null when none came within `milliseconds`.
    std::unique_ptr<ServerConnection> Accept(int milliseconds = ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS);
    // True when a connection is waiting to be accepted, without waiting.
    bool HasPendingConnection() const;

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// How the connection set-up goes, misbehaviours included.
struct SetUpOptions {
    // Where the server stops the set-up and closes the first connection.
    enum class Stop {
        kNone,
        kSilent,             // accepts, then says nothing until the client leaves
        kBeforePortId,       // closes at once
        kAfterPortId,
        kAfterConnectionId,
        kAfterLength,
        kMidChallenge,       // 30 of the 65 challenge bytes, then closes
    };
    Stop stop = Stop::kNone;
    uint32_t announcedLength = 64;
    // The 65 bytes sent; empty: 64 random letters and digits and a zero byte.
    std::string challenge;
    // Announce a port that nothing listens on instead of the second listener's.
    bool announceClosedPort = false;
};

// The server's end of one tied pair: FromClient is the client's outgoing connection (the
// server reads it), ToClient the client's incoming one (the server writes it).
class Session {
public:
    Session(std::unique_ptr<ServerConnection> fromClient, std::unique_ptr<ServerConnection> toClient)
        : m_fromClient(std::move(fromClient)), m_toClient(std::move(toClient)) {}

    ServerConnection& FromClient() { return *m_fromClient; }
    ServerConnection& ToClient() { return *m_toClient; }

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint64_t ReadU64();
    int64_t ReadI64() { return static_cast<int64_t>(ReadU64()); }
    // Raises ServerError when the zero byte is missing.
    std::string ReadString();

    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteU64(uint64_t value);
    void WriteI64(int64_t value) { WriteU64(static_cast<uint64_t>(value)); }
    void WriteString(const std::string& text);

    // The server's TLS handshake on FromClient, then ToClient, the client's order.
    bool EnterTls(ssl_ctx_st* context);
    // Closes both connections at once (a connection lost mid-phase).
    void Drop();
    // True when the client closed FromClient within `milliseconds`; what it still sends meanwhile
    // (requests of a phase it is giving up) is read and dropped.
    bool WaitForClientClose(int milliseconds);

private:
    std::unique_ptr<ServerConnection> m_fromClient;
    std::unique_ptr<ServerConnection> m_toClient;
};

// The little-endian bytes of a value, for expected byte strings.
std::string Bytes(std::initializer_list<int> bytes);

class SyncTestServer {
public:
    using Script = std::function<void(Session&)>;

    // Starts listening and the server's thread: the set-up as `options` say, then `script`
    // (when the set-up completed).
    explicit SyncTestServer(Script script, SetUpOptions options = {});
    // Waits for the server's thread.
    ~SyncTestServer();
    SyncTestServer(const SyncTestServer&) = delete;
    SyncTestServer& operator=(const SyncTestServer&) = delete;

    uint16_t Port() const { return m_first.Port(); }
    // Waits for the server's thread. "" when the set-up and the script went through, else the
    // first failure seen (the script's ServerError or std::exception text, or the set-up's).
    std::string Finish();

    // After Finish: whether the client opened the second connection, and whether it echoed
    // the connection id, the length 64 and the 65 challenge bytes exactly.
    bool SecondConnectionOpened() const { return m_secondOpened; }
    bool EchoMatched() const { return m_echoMatched; }

private:
    void Run();
    void RunSetUp();

    Script m_script;
    SetUpOptions m_options;
    Listener m_first;
    Listener m_second;
    std::thread m_thread;
    std::string m_failure;
    bool m_finished = false;
    bool m_secondOpened = false;
    bool m_echoMatched = false;
};

}  // namespace SyncTest
