#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// The one converter between the program's 8-bit text (Windows-1252 bytes, whatever the C
// library's locale says) and Unicode. Every byte has a code point: the five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of
// the same value, so any byte string survives a round trip through Unicode unchanged.
// Zero bytes and U+0000 are converted like any other character; callers that want C-string
// semantics cut at the first zero themselves. Stateless and safe to call from any thread.
namespace CodePage {

// The code point of a Windows-1252 byte.
char32_t ToUnicode(unsigned char byte);

// The Windows-1252 byte of `codePoint` into `byte`; false (and `byte` untouched) when the
// code page has no such character.
bool FromUnicode(char32_t codePoint, unsigned char& byte);

// Windows-1252 bytes to a toolkit string.
wxString ToWxString(std::string_view bytes);

// A toolkit string to Windows-1252 bytes. False, with `bytes` cleared, when a character
// cannot be represented.
bool FromWxString(const wxString& text, std::string& bytes);

// Windows-1252 bytes to UTF-8.
std::string ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of `codePoint` (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t codePoint, std::string& out);

// Whether `utf8` is well-formed UTF-8 (as FromUtf8 reads it), whatever its characters.
bool IsUtf8(std::string_view utf8);

// UTF-8 to Windows-1252 bytes. False, with `bytes` cleared, for input that is not well-formed
// UTF-8 (overlong forms, surrogates, code points above U+10FFFF, truncated sequences) or that
// holds a character the code page cannot represent.
bool FromUtf8(std::string_view utf8, std::string& bytes);

// Windows-1252 bytes to ISO-8859-1. False, with `latin1` cleared, when a character has no
// ISO-8859-1 byte (the euro sign, curly quotes and the other characters of 0x80 to 0x9F).
bool ToLatin1(std::string_view bytes, std::string& latin1);

// ISO-8859-1 to Windows-1252 bytes. False, with `bytes` cleared, when the input holds one of
// the C1 controls that Windows-1252 uses for printable characters (0x80 to 0x9F except the
// five undefined bytes).
bool FromLatin1(std::string_view latin1, std::string& bytes);

}  // namespace CodePage
