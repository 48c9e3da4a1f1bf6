#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ConfigurableWindow/src/Database/Synchronisation/wxSSLSocketClient.h"
#include "Utilities/LargeBuffer.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// The message channel to the synchronisation server: two TCP connections tied together by a
// challenge that the server hands out. Everything written goes out on the first ("outgoing")
// connection, everything read comes in on the second ("incoming") one. Both switch to TLS on
// request (EnterSSL).
//
// Values travel in a fixed binary form, little-endian, without tags or framing:
//   char, unsigned char: 1 byte; int16_t, uint16_t: 2; int32_t, uint32_t: 4 (the server's
//   "long"); int64_t, uint64_t: 8; bool: 1 byte, 0 or 1 written, any non-zero byte reads as
//   true; a text: uint32_t byte count n, then the n bytes and a zero byte.
// Note that `long` and `unsigned long` are the 8-byte int64_t and uint64_t here: 4-byte values
// must be written as int32_t or uint32_t.
//
// Writing has three modes: direct (each Write goes out on the caller's thread), buffering
// (StartBuffering .. FlushBuffer: everything is spooled into a temporary file and sent in one
// go) and second-thread sending (StartSecondThreadSending .. EndSecondThreadSending: any thread
// writes into the spool, one thread sends it with SendFromSecondThread).
//
// Threads: in the direct and buffering modes the caller serialises all use. In second-thread
// sending any number of threads may write; each operator<< (a text included) reaches the spool
// as one unit, but a sequence of them is not atomic. One thread at a time reads. Close may come
// from any thread at any time: pending and later transfers then fail with CommunicationError.
// Non-copyable; the destructor closes both connections and deletes the spool.
class Communication {
public:
    // Every failure of the connections: connecting, the challenge exchange, a transfer, a peer
    // that closed, a peer silent for longer than the read time-out, a peer-given length above
    // the limit. Its class text is the word Communication in double quotes.
    class CommunicationError : public MyException {
    public:
        CommunicationError(const MyString& functionName, const MyString& description)
            : MyException("\"Communication\"", functionName, description) {}
    };

    struct Settings_t {
        static constexpr uint32_t DEFAULT_READ_TIMEOUT_MILLISECONDS = 180000;
        static constexpr uint32_t DEFAULT_MAXIMUM_VALUE_LENGTH = 256u * 1024u * 1024u;

        // The longest the peer may stay silent while the channel waits on it (a read, a write
        // the peer does not take, connecting, a TLS handshake).
        uint32_t readTimeoutMilliseconds = DEFAULT_READ_TIMEOUT_MILLISECONDS;
        // The longest text the peer may announce; a longer one is refused before anything is
        // allocated for it.
        uint32_t maximumValueLength = DEFAULT_MAXIMUM_VALUE_LENGTH;

        // The settings of the default configuration: section "Synchronisation", keys
        // "ReadTimeout" (milliseconds) and "MaxValueLength" (bytes). A key that is missing,
        // not a whole number, or below 1 gives the default. The configuration belongs to the
        // GUI thread: read the settings there and hand them to the channel's thread.
        static Settings_t FromConfiguration();
    };

    // Connects to `port` of `serverHost` (a host name or IPv4 address) and performs the
    // challenge exchange. `certificateFile` holds the trusted certificates used if TLS is
    // entered later; the server's certificate must also name `serverHost`. Raises
    // CommunicationError ("ctor", ...) on any failure of the connections or the exchange, and
    // LargeBuffer's exception when the spool cannot be created. Without `settings`, the
    // defaults apply.
    Communication(const MyString& serverHost, uint32_t port, const MyString& certificateFile,
                  const Settings_t& settings);
    Communication(const MyString& serverHost, uint32_t port, const MyString& certificateFile);
    ~Communication();
    Communication(const Communication&) = delete;
    Communication& operator=(const Communication&) = delete;

    Communication& operator<<(char value);
    Communication& operator<<(unsigned char value);
    Communication& operator<<(int16_t value);
    Communication& operator<<(uint16_t value);
    Communication& operator<<(int32_t value);
    Communication& operator<<(uint32_t value);
    Communication& operator<<(int64_t value);
    Communication& operator<<(uint64_t value);
    Communication& operator<<(bool value);
    Communication& operator<<(const MyString& value);
    Communication& operator<<(const char* value);

    Communication& operator>>(char& value);
    Communication& operator>>(unsigned char& value);
    Communication& operator>>(int16_t& value);
    Communication& operator>>(uint16_t& value);
    Communication& operator>>(int32_t& value);
    Communication& operator>>(uint32_t& value);
    Communication& operator>>(int64_t& value);
    Communication& operator>>(uint64_t& value);
    Communication& operator>>(bool& value);
    // Raises CommunicationError ("Read", ...) when the announced length is above the limit;
    // `value` is changed only when the whole text has arrived.
    Communication& operator>>(MyString& value);

    // Reads exactly `size` bytes from the incoming connection. Raises CommunicationError
    // ("Read", "Invalid data read") when the connection is closed, or fails more than 10 passes
    // not balanced by good ones; ("Read", "Read timed out") when the peer stays silent for the
    // read time-out.
    void Read(uint32_t size, void* destination)
    {
        // Bytes the connection already holds: the usual case for small values, one good pass.
        if (m_incoming.ReadReceived(destination, size)) {
            if (m_readFailureCount > 0)
                --m_readFailureCount;
            return;
        }
        ReadPasses(size, destination);
    }
    // Writes `size` bytes according to the mode. In the direct mode raises CommunicationError
    // ("Write", "Invalid data written") or ("Write", "Write timed out") as Read does; in the
    // spooling modes LargeBuffer's exception when the spool takes no more.
    void Write(uint32_t size, const void* source);

    // Raises CommunicationError ("Read", ...) when a length the peer announced is above the
    // limit. For readers of length-prefixed values of their own.
    void CheckPeerLength(uint32_t length) const;

    // From direct mode only: MyException ("Communication", "StartBuffering", "Already
    // buffering") otherwise. Empties the spool.
    void StartBuffering();
    // From buffering only: MyException ("Communication", "FlushBuffer", "Not buffering")
    // otherwise. Back to direct mode, then sends the whole spool.
    void FlushBuffer();

    // From direct mode only: MyException ("Communication", "StartSecondThreadSending",
    // "Invalid mode") otherwise. Empties the spool; from now on any thread may write.
    void StartSecondThreadSending();
    // Runs on the one sending thread and returns when the sending is over: sends the spool as
    // it fills, until EndSecondThreadSending has been called and the spool is drained (also
    // when it starts after the end). Raises CommunicationError when a transfer fails or the
    // channel is closed before the end; MyException ("Communication", "SendFromSecondThread",
    // "Invalid mode") unless a second-thread sending was started and has no sender yet.
    void SendFromSecondThread();
    // Ends second-thread sending (MyException ("Communication", "EndSecondThreadSending",
    // "Invalid mode") when it is not on); the sending thread drains what is left and returns.
    // A later direct Write waits until that drain is done, so its bytes follow the spooled ones.
    void EndSecondThreadSending();

    // Runs the TLS client handshake on the outgoing, then the incoming connection. Raises
    // MyException ("Communication", "EnterSSL", "Could not negociate ssl") when either does not
    // complete, a connection already in TLS or a server certificate that does not verify
    // included; CommunicationError ("EnterSSL", "Could not negociate ssl") instead when the
    // connection was lost or the server stayed silent for the read time-out meanwhile.
    void EnterSSL();
    // From now on every byte that goes out on the outgoing connection also goes out, after it,
    // on the incoming one; false turns that off again. Off at construction. Applies to the
    // bytes sent after the call, spooled bytes included when they are sent. Any thread; the
    // incoming connection may be read meanwhile.
    void DuplicateSend(bool duplicate);

    // Closes the outgoing, then the incoming connection (ending TLS first when it is on).
    // Pending and later transfers fail; a sender waiting for data wakes.
    void Close();

private:
    enum Mode_t : int32_t { MODE_DIRECT = 0, MODE_BUFFERING = 1, MODE_SECOND_THREAD = 2 };

    static constexpr uint32_t PASS_SIZE = 1048576;
    static constexpr uint64_t SENDER_BLOCK_SIZE = 52428800;
    static constexpr uint32_t MAXIMUM_FAILED_PASSES = 10;

    // Appends one or two byte runs as one unit (a text's length and bytes stay together).
    void WriteUnit(uint32_t firstSize, const void* first, uint32_t secondSize, const void* second);
    void ReadPasses(uint32_t size, void* destination);
    // One transfer of `size` bytes in passes of at most PASS_SIZE: `move(offset, pass)` moves
    // one pass and gives its count and error. A pass that moves bytes forgives one earlier
    // failure counted in `failures`. Raises CommunicationError (`operation`, `timedOut`) on a
    // time-out, and (`operation`, `invalid`) for a closed peer or too many passes that moved
    // nothing.
    template <class Move>
    static void Transfer(uint32_t size, uint32_t& failures, const char* operation, const char* timedOut,
                         const char* invalid, Move move);
    // To the outgoing connection, on the calling thread, once a draining sender is done.
    void WriteDirect(uint32_t size, const void* source);
    // To the outgoing connection, and to the incoming one as well while DuplicateSend is on.
    void WriteInternal(uint32_t size, const void* source);
    void WriteInternal(uint32_t size, const void* source, wxSSLSocketClient& connection);
    // Reads the challenge's unsigned values from the outgoing connection.
    bool ReadChallengeValue(uint32_t& value);
    bool WriteChallengeValue(uint32_t value);

    wxSSLSocketClient m_outgoing;
    wxSSLSocketClient m_incoming;
    LargeBuffer m_spool;
    Settings_t m_settings;
    std::atomic<Mode_t> m_mode{MODE_DIRECT};
    std::atomic<bool> m_duplicateSend{false};
    uint32_t m_readFailureCount = 0;
    uint32_t m_writeFailureCount = 0;

    // Guards the spool and the flags below while second-thread sending is on, and the
    // sender's activity.
    std::mutex m_lock;
    std::condition_variable m_dataSignal;   // the sender: data or the end arrived
    std::condition_variable m_senderIdle;   // direct writers: the sender has returned
    bool m_senderWaiting = false;
    bool m_sendingFinished = false;
    bool m_senderExpected = false;  // started, and no sender has run yet
    bool m_senderActive = false;
    bool m_closed = false;
};
