#pragma once

#include <string_view>

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// Text recodings and cutting used by the zip utility, the exception log and others.
class MyStringUtility {
public:
    MyStringUtility() = delete;

    // The text with each character replaced by its code-page-437 byte (the default character
    // set of zip entry names); characters code page 437 lacks, the euro sign among them,
    // become '?'. Same length as `text`.
    static MyString ToCP437(const MyString& text);

    // The pieces of `text` (read as a C string) between occurrences of `separator`, in order.
    // Empty pieces are kept: "a,,b" gives three pieces, the empty text one empty piece, a text
    // without the separator itself. A zero separator never occurs (the text ends before it).
    static MyArray<MyString> Tokenize(const MyString& text, char separator);

    // A text holding exactly `bytes`, which must hold no zero byte.
    static MyString FromBytes(std::string_view bytes);

    // The text as HTML character data: every "&", "<" and ">" (and with `quotes` every '"')
    // replaced by its entity, nothing else changed; an entity already there is escaped again.
    static MyString EscapeHtml(const MyString& text, bool quotes = false);

private:
    // 65,536 bytes, one per code point of the Basic Multilingual Plane: the code-page-437 byte
    // of that character, or '?'. Built once, on first use; safe against a concurrent first call.
    static const unsigned char* GetCP437ConversionTable();
};
