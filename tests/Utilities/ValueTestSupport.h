#pragma once

// Shared by the utility test programs: byte-exact conversions between the tests' std:: forms
// and Buffer / MyString, so that expected values can be written out as plain bytes, and the
// check of a raised MyException.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace testvalues {

using Bytes = std::vector<uint8_t>;

// A buffer holding exactly `bytes` (a Bytes, a braced list of them, or a std::string).
template <typename Container = Bytes>
Buffer BufferOf(const Container& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

// For text literals: their bytes up to the NUL.
inline Buffer BufferOf(const char* bytes)
{
    return BufferOf(std::string(bytes));
}

// The whole content of `buffer`, whatever its read position.
inline Bytes ContentOf(const Buffer& buffer)
{
    return Bytes(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
}

inline std::string StringOf(const Buffer& buffer)
{
    return std::string(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
}

// The bytes of `text`, embedded NULs included.
inline std::string Text(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// A MyString holding exactly these bytes, embedded NULs included.
inline MyString MyStringOf(const std::string& bytes)
{
    MyString text;
    char* characters = text.Allocate(static_cast<uint32_t>(bytes.size()));
    bytes.copy(characters, bytes.size());
    characters[bytes.size()] = '\0';
    return text;
}

// A MyString of `text` up to its first NUL (through the formatting constructor).
inline MyString M(const std::string& text)
{
    return MyString("%s", text.c_str());
}

// `text` for test names and failure messages: ASCII kept, other bytes shown as \xNN.
inline std::string Printable(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Runs `call` and checks that it raises `E` with this class text, operation and message.
template <typename E>
void ExpectRaises(const std::function<void()>& call, const char* className, const char* operation,
                  const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "nothing raised; expected " << operation << ": " << message;
    } catch (const E& e) {
        EXPECT_EQ(Text(e.GetClassName()), className);
        EXPECT_EQ(Text(e.GetFunctionName()), operation);
        EXPECT_EQ(Text(e.GetDescription()), message);
    }
}

}  // namespace testvalues
