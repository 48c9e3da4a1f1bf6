#pragma once

#include <wx/string.h>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyString.h"

// A text whose database forms are UTF-8. The held text is an ordinary MyString (Windows-1252
// bytes); only ToDbString, ToDbSearchString and FromDbString see UTF-8. Copies share the held
// text as MyString copies do.
class MyStringUtf8 {
public:
    using compare_t = MyString::compare_t;

    MyStringUtf8() = default;
    MyStringUtf8(const MyStringUtf8&) = default;
    MyStringUtf8(MyStringUtf8&&) = default;
    MyStringUtf8& operator=(const MyStringUtf8&) = default;
    MyStringUtf8& operator=(MyStringUtf8&&) = default;
    ~MyStringUtf8() = default;

    static MyStringUtf8 FromString(const MyString& text);
    // Through MyString's conversion: a string Windows-1252 cannot hold gives the empty text.
    static MyStringUtf8 FromWxString(const wxString& text);

    MyString ToString() const { return m_text; }
    wxString ToWxString() const { return wxString(m_text); }

    bool operator==(const MyStringUtf8& other) const { return m_text == other.m_text; }
    bool operator!=(const MyStringUtf8& other) const { return m_text != other.m_text; }
    compare_t Compare(const MyStringUtf8& other, bool caseSensitive) const
    {
        return m_text.Compare(other.m_text, caseSensitive);
    }

    // Reads `dbText` (all of its bytes) as UTF-8; the kind is not used. Text that is not
    // well-formed UTF-8, or that holds a character Windows-1252 cannot hold, gives the empty
    // text.
    void FromDbString(const MyString& dbText, DatabaseType_t type);
    static MyStringUtf8 GetFromDbString(const MyString& dbText, DatabaseType_t type);
    // The UTF-8 bytes of the text, quoted by MyString::ToDbString / ToDbSearchString.
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type, bool anchoredAtStart, bool anchoredAtEnd) const;

private:
    MyString ToUtf8Bytes() const;

    MyString m_text;
};
