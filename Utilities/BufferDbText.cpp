#include "Utilities/BufferDbText.h"

#include <algorithm>

#include "Utilities/MyString.h"

namespace {

// 0 to 15 for a hex digit of either case, -1 for any other byte.
struct HexDigits {
    int8_t value[256];
    constexpr HexDigits() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? int8_t(c - '0')
                       : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                       : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                              : int8_t(-1);
    }
};
constexpr HexDigits kHex;

int8_t HexValue(char c)
{
    return kHex.value[static_cast<unsigned char>(c)];
}

}  // namespace

uint32_t CheckHexLiteral(const char* text, uint32_t length)
{
    // The literal SQLite's QUOTE() gives for a blob: X'<hex digits>'.
    if (length < 3 || length % 2 == 0)
        throw Buffer::StringConversionError(
            MyString("Buffer::operator="),
            MyString("Buffer::operator= : string has invalid size : %d (%s)", int(length), text));
    // Checked before anything is written, so that a damaged value is reported rather than
    // turned into other bytes.
    bool wellFormed = (text[0] == 'X' || text[0] == 'x') && text[1] == '\'' && text[length - 1] == '\'';
    for (uint32_t i = 2; wellFormed && i < length - 1; ++i)
        wellFormed = HexValue(text[i]) >= 0;
    if (!wellFormed)
        throw Buffer::StringConversionError(
            MyString("Buffer::operator="),
            MyString("Buffer::operator= : string is not a hexadecimal literal (%s)", text));
    return (length - 3) / 2;
}

void DecodeHexLiteral(const char* text, uint32_t size, uint8_t* out)
{
    const char* digits = text + 2;
    for (uint32_t i = 0; i < size; ++i)
        out[i] = uint8_t(16 * HexValue(digits[2 * i]) + HexValue(digits[2 * i + 1]));
}

Buffer BufferFromDbText(const char* text, uint32_t length, DatabaseType_t type)
{
    if (length == 0 || (type != SQLITE_STATEMENT && type != UNQUOTED_VALUE))
        return Buffer::GetFromDbString(MyString::OfBytes(text, length), type);
    const uint32_t size = CheckHexLiteral(text, length);
    // The storage GetFromDbString gives: its default room, or exactly the bytes.
    Buffer bytes(std::max<uint32_t>(size, 100));
    uint8_t chunk[512];
    for (uint32_t done = 0; done < size;) {
        const uint32_t count = std::min<uint32_t>(size - done, sizeof chunk);
        DecodeHexLiteral(text + 2 * done, count, chunk);
        bytes.PushPod(count, chunk);
        done += count;
    }
    return bytes;
}
