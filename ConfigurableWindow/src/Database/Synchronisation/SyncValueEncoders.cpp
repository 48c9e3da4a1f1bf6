#include "ConfigurableWindow/src/Database/Synchronisation/SyncValueEncoders.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Utilities/Base64.h"
#include "Utilities/CodePage.h"

namespace {

constexpr const char* INVALID_DATA = "Invalid data received";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the length word of an encoded value and refuses one above the channel's limit.
uint32_t ReceiveLength(Communication& channel)
{
    uint32_t length = 0;
    channel >> length;
    channel.CheckPeerLength(length);
    return length;
}

}  // namespace

namespace SyncValueEncoding {

void EscapeBytes(const uint8_t* bytes, uint32_t count, std::string& text)
{
    text.reserve(text.size() + 4 * static_cast<size_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            text += static_cast<char>(byte);
        } else {
            const char escape[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                    static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
            text.append(escape, 4);
        }
    }
}

}  // namespace SyncValueEncoding

// --- Numbers and flags ----------------------------------------------------------------------

const char* NumericEncoderBase::ReceiveText(Communication& channel, const char* className)
{
    uint32_t length = 0;
    channel >> length;
    if (length >= TEXT_AREA_SIZE)
        throw MyException(className, "Extract", "Unexpected size");
    channel.Read(length + 1, m_received);
    // A peer that sent no zero byte: the parse still ends inside the area.
    m_received[length] = '\0';
    return m_received;
}

const char* SignedEncoder::EncodeNumber(int32_t number)
{
    std::snprintf(m_encoded, sizeof m_encoded, "%" PRId32, number);
    return m_encoded;
}

const char* UnsignedEncoder::EncodeNumber(uint32_t number)
{
    std::snprintf(m_encoded, sizeof m_encoded, "%" PRIu32, number);
    return m_encoded;
}

const char* DbIdEncoder::Encode(int32_t value)
{
    std::snprintf(m_encoded, sizeof m_encoded, "%" PRId32, value);
    return m_encoded;
}

const char* DbIdEncoder::Encode(int64_t value)
{
    std::snprintf(m_encoded, sizeof m_encoded, "%" PRId64, value);
    return m_encoded;
}

int32_t DbIdEncoder::Extract(Communication& channel, int32_t& target)
{
    target = ReceiveNumberText(channel, "DbIdEncoder").GetLong();
    return target;
}

int64_t DbIdEncoder::Extract(Communication& channel, int64_t& target)
{
    target = ReceiveNumberText(channel, "DbIdEncoder").GetLongLong();
    return target;
}

int32_t DbIdEncoder::Extract(Communication& channel, Int32& target)
{
    int32_t number = 0;
    Extract(channel, number);
    target = Int32(number);
    return number;
}

int64_t DbIdEncoder::Extract(Communication& channel, Int64& target)
{
    int64_t number = 0;
    Extract(channel, number);
    target = Int64(number);
    return number;
}

bool BoolEncoder::Extract(Communication& channel, Bool& target)
{
    const bool value = ReceiveText(channel, "BoolEncoder")[0] == 't';
    target = Bool(value);
    return value;
}

// --- Texts ----------------------------------------------------------------------------------

const char* MyStringEncoder::Encode(const MyString& value)
{
    const char* text = value.GetCString();
    m_encoded = CodePage::ToUtf8(std::string_view(text, std::strlen(text)));
    return m_encoded.c_str();
}

const char* MyStringEncoder::Encode(const char* rowText)
{
    const char* text = rowText != nullptr ? rowText : m_nullText;
    // ASCII is its own UTF-8 form: most texts of a table travel without a copy.
    const char* end = text;
    while (static_cast<unsigned char>(*end) - 1u < 0x7Fu)
        ++end;
    if (*end == '\0')
        return text;
    m_encoded = CodePage::ToUtf8(std::string_view(text, std::strlen(text)));
    return m_encoded.c_str();
}

void MyStringEncoder::Extract(Communication& channel, MyString& target)
{
    const uint32_t length = ReceiveLength(channel);
    std::string received(static_cast<size_t>(length) + 1, '\0');
    channel.Read(length + 1, received.data());
    // The text ends at its first zero byte, as the sender's C string did.
    const std::string_view utf8(received.data(), std::strlen(received.data()));
    std::string bytes;
    // Not UTF-8, or a character the code page lacks: storing the empty text instead would lose
    // the row's value without a word.
    if (!CodePage::FromUtf8(utf8, bytes))
        throw MyException("MyStringEncoder", "Extract", INVALID_DATA);
    target = MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// --- Buffers --------------------------------------------------------------------------------

const char* BufferEncoder::Encode(const Buffer& value)
{
    m_encoded.clear();
    SyncValueEncoding::EscapeBytes(value.GetDataPtr(), value.GetSize(), m_encoded);
    return m_encoded.c_str();
}

const char* BufferEncoder::Encode(const char* rowText)
{
    const char* text = rowText;
    if (text == nullptr || std::strcmp(text, "NULL") == 0)
        text = m_nullText;
    m_encoded.clear();
    const size_t length = std::strlen(text);
    if (length == 0)
        return m_encoded.c_str();
    // The blob literal straight from its hex digits, without a Buffer in between.
    if (length >= 3 && (text[0] == 'X' || text[0] == 'x') && text[1] == '\'' && text[length - 1] == '\'' &&
        (length - 3) % 2 == 0) {
        m_encoded.reserve(2 * (length - 3) + 1);
        bool wellFormed = true;
        for (size_t i = 2; i < length - 1; i += 2) {
            const int high = HexValue(text[i]);
            const int low = HexValue(text[i + 1]);
            if (high < 0 || low < 0) {
                wellFormed = false;
                break;
            }
            const uint8_t byte = static_cast<uint8_t>(high * 16 + low);
            SyncValueEncoding::EscapeBytes(&byte, 1, m_encoded);
        }
        if (wellFormed)
            return m_encoded.c_str();
        m_encoded.clear();
    }
    // Anything else is what the buffer's own reading makes of it (and its error).
    const Buffer bytes = Buffer::GetFromDbString(MyString("%s", text), SQLITE_STATEMENT);
    return Encode(bytes);
}

void BufferEncoder::Extract(Communication& channel, Buffer& target)
{
    const uint32_t length = ReceiveLength(channel);
    if (m_received.size() < static_cast<size_t>(length) + 1)
        m_received.resize(static_cast<size_t>(length) + 1);
    uint8_t* text = m_received.data();
    channel.Read(length + 1, text);
    text[length] = 0;
    // Decoded in place up to the first zero byte; an escape never reads past it.
    const uint32_t end = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text)));
    uint32_t read = 0;
    uint32_t written = 0;
    while (read < end) {
        const uint8_t c = text[read];
        if (c != '\\') {
            text[written++] = c;
            ++read;
            continue;
        }
        if (read + 1 < end && text[read + 1] == '\\') {
            text[written++] = '\\';
            read += 2;
            continue;
        }
        if (read + 1 < end && text[read + 1] >= '0' && text[read + 1] <= '9') {
            if (read + 3 >= end)
                throw MyException("BufferEncoder", "Extract", INVALID_DATA);
            const uint32_t value = 64u * static_cast<uint32_t>(text[read + 1] - '0') + 8u * (text[read + 2] & 7u) +
                                   (text[read + 3] & 7u);
            text[written++] = static_cast<uint8_t>(value & 0xFFu);
            read += 4;
            continue;
        }
        throw MyException("BufferEncoder", "Extract", INVALID_DATA);
    }
    target.ClearContent();
    target.PushPod(written, text);
}

// --- Relation paths -------------------------------------------------------------------------

namespace {

// The standard alphabet with "=" padding, in whole groups of four.
bool IsBase64(const char* text, size_t length)
{
    if (length % 4 != 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                            c == '/';
        if (letter)
            continue;
        // Padding: one or two "=" closing the last group.
        if (c != '=' || i + 2 < length || (i + 1 < length && text[i + 1] != '='))
            return false;
    }
    return true;
}

}  // namespace

const char* RelationPathEncoder::Encode(const ConfigurableWindow::RelationPath& value)
{
    Buffer bytes(100);
    value.Serialise(bytes);
    const MyString text = Base64::Encode(bytes);
    m_encoded.assign(text.GetCString(), text.Size());
    return m_encoded.c_str();
}

void RelationPathEncoder::Extract(Communication& channel, ConfigurableWindow::RelationPath& target)
{
    const uint32_t length = ReceiveLength(channel);
    if (m_received.size() < static_cast<size_t>(length) + 1)
        m_received.resize(static_cast<size_t>(length) + 1);
    char* text = m_received.data();
    channel.Read(length + 1, text);
    text[length] = '\0';
    const size_t end = std::strlen(text);
    if (end == 0) {
        target = ConfigurableWindow::RelationPath();
        return;
    }
    if (!IsBase64(text, end))
        throw MyException("RelationPathEncoder", "Extract", INVALID_DATA);
    const Buffer bytes = Base64::Decode(MyString::OfBytes(text, static_cast<uint32_t>(end)));
    ConfigurableWindow::RelationPath path;
    try {
        path.DeserialiseOrRaise(bytes);
    } catch (const Buffer::InvalidIndex&) {
        throw MyException("RelationPathEncoder", "Extract", INVALID_DATA);
    } catch (const DeserialiseError&) {
        throw MyException("RelationPathEncoder", "Extract", INVALID_DATA);
    }
    // Bytes after the path: not a path's form either.
    if (bytes.GetRemainingReadSize() != 0)
        throw MyException("RelationPathEncoder", "Extract", INVALID_DATA);
    target = path;
}
