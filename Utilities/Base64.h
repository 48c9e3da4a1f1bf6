#pragma once

class Buffer;
class MyString;

// Bytes to printable text and back with the standard alphabet ("A-Z a-z 0-9 + /", padding
// "="), without line breaks. Stateless; nothing raises an exception of its own.
class Base64 {
public:
    Base64() = delete;

    // 4 x ceil(n / 3) characters for n bytes; the empty buffer gives the empty text.
    static MyString Encode(const Buffer& bytes);
    // The bytes of the well-formed prefix of `text`: decoding stops at the first "=" or
    // character outside the alphabet (a line break, a blank, "-" or "_" included). A trailing
    // group of k characters (k = 2 or 3) gives k - 1 bytes; a single one gives none. Padding
    // is never required.
    static Buffer Decode(const MyString& text);
    // `Encode` of the string's bytes.
    static MyString EncodeStr(const MyString& text);
    // `Decode`, then the bytes up to the first zero byte as text (`Buffer::ToString`).
    static MyString DecodeStr(const MyString& text);
};
