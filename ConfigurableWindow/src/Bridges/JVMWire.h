#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The first message of a connection not yet trusted, read without ever blocking and with a
// bound: the framing of Connection::ReadMessage, a payload of at most `limit` bytes, and not
// one byte read beyond the message. Whoever connects costs at most that much memory.
class FirstMessage {
public:
    enum State_t { PENDING, COMPLETE, REFUSED };
    explicit FirstMessage(uint32_t limit) : m_limit(limit) {}

    // Takes what `descriptor` (non-blocking reads) has now. REFUSED for a wrong signature, a
    // longer payload announced, a closed or failed peer; COMPLETE once the trailer is in.
    State_t ReadAvailable(int descriptor);
    // The payload, once COMPLETE.
    std::string_view Payload() const;

private:
    uint32_t m_limit;
    uint32_t m_size = 0;  // the payload length, once the head is in
    std::vector<char> m_bytes;
    State_t m_state = PENDING;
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

// Whether the log takes DEBUG lines of `className` now: an invocation would otherwise format a
// dozen lines that are dropped.
bool DebugWanted(const char* className);

// `size` bytes as a text.
MyString FromBytes(const char* bytes, uint32_t size);
// The text member `key` of `message`; empty when `message` is no object or the member is
// missing or no text.
MyString Text(const JSON::Element& message, const char* key);
// A JSON object of text members, encoded as the bridge sends it (Encode(false)).
MyString Encode(std::initializer_list<std::pair<const char*, MyString>> members);

// The helper's direct forms of its busiest messages: byte for byte what Decode, GetString
// and Encode give, without their intermediate copies and conversion passes.
//
// The members of `payload` when it is a flat object of text members in the styled form that
// Encode writes, each value as Text would give it (the program's text, ending at a zero; empty
// when a character has no Windows-1252 form). False, `members` then undefined, for anything
// else, and for the rare texts this reader leaves to Decode (malformed UTF-8, characters
// outside Windows-1252, "\u" escapes, a key written twice): the caller then decodes the
// whole message.
bool DecodeFlatTexts(std::string_view payload, std::vector<std::pair<std::string, MyString>>& members);
// One received message: its text members read by DecodeFlatTexts when it takes the message,
// else the whole message decoded.
class Message {
public:
    void Read(const char* bytes, uint32_t size);
    // What Text(Decode(message), key) gives.
    MyString Text(const char* key) const;
    // The decoded message; invalid when the members were read directly (the message is then
    // an object of texts only).
    const JSON::Element& Decoded() const { return m_decoded; }

private:
    std::vector<std::pair<std::string, MyString>> m_texts;
    bool m_flat = false;
    JSON::Element m_decoded;
};

// One character of a UTF-16 text as the program's text holds it: its Windows-1252 byte, '?'
// for a character Windows-1252 lacks. A surrogate pair is one character; `i` moves past it.
unsigned char ToProgramByte(const char16_t* characters, size_t length, size_t& i);
// Writes into `payload` exactly what Encode({{"result", "OK"}, {"response", text}}) gives
// for the UTF-16 `characters` made the program's text (ToProgramByte, ending at a zero).
void EncodeOkResponse(const char16_t* characters, size_t length, std::string& payload);
// The same for a text of Latin-1 characters.
void EncodeOkResponse(const unsigned char* latin1, size_t length, std::string& payload);

}  // namespace JVMWire
