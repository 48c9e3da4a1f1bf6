/*
 * Drives one non-blocking TCP socket so that its calls behave as blocking ones: each attempt that
 * would block is followed by a poll up to a deadline. Plain transfers call recv and send directly.
 * TLS transfers run SSL_read or SSL_write in RunTls, and OpenSSL comes back through SslBio to the
 * same receive and send methods. The BIO leaves what it saw in the m_bio fields, which RunTls and
 * ConnectSSL read under m_transferLock. m_sslState picks the path, and Connect has to succeed
 * before ConnectSSL can.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/wxSSLSocketClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "Utilities/Platform/SystemPath.h"

namespace {

// ReceiveNow and SendAll sort out EINTR and EAGAIN before they call this; here those would fall
// into the default and end the transfer as SOCKET_IOERR.
wxSSLSocketClient::Error_t ErrorOfErrno(int error)
{
    switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ESHUTDOWN:
    case ECONNABORTED:
        return wxSSLSocketClient::SOCKET_LOST;
    case EBADF:
    case ENOTSOCK:
        return wxSSLSocketClient::SOCKET_INVSOCK;
    default:
        return wxSSLSocketClient::SOCKET_IOERR;
    }
}

}  // namespace

// The TLS connection's transport: its records go through the socket's own receive and send.
// The data pointer is the wxSSLSocketClient.
class wxSSLSocketClient::SslBio {
public:
    // One method table serves every connection and is built on first use, by whichever thread
    // comes first. call_once does not run again after BIO_meth_new has failed: the pointer then
    // stays null and ConnectSSL answers SSL_FAILED.
    static BIO_METHOD* Method()
    {
        static BIO_METHOD* method = nullptr;
        static std::once_flag built;
        std::call_once(built, [] {
            method = BIO_meth_new(BIO_TYPE_SOCKET, "wxSSLSocketClient socket");
            if (method == nullptr)
                return;
            BIO_meth_set_write(method, &SslBio::Write);
            BIO_meth_set_read(method, &SslBio::Read);
            BIO_meth_set_puts(method, &SslBio::Puts);
            BIO_meth_set_gets(method, &SslBio::Gets);
            BIO_meth_set_ctrl(method, &SslBio::Ctrl);
            BIO_meth_set_create(method, &SslBio::Create);
            BIO_meth_set_destroy(method, &SslBio::Destroy);
        });
        return method;
    }

private:
    // Null from Create until ConnectSSL stores the object, hence the null checks in Write and
    // Read.
    static wxSSLSocketClient* Socket(BIO* bio) { return static_cast<wxSSLSocketClient*>(BIO_get_data(bio)); }

    // During a transfer, a socket that takes nothing now makes OpenSSL retry later; the
    // transfer waits outside the TLS layer. A partial send is reported as such.
    static int Write(BIO* bio, const char* data, int size)
    {
        // A retry flag left by an earlier call would make SSL_get_error report a dead connection
        // as one to try again.
        BIO_clear_retry_flags(bio);
        wxSSLSocketClient* socket = Socket(bio);
        if (socket == nullptr || size < 0)
            return -1;
        Error_t error = SOCKET_NOERROR;
        const uint32_t sent = socket->SendAll(data, static_cast<uint32_t>(size), error, socket->m_bioWaits);
        socket->m_bioError = error;
        if (sent > 0)
            socket->m_bioMoved = true;
        // If 400 of 1000 bytes leave and the socket is then full, 400 is returned and OpenSSL
        // offers the other 600 in a new call. If the connection breaks after those 400, the result
        // is -1 without a retry flag, which ends the transfer.
        if (sent == static_cast<uint32_t>(size) || (sent > 0 && error == SOCKET_NOERROR))
            return static_cast<int>(sent);
        if (error == SOCKET_NOERROR) {
            socket->m_bioBlockedOn = POLLOUT;
            BIO_set_retry_write(bio);
        }
        return -1;
    }

    // One receive: OpenSSL asks for what it can use and takes what has arrived, bytes that a
    // plain read took ahead first.
    static int Read(BIO* bio, char* data, int size)
    {
        BIO_clear_retry_flags(bio);
        wxSSLSocketClient* socket = Socket(bio);
        if (socket == nullptr || size <= 0)
            return -1;
        // The server's first TLS bytes may have come in with the last plain ones and sit in the
        // receive buffer. Going to the socket first would lose their place in the stream.
        uint32_t received = socket->TakeReceived(data, static_cast<uint32_t>(size));
        Error_t error = SOCKET_NOERROR;
        if (received == 0)
            received = socket->m_bioWaits ? socket->ReceiveSome(data, static_cast<uint32_t>(size), error)
                                          : socket->ReceiveNow(data, static_cast<uint32_t>(size), error);
        socket->m_bioError = error;
        if (received > 0) {
            socket->m_bioMoved = true;
            return static_cast<int>(received);
        }
        // Reached only while m_bioWaits is false, since ReceiveSome returns 0 only with an error
        // set. The event noted here is the one RunTls polls for.
        if (error == SOCKET_NOERROR) {
            socket->m_bioBlockedOn = POLLIN;
            BIO_set_retry_read(bio);
        }
        return -1;
    }

    // Never used by the TLS code. An exception must not cross the C library, so these report
    // "not supported" instead.
    static int Puts(BIO*, const char*) { return -2; }
    static int Gets(BIO*, char*, int) { return -2; }

    // Only a flush means something for a socket without buffers of its own. Every other
    // control (pending bytes, end of file, kernel TLS) must read as "no", or OpenSSL would
    // take it for a capability.
    static long Ctrl(BIO*, int command, long, void*)
    {
        // OpenSSL flushes the BIO during the handshake and takes a result of 0 as a failure, so
        // the flush must answer 1 although there is nothing to do.
        switch (command) {
        case BIO_CTRL_FLUSH:
        case BIO_CTRL_DUP:
            return 1;
        default:
            return 0;
        }
    }

    static int Create(BIO* bio)
    {
        // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
        BIO_set_init(bio, 1);
        BIO_set_data(bio, nullptr);
        BIO_clear_flags(bio, INT_MAX);
        return 1;
    }

    // Leaves the descriptor open: it belongs to the wxSSLSocketClient, which goes on in plain mode
    // after the TLS objects are freed.
    static int Destroy(BIO* bio)
    {
        if (bio == nullptr)
            return 0;
        if (BIO_get_shutdown(bio) != 0) {
            BIO_set_init(bio, 0);
            BIO_clear_flags(bio, INT_MAX);
        }
        return 1;
    }
};

wxSSLSocketClient::wxSSLSocketClient(const MyString& certificateFile) : m_certificateFile(certificateFile)
{
    m_certificateFile.DeepCopy();
}

wxSSLSocketClient::~wxSSLSocketClient()
{
    // The notification travels over m_fd, so TLS has to end before the descriptor is taken out and
    // closed. State 2 has objects to free but no session to end.
    if (m_sslState.load() != 0) {
        std::lock_guard<std::mutex> guard(m_transferLock);
        if (m_sslState.load() == 1 && !m_closed.load())
            SendCloseNotify();
        FreeTls();
    }
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

bool wxSSLSocketClient::Connect(const MyString& host, uint32_t port)
{
    // After a success m_fd stays set until the destructor, so a second call is refused even after
    // Close. A failed call puts back -1.
    if (m_fd.load() >= 0 || port == 0 || port > 65535) {
        m_socketError.store(SOCKET_INVSOCK);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.GetCString(), service.c_str(), &hints, &addresses) != 0 || addresses == nullptr) {
        m_socketError.store(SOCKET_IOERR);
        return false;
    }
    // Stays the answer when no socket can be created or each connect fails at once, without a wait
    // that would set another error.
    Error_t error = SOCKET_IOERR;
    for (addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
        // The receive and send loops depend on SOCK_NONBLOCK: with a blocking socket, recv and
        // send would wait by themselves and no deadline would apply.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS) {
            // WaitFor polls m_fd, so the descriptor is lent to it for the wait and taken back at
            // once. Only a connected one is stored for good.
            m_fd.store(fd);
            error = WaitFor(POLLOUT, Deadline());
            m_fd.store(-1);
            int socketError = 0;
            socklen_t length = sizeof socketError;
            // Poll reports a finished attempt, not a successful one. For a refused connection
            // WaitFor gives SOCKET_NOERROR while SO_ERROR holds ECONNREFUSED; the error becomes
            // SOCKET_IOERR and the next address is tried.
            if (error == SOCKET_NOERROR && getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) == 0 &&
                socketError == 0)
                result = 0;
            else if (error == SOCKET_NOERROR)
                error = SOCKET_IOERR;
        }
        if (result == 0) {
            m_fd.store(fd);
            error = SOCKET_NOERROR;
            break;
        }
        ::close(fd);
    }
    freeaddrinfo(addresses);
    m_socketError.store(error);
    if (error != SOCKET_NOERROR)
        return false;
    // Kept for ConnectSSL, which checks the server's certificate against this name.
    m_host = host;
    m_host.DeepCopy();
    return true;
}

// The largest time point stands for "no limit"; WaitFor recognises it and passes -1 to poll.
// Adding a duration to it would overflow.
wxSSLSocketClient::Clock::time_point wxSSLSocketClient::Deadline() const
{
    if (m_timeoutMilliseconds == 0)
        return Clock::time_point::max();
    return Clock::now() + std::chrono::milliseconds(m_timeoutMilliseconds);
}

wxSSLSocketClient::Error_t wxSSLSocketClient::WaitFor(short events, Clock::time_point deadline) const
{
    for (;;) {
        // Looked at in every round, so a wait interrupted by a signal also notices Close.
        if (m_closed.load())
            return SOCKET_LOST;
        int waitMilliseconds = -1;
        if (deadline != Clock::time_point::max()) {
            // The cast drops fractions: with 0.4 ms left this is 0 and counts as timed out, so
            // poll is not called in a tight loop at the end.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return SOCKET_TIMEDOUT;
            // A time-out may reach 4294967295 ms, more than poll's int can hold. Poll then waits
            // 2147483647 ms, and the next round waits for the rest.
            waitMilliseconds = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        pollfd entry{m_fd.load(), events, 0};
        const int ready = ::poll(&entry, 1, waitMilliseconds);
        if (ready > 0)
            return SOCKET_NOERROR;  // the transfer itself tells an error or a hang-up
        if (ready < 0 && errno != EINTR)
            return ErrorOfErrno(errno);
        // A time-out of poll goes round once more: the deadline decides, to the millisecond.
    }
}

// The size must be above 0: recv answers 0 to an empty request, which would be taken here for the
// end of the stream. The callers see to that.
uint32_t wxSSLSocketClient::ReceiveNow(void* destination, uint32_t size, Error_t& error)
{
    const int fd = m_fd.load(std::memory_order_relaxed);
    if (fd < 0) {
        error = SOCKET_INVSOCK;
        return 0;
    }
    for (;;) {
        // Checked before each recv, so bytes still held by the kernel are not handed out once
        // Close has set the flag.
        if (m_closed.load()) {
            error = SOCKET_LOST;
            return 0;
        }
        const ssize_t received = ::recv(fd, destination, size, 0);
        if (received > 0) {
            error = SOCKET_NOERROR;
            return static_cast<uint32_t>(received);
        }
        if (received == 0) {
            // An orderly end of the stream: nothing more will come.
            error = SOCKET_LOST;
            return 0;
        }
        if (errno == EINTR)
            continue;
        error = errno == EAGAIN || errno == EWOULDBLOCK ? SOCKET_NOERROR : ErrorOfErrno(errno);
        return 0;
    }
}

uint32_t wxSSLSocketClient::ReceiveSome(void* destination, uint32_t size, Error_t& error)
{
    // Fixed once before the loop, so a wake-up that brings no data does not lengthen the wait.
    const Clock::time_point deadline = Deadline();
    for (;;) {
        const uint32_t received = ReceiveNow(destination, size, error);
        if (received > 0 || error != SOCKET_NOERROR)
            return received;
        error = WaitFor(POLLIN, deadline);
        if (error != SOCKET_NOERROR)
            return 0;
    }
}

uint32_t wxSSLSocketClient::SendAll(const void* source, uint32_t size, Error_t& error, bool wait)
{
    const int fd = m_fd.load();
    if (fd < 0) {
        error = SOCKET_INVSOCK;
        return 0;
    }
    const char* bytes = static_cast<const char*>(source);
    uint32_t sent = 0;
    error = SOCKET_NOERROR;
    // With a time-out of 5000 ms, a peer that takes a few bytes every 4 seconds never times out,
    // however long the whole send lasts.
    Clock::time_point deadline = Deadline();
    while (sent < size) {
        if (m_closed.load()) {
            error = SOCKET_LOST;
            break;
        }
        // Without MSG_NOSIGNAL, sending on a broken connection raises SIGPIPE, which by default
        // ends the process. With it the failure arrives as EPIPE and becomes SOCKET_LOST.
        const ssize_t result = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (result > 0) {
            sent += static_cast<uint32_t>(result);
            if (sent < size)
                deadline = Deadline();  // the wait is measured from the last byte that moved
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Comes before the test of wait, so a close notification never waits. An error, unlike
            // SOCKET_NOERROR, keeps SslBio::Write from asking for a retry that nobody would make.
            if (m_noWait) {
                error = SOCKET_TIMEDOUT;
                break;
            }
            if (!wait)
                break;
            error = WaitFor(POLLOUT, deadline);
            if (error != SOCKET_NOERROR)
                break;
            continue;
        }
        error = result < 0 ? ErrorOfErrno(errno) : SOCKET_IOERR;
        break;
    }
    return sent;
}

// With the range [10, 30) and a size of 8, copies 8 bytes and leaves [18, 30); with a size of 50,
// copies the 20 there are. Before the buffer is allocated both ends are 0, so the null pointer is
// not touched.
uint32_t wxSSLSocketClient::TakeReceived(void* destination, uint32_t size)
{
    uint32_t count = m_receivedEnd - m_receivedBegin;
    if (count == 0)
        return 0;
    if (count > size)
        count = size;
    std::memcpy(destination, m_received.get() + m_receivedBegin, count);
    m_receivedBegin += count;
    return count;
}

// State 0 builds the TLS objects, state 2 goes on with those it has, state 1 is refused. A failure
// after the context exists frees everything and returns to state 0, so the call can be made again.
int32_t wxSSLSocketClient::ConnectSSL()
{
    if (m_sslState.load() == 1)
        return SSL_FAILED;
    // Held for the whole handshake, waits included. Close is not held up by it: m_sslState is not
    // 1 yet, so it goes straight to shutting the socket down, which wakes the waiting poll.
    std::lock_guard<std::mutex> guard(m_transferLock);
    if (m_fd.load() < 0 || m_closed.load())
        return SSL_FAILED;
    // SSL_get_error also looks at this thread's error queue; an old entry could turn a retry into
    // a failure.
    ERR_clear_error();
    if (m_sslState.load() == 0) {
        BIO_METHOD* method = SslBio::Method();
        m_context = method != nullptr ? SSL_CTX_new(TLS_client_method()) : nullptr;
        if (m_context == nullptr)
            return SSL_FAILED;
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
        // A client context does not verify by default. With this flag a certificate that fails
        // verification ends the handshake.
        SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
        const std::string trustFile = Platform::ToSystemPath(m_certificateFile);
        if (SSL_CTX_load_verify_locations(m_context, trustFile.c_str(), nullptr) != 1) {
            // Nothing to trust: no handshake could verify.
            FreeTls();
            return SSL_FAILED;
        }
        m_connection = SSL_new(m_context);
        if (m_connection == nullptr) {
            FreeTls();
            return SSL_FAILED;
        }
        // The certificate must name the host connected to: an IP entry for an address, else
        // the DNS name, which also goes out as SNI (never an address, RFC 6066).
        const char* host = m_host.GetCString();
        // inet_pton only tells an address from a name; the parsed value is not used. An empty host
        // leaves hostSet false, so no handshake runs without a name to check.
        in_addr ignored{};
        bool hostSet = false;
        if (inet_pton(AF_INET, host, &ignored) == 1)
            hostSet = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_connection), host) == 1;
        else if (host[0] != '\0') {
            SSL_set_hostflags(m_connection, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            hostSet = SSL_set1_host(m_connection, host) == 1 && SSL_set_tlsext_host_name(m_connection, host) == 1;
        }
        m_bio = BIO_new(SslBio::Method());
        if (!hostSet || m_bio == nullptr) {
            FreeTls();
            return SSL_FAILED;
        }
        BIO_set_data(m_bio, this);
        // Given as both reader and writer, the BIO uses up one reference, so SSL_free releases it
        // once.
        SSL_set_bio(m_connection, m_bio, m_bio);  // the connection owns the BIO from here
        // Lets OpenSSL receive more than the record it is on, for fewer system calls. Such bytes
        // are invisible to poll, which is one reason why RunTls tries the step before it waits.
        SSL_set_read_ahead(m_connection, 1);
        SSL_set_connect_state(m_connection);
    }
    m_bioWaits = true;
    m_bioError = SOCKET_NOERROR;
    const int result = SSL_connect(m_connection);
    // A certificate rejected over a working socket leaves SOCKET_NOERROR here; a peer that hangs
    // up leaves SOCKET_LOST.
    m_socketError.store(m_bioError);
    if (result > 0) {
        m_sslState.store(1);
        return SSL_COMPLETED;
    }
    const int error = SSL_get_error(m_connection, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        m_sslState.store(2);
        return SSL_WAITING;
    }
    FreeTls();
    ERR_clear_error();
    return SSL_FAILED;
}

// Sends the notification but does not wait for the peer's answer. Unlike SendCloseNotify it may
// wait for room in the socket, up to the time-out. True says that the TLS objects are gone, not
// that the notification arrived.
bool wxSSLSocketClient::ShutdownSSL()
{
    if (m_sslState.load() == 0)
        return false;
    std::lock_guard<std::mutex> guard(m_transferLock);
    if (m_sslState.load() == 1 && !m_closed.load()) {
        m_bioWaits = true;
        ERR_clear_error();
        SSL_shutdown(m_connection);
    }
    FreeTls();
    ERR_clear_error();
    return true;
}

// Called with the transfer lock held. The pointers are cleared, so a second call does nothing.
void wxSSLSocketClient::FreeTls()
{
    if (m_connection != nullptr)
        SSL_free(m_connection);  // frees the BIO with it
    else if (m_bio != nullptr)
        BIO_free(m_bio);
    if (m_context != nullptr)
        SSL_CTX_free(m_context);
    m_connection = nullptr;
    m_bio = nullptr;
    m_context = nullptr;
    m_sslState.store(0);
}

// Best effort: the result is ignored, and a full socket drops the notification. The queue is
// cleared afterwards too, so that a failure here does not mislead a later SSL_get_error on this
// thread.
void wxSSLSocketClient::SendCloseNotify()
{
    m_noWait = true;
    ERR_clear_error();
    SSL_shutdown(m_connection);
    ERR_clear_error();
    m_noWait = false;
}

// A reader on another thread may overwrite the shared count and error at any moment; the
// write-only pair stays the writer's own.
void wxSSLSocketClient::SetWriteResult(uint32_t count, Error_t error)
{
    m_lastCount.store(count, std::memory_order_relaxed);
    m_lastWriteCount.store(count, std::memory_order_relaxed);
    m_writeError.store(error, std::memory_order_relaxed);
    m_socketError.store(error, std::memory_order_relaxed);
}

void wxSSLSocketClient::ReadFromSocket(void* destination, uint32_t size)
{
    // An unfinished handshake (state 2) also goes to ReadTls, where RunTls refuses it; a plain
    // read would take TLS records for data.
    if (m_sslState.load(std::memory_order_relaxed) == 0)
        ReadPlain(destination, size);
    else
        ReadTls(destination, size);
}

// If 100 bytes have arrived, a read of 8 takes them all into the buffer, copies 8 and leaves [8,
// 100) for later reads. A read of 100000 starts directly in the destination; once 40000 have come,
// the remaining 60000 are below the buffer's size and go through it.
void wxSSLSocketClient::ReadPlain(void* destination, uint32_t size)
{
    if (m_closed.load(std::memory_order_relaxed)) {
        SetReadResult(0, SOCKET_LOST);
        return;
    }
    char* bytes = static_cast<char*>(destination);
    uint32_t received = TakeReceived(bytes, size);
    Error_t error = SOCKET_NOERROR;
    Clock::time_point deadline{};
    bool waited = false;
    while (received < size) {
        // A request at least the buffer's size goes straight to the destination; a smaller one
        // receives into the buffer (empty here) whatever has arrived.
        const uint32_t left = size - received;
        const bool direct = left >= RECEIVE_BUFFER_SIZE;
        if (!direct && !m_received)
            m_received.reset(new char[RECEIVE_BUFFER_SIZE]);
        const uint32_t got = direct ? ReceiveNow(bytes + received, left, error)
                                    : ReceiveNow(m_received.get(), RECEIVE_BUFFER_SIZE, error);
        if (got > 0) {
            if (direct)
                received += got;
            else {
                // Nothing is overwritten: the loop goes on only while bytes are missing, and then
                // TakeReceived has already emptied the buffer.
                m_receivedBegin = 0;
                m_receivedEnd = got;
                received += TakeReceived(bytes + received, left);
            }
            waited = false;
            continue;
        }
        if (error != SOCKET_NOERROR)
            break;
        // Nothing yet: wait at most the time-out since the last byte moved (or the start).
        if (!waited) {
            deadline = Deadline();
            waited = true;
        }
        error = WaitFor(POLLIN, deadline);
        if (error != SOCKET_NOERROR)
            break;
    }
    // A short read keeps its bytes: when the peer closes after 60 of 100, the count is 60 with
    // SOCKET_LOST.
    SetReadResult(received, received == size ? SOCKET_NOERROR : error);
}

void wxSSLSocketClient::ReadTls(void* destination, uint32_t size)
{
    Error_t error = SOCKET_NOERROR;
    const uint32_t count = RunTls(error, [&] {
        // SSL_read takes an int; a size of 3000000000 would turn negative without the cap.
        return SSL_read(m_connection, destination, size > INT_MAX ? INT_MAX : static_cast<int>(size));
    });
    SetReadResult(count, error);
}

// Each round takes the lock, clears the BIO's notes, runs the step once and judges the result. The
// wait comes after the guard's scope has ended, so that the other direction can use the connection
// meanwhile.
template <class Step>
uint32_t wxSSLSocketClient::RunTls(Error_t& error, Step step)
{
    // Set when the TLS layer first waits for the socket, and again whenever a byte has moved.
    Clock::time_point deadline{};
    bool waiting = false;
    for (;;) {
        short events = 0;
        {
            std::lock_guard<std::mutex> guard(m_transferLock);
            // Tested anew in each round, because Close may have run while the lock was free.
            if (m_sslState.load() != 1 || m_closed.load()) {
                m_sslError = true;
                error = m_closed.load() ? SOCKET_LOST : SOCKET_IOERR;
                return 0;
            }
            m_bioWaits = false;
            // The notes may stem from the other thread's transfer, so they are reset before the
            // step.
            m_bioBlockedOn = 0;
            m_bioMoved = false;
            m_bioError = SOCKET_NOERROR;
            ERR_clear_error();
            const int result = step();
            if (result > 0) {
                m_sslError = false;
                error = SOCKET_NOERROR;
                return static_cast<uint32_t>(result);
            }
            // Has to come before the queue is cleared and under the same lock, since it reads both
            // the queue and the state the step left in the connection.
            const int sslError = SSL_get_error(m_connection, result);
            ERR_clear_error();
            // A retry without a blocked BIO names no event to poll for, so it counts as a failure.
            if ((sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) || m_bioBlockedOn == 0) {
                m_sslError = true;
                // The peer ended TLS: nothing more will come.
                error = sslError == SSL_ERROR_ZERO_RETURN ? SOCKET_LOST : m_bioError;
                return 0;
            }
            // Taken from the BIO, not from the direction of the transfer: SSL_read can be blocked
            // on sending when TLS has a message of its own to send.
            events = m_bioBlockedOn;
            // A record may arrive in pieces before any plain text comes out. With a time-out of
            // 5000 ms, two halves 4 seconds apart still succeed, because the first one moved the
            // deadline.
            if (!waiting || m_bioMoved)
                deadline = Deadline();
            waiting = true;
        }
        error = WaitFor(events, deadline);
        if (error != SOCKET_NOERROR) {
            m_sslError = true;
            return 0;
        }
    }
}

wxSSLSocketClient& wxSSLSocketClient::Write(const void* source, uint32_t size)
{
    if (m_sslState.load(std::memory_order_relaxed) == 0) {
        Error_t error = SOCKET_NOERROR;
        const uint32_t sent = SendAll(source, size, error, true);
        SetWriteResult(sent, error);
    } else
        WriteTls(source, size);
    return *this;
}

void wxSSLSocketClient::WriteTls(const void* source, uint32_t size)
{
    // RunTls takes only a result above 0 as success, and SSL_write does not give one for zero
    // bytes, so an empty write is answered here.
    if (size == 0 && m_sslState.load() == 1 && !m_closed.load()) {
        m_sslError = false;
        SetWriteResult(0, SOCKET_NOERROR);
        return;
    }
    Error_t error = SOCKET_NOERROR;
    // A retry after "would block" repeats the same request, as OpenSSL requires.
    const uint32_t count = RunTls(error, [&] {
        // The partial write mode of OpenSSL is not switched on, so a positive result covers the
        // whole size passed. The source must stay unchanged until the call returns, as each retry
        // reads it again.
        return SSL_write(m_connection, source, size > INT_MAX ? INT_MAX : static_cast<int>(size));
    });
    SetWriteResult(count, error);
}

void wxSSLSocketClient::Close()
{
    if (m_closed.load())
        return;
    // A pending transfer owns the TLS objects; then the notification is left out rather than
    // sent under it.
    if (m_sslState.load() == 1 && m_transferLock.try_lock()) {
        // The state is read again under the lock, as ShutdownSSL may have freed the objects since
        // the first look.
        if (m_sslState.load() == 1)
            SendCloseNotify();
        m_transferLock.unlock();
    }
    // Set after the notification, which SendAll would otherwise refuse, and before the shutdown,
    // so that a transfer woken by it finds the flag.
    m_closed.store(true);
    // The descriptor is only shut down, not closed: a transfer on another thread may still be
    // using its number, which the system could hand to a new file. The destructor closes it.
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}
