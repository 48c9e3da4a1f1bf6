#include "Utilities/CodePage.h"

#include <cstdint>

namespace CodePage {

namespace {

// 0x80 to 0x9F; everything else is ISO-8859-1. The undefined bytes keep their C1 code point.
constexpr char32_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one well-formed UTF-8 sequence at `pos`, advancing it; false for anything else.
bool DecodeUtf8(std::string_view utf8, size_t& pos, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    size_t extra;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1; minimum = 0x80; cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2; minimum = 0x800; cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3; minimum = 0x10000; cp = lead & 0x07;
    } else {
        return false;
    }
    if (utf8.size() - pos <= extra)
        return false;
    for (size_t i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(utf8[pos + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    pos += extra + 1;
    return true;
}

bool AppendByte(char32_t cp, std::string& bytes)
{
    unsigned char byte;
    if (!FromUnicode(cp, byte))
        return false;
    bytes += static_cast<char>(byte);
    return true;
}

}  // namespace

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t ToUnicode(unsigned char byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? kHighBlock[byte - 0x80] : byte;
}

bool FromUnicode(char32_t codePoint, unsigned char& byte)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighBlock[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

wxString ToWxString(std::string_view bytes)
{
    wxString text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text += wxUniChar(static_cast<wxUint32>(ToUnicode(static_cast<unsigned char>(c))));
    return text;
}

bool FromWxString(const wxString& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        if (!AppendByte(static_cast<char32_t>((*it).GetValue()), bytes)) {
            bytes.clear();
            return false;
        }
    }
    return true;
}

std::string ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // ASCII is the same in both: taken in runs.
        size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80)
            ++end;
        if (end > i) {
            utf8.append(bytes.data() + i, end - i);
            i = end;
            continue;
        }
        AppendUtf8(ToUnicode(static_cast<unsigned char>(bytes[i++])), utf8);
    }
    return utf8;
}

bool IsUtf8(std::string_view utf8)
{
    size_t pos = 0;
    char32_t cp;
    while (pos < utf8.size())
        if (!DecodeUtf8(utf8, pos, cp))
            return false;
    return true;
}

bool FromUtf8(std::string_view utf8, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t end = pos;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
            ++end;
        if (end > pos) {
            bytes.append(utf8.data() + pos, end - pos);
            pos = end;
            continue;
        }
        char32_t cp;
        if (!DecodeUtf8(utf8, pos, cp) || !AppendByte(cp, bytes)) {
            bytes.clear();
            return false;
        }
    }
    return true;
}

bool ToLatin1(std::string_view bytes, std::string& latin1)
{
    latin1.clear();
    latin1.reserve(bytes.size());
    for (char c : bytes) {
        const char32_t cp = ToUnicode(static_cast<unsigned char>(c));
        if (cp > 0xFF) {
            latin1.clear();
            return false;
        }
        latin1 += static_cast<char>(cp);
    }
    return true;
}

bool FromLatin1(std::string_view latin1, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(latin1.size());
    for (char c : latin1) {
        if (!AppendByte(static_cast<unsigned char>(c), bytes)) {
            bytes.clear();
            return false;
        }
    }
    return true;
}

}  // namespace CodePage
