#pragma once

#include "Utilities/MyString.h"

// Byte-for-byte recoding of a text through a caller's table.
class MyStringConverter {
public:
    MyStringConverter() = delete;

    // The text re-encoded in ISO-8859-1, then every byte b up to the first zero byte replaced
    // by table[b] (b taken as 0 to 255), so `table` must have 256 entries. A text holding a
    // character ISO-8859-1 lacks (the euro sign, curly quotes...) gives the empty text.
    static MyString Convert(const MyString& text, const char* const table);
};
