/*
 * Checks the conversions between Windows-1252 bytes and Unicode code points, wxString, UTF-8 and
 * Latin-1. Single characters are tried first, then whole texts in both directions, then input that
 * has to be refused. The conversions that can fail return a bool and deliver through a reference.
 * On refusal the text forms clear their output, while FromUnicode leaves its byte untouched.
 */
#include "Utilities/CodePage.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The result starts with a zero byte, so any conversion that stops at a zero would lose the whole
// text.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

struct MappingCase {
    unsigned char byte;
    char32_t codePoint;
};

// The casts make the stream print numbers; an unsigned char would otherwise go out as a character.
void PrintTo(const MappingCase& c, std::ostream* os)
{
    *os << std::hex << "0x" << static_cast<int>(c.byte) << " U+" << static_cast<uint32_t>(c.codePoint);
}

class CodePageMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CodePageMappingTest, MapsBothWays)
{
    const MappingCase& c = GetParam();
    EXPECT_EQ(CodePage::ToUnicode(c.byte), c.codePoint);
    unsigned char byte = 0;
    ASSERT_TRUE(CodePage::FromUnicode(c.codePoint, byte));
    EXPECT_EQ(byte, c.byte);
}

// ASCII and the bytes from 0xA0 up equal their code points. Only 0x80 to 0x9F differ, apart from
// the five undefined bytes.
INSTANTIATE_TEST_SUITE_P(Windows1252, CodePageMappingTest, ::testing::Values(
    MappingCase{0x41, U'A'},
    MappingCase{0x80, 0x20AC},  // euro sign
    MappingCase{0x8A, 0x0160},
    MappingCase{0x92, 0x2019},
    MappingCase{0x9F, 0x0178},
    MappingCase{0x81, 0x0081},  // the five undefined bytes keep their C1 code point
    MappingCase{0x8D, 0x008D},
    MappingCase{0x8F, 0x008F},
    MappingCase{0x90, 0x0090},
    MappingCase{0x9D, 0x009D},
    MappingCase{0xA0, 0x00A0},
    MappingCase{0xE9, 0x00E9},
    MappingCase{0xFF, 0x00FF}
));

TEST(CodePage, EveryByteRoundTrips)
{
    const std::string bytes = AllBytes();
    for (int b = 0; b < 256; ++b) {
        unsigned char back = 0;
        // A round trip for all 256 values also proves that no two bytes share a code point.
        ASSERT_TRUE(CodePage::FromUnicode(CodePage::ToUnicode(static_cast<unsigned char>(b)), back)) << b;
        EXPECT_EQ(back, b);
    }

    std::string viaWx;
    ASSERT_TRUE(CodePage::FromWxString(CodePage::ToWxString(bytes), viaWx));
    EXPECT_EQ(viaWx, bytes);

    std::string viaUtf8;
    ASSERT_TRUE(CodePage::FromUtf8(CodePage::ToUtf8(bytes), viaUtf8));
    EXPECT_EQ(viaUtf8, bytes);
}

TEST(CodePage, RefusesCharactersOutsideTheCodePage)
{
    // U+0080 and U+009F are refused because their bytes already stand for U+20AC and U+0178. The
    // value 0x55 is a marker that must survive each refusal.
    unsigned char byte = 0x55;
    for (char32_t cp : {char32_t{0x0080}, char32_t{0x009F}, char32_t{0x0100}, char32_t{0xFFFD},
                        char32_t{0x1F600}}) {
        EXPECT_FALSE(CodePage::FromUnicode(cp, byte)) << std::hex << static_cast<uint32_t>(cp);
        EXPECT_EQ(byte, 0x55);
    }

    // The last character is U+0100, which has no byte. The characters before it could be
    // converted, yet no partial result may remain.
    std::string bytes = "stale";
    EXPECT_FALSE(CodePage::FromWxString(wxString::FromUTF8("caf\xC3\xA9 \xC4\x80"), bytes));
    EXPECT_TRUE(bytes.empty());
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    bool valid;
    std::string bytes;
    // The default copies valid, so this member has to be declared after it. Only the
    // Unrepresentable case sets it separately, since U+0100 is correct UTF-8 that the code page
    // cannot hold.
    bool wellFormed = valid;  // IsUtf8, whatever the code page holds
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class CodePageUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(CodePageUtf8Test, DecodesOnlyWellFormedRepresentableText)
{
    const Utf8Case& c = GetParam();
    std::string bytes = "stale";
    EXPECT_EQ(CodePage::FromUtf8(c.utf8, bytes), c.valid);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(CodePage::IsUtf8(c.utf8), c.wellFormed);
}

// The malformed cases each break one rule: 0xE0 0x80 0xA9 is a long spelling of U+0029, 0xED 0xA0
// 0x80 encodes the surrogate U+D800, and 0xF4 0x90 0x80 0x80 would be U+110000. The names become
// test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageUtf8Test, ::testing::Values(
    Utf8Case{"Ascii", "abc", true, "abc"},
    Utf8Case{"Empty", "", true, ""},
    Utf8Case{"TwoByte", "caf\xC3\xA9", true, "caf\xE9"},
    Utf8Case{"Euro", "\xE2\x82\xAC", true, "\x80"},
    Utf8Case{"EmbeddedZero", std::string("a\0b", 3), true, std::string("a\0b", 3)},
    Utf8Case{"Unrepresentable", "\xC4\x80", false, "", true},
    Utf8Case{"Latin1Byte", "caf\xE9", false, ""},
    Utf8Case{"Truncated", "\xC3", false, ""},
    Utf8Case{"LoneContinuation", "\x80", false, ""},
    Utf8Case{"OverlongZero", "\xC0\x80", false, ""},
    Utf8Case{"OverlongThreeByte", "\xE0\x80\xA9", false, ""},
    Utf8Case{"Surrogate", "\xED\xA0\x80", false, ""},
    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", false, ""},
    Utf8Case{"BadLead", "\xF8\x88\x80\x80\x80", false, ""}
), [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(CodePage, EncodesUtf8)
{
    EXPECT_EQ(CodePage::ToUtf8("caf\xE9 \x80\x99"), "caf\xC3\xA9 \xE2\x82\xAC\xE2\x84\xA2");
}

TEST(CodePage, Latin1HoldsOnlyItsOwnRepertoire)
{
    std::string out = "stale";
    // Byte 0x81 keeps its C1 code point U+0081, which Latin-1 also has, so it passes unchanged.
    EXPECT_TRUE(CodePage::ToLatin1("caf\xE9\x81", out));
    EXPECT_EQ(out, "caf\xE9\x81");
    EXPECT_FALSE(CodePage::ToLatin1("5 \x80", out));  // euro sign
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(CodePage::FromLatin1("caf\xE9\x8D", out));
    EXPECT_EQ(out, "caf\xE9\x8D");
    EXPECT_FALSE(CodePage::FromLatin1("\x80", out));  // a C1 control Windows-1252 spends on the euro
    EXPECT_TRUE(out.empty());
}

}  // namespace
