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

}  // namespace JVMWire
