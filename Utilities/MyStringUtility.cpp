/*
 * Recodes, splits and escapes texts, building each result separately while the input stays
 * unchanged. The code page 437 recoding goes from a Windows-1252 byte to its code point and from
 * there through a large lookup table, which is derived once from the 128-entry list and then
 * shared by later calls. Code that writes into the buffer from Allocate must set the terminating
 * zero itself.
 */
#include "Utilities/MyStringUtility.h"

#include <array>
#include <cstring>
#include <string>

#include "Utilities/CodePage.h"

namespace {

// The Unicode characters of code page 437's bytes 0x80 to 0xFF, in byte order. Bytes 0x00 to
// 0x7F are the code points of the same value.
constexpr char16_t CP437_HIGH_HALF[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

using Cp437Table = std::array<unsigned char, 0x10000>;

// Inverts the byte-to-character list. The '?' fill comes first, so code points that neither loop
// assigns keep it. For example, byte 0x80 reads list entry 0, which is 0x00C7, so table[0x00C7]
// becomes 0x80.
Cp437Table BuildCp437Table()
{
    Cp437Table table;
    table.fill('?');
    for (unsigned byte = 0; byte < 0x80; ++byte)
        table[byte] = static_cast<unsigned char>(byte);
    for (unsigned byte = 0x80; byte < 0x100; ++byte)
        table[CP437_HIGH_HALF[byte - 0x80]] = static_cast<unsigned char>(byte);
    return table;
}

}  // namespace

const unsigned char* MyStringUtility::GetCP437ConversionTable()
{
    // Initialised once under the language's guard: a concurrent first call waits for it.
    static const Cp437Table table = BuildCp437Table();
    return table.data();
}

MyString MyStringUtility::ToCP437(const MyString& text)
{
    const unsigned char* table = GetCP437ConversionTable();
    MyString result;
    const uint32_t length = text.Size();
    char* characters = result.Allocate(length);
    const char* source = text.GetCString();
    for (uint32_t i = 0; i < length; ++i) {
        const char32_t codePoint = CodePage::ToUnicode(static_cast<unsigned char>(source[i]));
        // The table ends at 0xFFFF, so the bound check keeps a larger code point from reading past
        // it. The euro sign is U+20AC, which the list does not hold, so it comes out as '?'.
        characters[i] = static_cast<char>(codePoint < 0x10000 ? table[codePoint] : '?');
    }
    characters[length] = '\0';
    return result;
}

MyArray<MyString> MyStringUtility::Tokenize(const MyString& text, char separator)
{
    MyArray<MyString> pieces(50);
    const char* rest = text.GetCString();
    size_t restLength = std::strlen(rest);
    // For "a,,b" and ',' restLength runs 4, 2, 1 and the pieces are "a", "" and "b". The piece is
    // added before the exit test, so the text after the last separator is kept too.
    for (;;) {
        const char* found = static_cast<const char*>(std::memchr(rest, separator, restLength));
        const size_t pieceLength = found != nullptr ? static_cast<size_t>(found - rest) : restLength;
        MyString piece;
        char* characters = piece.Allocate(static_cast<uint32_t>(pieceLength));
        std::memcpy(characters, rest, pieceLength);
        characters[pieceLength] = '\0';
        pieces.AddElement(piece);
        if (found == nullptr)
            return pieces;
        rest = found + 1;
        // Takes off the piece and its separator. After a trailing separator this reaches 0, and
        // the next pass adds one empty piece and returns.
        restLength -= pieceLength + 1;
    }
}

MyString MyStringUtility::FromBytes(std::string_view bytes)
{
    MyString text;
    char* characters = text.Allocate(static_cast<uint32_t>(bytes.size()));
    std::memcpy(characters, bytes.data(), bytes.size());
    characters[bytes.size()] = '\0';
    return text;
}

MyString MyStringUtility::EscapeHtml(const MyString& text, bool quotes)
{
    std::string out;
    out.reserve(text.Size());
    const char* bytes = text.GetCString();
    for (uint32_t i = 0; i < text.Size(); ++i) {
        // Only source bytes are examined, never the output, so the '&' of an inserted entity is
        // not escaped again: "a<b" becomes "a&lt;b".
        switch (bytes[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            out += quotes ? "&quot;" : "\"";
            break;
        default: out += bytes[i];
        }
    }
    return MyString::OfBytes(out.data(), static_cast<uint32_t>(out.size()));
}
