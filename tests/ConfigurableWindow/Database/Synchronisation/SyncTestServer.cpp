/*
 * Plays the server's end of a two-connection channel on the loopback address. SyncTestServer runs
 * the set-up on its own thread: it accepts the first connection, announces a port, an id, a length
 * and a challenge, accepts the second connection and compares the echo, then hands both to the
 * script as a Session. Session turns numbers and texts into little-endian bytes for
 * ServerConnection, which moves them over a plain socket or TLS. A ServerError ends the exchange
 * and its text is kept; Finish joins the thread and returns it, so the results may be read only
 * after that.
 */
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>

namespace SyncTest {

namespace {

uint32_t RandomU32()
{
    uint32_t value = 0;
    // RAND_bytes reports success with 1 alone; its failures are 0 and -1, so a test for non-zero
    // would let one of them through.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
        throw ServerError("no random bytes");
    return value;
}

// 64 letters and digits from the cryptographic generator, and the zero byte.
std::string RandomChallenge()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[64];
    if (RAND_bytes(random, sizeof random) != 1)
        throw ServerError("no random bytes");
    std::string challenge;
    // The literal's own zero byte is left out of the count, which gives 62 characters: byte 61
    // picks '9' and byte 62 wraps round to 'A'.
    for (unsigned char byte : random)
        challenge += kAlphabet[byte % (sizeof kAlphabet - 1)];
    // The challenge is 65 bytes with this one, while the length announced for it is 64: the zero
    // byte is not counted.
    challenge += '\0';
    return challenge;
}

// A port of 127.0.0.1 on which nothing listens (it was free a moment ago).
uint16_t ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind lets the system pick a free one and getsockname writes it back
    // here. Nothing calls listen on the socket.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Lowest byte first: LittleEndian(0x1234, 4) gives 34 12 00 00. Bytes of the value beyond `size`
// are dropped.
std::string LittleEndian(uint64_t value, size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

uint64_t FromLittleEndian(const std::string& bytes)
{
    uint64_t value = 0;
    // Starts at the last byte, the most significant: 34 12 gives 0x12, then 0x1234. Testing before
    // the decrement lets the unsigned index end at 0 without wrapping inside the loop. The cast
    // below keeps a byte such as FF from being sign-extended. No bytes give 0, and at most eight
    // fit.
    for (size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

}  // namespace

// Keeps the low eight bits of each number, so 0xFF and -1 give the same byte. Zero bytes are kept,
// which a plain string literal would cut.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string result;
    for (int byte : bytes)
        result += static_cast<char>(byte);
    return result;
}

// --- TLS context --------------------------------------------------------------------------

void ServerContextDeleter::operator()(ssl_ctx_st* context) const
{
    SSL_CTX_free(context);
}

ServerContext MakeServerContext(const TestCertificate& certificate, int maximumVersion)
{
    ServerContext context(SSL_CTX_new(TLS_server_method()));
    // The context is already owned here, so the throw frees it. OpenSSL takes its own references
    // to the certificate and the key; the TestCertificate may go first.
    if (!context || SSL_CTX_use_certificate(context.get(), certificate.Certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), certificate.Key()) != 1)
        throw ServerError("server TLS context");
    // By default a TLS 1.3 server sends tickets right after the handshake; without them nothing
    // but the script's own data follows it.
    SSL_CTX_set_num_tickets(context.get(), 0);
    if (maximumVersion != 0) {
        SSL_CTX_set_max_proto_version(context.get(), maximumVersion);
        // A cap of TLS 1.1 gives the range 1.0 to 1.1. The minimum has to come down too, because a
        // default minimum above the cap would leave no version to negotiate.
        if (maximumVersion < TLS1_2_VERSION) {
            SSL_CTX_set_min_proto_version(context.get(), TLS1_VERSION);
            SSL_CTX_set_security_level(context.get(), 0);
            SSL_CTX_set_cipher_list(context.get(), "DEFAULT@SECLEVEL=0");
        }
    }
    return context;
}

// --- ServerConnection ---------------------------------------------------------------------

ServerConnection::ServerConnection(int fd) : m_fd(fd)
{
    // OpenSSL's socket writes use write(): a client that has gone must not end the process.
    static std::once_flag ignored;
    // The setting holds for the whole process. Connections can be made on the threads of several
    // servers, hence call_once.
    std::call_once(ignored, [] { std::signal(SIGPIPE, SIG_IGN); });
    SetTimeout(DEFAULT_TIMEOUT_MILLISECONDS);
}

ServerConnection::~ServerConnection()
{
    Close();
}

void ServerConnection::SetTimeout(int milliseconds)
{
    // 1500 becomes 1 second and 500000 microseconds. The limit applies to one receive or send, not
    // to a whole ReadExact, and 0 means no limit to the kernel.
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool ServerConnection::AcceptTls(ssl_ctx_st* context)
{
    m_tls = SSL_new(context);
    if (m_tls == nullptr)
        return false;
    // SSL_set_fd does not hand over the socket: SSL_free leaves it open, which is why Close closes
    // it separately and a failed handshake can go on in plain form.
    SSL_set_fd(m_tls, m_fd);
    if (SSL_accept(m_tls) == 1) {
        // Whole reads from here on, so that the server's side costs little in benchmarks.
        SSL_set_read_ahead(m_tls, 1);
        return true;
    }
    SSL_free(m_tls);
    m_tls = nullptr;
    return false;
}

std::string ServerConnection::ServerName() const
{
    const char* name = m_tls != nullptr ? SSL_get_servername(m_tls, TLSEXT_NAMETYPE_host_name) : nullptr;
    // SSL_get_servername gives null when the client sent no name, and a std::string must not be
    // built from null.
    return name != nullptr ? name : "";
}

int ServerConnection::TlsVersion() const
{
    return m_tls != nullptr ? SSL_version(m_tls) : 0;
}

void ServerConnection::ReadExact(void* destination, size_t size)
{
    char* bytes = static_cast<char*>(destination);
    size_t received = 0;
    // One call may bring only part of the data, so the loop goes on from `received`. With size 0
    // it does not run, and even a closed connection raises nothing.
    while (received < size) {
        if (m_fd < 0)
            throw ServerError("read on a closed connection");
        ssize_t count;
        if (m_tls != nullptr)
            count = SSL_read(m_tls, bytes + received, static_cast<int>(size - received));
        else
            count = ::recv(m_fd, bytes + received, size - received, 0);
        if (count > 0) {
            received += static_cast<size_t>(count);
            continue;
        }
        // Only a plain recv reports an interrupted call through errno in this way; a failed
        // SSL_read is not retried.
        if (count < 0 && m_tls == nullptr && errno == EINTR)
            continue;
        throw ServerError(count == 0 ? "the client closed the connection" : "the client is silent or failed");
    }
}

// Returns after the first read that brings something and does not raise, so a script can loop on
// it until 0.
size_t ServerConnection::ReadSome(void* destination, size_t size)
{
    for (;;) {
        if (m_fd < 0)
            return 0;
        const ssize_t count = m_tls != nullptr ? SSL_read(m_tls, destination, static_cast<int>(size))
                                               : ::recv(m_fd, destination, size, 0);
        if (count > 0)
            return static_cast<size_t>(count);
        if (count < 0 && m_tls == nullptr && errno == EINTR)
            continue;
        return 0;
    }
}

std::string ServerConnection::ReadBytes(size_t size)
{
    std::string bytes(size, '\0');
    ReadExact(bytes.data(), size);
    return bytes;
}

void ServerConnection::WriteAll(const void* source, size_t size)
{
    const char* bytes = static_cast<const char*>(source);
    size_t sent = 0;
    while (sent < size) {
        if (m_fd < 0)
            throw ServerError("write on a closed connection");
        ssize_t count;
        if (m_tls != nullptr)
            count = SSL_write(m_tls, bytes + sent, static_cast<int>(size - sent));
        else
            count = ::send(m_fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && m_tls == nullptr && errno == EINTR)
            continue;
        throw ServerError("the client does not take the data");
    }
}

void ServerConnection::WriteBytes(const std::string& bytes)
{
    WriteAll(bytes.data(), bytes.size());
}

void ServerConnection::WriteByteByByte(const std::string& bytes)
{
    // Without TCP_NODELAY the kernel may hold small sends back and join them. The option stays on
    // for the rest of the connection.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (char byte : bytes)
        WriteAll(&byte, 1);
}

void ServerConnection::WriteRaw(const std::string& bytes)
{
    // A single send: a partial one counts as a failure and is not continued.
    if (m_fd < 0 || ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        throw ServerError("the client does not take the data");
}

ServerConnection::End ServerConnection::WaitForEnd(int milliseconds)
{
    if (m_fd < 0)
        return End::kClosed;
    // Must be above 0, since 0 would wait without limit.
    SetTimeout(milliseconds);
    End end;
    char byte;
    if (m_tls != nullptr) {
        const int count = SSL_read(m_tls, &byte, 1);
        if (count > 0)
            end = End::kData;
        else {
            // Has to follow the failed SSL_read directly, on the same thread, because it also
            // looks at OpenSSL's error queue. A receive time-out on the blocking socket shows as
            // SSL_ERROR_WANT_READ; a stream that ended without a close notification falls to
            // kClosed.
            const int error = SSL_get_error(m_tls, count);
            end = error == SSL_ERROR_ZERO_RETURN ? End::kCloseNotify
                  : error == SSL_ERROR_WANT_READ ? End::kTimedOut
                                                 : End::kClosed;
        }
    } else {
        ssize_t count;
        do
            count = ::recv(m_fd, &byte, 1, 0);
        while (count < 0 && errno == EINTR);
        // A reset by the client is an error other than EAGAIN and counts as kClosed, like an
        // orderly end.
        end = count > 0 ? End::kData
              : count == 0 ? End::kClosed
              : (errno == EAGAIN || errno == EWOULDBLOCK) ? End::kTimedOut
                                                          : End::kClosed;
    }
    // Sets the default, not the limit that was in force before: a script with its own SetTimeout
    // has to repeat it after this call.
    SetTimeout(DEFAULT_TIMEOUT_MILLISECONDS);
    return end;
}

void ServerConnection::SendCloseNotify()
{
    // The first SSL_shutdown only sends the notification; it does not wait for the client's
    // answer.
    if (m_tls != nullptr)
        SSL_shutdown(m_tls);
}

// Both members are cleared, so a second call, such as the destructor's after Drop, does nothing.
void ServerConnection::Close()
{
    if (m_tls != nullptr) {
        SSL_free(m_tls);
        m_tls = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ServerConnection::Reset()
{
    if (m_fd >= 0) {
        // Lingering on with zero seconds makes close send a reset. It must be set before Close,
        // which gives up the descriptor.
        linger immediate{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    }
    Close();
}

// --- Listener -----------------------------------------------------------------------------

Listener::Listener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw ServerError("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
}

Listener::~Listener()
{
    ::close(m_fd);
}

std::unique_ptr<ServerConnection> Listener::Accept(int milliseconds)
{
    pollfd entry{m_fd, POLLIN, 0};
    // A time-out gives 0 and a failure -1; both end in null. A negative limit would make poll wait
    // for ever.
    if (::poll(&entry, 1, milliseconds) != 1)
        return nullptr;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return fd >= 0 ? std::make_unique<ServerConnection>(fd) : nullptr;
}

bool Listener::HasPendingConnection() const
{
    // Only looks: the connection stays in the queue and Accept can still take it.
    pollfd entry{m_fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// --- Session ------------------------------------------------------------------------------

uint8_t Session::ReadU8() { return static_cast<uint8_t>(FromLittleEndian(FromClient().ReadBytes(1))); }
uint16_t Session::ReadU16() { return static_cast<uint16_t>(FromLittleEndian(FromClient().ReadBytes(2))); }
uint32_t Session::ReadU32() { return static_cast<uint32_t>(FromLittleEndian(FromClient().ReadBytes(4))); }
uint64_t Session::ReadU64() { return FromLittleEndian(FromClient().ReadBytes(8)); }

std::string Session::ReadString()
{
    const uint32_t length = ReadU32();
    // Widened before adding 1: in 32 bits 0xFFFFFFFF + 1 would be 0, and back() must not be called
    // on an empty string.
    std::string text = FromClient().ReadBytes(static_cast<size_t>(length) + 1);
    if (text.back() != '\0')
        throw ServerError("a text without its zero byte");
    text.pop_back();
    return text;
}

void Session::WriteU8(uint8_t value) { ToClient().WriteBytes(LittleEndian(value, 1)); }
void Session::WriteU16(uint16_t value) { ToClient().WriteBytes(LittleEndian(value, 2)); }
void Session::WriteU32(uint32_t value) { ToClient().WriteBytes(LittleEndian(value, 4)); }
void Session::WriteU64(uint64_t value) { ToClient().WriteBytes(LittleEndian(value, 8)); }

void Session::WriteString(const std::string& text)
{
    // "ab" goes out as 02 00 00 00 61 62 00, the zero byte not counted, all in one write.
    std::string bytes = LittleEndian(text.size(), 4);
    bytes += text;
    bytes += '\0';
    ToClient().WriteBytes(bytes);
}

bool Session::EnterTls(ssl_ctx_st* context)
{
    // The handshakes block, so their order must be the client's. If the first fails, the second is
    // not tried.
    return FromClient().AcceptTls(context) && ToClient().AcceptTls(context);
}

void Session::Drop()
{
    FromClient().Close();
    ToClient().Close();
}

bool Session::WaitForClientClose(int milliseconds)
{
    // Fixed once, so a client that keeps sending cannot prolong the wait. The rest is cut to whole
    // milliseconds, and leaving at 0 also keeps WaitForEnd from getting a limit of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const ServerConnection::End end = FromClient().WaitForEnd(static_cast<int>(left.count()));
        if (end != ServerConnection::End::kData)
            return end == ServerConnection::End::kClosed || end == ServerConnection::End::kCloseNotify;
    }
}

// --- SyncTestServer -----------------------------------------------------------------------

SyncTestServer::SyncTestServer(Script script, SetUpOptions options)
    : m_script(std::move(script)), m_options(std::move(options))
{
    // Started in the body, once the members are built: Run uses both listeners, which already
    // listen, so a client may connect as soon as the constructor returns.
    m_thread = std::thread([this] { Run(); });
}

SyncTestServer::~SyncTestServer()
{
    Finish();
}

std::string SyncTestServer::Finish()
{
    // A thread can be joined only once; later calls just return the text.
    if (!m_finished) {
        m_thread.join();
        m_finished = true;
    }
    return m_failure;
}

void SyncTestServer::Run()
{
    // An exception that left the thread's function would end the process.
    try {
        RunSetUp();
    } catch (const std::exception& error) {
        m_failure = error.what();
    } catch (...) {
        m_failure = "unknown failure";
    }
}

void SyncTestServer::RunSetUp()
{
    using Stop = SetUpOptions::Stop;
    std::unique_ptr<ServerConnection> first = m_first.Accept();
    if (!first)
        throw ServerError("the client did not connect");
    const Stop stop = m_options.stop;
    const int waitForClient = ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS;
    if (stop == Stop::kSilent) {
        first->WaitForEnd(waitForClient);
        return;
    }
    // Returning destroys `first`, which closes the connection; the later stops work the same way.
    if (stop == Stop::kBeforePortId)
        return;

    const uint32_t connectionId = RandomU32();
    const std::string challenge = m_options.challenge.empty() ? RandomChallenge() : m_options.challenge;
    const uint16_t portId = m_options.announceClosedPort ? ClosedPort() : m_second.Port();
    // The port takes four bytes although it has 16 bits: 5000 goes out as 88 13 00 00.
    first->WriteBytes(LittleEndian(portId, 4));
    if (stop == Stop::kAfterPortId)
        return;
    first->WriteBytes(LittleEndian(connectionId, 4));
    if (stop == Stop::kAfterConnectionId)
        return;
    first->WriteBytes(LittleEndian(m_options.announcedLength, 4));
    if (stop == Stop::kAfterLength)
        return;
    first->WriteBytes(challenge.substr(0, stop == Stop::kMidChallenge ? 30 : challenge.size()));
    if (stop == Stop::kMidChallenge)
        return;

    if (m_options.announcedLength != 64 || m_options.announceClosedPort) {
        // The client gives up; whatever it did with the second port shows once it has left.
        first->WaitForEnd(waitForClient);
        m_secondOpened = m_second.HasPendingConnection();
        return;
    }
    std::unique_ptr<ServerConnection> second = m_second.Accept();
    if (!second)
        throw ServerError("the client did not open the second connection");
    m_secondOpened = true;
    // 73 bytes with a 65-byte challenge. The fixed 64 is right here because other announced
    // lengths have returned above.
    const std::string expected = LittleEndian(connectionId, 4) + LittleEndian(64, 4) + challenge;
    m_echoMatched = second->ReadBytes(expected.size()) == expected;
    if (!m_echoMatched)
        throw ServerError("the challenge came back changed");

    // The first connection becomes FromClient and the second ToClient. Both close when the session
    // ends with the script.
    Session session(std::move(first), std::move(second));
    if (m_script)
        m_script(session);
}

}  // namespace SyncTest
