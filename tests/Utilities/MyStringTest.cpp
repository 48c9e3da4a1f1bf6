/*
 * Tests a byte string that keeps up to 100 characters inside the object and longer text in a
 * reference-counted block shared between copies. Storage tests look at the block directly, a null
 * block meaning inline text; the others compare contents through Text. Table-driven groups combine
 * a case struct, a PrintTo for listings and a parameterised fixture. Case texts are passed through
 * "%s", because the constructor's first argument is a format. Characters are Windows-1252 bytes,
 * converted at the wxString and serialisation boundaries.
 */
#include "Utilities/MyString.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Buffer.h"
#include "ValueTestSupport.h"

namespace {

using testvalues::BufferOf;
using testvalues::ContentOf;
using testvalues::Printable;
using testvalues::Text;

// Appends one character at a time, so long results have gone through the move from inline storage
// to a block.
MyString Repeat(char c, uint32_t n)
{
    MyString s;
    for (uint32_t i = 0; i < n; ++i)
        s << c;
    return s;
}

// Tells inline text from text in a block by checking whether the pointer falls within the object's
// own bytes, the end excluded.
bool IsInside(const MyString& s, const char* p)
{
    const char* begin = reinterpret_cast<const char*>(&s);
    return p >= begin && p < begin + sizeof s;
}

// ---------------------------------------------------------------- storage

TEST(MyStringStorage, HundredCharactersStayInline)
{
    // 100 is the largest length held inline; the next character moves the text to a block of
    // exactly 101.
    MyString s = Repeat('x', 100);
    EXPECT_EQ(s.GetStorage().GetBlock(), nullptr);
    EXPECT_TRUE(IsInside(s, s.GetCString()));

    s << 'y';
    ASSERT_NE(s.GetStorage().GetBlock(), nullptr);
    EXPECT_EQ(s.GetStorage().GetBlock()->capacity, 101u);
    EXPECT_EQ(s.Size(), 101u);
    EXPECT_EQ(Text(s), std::string(100, 'x') + "y");

    s << 'z';  // repeated appends double the block
    EXPECT_EQ(s.GetStorage().GetBlock()->capacity, 202u);

    // Assigning a short text gives up the block of 202 and returns to inline storage instead of
    // reusing it.
    s = MyString("abcde");
    EXPECT_EQ(s.GetStorage().GetBlock(), nullptr);
    EXPECT_TRUE(IsInside(s, s.GetCString()));
    EXPECT_EQ(Text(s), "abcde");
}

TEST(MyStringStorage, FormattedTextGetsBlockOfItsExactLength)
{
    // The format pads 42 with zeros to 150 characters. The block is sized to that length, without
    // the doubling seen with appends.
    const MyString s("%0150d", 42);
    ASSERT_NE(s.GetStorage().GetBlock(), nullptr);
    EXPECT_EQ(s.GetStorage().GetBlock()->capacity, 150u);

    // An unsigned argument selects the constructor that reserves room: the capacity is set but the
    // text stays empty. Reserving 100 still needs no block.
    const MyString reserved(200u);
    EXPECT_TRUE(reserved.IsEmpty());
    ASSERT_NE(reserved.GetStorage().GetBlock(), nullptr);
    EXPECT_EQ(reserved.GetStorage().GetBlock()->capacity, 200u);
    EXPECT_EQ(MyString(100u).GetStorage().GetBlock(), nullptr);
}

// Texts built in place from bytes behave as texts built by writing: inline up to 100, an
// exact block above, and writable, appendable and shareable afterwards.
TEST(MyStringStorage, TextsOfBytesAreBuiltLikeWrittenOnes)
{
    const std::string bytes = std::string(150, 'b') + "\xE9";
    // The counts lie on both sides of the inline limit: 0, 5 and 100 need no block, 101 and 151
    // do. Only 151 reaches the final accented byte.
    for (const uint32_t count : {0u, 5u, 100u, 101u, 151u}) {
        SCOPED_TRACE(count);
        MyString s = MyString::OfBytes(bytes.data(), count);
        EXPECT_EQ(Text(s), bytes.substr(0, count));
        // For counts below 151 the source has another character at this position, so the
        // terminator has to be written by OfBytes.
        EXPECT_EQ(s.GetCString()[count], '\0');
        EXPECT_EQ(s.GetStorage().GetBlock() == nullptr, count <= 100);
        if (count > 100) {
            EXPECT_EQ(s.GetStorage().GetBlock()->capacity, count);
        }
        // Taken before the append, so for the long texts the append must leave the shared block
        // untouched.
        MyString copy = s;
        s << 'z';
        EXPECT_EQ(Text(s), bytes.substr(0, count) + "z");
        EXPECT_EQ(Text(copy), bytes.substr(0, count));
    }
}

// The text is longer than 100 characters because only a block can be shared. The count is 3 for
// original, changed and untouched, and drops to 2 once the write gives changed its own block.
TEST(MyStringStorage, CopiesShareUntilOneWrites)
{
    const MyString original = Repeat('a', 200);
    MyString changed = original;
    const MyString untouched = original;
    EXPECT_EQ(changed.GetCString(), original.GetCString());
    EXPECT_EQ(original.GetStorage().GetBlock()->referenceCounter.GetReferenceCounter(), 3);

    changed.Replace("a", "b");
    EXPECT_EQ(Text(original), std::string(200, 'a'));
    EXPECT_EQ(Text(changed), std::string(200, 'b'));
    EXPECT_NE(changed.GetCString(), original.GetCString());
    EXPECT_EQ(untouched.GetCString(), original.GetCString());
    EXPECT_EQ(original.GetStorage().GetBlock()->referenceCounter.GetReferenceCounter(), 2);
}

TEST(MyStringStorage, EveryWriterUnsharesFirst)
{
    const MyString original = Repeat('a', 150);
    using Writer = void (*)(MyString&);
    // Captureless lambdas convert to the function pointer type. Allocate counts as a writer
    // because the caller fills the memory it returns; DeepCopy alters no character but must still
    // leave the shared block.
    const Writer writers[] = {
        [](MyString& s) { s.Replace('a', 'c'); },
        [](MyString& s) { s.ToUpper(); },
        [](MyString& s) { s << "tail"; },
        [](MyString& s) { s.Append("%d", 7); },
        [](MyString& s) { s.Allocate(3)[0] = 'q'; },
        [](MyString& s) { s.DeepCopy(); },
    };
    for (Writer write : writers) {
        MyString copy = original;
        write(copy);
        EXPECT_EQ(Text(original), std::string(150, 'a'));
        EXPECT_NE(copy.GetCString(), original.GetCString());
        // The copy is still alive here, so a count of 1 proves that it gave up its reference to
        // the old block.
        EXPECT_EQ(original.GetStorage().GetBlock()->referenceCounter.GetReferenceCounter(), 1);
    }
}

TEST(MyStringStorage, AppendingItsOwnCharactersSurvivesReallocation)
{
    MyString s = Repeat('q', 120);  // block of capacity 120: the append must reallocate
    // Source and target are the same buffer. Growing to 240 characters replaces the block, so the
    // old characters must stay readable until they have been copied.
    s << s;
    EXPECT_EQ(Text(s), std::string(240, 'q'));
    s << s.GetCString();
    EXPECT_EQ(Text(s), std::string(480, 'q'));
    // Both arguments point into the string being extended. The 480 characters present plus 480
    // from the first argument make 960, and the pointer at offset 470 contributes the last 10.
    s.Append("%s|%s", s.GetCString(), s.GetCString() + 470);
    EXPECT_EQ(Text(s), std::string(960, 'q') + "|" + std::string(10, 'q'));

    MyString shortText("ab");
    // The second append reads the string after the first has changed it: "ab" becomes "abab",
    // which is then appended to itself.
    shortText << shortText << shortText;
    EXPECT_EQ(Text(shortText), "abababab");
}

TEST(MyStringStorage, EmptyStringIsEmpty)
{
    EXPECT_TRUE(MyString::EmptyString.IsEmpty());
    EXPECT_STREQ(MyString::EmptyString.GetCString(), "");
}

// Decrementing returns true only on the step from 1 to 0, the sign that the last owner has gone. A
// copied counter takes the value, here 2, and then counts on its own.
TEST(ReferenceCounter, CountsDownToTheLastReference)
{
    ReferenceCounter count;
    EXPECT_FALSE(count.DecrementReferenceCounter());  // below 1: nothing changes
    EXPECT_EQ(count.GetReferenceCounter(), 0);
    count.IncrementReferenceCounter();
    count.IncrementReferenceCounter();
    const ReferenceCounter copy = count;
    EXPECT_FALSE(count.DecrementReferenceCounter());
    EXPECT_TRUE(count.DecrementReferenceCounter());
    EXPECT_EQ(count.GetReferenceCounter(), 0);
    EXPECT_EQ(copy.GetReferenceCounter(), 2);
}

// ---------------------------------------------------------------- construction

TEST(MyStringFormat, FormatsAndKeepsPercentInArguments)
{
    EXPECT_EQ(Text(MyString("%s", "50%")), "50%");
    EXPECT_EQ(Text(MyString("%d-%s", 3, "x")), "3-x");
    // The cast selects the C string overload. A null pointer gives an empty text here and appends
    // nothing below.
    EXPECT_TRUE(MyString(static_cast<const char*>(nullptr)).IsEmpty());
    MyString s("a");
    s.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(Text(s), "a");
}

TEST(MyStringFormat, FormattingFailuresRaiseAndKeepTheText)
{
    // A wide character the C library's (C) locale cannot encode makes vsnprintf fail.
    const wchar_t unencodable[] = {0x20AC, 0};
    try {
        MyString bad("%ls", unencodable);
        FAIL() << "no exception";
    } catch (const MyException& e) {
        // The failing operation can be told from the exception: construction reports the needed
        // size, Append the written size.
        EXPECT_EQ(e.GetClassName(), "MyString");
        EXPECT_EQ(e.GetFunctionName(), "ctor");
        EXPECT_EQ(e.GetDescription(), "Invalid needed size");
    }

    MyString s("keep");
    try {
        // The failure must leave the existing text in place, so "keep" is checked afterwards.
        s.Append("%ls", unencodable);
        FAIL() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(e.GetFunctionName(), "Append");
        EXPECT_EQ(e.GetDescription(), "Invalid written size");
    }
    EXPECT_EQ(Text(s), "keep");
}

struct NumberAppendCase {
    const char* name;
    // A function per case, so that the compiler picks the operator<< for that exact argument type;
    // a stored number would have lost it.
    void (*append)(MyString&);
    const char* expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// case type.
void PrintTo(const NumberAppendCase& c, std::ostream* os) { *os << c.name; }

class MyStringAppendNumberTest : public ::testing::TestWithParam<NumberAppendCase> {};

TEST_P(MyStringAppendNumberTest, AppendsDecimalForm)
{
    // Starts from a non-empty text to show that the number is added and does not replace what is
    // there.
    MyString s("v=");
    GetParam().append(s);
    EXPECT_EQ(Text(s), GetParam().expected);
}

// A char is appended as a character, an unsigned char as digits: 200 gives "200". The extreme
// values check sign and full width, and "%d" shows that appended text is not treated as a format.
INSTANTIATE_TEST_SUITE_P(Types, MyStringAppendNumberTest, ::testing::Values(
    NumberAppendCase{"Char", [](MyString& s) { s << 'x'; }, "v=x"},
    NumberAppendCase{"UnsignedChar", [](MyString& s) { s << static_cast<unsigned char>(200); }, "v=200"},
    NumberAppendCase{"Short", [](MyString& s) { s << static_cast<short>(-5); }, "v=-5"},
    NumberAppendCase{"UnsignedShort", [](MyString& s) { s << static_cast<unsigned short>(65535); }, "v=65535"},
    NumberAppendCase{"Int32", [](MyString& s) { s << INT32_MIN; }, "v=-2147483648"},
    NumberAppendCase{"UInt32", [](MyString& s) { s << UINT32_MAX; }, "v=4294967295"},
    NumberAppendCase{"Int64", [](MyString& s) { s << INT64_MIN; }, "v=-9223372036854775808"},
    NumberAppendCase{"UInt64", [](MyString& s) { s << UINT64_MAX; }, "v=18446744073709551615"},
    NumberAppendCase{"LongLong", [](MyString& s) { s << -12LL; }, "v=-12"},
    NumberAppendCase{"CString", [](MyString& s) { s << "%d"; }, "v=%d"}
), [](const ::testing::TestParamInfo<NumberAppendCase>& info) { return std::string(info.param.name); });

TEST(MyStringConversion, ToolkitStringsGoThroughWindows1252)
{
    // The UTF-8 pair C3 A9 becomes the single byte E9 and the three bytes E2 82 AC become 80;
    // converting back restores the original.
    const MyString s(wxString::FromUTF8("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(Text(s), "caf\xE9 \x80");
    EXPECT_EQ(std::string(static_cast<wxString>(s).utf8_str()), "caf\xC3\xA9 \xE2\x82\xAC");

    EXPECT_TRUE(MyString(wxString::FromUTF8("\xC4\x80")).IsEmpty());  // no Windows-1252 byte

    // The zero is added as a wxUniChar because a C string literal would end at it. Conversion to
    // MyString keeps only what precedes it.
    wxString withZero("ab");
    withZero += wxUniChar(0);
    withZero += "cd";
    EXPECT_EQ(Text(MyString(withZero)), "ab");
}

// ---------------------------------------------------------------- comparison

struct CompareCase {
    const char* left;
    const char* right;
    // False folds the case of ASCII letters and compares bytes as signed; true compares them as
    // unsigned without folding.
    bool caseSensitive;
    // Describes left relative to right, so LESS means that left comes first.
    MyString::compare_t expected;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << '"' << Printable(c.left) << "\" vs \"" << Printable(c.right)
        << (c.caseSensitive ? "\" exact" : "\" folded");
}

class MyStringCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(MyStringCompareTest, Orders)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(MyString("%s", c.left).Compare(MyString("%s", c.right), c.caseSensitive), c.expected)
        << Printable(c.left) << " vs " << c.right;
}

// As a signed byte E9 is -23, below 'e' at 101; unsigned it is 233, above it. C9 is -55 when
// signed, so E9 comes after it. A text that is a prefix of the other is the lesser.
INSTANTIATE_TEST_SUITE_P(Cases, MyStringCompareTest, ::testing::Values(
    CompareCase{"b", "B", false, MyString::EQUAL},
    CompareCase{"b", "B", true, MyString::GREATER},
    CompareCase{"\xE9", "e", false, MyString::LESS},   // signed: 0xE9 is negative
    CompareCase{"\xE9", "e", true, MyString::GREATER}, // unsigned
    CompareCase{"\xE9", "\xC9", false, MyString::GREATER},  // accents are not folded
    CompareCase{"ab", "abc", true, MyString::LESS},
    CompareCase{"abc", "ab", false, MyString::GREATER},
    CompareCase{"", "", false, MyString::EQUAL},
    CompareCase{"a_", "A[", false, MyString::GREATER}  // '_' (0x5F) after '[' (0x5B)
));

TEST(MyStringEquality, ComparesWithCStringsUpToTheTerminator)
{
    const MyString abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc == "ab");
    EXPECT_FALSE(abc == "abcd");
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc == MyString("abc"));
    EXPECT_TRUE(abc != MyString("ABC"));
    EXPECT_TRUE(abc < MyString("abd"));
    EXPECT_TRUE(abc >= MyString("abc"));

    MyString zero("ab");
    // The zero counts as a character, so this text has five, while a comparison that reads C
    // strings sees only "ab". Here == and != are both false, so neither can stand in for the
    // negation of the other.
    zero << '\0' << "cd";
    EXPECT_FALSE(zero == "ab");             // the text does not end there
    EXPECT_FALSE(zero == MyString("ab"));   // lengths differ
    EXPECT_FALSE(zero != MyString("ab"));   // but the C strings are equal
}

// ---------------------------------------------------------------- search and slicing

struct SliceCase {
    const char* text;
    char c;
    const char* afterFirst;
    const char* afterLast;
    const char* beforeFirst;
    const char* beforeLast;
};

void PrintTo(const SliceCase& c, std::ostream* os) { *os << '"' << Printable(c.text) << "\" at '" << c.c << "'"; }

class MyStringSliceTest : public ::testing::TestWithParam<SliceCase> {};

// The cut character itself is left out of all four results. In "/x/" the first slash is at 0, so
// nothing precedes it, and the last is at 2, so nothing follows it.
TEST_P(MyStringSliceTest, CutsAroundTheCharacter)
{
    const SliceCase& c = GetParam();
    const MyString s("%s", c.text);
    EXPECT_EQ(Text(s.AfterFirst(c.c)), c.afterFirst);
    EXPECT_EQ(Text(s.AfterLast(c.c)), c.afterLast);
    EXPECT_EQ(Text(s.BeforeFirst(c.c)), c.beforeFirst);
    EXPECT_EQ(Text(s.BeforeLast(c.c)), c.beforeLast);
}

INSTANTIATE_TEST_SUITE_P(Cases, MyStringSliceTest, ::testing::Values(
    SliceCase{"abc", 'x', "abc", "abc", "abc", "abc"},   // absent: the whole text, four times
    SliceCase{"", '/', "", "", "", ""},
    SliceCase{"a/b/c", '/', "b/c", "c", "a", "a/b"},
    SliceCase{"/x/", '/', "x/", "", "", "/x"}
));

struct StripCase {
    const char* text;
    char c;
    const char* expected;
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << '"' << Printable(c.text) << "\" of '" << c.c << "'"; }

class MyStringStripTest : public ::testing::TestWithParam<StripCase> {};

// Only the runs at the two ends go; the blank inside "a b" stays. In a text made solely of the
// stripped character both runs cover the same characters, and the result is empty.
TEST_P(MyStringStripTest, RemovesBothRuns)
{
    EXPECT_EQ(Text(MyString("%s", GetParam().text).Strip(GetParam().c)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MyStringStripTest, ::testing::Values(
    StripCase{"   ", ' ', ""},
    StripCase{"", ' ', ""},
    StripCase{"  a b  ", ' ', "a b"},
    StripCase{"--a--", '-', "a"},
    StripCase{"a", ' ', "a"}
));

TEST(MyStringSearch, FindsByLength)
{
    const MyString s("hello world");
    EXPECT_TRUE(s.Contains(MyString()));
    EXPECT_TRUE(s.Contains("world"));
    EXPECT_FALSE(s.Contains("worlds"));
    // A search text longer than the string must give false. Sizes are unsigned, so a start
    // computed as 1 - 5 for "d" and "world" would wrap round.
    EXPECT_FALSE(MyString("ab").Contains("abc"));
    EXPECT_TRUE(s.Contains('w'));
    EXPECT_FALSE(s.Contains('z'));
    EXPECT_TRUE(s.StartsWith("hell"));
    EXPECT_TRUE(s.StartsWith(MyString()));
    EXPECT_FALSE(MyString("he").StartsWith("hello"));
    EXPECT_TRUE(s.EndsWith("world"));
    EXPECT_FALSE(s.EndsWith("hello"));
    EXPECT_FALSE(MyString("d").EndsWith("world"));

    MyString zero("a");
    zero << '\0' << "bc";
    EXPECT_TRUE(zero.Contains("bc"));  // length-based, past the zero
    EXPECT_TRUE(zero.EndsWith("bc"));
}

TEST(MyStringSearch, ScanReadsFields)
{
    int day = 0, month = 0, year = 0;
    // Returns the number of fields filled, like sscanf. The empty text gives EOF rather than 0
    // because input ends before the first conversion.
    EXPECT_EQ(MyString("12-03-2024").Scan("%d-%d-%d", &day, &month, &year), 3);
    EXPECT_EQ(day, 12);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(MyString("").Scan("%d", &day), EOF);
}

// ---------------------------------------------------------------- modification

struct ReplaceCase {
    // A std::string rather than a C string, because some cases build long texts at run time.
    std::string text;
    const char* from;
    const char* to;
    std::string expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << '"' << Printable(c.text.substr(0, 12)) << "\" " << c.from << " -> " << c.to;
}

class MyStringReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(MyStringReplaceTest, ReplacesLeftToRight)
{
    const ReplaceCase& c = GetParam();
    MyString s("%s", c.text.c_str());
    EXPECT_EQ(Text(s.Replace(MyString("%s", c.from), MyString("%s", c.to))), c.expected);
    EXPECT_EQ(s.Size(), c.expected.size());
}

// The search resumes after the inserted text, so "aaa" with a -> aa ends at six characters instead
// of growing for ever. Matches do not overlap: "aaaa" holds "aa" twice. An empty search text
// changes nothing. Replacing b by bcd after 99 characters gives 102, which no longer fits inline.
INSTANTIATE_TEST_SUITE_P(Cases, MyStringReplaceTest, ::testing::Values(
    ReplaceCase{"aaa", "a", "aa", "aaaaaa"},   // inserted text is not searched again
    ReplaceCase{"abc", "", "x", "abc"},
    ReplaceCase{"ab", "abc", "x", "ab"},
    ReplaceCase{"a--b--c", "--", "-", "a-b-c"},
    ReplaceCase{"aaaa", "aa", "b", "bb"},
    ReplaceCase{"xyz", "q", "r", "xyz"},
    ReplaceCase{std::string(99, 'a') + "b", "b", "bcd", std::string(99, 'a') + "bcd"},  // crosses 100
    ReplaceCase{std::string(150, 'a') + "b", "a", "", "b"}
));

TEST(MyStringModification, ReplacesCharactersAndCase)
{
    MyString s("a.b.c\xE9");
    EXPECT_EQ(Text(s.Replace('.', ',')), "a,b,c\xE9");
    // The text contains no zero of its own, and the terminator must not be taken for a character
    // to replace.
    EXPECT_EQ(Text(s.Replace('\0', 'x')), "a,b,c\xE9");
    EXPECT_EQ(Text(s.ToUpper()), "A,B,C\xE9");
    // The literal is split because A and b are hexadecimal digits and would otherwise be read as
    // part of the escape. The accented capital keeps its byte, as only ASCII letters change case.
    EXPECT_EQ(Text(MyString("\xC9" "Ab").ToLower()), "\xC9" "ab");
}

// ---------------------------------------------------------------- numbers

struct IntegerCase {
    const char* text;
    // The Is flags and the values are independent: "12 " is no valid number, yet reading it still
    // yields 12.
    bool isLong;
    int32_t asLong;
    bool isUnsignedLong;
    // Negative input wraps modulo 2^32 while its magnitude fits: -1 gives 4294967295 and
    // -4294967295 gives 1. A larger magnitude is clamped to 4294967295.
    uint32_t asUnsignedLong;
    bool isLongLong;
    int64_t asLongLong;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << Printable(c.text) << '"'; }

class MyStringIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(MyStringIntegerTest, ParsesWith32BitLongs)
{
    const IntegerCase& c = GetParam();
    const MyString s("%s", c.text);
    EXPECT_EQ(s.IsLong(), c.isLong);
    EXPECT_EQ(s.GetLong(), c.asLong);
    EXPECT_EQ(s.IsUnsignedLong(), c.isUnsignedLong);
    EXPECT_EQ(s.GetUnsignedLong(), c.asUnsignedLong);
    EXPECT_EQ(s.IsLongLong(), c.isLongLong);
    EXPECT_EQ(s.GetLongLong(), c.asLongLong);
}

// The Is functions judge the form of the text, not its range, so 2147483648 passes IsLong although
// GetLong clamps it to 2147483647. A leading blank is accepted by IsLong and IsUnsignedLong but
// not by IsLongLong; a trailing one is refused by all three.
INSTANTIATE_TEST_SUITE_P(Cases, MyStringIntegerTest, ::testing::Values(
    IntegerCase{"12", true, 12, true, 12, true, 12},
    IntegerCase{" 12", true, 12, true, 12, false, 12},
    IntegerCase{"12 ", false, 12, false, 12, false, 12},
    IntegerCase{"", false, 0, false, 0, false, 0},
    IntegerCase{"+12", true, 12, true, 12, true, 12},
    IntegerCase{"+", false, 0, false, 0, false, 0},
    IntegerCase{"1-2", false, 1, false, 1, false, 1},
    IntegerCase{"abc", false, 0, false, 0, false, 0},
    IntegerCase{"-1", true, -1, true, 4294967295u, true, -1},
    IntegerCase{"2147483648", true, 2147483647, true, 2147483648u, true, 2147483648LL},
    IntegerCase{"-2147483649", true, INT32_MIN, true, 2147483647u, true, -2147483649LL},
    IntegerCase{"4294967296", true, 2147483647, true, 4294967295u, true, 4294967296LL},
    IntegerCase{"-4294967295", true, INT32_MIN, true, 1u, true, -4294967295LL},
    IntegerCase{"-4294967296", true, INT32_MIN, true, 4294967295u, true, -4294967296LL},
    IntegerCase{"9223372036854775807", true, 2147483647, true, 4294967295u, true, INT64_MAX},
    IntegerCase{"123456789012345678901234", true, 2147483647, true, 4294967295u, true, INT64_MAX}
));

struct DoubleCase {
    const char* text;
    bool isDouble;
    // Zero whenever isDouble is false: unlike the integer readers, GetDouble does not return the
    // part that could be read, so "3.5.1" gives 0 and not 3.5.
    double value;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << '"' << Printable(c.text) << '"'; }

class MyStringDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(MyStringDoubleTest, AcceptsEitherSeparator)
{
    const MyString s("%s", GetParam().text);
    EXPECT_EQ(s.IsDouble(), GetParam().isDouble);
    EXPECT_DOUBLE_EQ(s.GetDouble(), GetParam().value);
}

// Comma and point both act as the decimal separator, and there is no thousands separator, so
// "1,000.5" has one too many and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, MyStringDoubleTest, ::testing::Values(
    DoubleCase{"3,5", true, 3.5},
    DoubleCase{"3.5", true, 3.5},
    DoubleCase{"-0,25", true, -0.25},
    DoubleCase{"3.5.1", false, 0.0},
    DoubleCase{"1,000.5", false, 0.0},
    DoubleCase{"", false, 0.0},
    DoubleCase{"x", false, 0.0},
    DoubleCase{"7", true, 7.0}
));

// ---------------------------------------------------------------- hashing and LIKE

TEST(MyStringHash, IsDjb2OverSignedBytes)
{
    // The hash starts at 5381 and takes hash * 33 + byte for each character. For "a" that is
    // 177573 + 97 = 177670; for E9, which is -23 as a signed byte, 177573 - 23 = 177550.
    EXPECT_EQ(MyString::Hash(MyString()), 5381u);
    EXPECT_EQ(MyString::Hash("a"), 177670u);
    EXPECT_EQ(MyString::Hash("\xE9"), 177550u);
    EXPECT_EQ(MyString::Hash("ab"), 177670u * 33 + 98);
    // Long texts wrap around at 32 bits.
    uint32_t expected = 5381;
    for (int i = 0; i < 40; ++i)
        expected = expected * 33 + 'z';
    EXPECT_EQ(MyString::Hash(Repeat('z', 40)), expected);
}

TEST(MyStringLike, MatchesAnywhereInTheText)
{
    const MyString s("Jean Dupont");
    EXPECT_TRUE(s.Like("dup"));
    // The underscore stands for exactly one character and case is ignored, so "d_p" finds "Dup".
    EXPECT_TRUE(s.Like("d_p"));
    EXPECT_TRUE(s.Like(MyString()));
    // Passed through "%s" because the constructor would otherwise read "%p" as a conversion. The
    // percent sign then matches any run, here " Du".
    EXPECT_TRUE(s.Like(MyString("%s", "jean%pont")));
    EXPECT_FALSE(s.Like("dupond"));
    EXPECT_TRUE(MyString("%s", "100%").Like(MyString("%s", "100%")));
}

// ---------------------------------------------------------------- regular expressions

TEST(MyStringRegexp, FindsTheLeftmostMatch)
{
    const MyString::Regexp digits("[0-9]+");
    const MyString s("tag : 12 and 345");
    EXPECT_TRUE(s.RegexpMatches(digits));
    EXPECT_EQ(Text(s.GetMatch(digits)), "12");
    // The second argument is where the search starts. Offset 8 lies just after "12", so the next
    // number is found; a start beyond the end gives an empty text.
    EXPECT_EQ(Text(s.GetMatch(digits, 8)), "345");
    EXPECT_EQ(Text(s.GetMatch(digits, 100)), "");
    EXPECT_EQ(Text(s.GetBeforeMatch(digits)), "tag : ");
    EXPECT_EQ(Text(s.GetAfterMatch(digits)), " and 345");
    EXPECT_EQ(Text(s.GetAfterMatch(MyString::Regexp("tag : "))), "12 and 345");

    const MyString::Regexp none("[xyz]");
    // Without a match the part before is empty too, unlike BeforeFirst, which returns the whole
    // text when its character is absent.
    EXPECT_FALSE(s.RegexpMatches(none));
    EXPECT_EQ(Text(s.GetMatch(none)), "");
    EXPECT_EQ(Text(s.GetBeforeMatch(none)), "");
    EXPECT_EQ(Text(s.GetAfterMatch(none)), "");
}

TEST(MyStringRegexp, ReportsGroupsAndAnchorsAtTheWholeText)
{
    const MyString::Regexp date("(\\d+)-(\\d+)(x)?");
    const MyString::Regexp::MatchResult m = date.Match("on 12-03!");
    ASSERT_TRUE(m.IsMatched());
    // Offsets count from 0 and the end is exclusive: "12-03" occupies 3 to 7, so the end is 8.
    // Group 1 is the first parenthesis, and the count leaves out the whole match.
    EXPECT_EQ(m.GetStart(), 3);
    EXPECT_EQ(m.GetEnd(), 8);
    ASSERT_EQ(m.GetGroupCount(), 3);
    EXPECT_EQ(m.GetGroupStart(1), 3);
    EXPECT_EQ(m.GetGroupEnd(2), 8);
    EXPECT_EQ(m.GetGroupStart(3), -1);  // took no part
    // A group number beyond the count gives -1 as well, so the result alone does not tell it from
    // a group that took no part.
    EXPECT_EQ(m.GetGroupStart(4), -1);

    EXPECT_TRUE(MyString("abc").RegexpMatches(MyString::Regexp("^abc$")));
    // The anchors hold only at the two ends of the text: $ does not match before a final newline
    // and ^ does not match after an inner one.
    EXPECT_FALSE(MyString("abc\n").RegexpMatches(MyString::Regexp("c$")));
    EXPECT_FALSE(MyString("x\nabc").RegexpMatches(MyString::Regexp("^abc")));
    EXPECT_FALSE(MyString("ABC").RegexpMatches(MyString::Regexp("abc")));
    EXPECT_TRUE(MyString("caf\xE9").RegexpMatches(MyString::Regexp("f\xE9$")));
}

TEST(MyStringRegexp, CopiesCompileAgainAndBadPatternsMatchNothing)
{
    MyString::Regexp a("b+");
    const MyString::Regexp copy(a);
    MyString::Regexp assigned("zzz");
    assigned = a;
    // Self-assignment must not lose the pattern before it has been compiled again.
    assigned = assigned;
    // Changing the source afterwards shows that the copies hold compiled patterns of their own.
    a = MyString::Regexp("q");
    EXPECT_EQ(Text(MyString("abbc").GetMatch(copy)), "bb");
    EXPECT_EQ(Text(MyString("abbc").GetMatch(assigned)), "bb");
    EXPECT_EQ(Text(MyString("aqc").GetMatch(a)), "q");

    const MyString::Regexp broken("(unclosed");
    // A pattern that fails to compile raises nothing; it simply matches no text, not even its own
    // characters.
    EXPECT_FALSE(MyString("(unclosed").RegexpMatches(broken));
}

TEST(MyStringRegexp, ExtractFirstMatchFillsOnlyOnAMatch)
{
    // Marker values, so that a write to the outputs after a failed match would show.
    MyString before("b0"), match("m0"), after("a0");
    EXPECT_FALSE(MyString("abc").ExtractFirstMatch(MyString::Regexp("x"), before, match, after));
    EXPECT_EQ(Text(before), "b0");
    EXPECT_EQ(Text(match), "m0");
    EXPECT_EQ(Text(after), "a0");

    MyString s("key=value");
    // The string searched is also the output for the last part, so the parts have to be taken
    // before s is overwritten.
    EXPECT_TRUE(s.ExtractFirstMatch(MyString::Regexp("="), before, match, s));
    EXPECT_EQ(Text(before), "key");
    EXPECT_EQ(Text(match), "=");
    EXPECT_EQ(Text(s), "value");
}

// ---------------------------------------------------------------- SQL forms

TEST(MyStringSql, QuotesExceptTheRawKinds)
{
    const MyString s("O'Brien");
    EXPECT_EQ(Text(s.ToDbString(SQLITE_STATEMENT)), "'O''Brien'");
    EXPECT_EQ(Text(s.ToDbString(POSTGRESQL_STATEMENT)), "'O''Brien'");
    EXPECT_EQ(Text(s.ToDbString(POSTGRESQL_RAW)), "O'Brien");
    EXPECT_EQ(Text(s.ToDbString(UNQUOTED_VALUE)), "O'Brien");
    // Each of the two quotes is doubled and a pair is put around them, which makes six.
    EXPECT_EQ(Text(MyString("''").ToDbString(SQLITE_STATEMENT)), "''''''");
    EXPECT_EQ(Text(MyString("%s", "50%").ToDbString(SQLITE_STATEMENT)), "'50%'");

    MyString back("old");
    // The input is a value as read from the database, not an SQL literal: nothing is unquoted, and
    // the old text is replaced.
    back.FromDbString("O'Brien", SQLITE_STATEMENT);
    EXPECT_EQ(Text(back), "O'Brien");
    EXPECT_EQ(Text(MyString::GetFromDbString("x'y", POSTGRESQL_RAW)), "x'y");
}

struct SearchCase {
    DatabaseType_t type;
    // True ties the match to the start of the column, so no leading percent sign is added; atEnd
    // does the same for the trailing one.
    bool atStart;
    bool atEnd;
    const char* expected;
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << "type " << c.type << (c.atStart ? " start" : "") << (c.atEnd ? " end" : "");
}

class MyStringSearchStringTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(MyStringSearchStringTest, BuildsLikeOperand)
{
    const SearchCase& c = GetParam();
    EXPECT_EQ(Text(MyString("%s", "O'B_%").ToDbSearchString(c.type, c.atStart, c.atEnd)), c.expected);
}

// Quotes are doubled for every type, including the unquoted one, and POSTGRESQL_RAW gets enclosing
// quotes here although ToDbString leaves it bare. The text's own _ and % pass through unchanged,
// so "O''B_%%" ends with one from the text and one added.
INSTANTIATE_TEST_SUITE_P(Cases, MyStringSearchStringTest, ::testing::Values(
    SearchCase{UNQUOTED_VALUE, true, true, "O''B_%"},
    SearchCase{UNQUOTED_VALUE, true, false, "O''B_%%"},
    SearchCase{UNQUOTED_VALUE, false, true, "%O''B_%"},
    SearchCase{UNQUOTED_VALUE, false, false, "%O''B_%%"},
    SearchCase{SQLITE_STATEMENT, true, true, "'O''B_%'"},
    SearchCase{SQLITE_STATEMENT, true, false, "'O''B_%%'"},
    SearchCase{POSTGRESQL_STATEMENT, false, true, "'%O''B_%'"},
    SearchCase{POSTGRESQL_RAW, false, false, "'%O''B_%%'"}
));

// ---------------------------------------------------------------- serialised form

struct SerialiseCase {
    const char* name;
    // A std::string with an explicit length, since some cases contain a zero byte.
    std::string text;
    std::vector<uint8_t> bytes;
};

void PrintTo(const SerialiseCase& c, std::ostream* os) { *os << c.name; }

class MyStringSerialiseTest : public ::testing::TestWithParam<SerialiseCase> {};

TEST_P(MyStringSerialiseTest, WritesVersionCountAndUtf8)
{
    const SerialiseCase& c = GetParam();
    MyString s;
    // Copies the bytes into allocated room because formatting with "%s" would stop at the first
    // zero.
    std::memcpy(s.Allocate(static_cast<uint32_t>(c.text.size())), c.text.data(), c.text.size());
    Buffer buffer;
    s.Serialise(buffer);
    EXPECT_EQ(ContentOf(buffer), c.bytes);

    MyString back("previous");
    back.Deserialise(buffer);
    // Without a zero, find returns npos and substr yields the whole text; otherwise only the part
    // before the zero survives the round trip.
    EXPECT_EQ(Text(back), c.text.substr(0, c.text.find('\0')));
    EXPECT_EQ(buffer.GetRemainingReadSize(), 0u);
}

// The count that follows the version is in UTF-8 bytes, not characters: the four characters ending
// in E9 take 5 bytes. Byte 81 has no Windows-1252 character and is written as the code point of
// the same value, C2 81.
INSTANTIATE_TEST_SUITE_P(Forms, MyStringSerialiseTest, ::testing::Values(
    SerialiseCase{"Empty", "", {0x06, 0x3E, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    SerialiseCase{"Accent", "caf\xE9",
                  {0x06, 0x3E, 0x0A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x63, 0x61, 0x66, 0xC3, 0xA9}},
    SerialiseCase{"Euro", "\x80", {0x06, 0x3E, 0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0xE2, 0x82, 0xAC}},
    SerialiseCase{"Undefined", "\x81", {0x06, 0x3E, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x00, 0xC2, 0x81}},
    SerialiseCase{"StopsAtZero", std::string("ab\0c", 4),
                  {0x06, 0x3E, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62}},
    SerialiseCase{"LeadingZero", std::string("\0c", 2), {0x06, 0x3E, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}}
), [](const ::testing::TestParamInfo<SerialiseCase>& info) { return std::string(info.param.name); });

TEST(MyStringDeserialise, ReadsTheOlderLatin1Form)
{
    // In this form the text has one byte per character, so a count of 4 covers the accented letter
    // as well.
    Buffer buffer = BufferOf({0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x63, 0x61, 0x66, 0xE9});
    MyString s;
    s.Deserialise(buffer);
    EXPECT_EQ(Text(s), "caf\xE9");
}

TEST(MyStringDeserialise, UndecodableTextGivesTheEmptyText)
{
    const std::vector<std::vector<uint8_t>> forms = {
        {0x06, 0x3E, 0x0A, 0x00, 0x04, 0x00, 0x00, 0x00, 0x63, 0x61, 0x66, 0xE9},  // not UTF-8
        {0x06, 0x3E, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x00, 0xC4, 0x80},              // no CP1252 byte
        {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80},                    // Latin-1 C1 control
    };
    for (const auto& form : forms) {
        Buffer buffer = BufferOf(form);
        MyString s("previous");
        s.Deserialise(buffer);
        EXPECT_TRUE(s.IsEmpty());
        // The undecodable bytes are still consumed, so a reader of the same buffer would go on at
        // the next value.
        EXPECT_EQ(buffer.GetRemainingReadSize(), 0u);
    }
}

TEST(MyStringDeserialise, BadVersionRaises)
{
    Buffer buffer = BufferOf({0x07, 0x3E, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00});
    MyString s("kept");
    try {
        s.Deserialise(buffer);
        FAIL() << "no exception";
    } catch (const DeserialiseError& e) {
        // An unknown version is reported by the string's own error type, while a short buffer
        // raises the buffer's. In both cases the old text stays.
        EXPECT_EQ(e.GetClassName(), "MyString");
        EXPECT_EQ(e.GetFunctionName(), "Deserialise");
        EXPECT_EQ(e.GetDescription(), "Invalid MyString version");
    }
    EXPECT_EQ(Text(s), "kept");
}

TEST(MyStringDeserialise, ShortBufferRaisesTheBufferErrorAndKeepsTheText)
{
    const std::vector<std::vector<uint8_t>> forms = {
        {0x06, 0x3E, 0x0A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x63, 0x61},  // two bytes of five
        {0x06, 0x3E, 0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x63},        // a damaged count
        {0x06, 0x3E, 0x0A, 0x00, 0x05, 0x00},                          // a cut count
        {0x06, 0x3E},                                                  // a cut version
    };
    for (const auto& form : forms) {
        Buffer buffer = BufferOf(form);
        MyString s("kept");
        // The exact type matters: a count of 0xFFFFFFFF has to end in the buffer's error, so a
        // failed allocation of that size would not pass.
        EXPECT_THROW(s.Deserialise(buffer), Buffer::InvalidIndex);
        EXPECT_EQ(Text(s), "kept");
    }
}

TEST(MyStringDeserialise, EveryByteRoundTrips)
{
    MyString all;
    // Starts at 1 because the serialised form stops at a zero byte. The counter is an int, as an
    // 8-bit one could never reach 256.
    for (int b = 1; b < 256; ++b)
        all << static_cast<char>(b);
    Buffer buffer;
    all.Serialise(buffer);
    MyString back;
    back.Deserialise(buffer);
    // Covers the bytes without a Windows-1252 character too: they must come back unchanged, or the
    // whole text would have become empty.
    EXPECT_EQ(back, all);
    EXPECT_EQ(back.Size(), 255u);
}

}  // namespace
