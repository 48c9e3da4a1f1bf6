#include "Utilities/Buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Utilities/MyString.h"
#include "ValueTestSupport.h"

namespace {

using testvalues::BufferOf;
using testvalues::Bytes;
using testvalues::ContentOf;
using testvalues::Text;

void ExpectInvalidRead(const std::function<void()>& read)
{
    testvalues::ExpectRaises<Buffer::InvalidIndex>(read, "Buffer::InvalidIndex", "ReadData",
                                                   "invalid read size");
}

// ---- Construction and growth ----------------------------------------------------------

TEST(BufferConstruction, CapacityAndSize)
{
    EXPECT_EQ(Buffer().GetCapacity(), 100u);
    EXPECT_EQ(Buffer(0).GetCapacity(), 100u);
    EXPECT_EQ(Buffer(7).GetCapacity(), 7u);
    EXPECT_EQ(Buffer().GetSize(), 0u);

    const Buffer fromText(MyString("abc"));
    EXPECT_EQ(fromText.GetSize(), 3u);
    EXPECT_EQ(fromText.GetCapacity(), 3u);
    EXPECT_EQ(ContentOf(fromText), (Bytes{'a', 'b', 'c'}));
}

struct GrowthCase {
    uint32_t capacity;
    uint32_t filled;
    uint32_t appended;
    uint32_t expectedCapacity;
};

class BufferGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(BufferGrowth, GrowsByTheAppendedBytes)
{
    const GrowthCase& c = GetParam();
    Buffer buffer(c.capacity);
    const Bytes fill(c.filled, 0x11), more(c.appended, 0x22);
    buffer.PushPod(uint32_t(fill.size()), fill.data());
    buffer.PushPod(uint32_t(more.size()), more.data());
    EXPECT_EQ(buffer.GetCapacity(), c.expectedCapacity);
    EXPECT_EQ(buffer.GetSize(), c.filled + c.appended);
    Bytes expected = fill;
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(ContentOf(buffer), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferGrowth, ::testing::Values(
    GrowthCase{100, 100, 4, 104},  // 4 more bytes on a full buffer: size + n wins over 2 x n
    GrowthCase{100, 100, 1, 101},
    GrowthCase{10, 2, 8, 10},      // fits exactly: no growth
    GrowthCase{10, 2, 20, 40},     // 2 x n wins
    GrowthCase{10, 8, 5, 13}));

TEST(BufferConstruction, CopiesAreDeepAndRestartReading)
{
    Buffer original(50);
    original << int32_t(1) << int32_t(2);
    int32_t first = 0;
    original >> first;

    Buffer copy(original);
    EXPECT_EQ(copy.GetCapacity(), 50u);
    EXPECT_EQ(copy.GetSeekPosition(), 0u);
    EXPECT_EQ(copy, original);

    Buffer assigned;
    assigned = original;
    EXPECT_EQ(assigned.GetCapacity(), 50u);
    EXPECT_EQ(assigned.GetSeekPosition(), 0u);

    original << uint8_t(9);
    EXPECT_EQ(copy.GetSize(), 8u);
    EXPECT_EQ(assigned.GetSize(), 8u);
    EXPECT_NE(copy, original);

    assigned = assigned;
    EXPECT_EQ(assigned, copy);
}

TEST(BufferConstruction, EqualityIgnoresCapacityAndReadPosition)
{
    Buffer a(10), b(300);
    a << int32_t(5);
    b << int32_t(5);
    int32_t ignored = 0;
    b >> ignored;
    EXPECT_TRUE(a == b);
    b << uint8_t(0);
    EXPECT_TRUE(a != b);
    a << uint8_t(1);
    EXPECT_TRUE(a != b);  // same size, one byte differs
}

// ---- Writing and reading --------------------------------------------------------------

TEST(BufferReadWrite, TypedValuesAreLittleEndianAndUnpadded)
{
    Buffer buffer;
    buffer << int32_t(-2) << uint32_t(0x01020304) << true << false << uint8_t(0xAB) << int8_t(-1)
           << 'z';
    EXPECT_EQ(ContentOf(buffer), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x01,
                                        0x00, 0xAB, 0xFF, 'z'}));

    int32_t i = 0;
    uint32_t u = 0;
    bool t = false, f = true;
    uint8_t b = 0;
    int8_t s = 0;
    char c = 0;
    buffer >> i >> u >> t >> f >> b >> s >> c;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(buffer.GetRemainingReadSize(), 0u);
}

TEST(BufferReadWrite, AnyNonZeroByteReadsAsTrue)
{
    const Buffer buffer = BufferOf({0x07, 0x00});
    bool first = false, second = true;
    buffer >> first >> second;
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(BufferReadWrite, EveryWriteRestartsReading)
{
    Buffer buffer;
    buffer << int32_t(42);
    int32_t value = 0;
    buffer >> value;
    EXPECT_EQ(buffer.GetSeekPosition(), 4u);
    buffer << uint8_t(1);
    EXPECT_EQ(buffer.GetSeekPosition(), 0u);
    EXPECT_EQ(buffer.GetRemainingReadSize(), 5u);
}

TEST(BufferReadWrite, ReadPastTheEndRaisesAndKeepsThePosition)
{
    const Buffer empty;
    ExpectInvalidRead([&] { uint8_t b; empty >> b; });
    EXPECT_EQ(empty.GetRemainingReadSize(), 0u);

    const Buffer three = BufferOf({1, 2, 3});
    ExpectInvalidRead([&] { int32_t v; three >> v; });
    EXPECT_EQ(three.GetSeekPosition(), 0u);
    uint8_t first = 0;
    three >> first;  // the failed read consumed nothing
    EXPECT_EQ(first, 1);

    // A position set past the end must neither wrap the remaining size nor let a read through.
    three.SetSeekPosition(10);
    EXPECT_EQ(three.GetRemainingReadSize(), 0u);
    ExpectInvalidRead([&] { uint8_t b; three >> b; });
    three.SetSeekPosition(0xFFFFFFFF);
    ExpectInvalidRead([&] { uint8_t b; three.PopPod(1, &b); });
    three.ResetSeekPosition();
    Bytes all(3);
    three.PopPod(3, all.data());
    EXPECT_EQ(all, (Bytes{1, 2, 3}));
}

TEST(BufferReadWrite, ClearContentKeepsTheStorage)
{
    Buffer buffer(20);
    const Bytes bytes(30, 0x5A);
    buffer.PushPod(uint32_t(bytes.size()), bytes.data());
    const uint32_t capacity = buffer.GetCapacity();
    uint8_t b = 0;
    buffer >> b;
    buffer.ClearContent();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetSeekPosition(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), capacity);
}

TEST(BufferReadWrite, AppendingABufferToItself)
{
    Buffer buffer(4);
    buffer << uint32_t(0x04030201);
    buffer.PushPod(buffer.GetSize(), buffer.GetDataPtr());  // forces a reallocation
    EXPECT_EQ(ContentOf(buffer), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
}

// ---- Text forms -----------------------------------------------------------------------

TEST(BufferText, ToStringStopsAtTheFirstZero)
{
    EXPECT_EQ(Text(BufferOf({'a', 'b', 0, 'c', 'd'}).ToString()), "ab");
    EXPECT_EQ(Text(BufferOf({'a', 'b'}).ToString()), "ab");
    EXPECT_EQ(Text(Buffer().ToString()), "");
}

struct ToDbCase {
    Bytes bytes;
    DatabaseType_t type;
    const char* expected;
};

class BufferToDbString : public ::testing::TestWithParam<ToDbCase> {};

TEST_P(BufferToDbString, WritesTheKindsLiteral)
{
    const ToDbCase& c = GetParam();
    EXPECT_EQ(Text(BufferOf(c.bytes).ToDbString(c.type)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferToDbString, ::testing::Values(
    ToDbCase{{0x00, 0xAB}, SQLITE_STATEMENT, "X'00AB'"},
    ToDbCase{{0x00, 0xAB}, UNQUOTED_VALUE, "X'00AB'"},
    ToDbCase{{0x00, 0xAB}, POSTGRESQL_STATEMENT, "E'\\\\x00AB'"},
    ToDbCase{{0x00, 0xAB}, POSTGRESQL_RAW, "AKs="},
    ToDbCase{{0x12, 0x3F, 0xC0}, SQLITE_STATEMENT, "X'123FC0'"},
    ToDbCase{{}, SQLITE_STATEMENT, "X''"},
    ToDbCase{{}, UNQUOTED_VALUE, "X''"},
    ToDbCase{{}, POSTGRESQL_STATEMENT, "E'\\\\x'"},
    ToDbCase{{}, POSTGRESQL_RAW, ""}));

struct FromDbCase {
    std::string text;
    DatabaseType_t type;
    Bytes expected;
};

class BufferFromDbString : public ::testing::TestWithParam<FromDbCase> {};

TEST_P(BufferFromDbString, ReadsTheKindsLiteral)
{
    const FromDbCase& c = GetParam();
    Buffer buffer = BufferOf({9, 9, 9, 9, 9});
    uint8_t b = 0;
    buffer >> b;
    buffer.FromDbString(MyString("%s", c.text.c_str()), c.type);
    EXPECT_EQ(ContentOf(buffer), c.expected);
    EXPECT_EQ(buffer.GetSeekPosition(), 0u);
    EXPECT_EQ(ContentOf(Buffer::GetFromDbString(MyString("%s", c.text.c_str()), c.type)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferFromDbString, ::testing::Values(
    FromDbCase{"", SQLITE_STATEMENT, {}},
    FromDbCase{"", POSTGRESQL_STATEMENT, {}},
    FromDbCase{"X''", SQLITE_STATEMENT, {}},
    FromDbCase{"X'00AB'", SQLITE_STATEMENT, {0x00, 0xAB}},
    FromDbCase{"X'00ab7f'", UNQUOTED_VALUE, {0x00, 0xAB, 0x7F}},
    // a, two backslashes, backslash 000: the bytes a, backslash, 0
    FromDbCase{"a\\\\\\000", POSTGRESQL_STATEMENT, {'a', '\\', 0x00}},
    FromDbCase{"\\101\\377z", POSTGRESQL_STATEMENT, {'A', 0xFF, 'z'}},
    FromDbCase{"\\\\", POSTGRESQL_RAW, {'\\'}},
    FromDbCase{"plain", POSTGRESQL_RAW, {'p', 'l', 'a', 'i', 'n'}}));

struct MalformedCase {
    std::string text;
    DatabaseType_t type;
    const char* description;  // null: only the exception type and function are checked
};

class BufferMalformedDbString : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(BufferMalformedDbString, RaisesAndKeepsTheContent)
{
    const MalformedCase& c = GetParam();
    Buffer buffer = BufferOf({1, 2, 3});
    try {
        buffer.FromDbString(MyString("%s", c.text.c_str()), c.type);
        ADD_FAILURE() << "no Buffer::StringConversionError for \"" << c.text << '"';
    } catch (const Buffer::StringConversionError& e) {
        EXPECT_EQ(Text(e.GetClassName()), "Buffer::StringConversionError");
        EXPECT_EQ(Text(e.GetFunctionName()), "Buffer::operator=");
        if (c.description != nullptr) {
            EXPECT_EQ(Text(e.GetDescription()), c.description);
        }
    }
    EXPECT_EQ(ContentOf(buffer), (Bytes{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferMalformedDbString, ::testing::Values(
    MalformedCase{"X'0'", SQLITE_STATEMENT,
                  "Buffer::operator= : string has invalid size : 4 (X'0')"},
    MalformedCase{"X'", SQLITE_STATEMENT,
                  "Buffer::operator= : string has invalid size : 2 (X')"},
    MalformedCase{"NULL", UNQUOTED_VALUE,
                  "Buffer::operator= : string has invalid size : 4 (NULL)"},
    MalformedCase{"X'0G'", SQLITE_STATEMENT, nullptr},
    MalformedCase{"X'  '", SQLITE_STATEMENT, nullptr},
    MalformedCase{"Y'00'", SQLITE_STATEMENT, nullptr},
    MalformedCase{"X'00\"", SQLITE_STATEMENT, nullptr},
    MalformedCase{"ab\\", POSTGRESQL_STATEMENT, nullptr},     // backslash at the very end
    MalformedCase{"\\12", POSTGRESQL_STATEMENT, nullptr},     // octal escape cut short
    MalformedCase{"\\181", POSTGRESQL_STATEMENT, nullptr},    // 8 is not octal
    MalformedCase{"\\x00AB", POSTGRESQL_RAW, nullptr}));      // the hex output form

// ---- Embedded form --------------------------------------------------------------------

TEST(BufferEmbedded, GeneratesTheSourceArray)
{
    const Buffer source = BufferOf({0x01, 0xFF});
    const std::string expected =
        "/* This file has been automatically generated by the Utility.\r\n"
        " *  It is intented to be embedded in a C program and to be parsed by the "
        "Buffer::ReadEmbeddedResource utility\r\n"
        " */\r\n"
        "static unsigned char res[] = {0x00, 0x00, 0x00, 0x02, 0x01, 0xFF};\r\n";
    const Buffer generated = source.GenerateEmbeddableResource(MyString("res"));
    EXPECT_EQ(std::string(generated.GetDataPtr(), generated.GetDataPtr() + generated.GetSize()),
              expected);

    const Buffer empty = Buffer().GenerateEmbeddableResource(MyString("e"));
    const std::string emptyText(empty.GetDataPtr(), empty.GetDataPtr() + empty.GetSize());
    EXPECT_TRUE(emptyText.ends_with("static unsigned char e[] = {0x00, 0x00, 0x00, 0x00};\r\n"));
}

TEST(BufferEmbedded, ReadsTheArrayBack)
{
    static const unsigned char res[] = {0x00, 0x00, 0x00, 0x02, 0x01, 0xFF};
    const Buffer buffer(res);
    EXPECT_EQ(ContentOf(buffer), (Bytes{0x01, 0xFF}));
    EXPECT_EQ(buffer.GetCapacity(), 2u);

    // The length is most significant byte first.
    std::vector<unsigned char> large = {0x00, 0x00, 0x01, 0x02};
    large.resize(4 + 0x102, 0x33);
    EXPECT_EQ(Buffer(large.data()).GetSize(), 0x102u);
}

// ---- Nested binary form ---------------------------------------------------------------

TEST(BufferNested, IsTheSizeThenTheBytes)
{
    const Buffer inner = BufferOf({0x41, 0x42});
    Buffer outer;
    outer << uint8_t(0xEE);
    static_cast<const Serialisable&>(inner).Serialise(outer);
    EXPECT_EQ(ContentOf(outer), (Bytes{0xEE, 0x02, 0x00, 0x00, 0x00, 0x41, 0x42}));

    uint8_t marker = 0;
    outer >> marker;
    Buffer read(1);
    static_cast<Serialisable&>(read).Deserialise(outer);
    EXPECT_EQ(read, inner);
    EXPECT_EQ(outer.GetRemainingReadSize(), 0u);
}

TEST(BufferNested, TruncatedOrCorruptFormsRaise)
{
    const std::vector<Bytes> forms = {
        {},                                   // no size word
        {0x02, 0x00, 0x00},                   // size word cut short
        {0x05, 0x00, 0x00, 0x00, 0x41, 0x42},  // fewer bytes than announced
        {0xFF, 0xFF, 0xFF, 0xFF, 0x41},       // a corrupt size must not allocate 4 GB first
    };
    for (const Bytes& form : forms) {
        SCOPED_TRACE(::testing::PrintToString(form));
        const Buffer source = BufferOf(form);
        Buffer target(8);
        ExpectInvalidRead([&] { static_cast<Serialisable&>(target).Deserialise(source); });
        EXPECT_EQ(target.GetCapacity(), 8u);
        EXPECT_EQ(target.GetSize(), 0u);
    }
}

}  // namespace
