#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "Utilities/Json/JSONElement.h"
#include "Utilities/MyString.h"

// What the two ends of the Java bridge share on the wire: loopback sockets (POSIX, blocking
// semantics with time-outs, usable from any thread), the toolkit's socket message framing
// byte for byte, the one-time token that tells the helper's connection and log datagrams from
// anybody else's, and the JSON helpers of the messages.
namespace JVMWire {

using Milliseconds = std::chrono::milliseconds;

// The marker argument of the helper mode.
inline constexpr const char* HELPER_MARKER = "JVM_LPEYTRGBSMXU";
// The environment variable that hands the token to the helper (never its arguments).
inline constexpr const char* TOKEN_VARIABLE = "KYL_JVM_TOKEN";
// The receive buffers of both ends.
inline constexpr uint32_t MESSAGE_BUFFER_SIZE = 104857600;
// The length of a token's text.
inline constexpr size_t TOKEN_LENGTH = 64;

// A new token: 32 bytes from the system's secure generator, as 64 lower-case hexadecimal
// digits. Raises MyException ("JVMWire", "NewToken", ...) when the generator fails.
std::string NewToken();
// Compares in a time that does not depend on where the texts differ.
bool SameToken(std::string_view a, std::string_view b);

// One connected stream socket; owns the descriptor (closed on destruction, close-on-exec).
// Not thread-safe: one thread uses a connection at a time.
class Connection {
public:
    explicit Connection(int descriptor) : m_descriptor(descriptor) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Writes one message: AD DE ED FE, the payload length (32-bit little-endian), the payload,
    // ED FE AD DE and four zero bytes. False when the peer is gone or nothing moved for
    // `timeout`; the connection is then unusable.
    bool WriteMessage(const char* payload, uint32_t size, Milliseconds timeout);
    bool WriteMessage(const MyString& payload, Milliseconds timeout)
    {
        return WriteMessage(payload.GetCString(), payload.Size(), timeout);
    }
    // Reads one message into `buffer`: at most `capacity` payload bytes are kept, the rest of
    // a longer payload is read and dropped (`truncated` then true). False when the peer
    // closed, nothing moved for `timeout`, or the signatures are wrong; the connection is then
    // unusable.
    bool ReadMessage(char* buffer, uint32_t capacity, uint32_t& received, bool& truncated,
                     Milliseconds timeout);

    // No failure so far and the peer has not closed its end.
    bool IsUsable() const;
    int Descriptor() const { return m_descriptor; }

private:
    bool SendAll(const char* data, size_t size, Milliseconds timeout);
    bool ReceiveAll(char* data, size_t size, Milliseconds timeout);

    int m_descriptor;
    bool m_failed = false;
};

// A listening socket on 127.0.0.1:port with the reuse-address flag, or -1.
int ListenLoopback(uint16_t port);
// The next connection of `listener` within `timeout`: its descriptor, -1 when none came in
// time, -2 when the accept itself failed.
int AcceptWithin(int listener, Milliseconds timeout);
// A socket connected to 127.0.0.1:port, or -1.
int ConnectLoopback(uint16_t port);
// A datagram socket bound on 127.0.0.1:port with the reuse-address flag, or -1.
int BindDatagram(uint16_t port);
// Sends one datagram from a new unbound socket to 127.0.0.1:port; errors are ignored.
void SendDatagram(uint16_t port, const char* data, size_t size);
// Closes a descriptor when it is one.
void Close(int descriptor);

// `size` bytes as a text.
MyString FromBytes(const char* bytes, uint32_t size);
// The text member `key` of `message`; empty when `message` is no object or the member is
// missing or no text.
MyString Text(const JSON::Element& message, const char* key);
// A JSON object of text members, encoded as the bridge sends it (Encode(false)).
MyString Encode(std::initializer_list<std::pair<const char*, MyString>> members);

}  // namespace JVMWire
