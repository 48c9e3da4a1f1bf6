#include "Utilities/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"
#include "ValueTestSupport.h"

namespace {

using testvalues::BufferOf;
using testvalues::StringOf;
using testvalues::Text;

struct EncodeCase {
    std::string bytes;
    const char* text;
};

class Base64Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Base64Encode, PadsToWholeGroups)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(Text(Base64::Encode(BufferOf(c.bytes))), c.text);
    EXPECT_EQ(StringOf(Base64::Decode(MyString("%s", c.text))), c.bytes);
}

// RFC 4648's vectors, and bytes that use the last two alphabet characters.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Encode, ::testing::Values(
    EncodeCase{"", ""},
    EncodeCase{"f", "Zg=="},
    EncodeCase{"fo", "Zm8="},
    EncodeCase{"foo", "Zm9v"},
    EncodeCase{"foob", "Zm9vYg=="},
    EncodeCase{"fooba", "Zm9vYmE="},
    EncodeCase{"foobar", "Zm9vYmFy"},
    EncodeCase{std::string("\xFB\xFF\x00", 3), "+/8A"},
    EncodeCase{std::string("\x00\xAB", 2), "AKs="}));

struct DecodeCase {
    const char* text;
    std::string bytes;
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, KeepsTheWellFormedPrefix)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(StringOf(Base64::Decode(MyString("%s", c.text))), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64Decode, ::testing::Values(
    DecodeCase{"", ""},
    DecodeCase{"Zm9vYmE", "fooba"},         // padding is never required
    DecodeCase{"Zm9vYg", "foob"},           // two leftover characters: one byte
    DecodeCase{"Zm9vY", "foo"},             // one leftover character: nothing
    DecodeCase{"Zm9v\nYmFy", "foo"},        // a line break ends the decoding
    DecodeCase{"Zm9v YmFy", "foo"},
    DecodeCase{"Zm9v\r\n", "foo"},
    DecodeCase{"Zm=9vYmFy", "f"},           // a "=" in the middle ends it too
    DecodeCase{"Zm9-YmFy", "fo"},           // the URL-safe alphabet is not read
    DecodeCase{"Zm9_YmFy", "fo"},
    DecodeCase{" Zm9v", ""},
    DecodeCase{"\xC3\xA9Zm9v", ""},         // bytes above 0x7F are not in the alphabet
    DecodeCase{"====", ""}));

TEST(Base64Strings, EncodeStrAndDecodeStr)
{
    EXPECT_EQ(Text(Base64::EncodeStr(MyString("foobar"))), "Zm9vYmFy");
    EXPECT_EQ(Text(Base64::DecodeStr(MyString("Zm9vYmFy"))), "foobar");
    // A zero byte ends the text form of the decoded bytes.
    const MyString encoded = Base64::Encode(BufferOf(std::string("ab\0cd", 5)));
    EXPECT_EQ(Text(Base64::DecodeStr(encoded)), "ab");
}

TEST(Base64RoundTrip, EveryByteValueAndLength)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    for (size_t length = 0; length <= all.size(); length += (length < 8 ? 1 : 37)) {
        const std::string bytes = all.substr(all.size() - length);
        const MyString text = Base64::Encode(BufferOf(bytes));
        EXPECT_EQ(text.Size(), 4 * ((length + 2) / 3));
        EXPECT_EQ(StringOf(Base64::Decode(text)), bytes) << "length " << length;
    }
}

}  // namespace
