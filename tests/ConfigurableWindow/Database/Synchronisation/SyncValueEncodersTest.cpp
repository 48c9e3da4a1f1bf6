/*
 * Checks the value encoders in both directions. For extracting, a scripted server sends fixed
 * bytes, an encoder reads them through a Communication, and the stored value, or the failure with
 * the unchanged target, is turned into text and compared. For encoding, the text an encoder
 * returns is compared without any connection. The rows of both tables wrap their work in a
 * std::function, so that targets of different types share one test body. A last test sends encoded
 * values to a server that returns them, and reads them back with the same encoders.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/SyncValueEncoders.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

using namespace SyncTest;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableValueId;

namespace {

// The longest value the channel accepts in the extract cases. The expected failure texts spell out
// 64 and 65, so they have to change with it.
constexpr uint32_t LIMIT = 64;

// Lowest byte first: LengthWord(100) gives 64 00 00 00 in hexadecimal. Used alone, it announces a
// value whose bytes do not follow, for the cases in which the length itself is refused.
std::string LengthWord(uint32_t length)
{
    std::string word(4, '\0');
    for (int i = 0; i < 4; ++i)
        word[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return word;
}

// The encoded value of `text`: its length, its bytes and a zero byte.
std::string Wire(const std::string& text) { return LengthWord(static_cast<uint32_t>(text.size())) + text + '\0'; }

// High half of the byte first, so 5C gives "5C" and a zero byte "00". The bytes are unsigned,
// which keeps the shifted index within 0 to 15.
std::string Hex(const uint8_t* bytes, uint32_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string Hex(const Buffer& buffer) { return Hex(buffer.GetDataPtr(), buffer.GetSize()); }

// Takes the size from the string, so zero bytes inside are kept and no terminator is added:
// "untouched" gives 9 bytes.
Buffer BufferOf(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

// What one Extract left: the target's value, after the failure's class, function and text
// when it raised. Every target starts from a value no case produces, so an unchanged target
// shows.
using Extraction = std::function<std::string(Communication&)>;

// Builds a function that runs one Extract with a fresh encoder on a copy of `initial`, so runs
// share no state. The target and encoder types disappear behind the std::function. A MyException
// becomes "class/function/text; " in front of the target's text, as in
// "SignedEncoder/Extract/Unexpected size; 77". Other exceptions are not caught here and reach
// GoogleTest.
template <class Target, class Encoder>
Extraction Into(Target initial, std::function<std::string(const Target&)> render)
{
    return [initial, render](Communication& channel) {
        Encoder encoder;
        Target target = initial;
        std::string failure;
        try {
            encoder.Extract(channel, target);
        } catch (const MyException& e) {
            failure = std::string(e.GetClassName().GetCString()) + "/" + e.GetFunctionName().GetCString() + "/" +
                      e.GetDescription().GetCString() + "; ";
        }
        return failure + render(target);
    };
}

// The template arguments are written out because the compiler cannot deduce Target from a lambda
// passed as a std::function. The 77 comes back in the expected text of the refused cases, here and
// in the numeric extractions below.
const Extraction SIGNED = Into<TableId, SignedEncoder>(TableId::From(77), [](const TableId& v) {
    return std::to_string(v.Val());
});
// Same encoder as SIGNED with another target type, shown by its raw number so that no mapping of
// field types hides what was stored.
const Extraction FIELD_TYPE = Into<FieldType, SignedEncoder>(FieldType::FromRaw(77), [](const FieldType& v) {
    return std::to_string(v.RawVal());
});
const Extraction UNSIGNED = Into<SubTableIndex, UnsignedEncoder>(SubTableIndex::From(77), [](const SubTableIndex& v) {
    return std::to_string(v.Val());
});
const Extraction DBID_32 = Into<int32_t, DbIdEncoder>(77, [](const int32_t& v) { return std::to_string(v); });
const Extraction DBID_64 = Into<int64_t, DbIdEncoder>(77, [](const int64_t& v) { return std::to_string(v); });
const Extraction INT32 = Into<Int32, DbIdEncoder>(Int32(77), [](const Int32& v) { return std::to_string(v.GetValue()); });
// Starts at true, so an Extract that stored nothing would show in the cases that expect "false",
// and the refused case expects "true".
const Extraction BOOL = Into<Bool, BoolEncoder>(Bool(true), [](const Bool& v) {
    return std::string(v.GetValue() ? "true" : "false");
});
// Shown in hexadecimal, so the bytes of the code page can be compared whatever the terminal shows:
// the accent and euro case expects E9 and 80.
const Extraction TEXT = Into<MyString, MyStringEncoder>(MyString("untouched"), [](const MyString& v) {
    return Hex(reinterpret_cast<const uint8_t*>(v.GetCString()), v.Size());
});
const Extraction BYTES = Into<Buffer, BufferEncoder>(BufferOf("untouched"), [](const Buffer& v) { return Hex(v); });

// A path as its steps, "relation:direction" each; "empty" for no step.
std::string Steps(const ConfigurableWindow::RelationPath& path)
{
    if (path.GetNbElements() == 0)
        return "empty";
    std::string text;
    for (uint32_t i = 0; i < path.GetNbElements(); ++i) {
        const ConfigurableWindow::RelationPathStep_t step = path.GetElement(i);
        // The steps {5, true} and {6, false} give "5:1 6:0", with a space before each step but the
        // first.
        text += (i > 0 ? " " : "") + std::to_string(step.relationId.Val()) + ":" + (step.direction ? "1" : "0");
    }
    return text;
}
// Adds the steps in the order of the list, which the expected texts rely on.
ConfigurableWindow::RelationPath PathOf(std::initializer_list<std::pair<int32_t, bool>> steps)
{
    ConfigurableWindow::RelationPath path;
    for (const auto& [relation, forward] : steps)
        path.AddElement(ConfigurableWindow::RelationPathStep_t(ConfigurableWindow::RelationId::From(relation), forward));
    return path;
}
const Extraction PATH =
    Into<ConfigurableWindow::RelationPath, RelationPathEncoder>(PathOf({{77, true}}), &Steps);
// What Steps gives for PATH's starting value {77, true}; the two have to change together.
const std::string UNTOUCHED_PATH = "77:1";
// Objects at namespace scope in one file are initialised from top to bottom, so UNTOUCHED_PATH has
// to stand above this line, and both above the case table.
const std::string BAD_PATH = "RelationPathEncoder/Extract/Invalid data received; " + UNTOUCHED_PATH;

// The 9 leaves out the literal's zero byte. The text has the same form as TEXT's rendering, so
// that it can be appended to a failure.
const std::string UNTOUCHED_TEXT = Hex(reinterpret_cast<const uint8_t*>("untouched"), 9);
// These failures come from the channel, which refuses the announced length before the encoder gets
// a value. The quotation marks are part of the class name in this case, unlike in the encoders'
// failures.
const std::string COMMUNICATION_CLASS = "\"Communication\"/Read/";

struct ExtractCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique in the table and
    // free of spaces and punctuation.
    const char* name;
    // The raw bytes, which need not form a correct value. SignedTextWithoutItsZeroByte sends
    // length 2, "12" and then a 9 where the zero byte belongs: 12 is expected, and the marker must
    // still follow directly.
    std::string wire;
    Extraction extract;
    // Either the target's text alone or a failure followed by it. A '/' marks the failure, so the
    // text of a value must not contain one.
    std::string expected;
};

// GoogleTest finds this through the argument's namespace and prints the name; otherwise it would
// dump the bytes of the structure.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.name; }

class EncoderExtract : public ::testing::TestWithParam<ExtractCase> {};

// Each case: the server sends the bytes, one Extract reads them; the value it stored (or the
// failure and the unchanged target) must be as expected, and a value read whole leaves the
// stream right after it (the server's marker follows).
TEST_P(EncoderExtract, ReadsTheValueOrRefusesIt)
{
    const ExtractCase& c = GetParam();
    // Its four bytes differ from one another, so an Extract that took a byte too many or too few
    // gives another number.
    const uint32_t marker = 0x5AA5C33Cu;
    SyncTestServer server([&](Session& session) {
        session.ToClient().WriteBytes(c.wire);
        session.WriteU32(marker);
        // The session's connections close when the script returns, so it stays until the client
        // has left and drops whatever arrives meanwhile.
        while (session.FromClient().WaitForEnd(ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS) ==
               ServerConnection::End::kData) {
        }
    });
    Communication::Settings_t settings;
    settings.readTimeoutMilliseconds = 10000;
    settings.maximumValueLength = LIMIT;
    {
        // The inner block ends the channel before Finish, since the script runs until the client's
        // stream ends. The path goes through "%s" because the constructor takes a format, in which
        // a percent sign of the path would count.
        Communication channel("127.0.0.1", server.Port(), MyString("%s", TrustFile().c_str()), settings);
        EXPECT_EQ(c.extract(channel), c.expected);
        // After a refusal part of the value may still be unread, so the marker's place is defined
        // only for a value that was read whole.
        if (c.expected.find('/') == std::string::npos) {
            uint32_t next = 0;
            channel >> next;
            EXPECT_EQ(next, marker);
        }
    }
    // An empty text shows that the set-up and the script went through; the comparisons above
    // cannot see a failure on the server's thread.
    EXPECT_EQ(server.Finish(), "");
}

// 96 zeros and "123" make 99 characters, 100 bytes with the zero byte: the longest number
// accepted, as a length of 100 is refused. The leading zeros do not make it octal; 123 is
// expected.
const std::string NINETY_NINE = std::string(96, '0') + "123";

// In the escape rows three octal digits stand for one byte: \400 is 256, whose low eight bits are
// 00, and \777 is 511, which leaves FF. In \1xy the last two characters count by their low three
// bits, 0 for 'x' and 1 for 'y', so 64 + 0 + 1 gives 41. The cut escape before the zero byte is
// built with an explicit count of 6, because its text contains a zero byte, and from two literals,
// so that the 7 does not join the octal escape before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderExtract,
    ::testing::Values(
        // Numbers: decimal, sign, no number, 32-bit saturation, the 100-byte area.
        ExtractCase{"SignedNegative", Wire("-5"), SIGNED, "-5"},
        ExtractCase{"SignedNoNumberGivesZero", Wire("abc"), SIGNED, "0"},
        ExtractCase{"SignedSaturatesAt32Bits", Wire("2147483648"), SIGNED, "2147483647"},
        ExtractCase{"SignedNinetyNineCharacters", Wire(NINETY_NINE), SIGNED, "123"},
        ExtractCase{"SignedLengthOfAHundred", LengthWord(100), SIGNED, "SignedEncoder/Extract/Unexpected size; 77"},
        ExtractCase{"SignedTextWithoutItsZeroByte", LengthWord(2) + "12" + "9", SIGNED, "12"},
        ExtractCase{"FieldTypeKeepsTheRawNumber", Wire("1000000006"), FIELD_TYPE, "1000000006"},
        ExtractCase{"UnsignedMinusOne", Wire("-1"), UNSIGNED, "4294967295"},
        ExtractCase{"UnsignedLargest", Wire("4294967295"), UNSIGNED, "4294967295"},
        ExtractCase{"UnsignedLengthOfAHundred", LengthWord(100), UNSIGNED,
                    "UnsignedEncoder/Extract/Unexpected size; 77"},
        ExtractCase{"DbId64KeepsValuesBeyond32Bits", Wire("4294967296"), DBID_64, "4294967296"},
        ExtractCase{"DbId64Smallest", Wire("-9223372036854775808"), DBID_64, "-9223372036854775808"},
        ExtractCase{"DbId32Saturates", Wire("4294967296"), DBID_32, "2147483647"},
        ExtractCase{"DbIdInt32", Wire(" -12x"), INT32, "-12"},
        ExtractCase{"DbIdLengthOfAHundred", LengthWord(100), DBID_64, "DbIdEncoder/Extract/Unexpected size; 77"},
        // Flags: true exactly for a text starting with 't'.
        ExtractCase{"BoolTrue", Wire("true"), BOOL, "true"},
        ExtractCase{"BoolAnyTextStartingWithT", Wire("tx"), BOOL, "true"},
        ExtractCase{"BoolFalse", Wire("false"), BOOL, "false"},
        ExtractCase{"BoolUpperCase", Wire("TRUE"), BOOL, "false"},
        ExtractCase{"BoolOne", Wire("1"), BOOL, "false"},
        ExtractCase{"BoolEmpty", Wire(""), BOOL, "false"},
        ExtractCase{"BoolLengthOfAHundred", LengthWord(100), BOOL, "BoolEncoder/Extract/Unexpected size; true"},
        // Texts: UTF-8 to the code page; refused when not UTF-8 or not representable.
        ExtractCase{"TextAccentAndEuro", Wire("\xC3\xA9\xE2\x82\xAC"), TEXT, "E980"},
        ExtractCase{"TextEmpty", Wire(""), TEXT, ""},
        ExtractCase{"TextCutSequence", Wire("a\xC3"), TEXT,
                    "MyStringEncoder/Extract/Invalid data received; " + UNTOUCHED_TEXT},
        ExtractCase{"TextOverlongForm", Wire("\xC0\xAF"), TEXT,
                    "MyStringEncoder/Extract/Invalid data received; " + UNTOUCHED_TEXT},
        ExtractCase{"TextOutsideTheCodePage", Wire("\xE4\xB8\xAD"), TEXT,
                    "MyStringEncoder/Extract/Invalid data received; " + UNTOUCHED_TEXT},
        ExtractCase{"TextAtTheLimit", Wire(std::string(LIMIT, 'a')), TEXT, Hex(BufferOf(std::string(LIMIT, 'a')))},
        ExtractCase{"TextAboveTheLimit", LengthWord(LIMIT + 1), TEXT,
                    COMMUNICATION_CLASS + "Announced length 65 above the limit 64; " + UNTOUCHED_TEXT},
        ExtractCase{"TextOfFourGiB", LengthWord(0xFFFFFFFFu), TEXT,
                    COMMUNICATION_CLASS + "Announced length 4294967295 above the limit 64; " + UNTOUCHED_TEXT},
        // Buffers: the escape form undone.
        ExtractCase{"BufferEscapes", Wire("A\\\\\\000\\377"), BYTES, "415C00FF"},
        ExtractCase{"BufferHighDigitWraps", Wire("\\400\\777"), BYTES, "00FF"},
        ExtractCase{"BufferOnlyLowBitsOfTheLastTwo", Wire("\\1xy"), BYTES, "41"},
        ExtractCase{"BufferEscapedBackslashBeforeDigits", Wire("\\\\000"), BYTES, "5C303030"},
        ExtractCase{"BufferEmpty", Wire(""), BYTES, ""},
        ExtractCase{"BufferBadEscape", Wire("\\x"), BYTES, "BufferEncoder/Extract/Invalid data received; " + Hex(BufferOf("untouched"))},
        ExtractCase{"BufferBadEscapeLetter", Wire("ab\\q"), BYTES,
                    "BufferEncoder/Extract/Invalid data received; " + Hex(BufferOf("untouched"))},
        ExtractCase{"BufferCutEscapeAtTheEnd", Wire("a\\0"), BYTES,
                    "BufferEncoder/Extract/Invalid data received; " + Hex(BufferOf("untouched"))},
        ExtractCase{"BufferCutEscapeBeforeTheZeroByte", Wire(std::string("a\\01\0" "7", 6)), BYTES,
                    "BufferEncoder/Extract/Invalid data received; " + Hex(BufferOf("untouched"))},
        ExtractCase{"BufferLoneBackslash", Wire("\\"), BYTES,
                    "BufferEncoder/Extract/Invalid data received; " + Hex(BufferOf("untouched"))},
        ExtractCase{"BufferAboveTheLimit", LengthWord(LIMIT + 1), BYTES,
                    COMMUNICATION_CLASS + "Announced length 65 above the limit 64; " + Hex(BufferOf("untouched"))},
        // Relation paths: the Base64 text of the binary form; the empty text is the empty path;
        // a text that is not one whole path is refused, the target left as it was.
        ExtractCase{"PathOneStep", Wire("25Qz5gEAAAABAAAA////fwA="), PATH, "2147483647:0"},
        ExtractCase{"PathTwoSteps", Wire("25Qz5gEAAAACAAAABQAAAAEGAAAAAA=="), PATH, "5:1 6:0"},
        ExtractCase{"PathEmptyForm", Wire("25Qz5gEAAAAAAAAA"), PATH, "empty"},
        ExtractCase{"PathEmptyText", Wire(""), PATH, "empty"},
        ExtractCase{"PathCutStep", Wire("25Qz5gEAAAABAAAA"), PATH, BAD_PATH},
        ExtractCase{"PathWrongVersion", Wire("25Qz5gIAAAAAAAAA"), PATH, BAD_PATH},
        ExtractCase{"PathBytesAfterThePath", Wire("25Qz5gEAAAAAAAAAAA=="), PATH, BAD_PATH},
        ExtractCase{"PathNotBase64", Wire("25Qz5gEA!AAAAAAA"), PATH, BAD_PATH},
        ExtractCase{"PathCutBase64", Wire("25Qz5gEAAAAAAAA"), PATH, BAD_PATH},
        ExtractCase{"PathPaddingInside", Wire("25Qz=gEAAAAAAAAA"), PATH, BAD_PATH},
        ExtractCase{"PathAboveTheLimit", LengthWord(LIMIT + 1), PATH,
                    COMMUNICATION_CLASS + "Announced length 65 above the limit 64; " + UNTOUCHED_PATH},
        ExtractCase{"PathOfFourGiB", LengthWord(0xFFFFFFFFu), PATH,
                    COMMUNICATION_CLASS + "Announced length 4294967295 above the limit 64; " + UNTOUCHED_PATH}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.name); });

// --- Encode ---------------------------------------------------------------------------------

struct EncodeCase {
    const char* name;
    // Runs the encoder when the test runs, not when the table is built, so an exception counts
    // against its own case.
    std::function<std::string()> encode;
    std::string expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncoderEncode : public ::testing::TestWithParam<EncodeCase> {};

// Compares the text alone: the length in front and the zero byte behind are no part of what Encode
// returns.
TEST_P(EncoderEncode, GivesTheWireText) { EXPECT_EQ(GetParam().encode(), GetParam().expected); }

// For a typed value. The caller names the encoder and the value's type is deduced, so one helper
// serves ids, numbers, flags, texts, buffers and paths. The value is copied into the function,
// which outlives the call that made it.
template <class Encoder, class Value>
std::function<std::string()> Encoding(Value value)
{
    return [value] {
        Encoder encoder;
        // Copied into a std::string before the encoder, a local of this call, is gone.
        return std::string(encoder.Encode(value));
    };
}

// For a cell as it comes in a database row: `rowText` is its text, or null for a null cell, in
// which case the encoder's default `nullText` is used. The function keeps the pointers and not the
// characters, so the arguments have to outlive it, as string literals do.
template <class Encoder>
std::function<std::string()> EncodingRow(const char* rowText, const char* nullText)
{
    return [rowText, nullText] {
        Encoder encoder(nullText);
        return std::string(encoder.Encode(rowText));
    };
}

// The values 0 to 255 in order, once each. The counter is an int because an unsigned char could
// not reach 256 and the loop would not end.
const std::string ALL_BYTES = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}();

// The default for a null cell passes through the same conversion as a row text: "1" becomes "true"
// and X'41' becomes "A". A number's row text is not parsed, so "0017" keeps its zeros. The bytes
// 41 5C 00 FF become A, a doubled backslash, \000 and \377, which is 1 + 2 + 4 + 4 = 11
// characters. The doubled percent sign in the MyString row is one character after formatting,
// while the %s of the row text stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderEncode,
    ::testing::Values(
        EncodeCase{"SignedValue", Encoding<SignedEncoder>(TableId::From(-5)), "-5"},
        EncodeCase{"SignedSmallest", Encoding<SignedEncoder>(SubTableId::From(INT32_MIN)), "-2147483648"},
        EncodeCase{"SignedFieldTypeRaw", Encoding<SignedEncoder>(FieldType::FromRaw(1000000006)), "1000000006"},
        EncodeCase{"SignedRowTextUnchanged", EncodingRow<SignedEncoder>("0017", "0"), "0017"},
        EncodeCase{"SignedNullCellIsTheDefault", EncodingRow<SignedEncoder>(nullptr, "-1"), "-1"},
        EncodeCase{"UnsignedLargest", Encoding<UnsignedEncoder>(SubTableIndex::From(4294967295u)), "4294967295"},
        EncodeCase{"UnsignedValueId", Encoding<UnsignedEncoder>(TableValueId::From(3)), "3"},
        EncodeCase{"DbId64", Encoding<DbIdEncoder>(int64_t{4294967296}), "4294967296"},
        EncodeCase{"DbId64Smallest", Encoding<DbIdEncoder>(Int64(INT64_MIN)), "-9223372036854775808"},
        EncodeCase{"DbIdInt32", Encoding<DbIdEncoder>(Int32(-1)), "-1"},
        EncodeCase{"DbIdNullCellIsTheDefault", EncodingRow<DbIdEncoder>(nullptr, "1"), "1"},
        EncodeCase{"BoolValueTrue", Encoding<BoolEncoder>(Bool(true)), "true"},
        EncodeCase{"BoolValueFalse", Encoding<BoolEncoder>(Bool(false)), "false"},
        EncodeCase{"BoolRowOne", EncodingRow<BoolEncoder>("1", "0"), "true"},
        EncodeCase{"BoolRowTen", EncodingRow<BoolEncoder>("10", "0"), "true"},
        EncodeCase{"BoolRowZero", EncodingRow<BoolEncoder>("0", "0"), "false"},
        EncodeCase{"BoolRowEmpty", EncodingRow<BoolEncoder>("", "0"), "false"},
        EncodeCase{"BoolRowTwo", EncodingRow<BoolEncoder>("2", "0"), "false"},
        EncodeCase{"BoolNullCellIsTheDefault", EncodingRow<BoolEncoder>(nullptr, "1"), "true"},
        EncodeCase{"TextToUtf8", Encoding<MyStringEncoder>(MyString("\xE9\x80%%")), "\xC3\xA9\xE2\x82\xAC%"},
        EncodeCase{"TextRowToUtf8", EncodingRow<MyStringEncoder>("caf\xE9 %s", ""), "caf\xC3\xA9 %s"},
        EncodeCase{"TextNullCellIsTheDefault", EncodingRow<MyStringEncoder>(nullptr, ""), ""},
        EncodeCase{"BufferEscapes", Encoding<BufferEncoder>(BufferOf(std::string("A\\\0\xFF", 4))),
                   "A\\\\\\000\\377"},
        EncodeCase{"BufferEmpty", Encoding<BufferEncoder>(Buffer()), ""},
        EncodeCase{"BufferRowLiteral", EncodingRow<BufferEncoder>("X'415C00ff'", ""), "A\\\\\\000\\377"},
        EncodeCase{"BufferRowEmptyLiteral", EncodingRow<BufferEncoder>("X''", ""), ""},
        EncodeCase{"BufferQuotedNullIsTheDefault", EncodingRow<BufferEncoder>("NULL", ""), ""},
        EncodeCase{"BufferNullCellIsTheDefault", EncodingRow<BufferEncoder>(nullptr, "X'41'"), "A"},
        EncodeCase{"PathEmpty", Encoding<RelationPathEncoder>(ConfigurableWindow::RelationPath()), "25Qz5gEAAAAAAAAA"},
        EncodeCase{"PathOneStep", Encoding<RelationPathEncoder>(PathOf({{2147483647, false}})),
                   "25Qz5gEAAAABAAAA////fwA="},
        EncodeCase{"PathTwoSteps", Encoding<RelationPathEncoder>(PathOf({{5, true}, {6, false}})),
                   "25Qz5gEAAAACAAAABQAAAAEGAAAAAA=="},
        EncodeCase{"PathRowTextUnchanged", EncodingRow<RelationPathEncoder>("25Qz5gEAAAAAAAAA", ""), "25Qz5gEAAAAAAAAA"},
        EncodeCase{"PathNullCellIsTheDefault", EncodingRow<RelationPathEncoder>(nullptr, ""), ""}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// A row text that is no blob literal is refused by the buffer's own reading.
TEST(EncoderEncodeBuffer, RefusesARowTextThatIsNoBlobLiteral)
{
    BufferEncoder encoder;
    // Quoted, but without the X that opens a blob literal.
    EXPECT_THROW(encoder.Encode("'text'"), Buffer::StringConversionError);
    // The frame is right here and G is no hexadecimal digit, so the digits are checked as well.
    EXPECT_THROW(encoder.Encode("X'4G'"), Buffer::StringConversionError);
}

// Every byte value escapes to printable text without a zero byte, at most four characters a
// byte, and travels back unchanged; the texts of one row stay valid together (one encoder a
// column), and an empty text travels as a zero length and one zero byte.
TEST(EncoderRoundTrip, EveryByteAndEmptyValuesTravelBack)
{
    BufferEncoder allBytes;
    const std::string escaped = allBytes.Encode(BufferOf(ALL_BYTES));
    // The longest form is a backslash and three octal digits, so 256 bytes give at most 1024
    // characters.
    EXPECT_LE(escaped.size(), 4u * 256u);
    for (char c : escaped)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<int>(c);

    // Filled on the server's thread and read here only after Finish has joined it. It stands
    // before the server so that it outlives that thread.
    std::string received;
    SyncTestServer server([&](Session& session) {
        // The exact size of the five values, each with a 4-byte length and a zero byte: the
        // escaped bytes, two empty values of 5, "-1" with 7 and "4" with 6. A wrong count would
        // leave the server waiting or cut the last value.
        received = session.FromClient().ReadBytes(4 + escaped.size() + 1 + 5 + 5 + 7 + 6);
        session.ToClient().WriteBytes(received);
        while (session.FromClient().WaitForEnd(ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS) ==
               ServerConnection::End::kData) {
        }
    });
    {
        // The value limit keeps its default here, because the escaped text is longer than the 64
        // of the extract cases.
        Communication::Settings_t settings;
        settings.readTimeoutMilliseconds = 10000;
        Communication channel("127.0.0.1", server.Port(), MyString("%s", TrustFile().c_str()), settings);
        MyStringEncoder emptyText;
        BufferEncoder emptyBuffer;
        SignedEncoder number;
        // Sent as a C string, which ends at the first zero byte; the escaped text has none, as the
        // loop above checks. The one `number` encoder is used twice in the chain.
        channel << escaped.c_str() << emptyText.Encode(MyString()) << emptyBuffer.Encode(Buffer())
                << number.Encode(TableId::From(-1)) << number.Encode("4");
        Buffer back;
        // The stream does not say which value comes next, so the reads have to follow the order of
        // the writes.
        allBytes.Extract(channel, back);
        EXPECT_EQ(Hex(back), Hex(BufferOf(ALL_BYTES)));
        // Not empty at the start, so that an Extract which stored nothing would show; the buffer
        // below starts the same way.
        MyString text("x");
        emptyText.Extract(channel, text);
        EXPECT_TRUE(text.IsEmpty());
        Buffer empty = BufferOf("x");
        emptyBuffer.Extract(channel, empty);
        EXPECT_EQ(empty.GetSize(), 0u);
        // Both texts of the one encoder were valid when the chain wrote them.
        TableId id = TableId::From(0);
        number.Extract(channel, id);
        // If the two texts of `number` shared one storage, both reads could give the same number.
        EXPECT_EQ(id.Val(), -1);
        number.Extract(channel, id);
        EXPECT_EQ(id.Val(), 4);
    }
    EXPECT_EQ(server.Finish(), "");
    // Behind the first value and its zero byte lie the two empty values, each a zero length and a
    // zero byte: 2 x 5 = 10 zero bytes.
    EXPECT_EQ(received.substr(4 + escaped.size() + 1, 10), std::string(10, '\0'));
}

}  // namespace
