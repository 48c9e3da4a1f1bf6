/*
 * Converts bytes to Base64 text and back, keeping no state between calls. Encoding picks
 * characters from one alphabet string, and decoding looks them up in a table derived from that
 * string at compile time, so both directions agree. Each direction handles whole groups of three
 * bytes and four characters in a loop, then the incomplete last group apart. The string variants
 * delegate to the buffer ones.
 */
#include "Utilities/Base64.h"

#include <algorithm>
#include <array>
#include <new>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t NOT_IN_ALPHABET = -1;

// Index of every byte in the alphabet, or NOT_IN_ALPHABET ("=" included).
constexpr std::array<int8_t, 256> BuildIndexTable()
{
    std::array<int8_t, 256> table{};
    table.fill(NOT_IN_ALPHABET);
    for (int8_t i = 0; i < 64; ++i)
        table[uint8_t(ALPHABET[i])] = i;
    return table;
}

constexpr std::array<int8_t, 256> INDEX = BuildIndexTable();

}  // namespace

MyString Base64::Encode(const Buffer& bytes)
{
    const uint32_t size = bytes.GetSize();
    const uint8_t* data = bytes.GetDataPtr();
    // Computed in 64 bits, since adding 2 to a size near the 32-bit limit would wrap. 5 bytes give
    // 4 * (7 / 3) = 8 characters.
    const uint64_t length = 4 * ((uint64_t(size) + 2) / 3);
    if (length > UINT32_MAX)
        throw std::bad_alloc();

    MyString text;
    char* out = text.Allocate(uint32_t(length));
    uint32_t i = 0;
    // The length check above also bounds size, so i + 3 cannot wrap here.
    for (; i + 3 <= size; i += 3) {
        const uint8_t b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        *out++ = ALPHABET[b0 >> 2];
        *out++ = ALPHABET[((b0 & 3) << 4) + (b1 >> 4)];
        *out++ = ALPHABET[((b1 & 15) << 2) + (b2 >> 6)];
        *out++ = ALPHABET[b2 & 63];
    }
    // 0, 1 or 2 bytes are left. The single byte 0x4D gives indexes 19 and 16, hence "TQ==".
    const uint32_t remaining = size - i;
    if (remaining != 0) {
        // The group is completed with zero bytes; only remaining + 1 characters are kept.
        const uint8_t b0 = data[i];
        const uint8_t b1 = remaining == 2 ? data[i + 1] : 0;
        *out++ = ALPHABET[b0 >> 2];
        *out++ = ALPHABET[((b0 & 3) << 4) + (b1 >> 4)];
        *out++ = remaining == 2 ? ALPHABET[(b1 & 15) << 2] : '=';
        *out++ = '=';
    }
    *out = '\0';
    return text;
}

Buffer Base64::Decode(const MyString& text)
{
    const uint32_t length = text.Size();
    const char* characters = text.GetCString();
    // Reserved once, so the result never grows while decoding.
    Buffer bytes(uint32_t(std::min<uint64_t>((4 * uint64_t(length)) / 3 + 103, UINT32_MAX)));

    uint8_t group[4];
    uint32_t gathered = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // The cast matters where char is signed: a byte above 127 would otherwise index before the
        // table.
        const int8_t index = INDEX[uint8_t(characters[i])];
        if (index == NOT_IN_ALPHABET)
            break;
        group[gathered++] = uint8_t(index);
        if (gathered == 4) {
            const uint8_t decoded[3] = {
                uint8_t((group[0] << 2) + ((group[1] & 0x30) >> 4)),
                uint8_t(((group[1] & 15) << 4) + ((group[2] & 0x3C) >> 2)),
                uint8_t(((group[2] & 3) << 6) + group[3]),
            };
            bytes.PushPod(3, decoded);
            gathered = 0;
        }
    }
    // For "TQ==" the loop stops at "=" with 19 and 16 gathered; (19 << 2) + 1 restores 0x4D, and
    // only that byte is pushed.
    if (gathered > 1) {
        // A partial group of k characters gives k - 1 bytes; one character gives none.
        std::fill(group + gathered, group + 4, uint8_t(0));
        const uint8_t decoded[2] = {
            uint8_t((group[0] << 2) + ((group[1] & 0x30) >> 4)),
            uint8_t(((group[1] & 15) << 4) + ((group[2] & 0x3C) >> 2)),
        };
        bytes.PushPod(gathered - 1, decoded);
    }
    return bytes;
}

MyString Base64::EncodeStr(const MyString& text)
{
    return Encode(Buffer(text));
}

MyString Base64::DecodeStr(const MyString& text)
{
    return Decode(text).ToString();
}
