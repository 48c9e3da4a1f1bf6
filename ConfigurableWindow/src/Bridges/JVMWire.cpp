#include "ConfigurableWindow/src/Bridges/JVMWire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <openssl/rand.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Utilities/CodePage.h"
#include "Utilities/MyDictionary.h"

namespace JVMWire {
namespace {

const unsigned char HEAD_SIGNATURE[4] = {0xAD, 0xDE, 0xED, 0xFE};
const unsigned char TRAILER[8] = {0xED, 0xFE, 0xAD, 0xDE, 0, 0, 0, 0};

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Waits for `events` on `descriptor`; false on time-out or error.
bool WaitFor(int descriptor, short events, Milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watch{descriptor, events, 0};
        const int ready = ::poll(&watch, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

std::string NewToken()
{
    unsigned char bytes[TOKEN_LENGTH / 2];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw MyException("JVMWire", "NewToken", "No random bytes");
    static const char DIGITS[] = "0123456789abcdef";
    std::string token;
    token.reserve(TOKEN_LENGTH);
    for (unsigned char byte : bytes) {
        token.push_back(DIGITS[byte >> 4]);
        token.push_back(DIGITS[byte & 15]);
    }
    return token;
}

bool SameToken(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// --- Connection --------------------------------------------------------------------------

Connection::~Connection()
{
    Close(m_descriptor);
}

bool Connection::SendAll(const char* data, size_t size, Milliseconds timeout)
{
    while (size > 0 && !m_failed) {
        const ssize_t sent = ::send(m_descriptor, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= static_cast<size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_failed = !WaitFor(m_descriptor, POLLOUT, timeout);
        } else {
            m_failed = true;
        }
    }
    return !m_failed;
}

bool Connection::ReceiveAll(char* data, size_t size, Milliseconds timeout)
{
    while (size > 0 && !m_failed) {
        const ssize_t count = ::recv(m_descriptor, data, size, MSG_DONTWAIT);
        if (count > 0) {
            data += count;
            size -= static_cast<size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_failed = !WaitFor(m_descriptor, POLLIN, timeout);
        } else {
            m_failed = true;  // 0: the peer closed
        }
    }
    return !m_failed;
}

bool Connection::WriteMessage(const char* payload, uint32_t size, Milliseconds timeout)
{
    if (m_failed)
        return false;
    unsigned char head[8];
    std::memcpy(head, HEAD_SIGNATURE, 4);
    for (int i = 0; i < 4; ++i)
        head[4 + i] = static_cast<unsigned char>(size >> (8 * i));
    // Small messages leave in one segment: head, payload and trailer gathered in one call.
    iovec parts[3] = {{head, sizeof head}, {const_cast<char*>(payload), size},
                      {const_cast<unsigned char*>(TRAILER), sizeof TRAILER}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 3;
    const ssize_t sent = ::sendmsg(m_descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    size_t done = sent > 0 ? static_cast<size_t>(sent) : 0;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        m_failed = true;
        return false;
    }
    // Whatever the first call left, part by part.
    for (const iovec& part : parts) {
        if (done >= part.iov_len) {
            done -= part.iov_len;
            continue;
        }
        if (!SendAll(static_cast<const char*>(part.iov_base) + done, part.iov_len - done, timeout))
            return false;
        done = 0;
    }
    return true;
}

bool Connection::ReadMessage(char* buffer, uint32_t capacity, uint32_t& received, bool& truncated,
                             Milliseconds timeout)
{
    received = 0;
    truncated = false;
    unsigned char head[8];
    if (m_failed || !ReceiveAll(reinterpret_cast<char*>(head), sizeof head, timeout))
        return false;
    if (std::memcmp(head, HEAD_SIGNATURE, 4) != 0) {
        m_failed = true;
        return false;
    }
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<uint32_t>(head[4 + i]) << (8 * i);
    const uint32_t kept = size < capacity ? size : capacity;
    if (!ReceiveAll(buffer, kept, timeout))
        return false;
    for (uint32_t left = size - kept; left > 0;) {
        char drop[65536];
        const uint32_t chunk = left < sizeof drop ? left : static_cast<uint32_t>(sizeof drop);
        if (!ReceiveAll(drop, chunk, timeout))
            return false;
        left -= chunk;
    }
    unsigned char trailer[8];
    if (!ReceiveAll(reinterpret_cast<char*>(trailer), sizeof trailer, timeout))
        return false;
    if (std::memcmp(trailer, TRAILER, 4) != 0) {
        m_failed = true;
        return false;
    }
    received = kept;
    truncated = kept < size;
    return true;
}

// --- FirstMessage ------------------------------------------------------------------------

FirstMessage::State_t FirstMessage::ReadAvailable(int descriptor)
{
    constexpr size_t HEAD = 8;
    while (m_state == PENDING) {
        // The head first, then exactly the payload and trailer it announces.
        const size_t wanted = m_bytes.size() < HEAD ? HEAD : HEAD + m_size + sizeof TRAILER;
        const size_t have = m_bytes.size();
        m_bytes.resize(wanted);
        const ssize_t count = ::recv(descriptor, m_bytes.data() + have, wanted - have, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) {
            m_bytes.resize(have);
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_bytes.resize(have);
            return PENDING;
        }
        if (count <= 0) {
            m_state = REFUSED;
            break;
        }
        m_bytes.resize(have + static_cast<size_t>(count));
        if (m_bytes.size() < wanted)
            continue;
        if (wanted == HEAD) {
            if (std::memcmp(m_bytes.data(), HEAD_SIGNATURE, 4) != 0) {
                m_state = REFUSED;
                break;
            }
            for (int i = 0; i < 4; ++i)
                m_size |= static_cast<uint32_t>(static_cast<unsigned char>(m_bytes[4 + i])) << (8 * i);
            if (m_size > m_limit)
                m_state = REFUSED;
            continue;
        }
        m_state = std::memcmp(m_bytes.data() + HEAD + m_size, TRAILER, 4) == 0 ? COMPLETE : REFUSED;
    }
    return m_state;
}

std::string_view FirstMessage::Payload() const
{
    return m_state == COMPLETE ? std::string_view(m_bytes.data() + 8, m_size) : std::string_view();
}

bool Connection::IsUsable() const
{
    if (m_failed || m_descriptor < 0)
        return false;
    // A closed peer shows as readable with nothing to read.
    pollfd watch{m_descriptor, POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0)
        return true;
    if ((watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return false;
    char byte;
    return ::recv(m_descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

// --- Sockets -----------------------------------------------------------------------------

int ListenLoopback(uint16_t port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = LoopbackAddress(port);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, 4) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int AcceptWithin(int listener, Milliseconds timeout)
{
    if (!WaitFor(listener, POLLIN, timeout))
        return -1;
    int descriptor;
    do {
        descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -2;
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
}

int ConnectLoopback(uint16_t port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    const sockaddr_in address = LoopbackAddress(port);
    int result;
    do {
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(descriptor);
        return -1;
    }
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
}

int BindDatagram(uint16_t port)
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = LoopbackAddress(port);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void SendDatagram(uint16_t port, const char* data, size_t size)
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return;
    const sockaddr_in address = LoopbackAddress(port);
    ::sendto(descriptor, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(descriptor);
}

void Close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

// --- Messages ----------------------------------------------------------------------------

bool DebugWanted(const char* className)
{
    return MyException::GetLogLevel(MyString::OfBytes(className, static_cast<uint32_t>(std::strlen(className)))) <=
           MyException::DEBUG;
}

MyString FromBytes(const char* bytes, uint32_t size)
{
    MyString text;
    char* characters = text.Allocate(size);
    if (size > 0)
        std::memcpy(characters, bytes, size);
    characters[size] = '\0';
    return text;
}

MyString Text(const JSON::Element& message, const char* key)
{
    if (message.GetType() != JSON::Element::OBJECT)
        return MyString();
    const JSON::Element member = message.GetObjectEntry(MyString("%s", key));
    return member.GetType() == JSON::Element::STRING ? member.GetString() : MyString();
}

MyString Encode(std::initializer_list<std::pair<const char*, MyString>> members)
{
    MyDictionary<MyString, JSON::Element> object;
    for (const auto& [key, value] : members)
        object.Insert(MyString("%s", key), JSON::Element(value));
    return JSON::Element(object).Encode(false);
}

// --- The helper's direct forms ----------------------------------------------------------

namespace {

constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t HIGHS = 0x8080808080808080ULL;

// A high bit in every byte of `word` that equals `byte`.
constexpr uint64_t BytesEqual(uint64_t word, unsigned char byte)
{
    const uint64_t x = word ^ (ONES * byte);
    return (x - ONES) & ~x & HIGHS;
}

// The length of the run at `bytes` that Decode copies as it is (no quote, backslash, zero
// byte or non-ASCII byte), to the nearest eight below.
size_t PlainRun(const char* bytes, size_t size)
{
    size_t run = 0;
#ifdef __SSE2__
    for (; run + 16 <= size; run += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + run));
        const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))),
                                           _mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
        // Non-ASCII bytes carry their own high bit into the mask.
        if (_mm_movemask_epi8(_mm_or_si128(other, chunk)) != 0)
            break;
    }
#endif
    for (; run + 8 <= size; run += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + run, sizeof word);
        if ((BytesEqual(word, '"') | BytesEqual(word, '\\') | BytesEqual(word, 0) | (word & HIGHS)) != 0)
            break;
    }
    return run;
}

// The quoted text value whose first character is at `pos`, up to and past its closing quote,
// as Text gives it. False when the text is left to Decode.
bool ReadTextValue(std::string_view payload, size_t& pos, MyString& value)
{
    // Never longer than its written form.
    const size_t room = payload.size() - pos;
    char* out = value.Allocate(static_cast<uint32_t>(room));
    size_t count = 0;
    bool ended = false;  // a zero: the text ends there, the value is still read to its quote
    std::string converted;
    while (pos < payload.size()) {
        if (!ended) {
            const size_t run = PlainRun(payload.data() + pos, payload.size() - pos);
            std::memcpy(out + count, payload.data() + pos, run);
            count += run;
            pos += run;
        }
        const unsigned char c = static_cast<unsigned char>(payload[pos]);
        if (c == '"') {
            ++pos;
            value.Allocate(static_cast<uint32_t>(count));
            // A short text keeps no room of a long message.
            if (count < room / 2)
                value = MyString::OfBytes(value.GetCString(), static_cast<uint32_t>(count));
            return true;
        }
        char32_t codePoint;
        if (c == '\\') {
            if (pos + 1 >= payload.size())
                return false;
            const char escaped = payload[pos + 1];
            pos += 2;
            switch (escaped) {
            case '"': codePoint = '"'; break;
            case '\\': codePoint = '\\'; break;
            case '/': codePoint = '/'; break;
            case 'b': codePoint = '\b'; break;
            case 'f': codePoint = '\f'; break;
            case 'n': codePoint = '\n'; break;
            case 'r': codePoint = '\r'; break;
            case 't': codePoint = '\t'; break;
            case 'u': return false;  // written for rare control characters only: left to Decode
            default:
                // Any other escaped character stands for itself: read it as such.
                --pos;
                continue;
            }
        } else if (c >= 0x80) {
            // One UTF-8 sequence, through the code page's own converter; a malformed one, or
            // a character it cannot hold, is Decode's to judge.
            const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (pos + length > payload.size() ||
                !CodePage::FromUtf8(payload.substr(pos, length), converted) || converted.size() != 1)
                return false;
            pos += length;
            if (!ended)
                out[count++] = converted[0];
            continue;
        } else {
            codePoint = c;
            ++pos;
        }
        if (codePoint == 0) {
            ended = true;
            continue;
        }
        unsigned char byte;
        if (!CodePage::FromUnicode(codePoint, byte))
            return false;
        if (!ended)
            out[count++] = static_cast<char>(byte);
    }
    return false;  // no closing quote
}

bool Expect(std::string_view payload, size_t& pos, std::string_view text)
{
    if (payload.compare(pos, text.size(), text) != 0)
        return false;
    pos += text.size();
    return true;
}

// Eight UTF-16 characters that the encoder writes as they are (printable ASCII, no quote or
// backslash): written to `out` as bytes, and true. False, nothing written, for any other.
bool PlainCharacters(const char16_t* characters, char* out)
{
#ifdef __SSE2__
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
    // Signed comparisons: units from 0x8000 count as below 0x20.
    const __m128i other = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F))),
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')), _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))));
    if (_mm_movemask_epi8(other) != 0)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    return true;
#else
    for (size_t k = 0; k < 8; ++k) {
        const char16_t c = characters[k];
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    for (size_t k = 0; k < 8; ++k)
        out[k] = static_cast<char>(characters[k]);
    return true;
#endif
}

// The same for eight Latin-1 characters.
bool PlainCharacters(const unsigned char* characters, char* out)
{
    uint64_t word;
    std::memcpy(&word, characters, sizeof word);
    // Below 0x20: adding 0x60 leaves the high bit clear (no byte carries, all are below 0x80).
    if ((word & HIGHS) != 0 || ((word + ONES * 0x60) & HIGHS) != HIGHS || BytesEqual(word, '"') != 0 ||
        BytesEqual(word, '\\') != 0)
        return false;
    std::memcpy(out, &word, sizeof word);
    return true;
}

// The characters at the start of `characters` (at most `size`) that the encoder writes as
// they are, written to `out`: their count, to the nearest eight below.
template <class Unit>
size_t PlainRun(const Unit* characters, size_t size, char* out)
{
    size_t run = 0;
#ifdef __SSE2__
    if constexpr (sizeof(Unit) == 1) {
        for (; run + 16 <= size; run += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + run));
            // Signed comparison: bytes from 0x80 count as below 0x20.
            const __m128i other = _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)),
                                               _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')),
                                                            _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))));
            if (_mm_movemask_epi8(other) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + run), chunk);
        }
    }
#endif
    for (; run + 8 <= size && PlainCharacters(characters + run, out + run); run += 8) {
    }
    return run;
}

unsigned char ProgramByteOf(const char16_t* characters, size_t length, size_t& i)
{
    return ToProgramByte(characters, length, i);
}

unsigned char ProgramByteOf(const unsigned char* characters, size_t, size_t& i)
{
    unsigned char byte;
    return CodePage::FromUnicode(characters[i++], byte) ? byte : '?';
}

void AppendUtf8Of(unsigned char byte, std::string& out, size_t& at)
{
    const std::string utf8 = CodePage::ToUtf8(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    std::memcpy(&out[at], utf8.data(), utf8.size());
    at += utf8.size();
}

}  // namespace

bool DecodeFlatTexts(std::string_view payload, std::vector<std::pair<std::string, MyString>>& members)
{
    members.clear();
    if (payload == "{}\n")
        return true;
    size_t pos = 0;
    if (!Expect(payload, pos, "{\n"))
        return false;
    for (;;) {
        if (!Expect(payload, pos, "   \""))
            return false;
        const size_t keyStart = pos;
        while (pos < payload.size() && payload[pos] != '"') {
            const unsigned char c = static_cast<unsigned char>(payload[pos]);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return false;
            ++pos;
        }
        const std::string_view key = payload.substr(keyStart, pos - keyStart);
        for (const auto& member : members)
            if (member.first == key)
                return false;
        if (!Expect(payload, pos, "\" : \""))
            return false;
        members.emplace_back(key, MyString());
        if (!ReadTextValue(payload, pos, members.back().second))
            return false;
        if (Expect(payload, pos, ",\n"))
            continue;
        return Expect(payload, pos, "\n}\n") && pos == payload.size();
    }
}

void Message::Read(const char* bytes, uint32_t size)
{
    m_flat = DecodeFlatTexts(std::string_view(bytes, size), m_texts);
    m_decoded = m_flat ? JSON::Element() : JSON::Element::Decode(FromBytes(bytes, size), false);
}

MyString Message::Text(const char* key) const
{
    if (!m_flat)
        return JVMWire::Text(m_decoded, key);
    for (const auto& [name, value] : m_texts)
        if (name == key)
            return value;
    return MyString();
}

unsigned char ToProgramByte(const char16_t* characters, size_t length, size_t& i)
{
    char32_t codePoint = characters[i++];
    if (codePoint < 0x80)
        return static_cast<unsigned char>(codePoint);
    if (codePoint >= 0xD800 && codePoint < 0xDC00 && i < length && characters[i] >= 0xDC00 && characters[i] < 0xE000)
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (characters[i++] - 0xDC00);
    unsigned char byte;
    return CodePage::FromUnicode(codePoint, byte) ? byte : '?';
}

template <class Unit>
void EncodeOkResponseOf(const Unit* characters, size_t length, std::string& payload)
{
    static constexpr std::string_view HEAD = "{\n   \"response\" : \"";
    static constexpr std::string_view TAIL = "\",\n   \"result\" : \"OK\"\n}\n";
    // The longest form of a character: six bytes (\u00XX). Grown block by block.
    constexpr size_t BLOCK = 64;
    payload.resize(HEAD.size() + length + 6 * BLOCK + TAIL.size());
    std::memcpy(&payload[0], HEAD.data(), HEAD.size());
    size_t at = HEAD.size();
    for (size_t i = 0; i < length;) {
        if (payload.size() - at < 6 * BLOCK + TAIL.size())
            payload.resize(2 * payload.size());
        const size_t blockEnd = std::min(length, i + BLOCK);
        const size_t run = PlainRun(characters + i, blockEnd - i, &payload[at]);
        at += run;
        i += run;
        while (i < blockEnd) {
            const char16_t c = characters[i];
            if (c == 0) {
                i = length;  // the program's text ends at a zero
                break;
            }
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                payload[at++] = static_cast<char>(c);
                ++i;
                continue;
            }
            if (c >= 0x80) {
                const unsigned char byte = ProgramByteOf(characters, length, i);
                AppendUtf8Of(byte, payload, at);
                continue;
            }
            ++i;
            const char* escape = nullptr;
            switch (c) {
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            case '\b': escape = "\\b"; break;
            case '\f': escape = "\\f"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '\t': escape = "\\t"; break;
            default: {
                static const char DIGITS[] = "0123456789abcdef";
                const char control[] = {'\\', 'u', '0', '0', DIGITS[(c >> 4) & 0xF], DIGITS[c & 0xF]};
                std::memcpy(&payload[at], control, sizeof control);
                at += sizeof control;
                break;
            }
            }
            if (escape != nullptr) {
                std::memcpy(&payload[at], escape, 2);
                at += 2;
            }
        }
    }
    std::memcpy(&payload[at], TAIL.data(), TAIL.size());
    payload.resize(at + TAIL.size());
}

void EncodeOkResponse(const char16_t* characters, size_t length, std::string& payload)
{
    EncodeOkResponseOf(characters, length, payload);
}

void EncodeOkResponse(const unsigned char* latin1, size_t length, std::string& payload)
{
    EncodeOkResponseOf(latin1, length, payload);
}

}  // namespace JVMWire
