/*
 * Implements a growable byte block with malloc-family storage, an append-only write path and a
 * separate read cursor. Typed writes, pushes and nested serialisation go through LoadData, which
 * resets the cursor and lets Reserve and EnsureCapacity find room; the matching reads go through
 * ReadData, which checks the bounds before it copies. Whole-content conversions to and from SQL
 * literals, plain text and embeddable C source work on the block directly. A moved-from buffer has
 * no storage at all, so code that touches the block must cope with a null pointer and size 0.
 */
#include "Utilities/Buffer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Utilities/Base64.h"
#include "Utilities/BufferDbText.h"
#include "Utilities/MyString.h"

// Binary forms are the little-endian bytes of the values as the machine holds them.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint32_t DEFAULT_CAPACITY = 100;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// A request for 0 still allocates one byte because malloc(0) may return null, which would be taken
// for a failure here.
uint8_t* AllocateStorage(uint32_t capacity)
{
    // At least one byte, so that the storage pointer is never null while a buffer owns one.
    void* storage = std::malloc(std::max<uint32_t>(capacity, 1));
    if (storage == nullptr)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(storage);
}

// The count is tested because memmove requires valid pointers even for 0 bytes, and a moved-from
// buffer passes null. Using memmove also allows overlapping ranges.
void CopyBytes(void* destination, const void* source, uint32_t count)
{
    if (count != 0)
        std::memmove(destination, source, count);
}

bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

}  // namespace

Buffer::InvalidIndex::InvalidIndex(const MyString& functionName, const MyString& description)
    : MyException(MyString("Buffer::InvalidIndex"), functionName, description)
{
}

Buffer::StringConversionError::StringConversionError(const MyString& functionName,
                                                     const MyString& description)
    : MyException(MyString("Buffer::StringConversionError"), functionName, description)
{
}

// Friendship with Buffer is not inherited, so classes derived from Serialisable reach the private
// LoadData through this forwarder.
void Serialisable::PushData(uint32_t byteCount, const void* source, Buffer& target)
{
    target.LoadData(byteCount, source);
}

void Serialisable::PopData(uint32_t byteCount, void* destination, const Buffer& source)
{
    source.ReadData(byteCount, destination);
}

// Consumes four bytes before judging them, so the source's read position is already past the
// version word when DeserialiseError is raised. With accepted {1, 2}, a stored 3 is refused.
uint32_t Serialisable::PopVersion(const Buffer& source, std::initializer_list<uint32_t> accepted,
                                  const char* className, const char* description)
{
    uint32_t version = 0;
    source.ReadData(sizeof version, &version);
    if (std::find(accepted.begin(), accepted.end(), version) == accepted.end())
        throw DeserialiseError(MyString(className), MyString("Deserialise"), MyString(description));
    return version;
}

Buffer::Buffer() : Buffer(DEFAULT_CAPACITY, CapacityTag{})
{
}

// The 0-to-100 substitution is written twice because m_data is declared, and so initialised,
// before m_capacity and cannot read it yet. Both expressions must stay in step, or the recorded
// capacity would no longer match the block.
Buffer::Buffer(uint32_t capacity, CapacityTag)
    : m_data(AllocateStorage(capacity == 0 ? DEFAULT_CAPACITY : capacity)),
      m_capacity(capacity == 0 ? DEFAULT_CAPACITY : capacity)
{
}

// An empty text gives capacity 0 with a one-byte block behind it; the first append then
// reallocates.
Buffer::Buffer(const MyString& text)
    : m_data(AllocateStorage(text.Size())), m_size(text.Size()), m_capacity(text.Size())
{
    CopyBytes(m_data, text.GetCString(), m_size);
}

Buffer::Buffer(const unsigned char* embedded)
{
    // The length is stored most significant byte first, unlike the little-endian binary forms: 00
    // 00 01 02 means 258. The casts to uint32_t keep a first byte of 0x80 or more from being
    // shifted into the sign bit of an int.
    const uint32_t length = (uint32_t(embedded[0]) << 24) | (uint32_t(embedded[1]) << 16) |
                            (uint32_t(embedded[2]) << 8) | uint32_t(embedded[3]);
    m_data = AllocateStorage(length);
    m_size = length;
    m_capacity = length;
    CopyBytes(m_data, embedded + 4, length);
}

Buffer::Buffer(const Buffer& other)
    : m_data(AllocateStorage(other.m_capacity)), m_size(other.m_size), m_capacity(other.m_capacity)
{
    CopyBytes(m_data, other.m_data, m_size);
}

Buffer& Buffer::operator=(const Buffer& other)
{
    // Assigning a buffer to itself also keeps its read position, which the other paths reset to 0.
    if (this == &other)
        return *this;
    // A block of the same capacity is reused: the result is the same and nothing can fail.
    if (m_data != nullptr && m_capacity == other.m_capacity) {
        CopyBytes(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
        m_readPosition = 0;
        return *this;
    }
    // The new block is allocated before the old one is freed, so a bad_alloc leaves this buffer as
    // it was.
    uint8_t* storage = AllocateStorage(other.m_capacity);
    CopyBytes(storage, other.m_data, other.m_size);
    std::free(m_data);
    m_data = storage;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    m_readPosition = 0;
    return *this;
}

// The read position is not carried over: the new buffer starts at 0 through the member's default.
// The source must give up its pointer, or both destructors would free the same block.
Buffer::Buffer(Buffer&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity)
{
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_capacity = 0;
    other.m_readPosition = 0;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    // Without this test a self-move would free the block and then lose the content.
    if (this == &other)
        return *this;
    std::free(m_data);
    m_data = other.m_data;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    m_readPosition = 0;
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_capacity = 0;
    other.m_readPosition = 0;
    return *this;
}

Buffer::~Buffer()
{
    // The block comes from malloc or realloc, so it must be released with free and not delete. A
    // null pointer, as left by a move, is accepted.
    std::free(m_data);
}

bool Buffer::operator==(const Buffer& other) const
{
    // The size test comes first so that memcmp stays within both blocks, and size 0 skips it
    // because either pointer may be null.
    return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data, other.m_data, m_size) == 0);
}

// Never shrinks the block. The null test matters for a moved-from buffer, whose capacity 0 would
// satisfy a request for 0 while m_data is still null; callers rely on a usable pointer afterwards.
void Buffer::EnsureCapacity(uint32_t capacity)
{
    if (capacity <= m_capacity && m_data != nullptr)
        return;
    // The result goes to a local first: when realloc fails the old block is still valid and still
    // owned by m_data. Asking for at least one byte avoids realloc with size 0, which may free the
    // block.
    void* storage = std::realloc(m_data, std::max<uint32_t>(capacity, 1));
    if (storage == nullptr)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(storage);
    m_capacity = std::max(capacity, m_capacity);
}

void Buffer::Reserve(uint32_t extra)
{
    // The sum is taken in 64 bits so that a size near the 32-bit limit cannot wrap to a small
    // number and pass the capacity test.
    const uint64_t needed = uint64_t(m_size) + extra;
    if (needed <= m_capacity && m_data != nullptr)
        return;
    // A buffer's size is 32-bit, as in its binary form.
    if (needed > UINT32_MAX)
        throw std::bad_alloc();
    // Growth follows the bytes being appended, not the current capacity.
    const uint64_t grown = std::max<uint64_t>(2 * uint64_t(extra), needed);
    // With size 90 and 20 extra bytes the request is max(40, 110) = 110; with size 100 and 200
    // extra it is max(400, 300) = 400. Doubling may exceed 32 bits, so the request is capped,
    // which still covers the needed bytes checked above.
    EnsureCapacity(static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX)));
}

// Every append ends here. The read position returns to 0 even for 0 bytes, while the size changes
// only after Reserve has succeeded, so a failed allocation leaves the content as it was.
void Buffer::LoadData(uint32_t byteCount, const void* source)
{
    m_readPosition = 0;
    if (byteCount == 0)
        return;
    // The source may lie inside this buffer (a buffer appended to itself): keep its offset
    // across the reallocation.
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    const bool inside = m_data != nullptr && bytes >= m_data && bytes < m_data + m_capacity;
    const size_t offset = inside ? size_t(bytes - m_data) : 0;
    Reserve(byteCount);
    if (inside)
        bytes = m_data + offset;
    std::memmove(m_data + m_size, bytes, byteCount);
    m_size += byteCount;
}

// With size 10 and position 7, reading 4 bytes fails because 7 > 10 - 4. The first test guards the
// subtraction in the second. A position past the end is refused even for 0 bytes.
void Buffer::ReadData(uint32_t byteCount, void* destination) const
{
    // Written so that no sum can wrap: the read position may lie past the end.
    if (byteCount > m_size || m_readPosition > m_size - byteCount)
        throw InvalidIndex(MyString("ReadData"), MyString("invalid read size"));
    CopyBytes(destination, m_data + m_readPosition, byteCount);
    m_readPosition += byteCount;
}

void Buffer::PushPod(uint32_t byteCount, const void* source)
{
    LoadData(byteCount, source);
}

void Buffer::PopPod(uint32_t byteCount, void* destination) const
{
    ReadData(byteCount, destination);
}

// Returning the buffer lets writes be chained; the bytes land in call order and must be read back
// with the same types in the same order.
Buffer& Buffer::operator<<(int32_t value)
{
    LoadData(sizeof value, &value);
    return *this;
}

Buffer& Buffer::operator<<(uint32_t value)
{
    LoadData(sizeof value, &value);
    return *this;
}

Buffer& Buffer::operator<<(int8_t value)
{
    LoadData(sizeof value, &value);
    return *this;
}

Buffer& Buffer::operator<<(uint8_t value)
{
    LoadData(sizeof value, &value);
    return *this;
}

Buffer& Buffer::operator<<(char value)
{
    LoadData(sizeof value, &value);
    return *this;
}

Buffer& Buffer::operator<<(bool value)
{
    // The value is turned into a byte of exactly 1 or 0, so the stored form does not depend on how
    // the compiler represents a bool.
    const uint8_t byte = value ? 1 : 0;
    LoadData(1, &byte);
    return *this;
}

// ReadData throws before it copies, so on a short buffer the variable keeps its old value and a
// chain stops at the first value that does not fit.
const Buffer& Buffer::operator>>(int32_t& value) const
{
    ReadData(sizeof value, &value);
    return *this;
}

const Buffer& Buffer::operator>>(uint32_t& value) const
{
    ReadData(sizeof value, &value);
    return *this;
}

const Buffer& Buffer::operator>>(int8_t& value) const
{
    ReadData(sizeof value, &value);
    return *this;
}

const Buffer& Buffer::operator>>(uint8_t& value) const
{
    ReadData(sizeof value, &value);
    return *this;
}

const Buffer& Buffer::operator>>(char& value) const
{
    ReadData(sizeof value, &value);
    return *this;
}

const Buffer& Buffer::operator>>(bool& value) const
{
    // Read as a byte: any value but 0 is true (a bool object may hold only 0 or 1).
    uint8_t byte = 0;
    ReadData(1, &byte);
    value = byte != 0;
    return *this;
}

void Buffer::ClearContent()
{
    // Resetting the size is enough to discard the content, because the next append starts at
    // offset m_size.
    m_size = 0;
    m_readPosition = 0;
}

uint32_t Buffer::GetRemainingReadSize() const
{
    // The comparison prevents unsigned wrap-around: position 12 with size 10 gives 0, not a huge
    // count.
    return m_readPosition >= m_size ? 0 : m_size - m_readPosition;
}

MyString Buffer::ToString() const
{
    // An empty buffer skips memchr because its data pointer may be null. The bytes 41 42 00 43
    // give the two-character text "AB".
    const void* zero = m_size == 0 ? nullptr : std::memchr(m_data, 0, m_size);
    const uint32_t length =
        zero == nullptr ? m_size : uint32_t(static_cast<const uint8_t*>(zero) - m_data);
    MyString text;
    char* characters = text.Allocate(length);
    CopyBytes(characters, m_data, length);
    characters[length] = '\0';
    return text;
}

// Only the hex forms are built here. The length is computed first, so that the text is allocated
// once and then filled through a moving pointer.
MyString Buffer::ToDbString(DatabaseType_t type) const
{
    const char* prefix;
    switch (type) {
    case SQLITE_STATEMENT:
    case UNQUOTED_VALUE:
        prefix = "X'";
        break;
    case POSTGRESQL_STATEMENT:
        prefix = "E'\\\\x";
        break;
    default:
        return Base64::Encode(*this);
    }
    const uint32_t prefixLength = uint32_t(std::strlen(prefix));
    // Counts the prefix, two digits per byte and the closing quote, but not the terminating zero.
    // The bytes 0A FF become X'0AFF', 2 + 4 + 1 = 7 characters; the PostgreSQL prefix has 5
    // characters, which gives 10.
    const uint64_t length = prefixLength + 2 * uint64_t(m_size) + 1;
    if (length > UINT32_MAX)
        throw std::bad_alloc();
    MyString text;
    char* out = text.Allocate(uint32_t(length));
    std::memcpy(out, prefix, prefixLength);
    out += prefixLength;
    for (uint32_t i = 0; i < m_size; ++i) {
        *out++ = HEX_DIGITS[m_data[i] >> 4];
        *out++ = HEX_DIGITS[m_data[i] & 0x0F];
    }
    *out++ = '\'';
    *out = '\0';
    return text;
}

// Both forms are validated completely before the content is touched, but the read position is
// reset first and so is 0 even after a refusal.
void Buffer::FromDbString(const MyString& text, DatabaseType_t type)
{
    m_readPosition = 0;
    const uint32_t length = text.Size();
    const char* characters = text.GetCString();
    if (length == 0) {
        m_size = 0;
        return;
    }

    if (type == SQLITE_STATEMENT || type == UNQUOTED_VALUE) {
        // Throws for a malformed literal and otherwise gives the decoded size: X'0AFF' has 7
        // characters, so (7 - 3) / 2 = 2 bytes.
        const uint32_t size = CheckHexLiteral(characters, length);
        EnsureCapacity(size);
        DecodeHexLiteral(characters, size, m_data);
        m_size = size;
        return;
    }

    // PostgreSQL's bytea escape output: "\\" is a backslash, "\ooo" an octal byte, every other
    // character its own byte. Any other backslash sequence is refused before anything changes.
    for (uint32_t i = 0; i < length;) {
        if (characters[i] != '\\') {
            ++i;
        } else if (i + 1 < length && characters[i + 1] == '\\') {
            i += 2;
        } else if (i + 3 < length && IsOctalDigit(characters[i + 1]) &&
                   IsOctalDigit(characters[i + 2]) && IsOctalDigit(characters[i + 3])) {
            i += 4;
        } else {
            throw StringConversionError(
                MyString("Buffer::operator="),
                MyString("Buffer::operator= : invalid escape sequence at %u (%s)", unsigned(i),
                         characters));
        }
    }
    // Decoding never lengthens the text, since one, two or four characters yield one byte. The
    // text length is therefore enough room, and the second pass needs no capacity checks.
    EnsureCapacity(length);
    uint32_t size = 0;
    for (uint32_t i = 0; i < length;) {
        if (characters[i] != '\\') {
            m_data[size++] = uint8_t(characters[i]);
            ++i;
        } else if (characters[i + 1] == '\\') {
            m_data[size++] = '\\';
            i += 2;
        } else {
            m_data[size++] = uint8_t(64 * (characters[i + 1] - '0') + 8 * (characters[i + 2] - '0') +
                                     (characters[i + 3] - '0'));
            i += 4;
        }
    }
    m_size = size;
}

Buffer Buffer::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    Buffer result;
    result.FromDbString(text, type);
    return result;
}

// The emitted array starts with the content size as four bytes, most significant first, which is
// the order the pointer constructor expects.
Buffer Buffer::GenerateEmbeddableResource(const MyString& arrayName) const
{
    static constexpr char HEADER[] =
        "/* This file has been automatically generated by the Utility.\r\n"
        " *  It is intented to be embedded in a C program and to be parsed by the "
        "Buffer::ReadEmbeddedResource utility\r\n"
        " */\r\n";
    const MyString opening("static unsigned char %s[] = {", arrayName.GetCString());

    // Each byte is ", 0xHH" (six characters) after the four length bytes.
    const uint64_t length = (sizeof HEADER - 1) + opening.Size() + 22 + 6 * uint64_t(m_size) + 4;
    if (length > UINT32_MAX)
        throw std::bad_alloc();
    Buffer result{uint32_t(length)};
    result.LoadData(sizeof HEADER - 1, HEADER);
    result.LoadData(opening.Size(), opening.GetCString());

    auto appendHexByte = [&result](uint8_t byte, bool first) {
        char item[6] = {',', ' ', '0', 'x', HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 0x0F]};
        // The first item skips the leading comma and space by starting two characters in.
        result.LoadData(first ? 4 : 6, first ? item + 2 : item);
    };
    appendHexByte(uint8_t(m_size >> 24), true);
    appendHexByte(uint8_t(m_size >> 16), false);
    appendHexByte(uint8_t(m_size >> 8), false);
    appendHexByte(uint8_t(m_size), false);
    for (uint32_t i = 0; i < m_size; ++i)
        appendHexByte(m_data[i], false);
    result.LoadData(4, "};\r\n");
    return result;
}

void Buffer::Serialise(Buffer& target) const
{
    // The size is saved before writing because target may be this same buffer, and the first
    // LoadData would then change m_size.
    const uint32_t size = m_size;
    target.LoadData(sizeof size, &size);
    target.LoadData(size, m_data);
}

// The four size bytes are consumed before the check, so a refused size leaves the source's
// position just after them. This buffer's content is still unchanged at that point.
void Buffer::Deserialise(const Buffer& source)
{
    uint32_t size = 0;
    source.ReadData(sizeof size, &size);
    // Refuse a corrupt size before allocating for it.
    if (size > source.GetRemainingReadSize())
        throw InvalidIndex(MyString("ReadData"), MyString("invalid read size"));
    EnsureCapacity(size);
    source.ReadData(size, m_data);
    m_size = size;
    m_readPosition = 0;
}
