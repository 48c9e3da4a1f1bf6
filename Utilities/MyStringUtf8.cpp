/*
 * Keeps the text in Windows-1252 and converts it only at the database boundary. Reading decodes
 * UTF-8 into the held text; writing encodes the held text first and then leaves the quoting to
 * MyString.
 */
#include "Utilities/MyStringUtf8.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Utilities/CodePage.h"

namespace {

// A MyString holding exactly `bytes` (which hold no zero byte).
MyString FromBytes(std::string_view bytes)
{
    MyString text;
    char* characters = text.Allocate(static_cast<uint32_t>(bytes.size()));
    std::memcpy(characters, bytes.data(), bytes.size());
    characters[bytes.size()] = '\0';
    return text;
}

}  // namespace

MyStringUtf8 MyStringUtf8::FromString(const MyString& text)
{
    MyStringUtf8 result;
    result.m_text = text;
    return result;
}

MyStringUtf8 MyStringUtf8::FromWxString(const wxString& text) { return FromString(MyString(text)); }

void MyStringUtf8::FromDbString(const MyString& dbText, DatabaseType_t type)
{
    std::string bytes;
    // The explicit size hands over every byte of dbText. Clearing on failure makes the result
    // empty whatever the decoder left behind.
    if (!CodePage::FromUtf8(std::string_view(dbText.GetCString(), dbText.Size()), bytes))
        bytes.clear();
    // MyString texts end at their first zero byte.
    m_text = FromBytes(std::string_view(bytes.c_str()));
}

MyStringUtf8 MyStringUtf8::GetFromDbString(const MyString& dbText, DatabaseType_t type)
{
    MyStringUtf8 result;
    result.FromDbString(dbText, type);
    return result;
}

MyString MyStringUtf8::ToUtf8Bytes() const
{
    return FromBytes(CodePage::ToUtf8(std::string_view(m_text.GetCString())));
}

// Quoting can follow the encoding because every byte of a multi-byte UTF-8 character is 0x80 or
// above, so doubling an ASCII quote cannot split one.
MyString MyStringUtf8::ToDbString(DatabaseType_t type) const { return ToUtf8Bytes().ToDbString(type); }

MyString MyStringUtf8::ToDbSearchString(DatabaseType_t type, bool anchoredAtStart, bool anchoredAtEnd) const
{
    return ToUtf8Bytes().ToDbSearchString(type, anchoredAtStart, anchoredAtEnd);
}
