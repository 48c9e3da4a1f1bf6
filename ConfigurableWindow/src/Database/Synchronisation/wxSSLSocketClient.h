#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "Utilities/MyString.h"

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

// One TCP client connection (IPv4) that can switch to TLS as a client. Until the switch it
// moves plain bytes; after it, Read and Write go through the TLS connection, whose records
// travel over the same socket through a BIO of this class's own.
//
// Stands on POSIX sockets. Every transfer is "wait-all, blocking": Read and Write return
// once the whole request has moved, the connection has failed, or the peer has let the
// time-out pass since the last byte moved. LastCount tells how much moved, LastError why not
// all.
//
// Plain reads go through a receive buffer of the object's own: a receive takes what has
// arrived, up to the buffer's size, and later reads are served from it, so small values cost
// no system call each. Nothing is ever waited for beyond what the caller asked.
//
// TLS: at least TLS 1.2; the server's certificate must chain to the certificates of the
// trust file given to the constructor and name the host given to Connect (a DNS name or, for
// an address, an IP entry); the host name is sent as SNI. No client certificate is presented.
//
// Threads: reads come from one thread at a time, writes from one thread at a time; a reading
// and a writing thread may use the object together (LastReadCount/LastReadError and
// LastWriteCount/LastWriteError then tell each its own outcome). ConnectSSL and ShutdownSSL
// run while no transfer is pending. Close may come from any thread at any time: a transfer
// pending on another thread then fails promptly, and nothing that transfer uses is freed
// before ShutdownSSL or the destructor, which the caller runs once no transfer is left.
// Non-copyable.
class wxSSLSocketClient {
public:
    // Why the last transfer moved less than asked.
    enum Error_t : int32_t {
        SOCKET_NOERROR = 0,
        SOCKET_IOERR = 1,      // a failure of the socket or of the TLS layer
        SOCKET_TIMEDOUT = 2,   // the peer let the time-out pass
        SOCKET_LOST = 3,       // closed: by the peer, by Close, or reset
        SOCKET_INVSOCK = 4,    // not connected
    };

    // ConnectSSL results.
    static constexpr int32_t SSL_COMPLETED = 0;
    static constexpr int32_t SSL_FAILED = 1;
    static constexpr int32_t SSL_WAITING = 2;

    // The longest wait for the peer unless SetTimeout says otherwise.
    static constexpr uint32_t DEFAULT_TIMEOUT_MILLISECONDS = 600000;

    // `certificateFile`: the trusted certificates (PEM) that a TLS server must chain to.
    explicit wxSSLSocketClient(const MyString& certificateFile);
    // Ends TLS (a close notification when it can leave at once), then closes the socket.
    // The caller makes sure that no transfer is pending.
    ~wxSSLSocketClient();
    wxSSLSocketClient(const wxSSLSocketClient&) = delete;
    wxSSLSocketClient& operator=(const wxSSLSocketClient&) = delete;

    // Connects to `port` of `host` (a host name or a dotted IPv4 address), waiting at most the
    // time-out. False on failure, with LastError set; an object connects once.
    bool Connect(const MyString& host, uint32_t port);
    // The longest wait for the peer during any later connection or transfer; 0 waits without
    // end.
    void SetTimeout(uint32_t milliseconds) { m_timeoutMilliseconds = milliseconds; }

    // Runs the TLS client handshake on the connected socket. SSL_COMPLETED when done;
    // SSL_FAILED on failure, a certificate that does not verify included, and when TLS is
    // already established: the socket then stays in plain mode, and LastError tells whether
    // the connection itself failed (lost, timed out) during the handshake. (SSL_WAITING would
    // mean the handshake waits for the socket; these blocking transfers never ask for it.)
    int32_t ConnectSSL();
    // Sends the TLS close notification and frees the TLS objects; the socket goes on in plain
    // mode. False when it was not in TLS.
    bool ShutdownSSL();

    // Transfers through TLS when it is on, else plain. See LastCount and LastError.
    wxSSLSocketClient& Read(void* destination, uint32_t size)
    {
        if (!ReadReceived(destination, size))
            ReadFromSocket(destination, size);
        return *this;
    }
    // Read when the whole request has already been received ahead (plain mode): copies it as
    // Read would and returns true. Otherwise does nothing and returns false.
    bool ReadReceived(void* destination, uint32_t size)
    {
        if (size == 0 || size > m_receivedEnd - m_receivedBegin ||
            m_sslState.load(std::memory_order_relaxed) != 0 || m_closed.load(std::memory_order_relaxed))
            return false;
        std::memcpy(destination, m_received.get() + m_receivedBegin, size);
        m_receivedBegin += size;
        SetReadResult(size, SOCKET_NOERROR);
        return true;
    }
    wxSSLSocketClient& Write(const void* source, uint32_t size);

    // Bytes moved by the last transfer, by the last Read and by the last Write. A failed TLS
    // transfer counts 0.
    uint32_t LastCount() const { return m_lastCount.load(std::memory_order_relaxed); }
    uint32_t LastReadCount() const { return m_lastReadCount.load(std::memory_order_relaxed); }
    uint32_t LastWriteCount() const { return m_lastWriteCount.load(std::memory_order_relaxed); }
    // The error of the last socket operation (in TLS mode: the last one the TLS layer made,
    // or SOCKET_LOST when the peer ended TLS).
    Error_t LastError() const { return m_socketError.load(std::memory_order_relaxed); }
    // Why the last Read, and the last Write, moved less than asked (SOCKET_NOERROR when it
    // moved everything, and for a TLS transfer refused by the TLS layer itself).
    Error_t LastReadError() const { return m_readError.load(std::memory_order_relaxed); }
    Error_t LastWriteError() const { return m_writeError.load(std::memory_order_relaxed); }
    bool Error() const { return LastError() != SOCKET_NOERROR; }
    // True while TLS is established.
    bool IsInSSL() const { return m_sslState.load() == 1; }

    // Ends TLS when it is established and no transfer is pending (close notification), then
    // shuts the socket down both ways, so that pending and later transfers fail at once.
    void Close();

private:
    class SslBio;
    friend class SslBio;
    using Clock = std::chrono::steady_clock;

    static constexpr uint32_t RECEIVE_BUFFER_SIZE = 65536;

    // The end of a wait that starts now.
    Clock::time_point Deadline() const;
    // One receive of at most `size` bytes, without waiting: the count, or 0 with `error` set
    // (SOCKET_NOERROR: nothing has arrived yet).
    uint32_t ReceiveNow(void* destination, uint32_t size, Error_t& error);
    // One receive of at most `size` bytes, waiting for data until the time-out: the count
    // (above 0), or 0 with `error` set.
    uint32_t ReceiveSome(void* destination, uint32_t size, Error_t& error);
    // Sends until all `size` bytes are gone or an error comes; when `wait` is false it also
    // stops when the socket takes nothing more now (then `error` is SOCKET_NOERROR). The count
    // sent.
    uint32_t SendAll(const void* source, uint32_t size, Error_t& error, bool wait);
    // Waits for `events` (poll) until `deadline`; SOCKET_NOERROR when ready.
    Error_t WaitFor(short events, Clock::time_point deadline) const;
    // Copies what the receive buffer holds, at most `size` bytes; the count.
    uint32_t TakeReceived(void* destination, uint32_t size);
    void ReadFromSocket(void* destination, uint32_t size);
    void ReadPlain(void* destination, uint32_t size);
    void ReadTls(void* destination, uint32_t size);
    void WriteTls(const void* source, uint32_t size);
    // Runs `step` (one SSL_read or SSL_write, giving its result) under the transfer lock until it
    // moves bytes, waiting for the socket between tries without the lock; the count, or 0 with
    // `error` set.
    template <class Step>
    uint32_t RunTls(Error_t& error, Step step);
    void SetReadResult(uint32_t count, Error_t error)
    {
        m_lastCount.store(count, std::memory_order_relaxed);
        m_lastReadCount.store(count, std::memory_order_relaxed);
        m_readError.store(error, std::memory_order_relaxed);
        m_socketError.store(error, std::memory_order_relaxed);
    }
    void SetWriteResult(uint32_t count, Error_t error);
    void FreeTls();
    // Sends the close notification without waiting for the socket; needs the transfer lock.
    void SendCloseNotify();

    std::atomic<int32_t> m_sslState{0};  // 0 plain, 1 TLS established, 2 handshake waiting
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_connection = nullptr;
    bio_st* m_bio = nullptr;
    std::atomic<uint32_t> m_lastCount{0};
    std::atomic<uint32_t> m_lastReadCount{0};
    std::atomic<uint32_t> m_lastWriteCount{0};
    std::atomic<bool> m_sslError{true};
    MyString m_certificateFile;

    MyString m_host;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_closed{false};
    // Set while a close notification is sent from Close or the destructor: no waiting then.
    bool m_noWait = false;
    uint32_t m_timeoutMilliseconds = DEFAULT_TIMEOUT_MILLISECONDS;
    std::atomic<Error_t> m_socketError{SOCKET_INVSOCK};
    std::atomic<Error_t> m_readError{SOCKET_NOERROR};
    std::atomic<Error_t> m_writeError{SOCKET_NOERROR};

    // Bytes received ahead of the reader: [m_receivedBegin, m_receivedEnd) of m_received.
    // The reading thread's alone; the TLS layer takes them first.
    std::unique_ptr<char[]> m_received;
    uint32_t m_receivedBegin = 0;
    uint32_t m_receivedEnd = 0;

    // Held by every use of the TLS objects, so that Close never touches them under a transfer.
    // TLS reads and writes hold it only while the TLS layer runs, never while they wait for the
    // socket, so that a reading and a writing thread take turns.
    std::mutex m_transferLock;
    // The BIO's state, under the transfer lock: whether it waits for the socket (during the
    // handshake) or reports "retry" (during transfers), which events it would wait for, whether
    // a byte moved and the socket error it saw.
    bool m_bioWaits = true;
    short m_bioBlockedOn = 0;
    bool m_bioMoved = false;
    Error_t m_bioError = SOCKET_NOERROR;
};
