/*
 * Checks the helpers that split, escape and recode 8-bit texts, and the UTF-8 text class used for
 * database values. Inputs are byte strings that MyStringOf turns into MyString, and Text turns
 * results back for comparison with the expected bytes. The 8-bit texts follow Windows-1252, so
 * 0xE9 is an accented e and 0x80 the euro sign. A character without a counterpart is handled in
 * two ways: ToCP437 puts a question mark in its place, while table recoding and UTF-8 reading give
 * an empty text.
 */
#include <iconv.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/CodePage.h"
#include "Utilities/MyStringConverter.h"
#include "Utilities/MyStringUtf8.h"
#include "Utilities/MyStringUtility.h"
#include "ValueTestSupport.h"

namespace {

using testvalues::MyStringOf;
using testvalues::Text;

// ---- Tokenize -------------------------------------------------------------------------

struct TokenizeCase {
    std::string text;
    char separator;
    std::vector<std::string> pieces;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TokenizeCase; failures then show the input in place of a byte dump.
void PrintTo(const TokenizeCase& c, std::ostream* os) { *os << '"' << c.text << "\" at '" << c.separator << "'"; }

class TokenizeTest : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(TokenizeTest, KeepsEmptyPieces)
{
    const TokenizeCase& c = GetParam();
    const MyArray<MyString> pieces = MyStringUtility::Tokenize(MyStringOf(c.text), c.separator);
    std::vector<std::string> got;
    // Copying the pieces into a vector lets one comparison check both their number and their
    // order.
    for (uint32_t i = 0; i < pieces.GetSize(); ++i)
        got.push_back(Text(pieces.GetElement(i)));
    EXPECT_EQ(got, c.pieces);
}

// A text with n separators gives n + 1 pieces: "a,,b" has two commas and gives three pieces, and
// the empty text gives one empty piece. The explicit length 5 keeps the bytes after the embedded
// zero in the input, since a plain literal would be cut there before Tokenize is reached.
INSTANTIATE_TEST_SUITE_P(Cases, TokenizeTest, ::testing::Values(
    TokenizeCase{"a,,b", ',', {"a", "", "b"}},
    TokenizeCase{"a,", ',', {"a", ""}},
    TokenizeCase{",a", ',', {"", "a"}},
    TokenizeCase{"", ',', {""}},
    TokenizeCase{"abc", ',', {"abc"}},
    TokenizeCase{",", ',', {"", ""}},
    TokenizeCase{"50%;x%s;", ';', {"50%", "x%s", ""}},    // pieces are not formats
    TokenizeCase{"ERROR:3 WARNING:2", ' ', {"ERROR:3", "WARNING:2"}},
    TokenizeCase{std::string("ab\0,c", 5), ',', {"ab"}},  // the text ends at its first zero
    TokenizeCase{"abc", '\0', {"abc"}}));                  // a zero separator never occurs

// ---- HTML escape ----------------------------------------------------------------------

TEST(EscapeHtml, EscapesTheMarkupCharactersOnly)
{
    struct EscapeCase {
        const char* text;
        const char* characterData;  // quotes left
        const char* withQuotes;
    };
    // An ampersand that escaping itself produces must not be escaped again: "<" becomes "&lt;",
    // not "&amp;lt;". An ampersand already in the input always is, even as part of an entity.
    const EscapeCase cases[] = {
        {"", "", ""},
        {"a < b && c > \"d\"", "a &lt; b &amp;&amp; c &gt; \"d\"", "a &lt; b &amp;&amp; c &gt; &quot;d&quot;"},
        {"&lt;", "&amp;lt;", "&amp;lt;"},  // an entity is escaped again
        {"caf\xE9 'x' 10 %s", "caf\xE9 'x' 10 %s", "caf\xE9 'x' 10 %s"},
    };
    for (const EscapeCase& c : cases) {
        // Without the second argument double quotes stay as they are, which suits element content;
        // passing true also turns them into &quot;, as an attribute value needs. Single quotes are
        // kept in both modes.
        EXPECT_EQ(Text(MyStringUtility::EscapeHtml(MyStringOf(c.text))), c.characterData) << c.text;
        EXPECT_EQ(Text(MyStringUtility::EscapeHtml(MyStringOf(c.text), true)), c.withQuotes) << c.text;
    }
}

// ---- Code page 437 --------------------------------------------------------------------

TEST(ToCP437, MapsAccentsAndReplacesTheRest)
{
    const MyString cafe = MyStringOf("caf\xE9");
    EXPECT_EQ(Text(MyStringUtility::ToCP437(cafe)), "caf\x82");
    // The conversion returns a new text, so its argument must still hold 0xE9 afterwards.
    EXPECT_EQ(Text(cafe), "caf\xE9");
    EXPECT_EQ(Text(MyStringUtility::ToCP437(MyStringOf("5 \x80"))), "5 ?");
    EXPECT_EQ(Text(MyStringUtility::ToCP437(MyStringOf("\xC7\xC4\xDF\xA0"))), "\x80\x8E\xE1\xFF");
    EXPECT_EQ(Text(MyStringUtility::ToCP437(MyStringOf(""))), "");
}

// Every byte of the 8-bit code page maps as the C library's own IBM437 converter maps its
// character (or to '?' when that one has no byte for it).
TEST(ToCP437, AgreesWithTheSystemConverterOnEveryByte)
{
    // UTF-32LE matches the memory layout of a char32_t on a little-endian host, so the code point
    // can be passed as raw bytes without a byte order mark.
    iconv_t converter = iconv_open("IBM437", "UTF-32LE");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string all;
    std::string expected;
    // Zero is left out because a text ends at its first zero. The result for byte b therefore
    // stands at index b - 1.
    for (int byte = 1; byte < 256; ++byte) {
        all += static_cast<char>(byte);
        char32_t codePoint = CodePage::ToUnicode(static_cast<unsigned char>(byte));
        char out[8];
        char* in = reinterpret_cast<char*>(&codePoint);
        size_t inLeft = sizeof codePoint;
        char* outPtr = out;
        size_t outLeft = sizeof out;
        // A call with null buffers returns the converter to its initial state, so a character that
        // failed does not affect the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        // The condition covers the whole "or" expression: a question mark is expected if the call
        // failed or wrote anything other than exactly one byte.
        expected += done == static_cast<size_t>(-1) || outPtr - out != 1 ? '?' : out[0];
    }
    iconv_close(converter);
    const std::string got = Text(MyStringUtility::ToCP437(MyStringOf(all)));
    // Stops the test on different lengths, because the loop below indexes both strings with the
    // same i.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(expected[i]))
            << "byte 0x" << std::hex << i + 1;
}

// ---- Table recoding -------------------------------------------------------------------

TEST(MyStringConverter, RecodesIso88591BytesThroughTheTable)
{
    char identity[256];
    char upper[256];
    for (int b = 0; b < 256; ++b) {
        identity[b] = static_cast<char>(b);
        // Lower-case ASCII letters move to upper case, for instance 'c' = 99 to 99 - 97 + 65 = 67
        // = 'C'. 0xE9 becomes 0xC9, and every other byte maps to itself.
        upper[b] = static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b == 0xE9 ? 0xC9 : b);
    }
    EXPECT_EQ(Text(MyStringConverter::Convert(MyStringOf("caf\xE9 \xFF"), identity)), "caf\xE9 \xFF");
    EXPECT_EQ(Text(MyStringConverter::Convert(MyStringOf("caf\xE9"), upper)), "CAF\xC9");
    // The euro sign and the curly quotes have no ISO-8859-1 byte: the whole text is refused.
    EXPECT_EQ(Text(MyStringConverter::Convert(MyStringOf("10 \x80"), identity)), "");
    EXPECT_EQ(Text(MyStringConverter::Convert(MyStringOf("\x93x\x94"), identity)), "");
    // An empty input gives the same result as a refused one, so a caller cannot tell the two apart
    // by the result alone.
    EXPECT_EQ(Text(MyStringConverter::Convert(MyStringOf(""), identity)), "");
}

// ---- UTF-8 database forms -------------------------------------------------------------

TEST(MyStringUtf8, WritesUtf8BytesQuotedForTheKind)
{
    const MyStringUtf8 e = MyStringUtf8::FromString(MyStringOf("\xE9"));
    EXPECT_EQ(Text(e.ToDbString(SQLITE_STATEMENT)), "'\xC3\xA9'");
    EXPECT_EQ(Text(e.ToDbString(UNQUOTED_VALUE)), "\xC3\xA9");
    const MyStringUtf8 summer = MyStringUtf8::FromString(MyStringOf("l'\xE9t\xE9 \x80"));
    // The apostrophe is doubled for the SQL literal, 0xE9 grows to two bytes and the euro sign to
    // three.
    EXPECT_EQ(Text(summer.ToDbString(POSTGRESQL_STATEMENT)), "'l''\xC3\xA9t\xC3\xA9 \xE2\x82\xAC'");
    // The search form puts a percent sign at both ends when both flags are false. UNQUOTED_VALUE
    // drops the outer quotes but still doubles the inner apostrophe.
    EXPECT_EQ(Text(summer.ToDbSearchString(UNQUOTED_VALUE, false, false)), "%l''\xC3\xA9t\xC3\xA9 \xE2\x82\xAC%");
    // Setting the first flag removes the leading percent sign only, which leaves a search for
    // texts that begin with the value.
    EXPECT_EQ(Text(summer.ToDbSearchString(SQLITE_STATEMENT, true, false)), "'l''\xC3\xA9t\xC3\xA9 \xE2\x82\xAC%'");
}

struct Utf8ReadCase {
    std::string dbText;
    std::string text;
};

class MyStringUtf8ReadTest : public ::testing::TestWithParam<Utf8ReadCase> {};

TEST_P(MyStringUtf8ReadTest, ReadsUtf8OrGivesTheEmptyText)
{
    const Utf8ReadCase& c = GetParam();
    for (DatabaseType_t kind : {SQLITE_STATEMENT, POSTGRESQL_RAW}) {
        // Starting from a non-empty text shows that a failed read replaces the old value with the
        // empty text and does not keep it.
        MyStringUtf8 value = MyStringUtf8::FromString(MyStringOf("previous"));
        value.FromDbString(MyStringOf(c.dbText), kind);
        EXPECT_EQ(Text(value.ToString()), c.text);
        EXPECT_EQ(Text(MyStringUtf8::GetFromDbString(MyStringOf(c.dbText), kind).ToString()), c.text);
    }
}

// The last four inputs fail for different reasons. 0xE9 alone announces a three-byte sequence that
// never follows, and 0xC0 0xAF spells a slash in two bytes. The final one is well-formed, but its
// character U+4E2D has no byte.
INSTANTIATE_TEST_SUITE_P(Cases, MyStringUtf8ReadTest, ::testing::Values(
    Utf8ReadCase{"\xC3\xA9", "\xE9"},
    Utf8ReadCase{"\xE2\x82\xAC 5", "\x80 5"},
    Utf8ReadCase{"plain", "plain"},
    Utf8ReadCase{"", ""},
    Utf8ReadCase{"\xE9", ""},                 // not UTF-8
    Utf8ReadCase{"caf\xC3", ""},              // truncated sequence
    Utf8ReadCase{"\xC0\xAF", ""},             // overlong form
    Utf8ReadCase{"\xE4\xB8\xAD", ""}));       // not in the 8-bit code page

TEST(MyStringUtf8, CopiesCompareAsTheirTexts)
{
    const MyStringUtf8 a = MyStringUtf8::FromString(MyStringOf("abc"));
    MyStringUtf8 b = MyStringUtf8::FromWxString(wxString::FromUTF8("ABC"));
    EXPECT_NE(a, b);
    // The second argument turns on case sensitivity: "abc" equals "ABC" without it and is greater
    // with it, as 'a' (0x61) comes after 'A' (0x41).
    EXPECT_EQ(a.Compare(b, false), MyString::EQUAL);
    EXPECT_EQ(a.Compare(b, true), MyString::GREATER);
    b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(MyStringUtf8::FromString(MyStringOf("\xE9")).ToWxString(), wxString::FromUTF8("\xC3\xA9"));
    EXPECT_EQ(Text(MyStringUtf8::FromWxString(wxString::FromUTF8("\xE4\xB8\xAD")).ToString()), "");
}

}  // namespace
