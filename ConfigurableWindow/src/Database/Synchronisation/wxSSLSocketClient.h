#pragma once

#include <atomic>
#include <cstdint>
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
// time-out pass without moving a byte. LastCount tells how much moved, LastError why not all.
//
// TLS: at least TLS 1.2; the server's certificate must chain to the certificates of the
// trust file given to the constructor and name the host given to Connect (a DNS name or, for
// an address, an IP entry); the host name is sent as SNI. No client certificate is presented.
//
// Threads: transfers (Read, Write, ConnectSSL, ShutdownSSL) come from one thread at a time.
// Close may come from any thread at any time: a transfer pending on another thread then fails
// promptly, and nothing that transfer uses is freed before ShutdownSSL or the destructor,
// which the caller runs once no transfer is left. Non-copyable.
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
    wxSSLSocketClient& Read(void* destination, uint32_t size);
    wxSSLSocketClient& Write(const void* source, uint32_t size);

    // Bytes moved by the last transfer, by the last Read and by the last Write. A failed TLS
    // transfer counts 0.
    uint32_t LastCount() const { return m_lastCount; }
    uint32_t LastReadCount() const { return m_lastReadCount; }
    uint32_t LastWriteCount() const { return m_lastWriteCount; }
    // The error of the last socket operation (in TLS mode: the last one the TLS layer made,
    // or SOCKET_LOST when the peer ended TLS).
    Error_t LastError() const { return m_socketError.load(std::memory_order_relaxed); }
    bool Error() const { return LastError() != SOCKET_NOERROR; }
    // True while TLS is established.
    bool IsInSSL() const { return m_sslState.load() == 1; }

    // Ends TLS when it is established and no transfer is pending (close notification), then
    // shuts the socket down both ways, so that pending and later transfers fail at once.
    void Close();

private:
    class SslBio;
    friend class SslBio;

    // One receive of at most `size` bytes: the count (above 0), or 0 with `error` set.
    uint32_t ReceiveSome(void* destination, uint32_t size, Error_t& error);
    // Sends all `size` bytes unless an error comes first; the count sent.
    uint32_t SendAll(const void* source, uint32_t size, Error_t& error);
    // Waits for `events` (poll) at most the time-out; SOCKET_NOERROR when ready.
    Error_t WaitFor(short events) const;
    void FreeTls();
    // Sends the close notification without waiting for the socket; needs the transfer lock.
    void SendCloseNotify();

    std::atomic<int32_t> m_sslState{0};  // 0 plain, 1 TLS established, 2 handshake waiting
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_connection = nullptr;
    bio_st* m_bio = nullptr;
    uint32_t m_lastCount = 0;
    uint32_t m_lastReadCount = 0;
    uint32_t m_lastWriteCount = 0;
    bool m_sslError = true;
    MyString m_certificateFile;

    MyString m_host;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_closed{false};
    // Set while a close notification is sent from Close or the destructor: no waiting then.
    bool m_noWait = false;
    uint32_t m_timeoutMilliseconds = DEFAULT_TIMEOUT_MILLISECONDS;
    std::atomic<Error_t> m_socketError{SOCKET_INVSOCK};
    // Held by every use of the TLS objects, so that Close never touches them under a transfer.
    std::mutex m_transferLock;
};
