/*
 * Runs a channel over two socket connections to one host: values go out on m_outgoing and come in
 * on m_incoming, after a challenge received on the first has been echoed on the second. The stream
 * operators turn values into low-byte-first bytes, and strings into a length, the text and a
 * terminator. m_mode decides whether written bytes go straight to the socket or into m_spool,
 * which is emptied by FlushBuffer or by a thread running SendFromSecondThread. m_lock and its two
 * condition variables coordinate that thread with the writers. Transfers share one loop that
 * tolerates a limited number of passes without progress.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"

#include <cinttypes>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "Utilities/ConfigurationManager.h"

namespace {

// Counts the challenge without its final byte, so 65 bytes travel in each direction.
constexpr uint32_t CHALLENGE_LENGTH = 64;
// A text up to this size goes to the socket in one send with its length.
constexpr uint32_t SMALL_UNIT_SIZE = 4096;

// Shifting the value makes the wire order low byte first on any host: 0x12345678 becomes 78 56 34
// 12. The unsigned type keeps the shift free of sign bits, so int16_t -2 is handled as 0xFFFE and
// becomes FE FF. bool cannot come through here, since make_unsigned does not accept it.
template <class T>
void Encode(T value, unsigned char (&bytes)[sizeof(T)])
{
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(bits & 0xFFu);
        if constexpr (sizeof(T) > 1)
            bits = static_cast<U>(bits >> 8);
    }
}

// Starts at the last byte, the most significant one: 78 56 34 12 builds up as 0x12, 0x1234,
// 0x123456, 0x12345678. The final cast restores the sign, so FE FF read as int16_t gives -2.
template <class T>
T Decode(const unsigned char (&bytes)[sizeof(T)])
{
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (size_t i = sizeof(T); i-- > 0;) {
        if constexpr (sizeof(T) > 1)
            bits = static_cast<U>(bits << 8);
        bits = static_cast<U>(bits | bytes[i]);
    }
    return static_cast<T>(bits);
}

template <class T>
void WriteValue(Communication& channel, T value)
{
    unsigned char bytes[sizeof(T)];
    Encode(value, bytes);
    channel.Write(sizeof(T), bytes);
}

template <class T>
void ReadValue(Communication& channel, T& value)
{
    unsigned char bytes[sizeof(T)];
    channel.Read(sizeof(T), bytes);
    value = Decode<T>(bytes);
}

// A missing key, a value below 1 or a MyException while reading all yield the fallback. The sign
// is tested before the cast because -5 would otherwise turn into 4294967291.
uint32_t ReadPositiveSetting(const char* key, uint32_t fallback)
{
    try {
        if (!ConfigurationManager::KeyExists("Synchronisation", key))
            return fallback;
        const int32_t value = ConfigurationManager::ReadLong("Synchronisation", key);
        return value >= 1 ? static_cast<uint32_t>(value) : fallback;
    } catch (const MyException&) {
        return fallback;
    }
}

}  // namespace

Communication::Settings_t Communication::Settings_t::FromConfiguration()
{
    Settings_t settings;
    settings.readTimeoutMilliseconds = ReadPositiveSetting("ReadTimeout", DEFAULT_READ_TIMEOUT_MILLISECONDS);
    settings.maximumValueLength = ReadPositiveSetting("MaxValueLength", DEFAULT_MAXIMUM_VALUE_LENGTH);
    return settings;
}

// The server speaks first on m_outgoing: port, connection id, challenge length, challenge. The
// client then connects m_incoming to the announced port on the same host and sends back id, length
// and challenge, which ties the two connections together. Any step that falls short throws, so a
// constructed object has completed the whole exchange.
Communication::Communication(const MyString& serverHost, uint32_t port, const MyString& certificateFile,
                             const Settings_t& settings)
    : m_outgoing(certificateFile), m_incoming(certificateFile), m_settings(settings)
{
    m_outgoing.SetTimeout(m_settings.readTimeoutMilliseconds);
    m_incoming.SetTimeout(m_settings.readTimeoutMilliseconds);

    if (!m_outgoing.Connect(serverHost, port))
        throw CommunicationError("ctor", "Could not connect");
    uint32_t portId = 0;
    uint32_t connectionId = 0;
    uint32_t challengeLength = 0;
    if (!ReadChallengeValue(portId))
        throw CommunicationError("ctor", "Could not read challenge port id");
    if (!ReadChallengeValue(connectionId))
        throw CommunicationError("ctor", "Could not read challenge connection id");
    if (!ReadChallengeValue(challengeLength))
        throw CommunicationError("ctor", "Could not read challenge string size");
    // The buffer below has a fixed size, so any announced length other than 64 is refused before
    // the content is read.
    if (challengeLength != CHALLENGE_LENGTH)
        throw CommunicationError("ctor", "invalid challenge string size");
    // Echoed as received, the last byte included whatever it is.
    unsigned char challenge[CHALLENGE_LENGTH + 1];
    // Unlike later transfers, the challenge steps do not go through Transfer: a single call must
    // move all the bytes, and a partial count ends the construction.
    m_outgoing.Read(challenge, sizeof challenge);
    if (m_outgoing.LastCount() != sizeof challenge)
        throw CommunicationError("ctor", "Could not read challenge string content");

    if (!m_incoming.Connect(serverHost, portId))
        throw CommunicationError("ctor", "Could not connect");
    if (!WriteChallengeValue(connectionId))
        throw CommunicationError("ctor", "Could not send challenge connection id");
    if (!WriteChallengeValue(CHALLENGE_LENGTH))
        throw CommunicationError("ctor", "Could not send challenge string size");
    m_incoming.Write(challenge, sizeof challenge);
    if (m_incoming.LastCount() != sizeof challenge)
        throw CommunicationError("ctor", "Could not send challenge content");
}

// Uses the default settings; configured values apply only when the caller passes the result of
// FromConfiguration to the other constructor.
Communication::Communication(const MyString& serverHost, uint32_t port, const MyString& certificateFile)
    : Communication(serverHost, port, certificateFile, Settings_t())
{
}

Communication::~Communication() = default;

// Reads from m_outgoing, against its later direction, because the server opens the exchange there.
// On a short read, value is left unchanged.
bool Communication::ReadChallengeValue(uint32_t& value)
{
    unsigned char bytes[4];
    m_outgoing.Read(bytes, sizeof bytes);
    if (m_outgoing.LastCount() != sizeof bytes)
        return false;
    value = Decode<uint32_t>(bytes);
    return true;
}

bool Communication::WriteChallengeValue(uint32_t value)
{
    unsigned char bytes[4];
    Encode(value, bytes);
    m_incoming.Write(bytes, sizeof bytes);
    return m_incoming.LastCount() == sizeof bytes;
}

// --- Values ---------------------------------------------------------------------------------

Communication& Communication::operator<<(char value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(unsigned char value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(int16_t value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(uint16_t value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(int32_t value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(uint32_t value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(int64_t value) { WriteValue(*this, value); return *this; }
Communication& Communication::operator<<(uint64_t value) { WriteValue(*this, value); return *this; }

Communication& Communication::operator<<(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    Write(1, &byte);
    return *this;
}

// The length excludes the terminator, yet the terminator is sent: "abc" goes as 03 00 00 00 61 62
// 63 00. Both parts are handed over together so that WriteUnit can put them in one send.
Communication& Communication::operator<<(const MyString& value)
{
    unsigned char length[4];
    Encode(value.Size(), length);
    WriteUnit(sizeof length, length, value.Size() + 1, value.GetCString());
    return *this;
}

Communication& Communication::operator<<(const char* value)
{
    // strlen must not be given null, so null is replaced first.
    if (value == nullptr)
        value = "";
    const size_t size = std::strlen(value);
    // The terminator adds one to the size, and 4294967295 + 1 would wrap to 0 in 32 bits.
    if (size >= UINT32_MAX)
        throw CommunicationError("Write", "Invalid data written");
    unsigned char length[4];
    Encode(static_cast<uint32_t>(size), length);
    WriteUnit(sizeof length, length, static_cast<uint32_t>(size) + 1, value);
    return *this;
}

// No type tag travels with a value, so the reader must extract the same widths in the same order
// as they were written. Reading an int64_t where a uint32_t was sent would consume four bytes of
// whatever follows.
Communication& Communication::operator>>(char& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(unsigned char& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(int16_t& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(uint16_t& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(int32_t& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(uint32_t& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(int64_t& value) { ReadValue(*this, value); return *this; }
Communication& Communication::operator>>(uint64_t& value) { ReadValue(*this, value); return *this; }

Communication& Communication::operator>>(bool& value)
{
    unsigned char byte = 0;
    Read(1, &byte);
    value = byte != 0;
    return *this;
}

// The announced length is checked before anything is allocated for it. The text is gathered in a
// local string and assigned last, so a failed read leaves the caller's value as it was. Allocate
// has to provide room for length + 1 bytes.
Communication& Communication::operator>>(MyString& value)
{
    uint32_t length = 0;
    *this >> length;
    CheckPeerLength(length);
    MyString text;
    char* bytes = text.Allocate(length);
    Read(length + 1, bytes);
    // The last byte received stands in the terminator's place: it is made one whatever came.
    bytes[length] = '\0';
    value = text;
    return *this;
}

void Communication::CheckPeerLength(uint32_t length) const
{
    // A length equal to the limit is still accepted.
    if (length > m_settings.maximumValueLength)
        throw CommunicationError("Read", MyString("Announced length %" PRIu32 " above the limit %" PRIu32, length,
                                                  m_settings.maximumValueLength));
}

// --- Transfers ------------------------------------------------------------------------------

template <class Move>
void Communication::Transfer(uint32_t size, uint32_t& failures, const char* operation, const char* timedOut,
                             const char* invalid, Move move)
{
    // Each call of move tries one pass from the given offset and reports the bytes moved and the
    // error. failures refers to a member, so the tally outlives this transfer: a channel that
    // stalls now and then is tolerated, one that stalls more than it progresses is not. A size of
    // 0 returns without calling move.
    uint32_t moved = 0;
    while (moved < size) {
        const uint32_t pass = size - moved < PASS_SIZE ? size - moved : PASS_SIZE;
        const auto [count, error] = move(moved, pass);
        if (count > 0) {
            moved += count;
            // Each pass that moves data pays back one failed pass: a tally of 2 is 0 again after
            // two such passes.
            if (failures > 0)
                --failures;
        }
        // The connection has already waited the time-out since the last byte moved, however
        // many came before: another pass would wait it once more.
        if (error == wxSSLSocketClient::SOCKET_TIMEDOUT)
            throw CommunicationError(operation, timedOut);
        // A short pass is progress, and the next one asks for the rest from the new offset.
        if (count > 0)
            continue;
        // Nothing moved. A closed peer will not recover: fail now. Anything else may be
        // passing, up to the tolerance.
        if (error == wxSSLSocketClient::SOCKET_LOST || error == wxSSLSocketClient::SOCKET_INVSOCK ||
            ++failures > MAXIMUM_FAILED_PASSES)
            throw CommunicationError(operation, invalid);
    }
}

// Fills destination from m_incoming, which must have room for size bytes and may be partly filled
// if this throws. Reads have their own failure tally, so they do not use up the tolerance of
// writes.
void Communication::ReadPasses(uint32_t size, void* destination)
{
    char* bytes = static_cast<char*>(destination);
    Transfer(size, m_readFailureCount, "Read", "Read timed out", "Invalid data read",
             [&](uint32_t offset, uint32_t pass) {
                 m_incoming.Read(bytes + offset, pass);
                 return std::pair(m_incoming.LastReadCount(), m_incoming.LastReadError());
             });
}

void Communication::Write(uint32_t size, const void* source)
{
    WriteUnit(size, source, 0, nullptr);
}

// Takes up to two parts that must stay adjacent in the stream. In the two spooling modes it
// returns once the bytes are stored, so a later socket error surfaces in FlushBuffer or in the
// sending thread, not here.
void Communication::WriteUnit(uint32_t firstSize, const void* first, uint32_t secondSize, const void* second)
{
    const Mode_t mode = m_mode.load();
    if (mode == MODE_BUFFERING) {
        m_spool.WriteData(firstSize, first);
        m_spool.WriteData(secondSize, second);
        return;
    }
    if (mode == MODE_SECOND_THREAD) {
        // The sender reads the same spool under this lock, and the mode is changed back under it
        // too, which makes the second look at the mode reliable.
        std::lock_guard<std::mutex> guard(m_lock);
        // Second-thread sending may have ended since the mode was read: then this write
        // goes out directly below.
        if (m_mode.load() == MODE_SECOND_THREAD) {
            m_spool.WriteData(firstSize, first);
            m_spool.WriteData(secondSize, second);
            // A sender that has not waited yet needs no signal: it sets the flag and begins to
            // wait under m_lock, after finding the spool empty, so it cannot miss these bytes.
            if (m_senderWaiting)
                m_dataSignal.notify_one();
            return;
        }
    }
    // With a 4-byte length and a terminator, a text of 4091 characters makes exactly 4096 bytes
    // and goes in one send; 4092 characters take two.
    if (secondSize > 0 && firstSize + secondSize <= SMALL_UNIT_SIZE) {
        unsigned char unit[SMALL_UNIT_SIZE];
        std::memcpy(unit, first, firstSize);
        std::memcpy(unit + firstSize, second, secondSize);
        WriteDirect(firstSize + secondSize, unit);
        return;
    }
    WriteDirect(firstSize, first);
    WriteDirect(secondSize, second);
}

// Waits while a sending thread is active, so that direct bytes do not mix with the spooled ones it
// is still sending. The lock is released before the send itself.
void Communication::WriteDirect(uint32_t size, const void* source)
{
    if (size == 0)
        return;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_senderIdle.wait(lock, [this] { return !m_senderActive; });
    }
    WriteInternal(size, source);
}

// The copy on m_incoming follows the send on m_outgoing, so it is not attempted if the first one
// throws.
void Communication::WriteInternal(uint32_t size, const void* source)
{
    WriteInternal(size, source, m_outgoing);
    if (m_duplicateSend.load(std::memory_order_relaxed))
        WriteInternal(size, source, m_incoming);
}

// The flag is looked up when bytes are sent, not when they are written, so a change also affects
// bytes already waiting in the spool. Relaxed order is enough because no other data is published
// through it.
void Communication::DuplicateSend(bool duplicate)
{
    m_duplicateSend.store(duplicate, std::memory_order_relaxed);
}

// Both connections count against the same m_writeFailureCount, so stalls on either use up one
// common tolerance.
void Communication::WriteInternal(uint32_t size, const void* source, wxSSLSocketClient& connection)
{
    const char* bytes = static_cast<const char*>(source);
    Transfer(size, m_writeFailureCount, "Write", "Write timed out", "Invalid data written",
             [&](uint32_t offset, uint32_t pass) {
                 connection.Write(bytes + offset, pass);
                 return std::pair(connection.LastWriteCount(), connection.LastWriteError());
             });
}

// --- Buffering ------------------------------------------------------------------------------

void Communication::StartBuffering()
{
    if (m_mode.load() != MODE_DIRECT)
        throw MyException("Communication", "StartBuffering", "Already buffering");
    m_spool.Reset();
    m_mode.store(MODE_BUFFERING);
}

void Communication::FlushBuffer()
{
    if (m_mode.load() != MODE_BUFFERING)
        throw MyException("Communication", "FlushBuffer", "Not buffering");
    // The mode must change before the loop: in buffering mode Write would append each block to the
    // spool being emptied, and the loop would not end. If a Write throws, the channel is already
    // in direct mode and the unsent rest stays in the spool until the next Reset.
    m_mode.store(MODE_DIRECT);
    std::unique_ptr<char[]> block(new char[PASS_SIZE]);
    while (m_spool.GetRemainingReadSize() > 0) {
        const uint64_t remaining = m_spool.GetRemainingReadSize();
        const uint64_t count = m_spool.Read(remaining < PASS_SIZE ? remaining : PASS_SIZE, block.get());
        Write(static_cast<uint32_t>(count), block.get());
    }
}

// --- Second-thread sending ------------------------------------------------------------------

void Communication::StartSecondThreadSending()
{
    if (m_mode.load() != MODE_DIRECT)
        throw MyException("Communication", "StartSecondThreadSending", "Invalid mode");
    std::unique_lock<std::mutex> lock(m_lock);
    // The spool is the sender's until it has drained the previous exchange.
    m_senderIdle.wait(lock, [this] { return !m_senderActive; });
    m_senderWaiting = false;
    m_sendingFinished = false;
    // Acts as a ticket for one SendFromSecondThread call, which takes it back; a second call for
    // the same exchange throws.
    m_senderExpected = true;
    m_spool.Reset();
    m_mode.store(MODE_SECOND_THREAD);
}

// Runs on the sending thread until the spool is empty and EndSecondThreadSending has been called.
// It throws if the channel is closed before that point or if a send fails.
void Communication::SendFromSecondThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // One sender per second-thread sending; it may start after the end (it then drains).
        if (!m_senderExpected)
            throw MyException("Communication", "SendFromSecondThread", "Invalid mode");
        m_senderExpected = false;
        m_senderActive = true;
    }
    // Clears the active flag on return and on exception alike; otherwise WriteDirect and
    // StartSecondThreadSending would wait forever. The inner lock is released before this
    // destructor runs, so taking m_lock here does not deadlock.
    struct IdleOnExit {
        Communication& channel;
        ~IdleOnExit()
        {
            std::lock_guard<std::mutex> guard(channel.m_lock);
            channel.m_senderActive = false;
            channel.m_senderIdle.notify_all();
        }
    } idleOnExit{*this};

    std::unique_ptr<char[]> block(new char[SENDER_BLOCK_SIZE]);
    for (;;) {
        uint64_t count = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            for (;;) {
                const uint64_t remaining = m_spool.GetRemainingReadSize();
                if (remaining > 0 && m_closed)
                    throw CommunicationError("Write", "Invalid data written");
                // Data is looked at before m_sendingFinished, so ending does not cut off the tail:
                // with 10 bytes left they are sent first, and the next round returns. With nothing
                // left, a finished exchange returns normally even on a closed channel.
                if (remaining > 0) {
                    count = m_spool.Read(remaining < SENDER_BLOCK_SIZE ? remaining : SENDER_BLOCK_SIZE, block.get());
                    break;
                }
                if (m_sendingFinished)
                    return;
                if (m_closed)
                    throw CommunicationError("Write", "Invalid data written");
                m_senderWaiting = true;
                // Waiting releases m_lock so that writers can add data. The loop checks every
                // condition again after waking, which also covers spurious wake-ups.
                m_dataSignal.wait(lock);
            }
        }
        // Sent without holding m_lock, so writers can keep filling the spool during a slow send.
        // WriteDirect would not do here: it waits for m_senderActive to clear, which this very
        // thread keeps set.
        WriteInternal(static_cast<uint32_t>(count), block.get());
    }
}

// Returns without waiting for the spool to drain; the sender, woken if it was idle, finishes the
// remaining bytes by itself.
void Communication::EndSecondThreadSending()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_mode.load() != MODE_SECOND_THREAD)
        throw MyException("Communication", "EndSecondThreadSending", "Invalid mode");
    m_mode.store(MODE_DIRECT);
    m_sendingFinished = true;
    m_dataSignal.notify_all();
}

// --- TLS and closing ------------------------------------------------------------------------

void Communication::EnterSSL()
{
    for (wxSSLSocketClient* connection : {&m_outgoing, &m_incoming}) {
        // Noted before ConnectSSL, because a failure on a connection that was already in SSL is
        // reported as a MyException whatever the socket error. m_outgoing is handled first, so a
        // failure on m_incoming leaves it already switched.
        const bool alreadyInSSL = connection->IsInSSL();
        if (connection->ConnectSSL() == wxSSLSocketClient::SSL_COMPLETED)
            continue;
        // A connection that died or went silent under the handshake is a channel failure like
        // any other transfer; a negotiation the two ends could not agree on is not.
        const wxSSLSocketClient::Error_t error = connection->LastError();
        if (!alreadyInSSL && (error == wxSSLSocketClient::SOCKET_LOST || error == wxSSLSocketClient::SOCKET_TIMEDOUT))
            throw CommunicationError("EnterSSL", "Could not negociate ssl");
        throw MyException("Communication", "EnterSSL", "Could not negociate ssl");
    }
}

// Bytes still in the spool are not sent: the sender finds m_closed and throws.
void Communication::Close()
{
    m_outgoing.Close();
    m_incoming.Close();
    {
        // Setting the flag under the lock keeps it from falling between the sender's check and its
        // wait, where the notification below would be lost.
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed = true;
    }
    m_dataSignal.notify_all();
}
