#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"
#include "Utilities/MyTimestamp.h"
#include "Utilities/Translation.h"
#include "ValueTestSupport.h"
#include "tests/Utilities/ProgramCatalogue.h"

namespace {

using testvalues::BufferOf;
using testvalues::Bytes;
using testvalues::ContentOf;
using testvalues::M;
using testvalues::ExpectRaises;
using testvalues::Text;

const DatabaseType_t ALL_KINDS[] = {SQLITE_STATEMENT, POSTGRESQL_STATEMENT, POSTGRESQL_RAW,
                                    UNQUOTED_VALUE};

// ---- Binary forms ---------------------------------------------------------------------

// One value type's binary form, erased so that one table covers all five types.
struct BinaryCase {
    std::string name;
    std::function<void(Buffer&)> serialise;
    // Reads `source` into a fresh default value; true when it then equals the case's value.
    std::function<bool(const Buffer&)> deserialiseEquals;
    // Reads `source` into a fresh default value; true when the value is still the default.
    std::function<bool(const Buffer&)> deserialiseKeepsDefault;
    Bytes bytes;
    const char* className;
    const char* versionMessage;
};

template <typename T>
BinaryCase MakeBinaryCase(const std::string& name, const T& value, const Bytes& bytes,
                          const char* className, const char* versionMessage)
{
    BinaryCase c;
    c.name = name;
    c.serialise = [value](Buffer& target) { value.Serialise(target); };
    c.deserialiseEquals = [value](const Buffer& source) {
        T read;
        read.Deserialise(source);
        return read == value;
    };
    c.deserialiseKeepsDefault = [](const Buffer& source) {
        T read;
        try {
            read.Deserialise(source);
        } catch (...) {
            if (read == T())
                throw;
            ADD_FAILURE() << "value changed by a failed read";
            throw;
        }
        return read == T();
    };
    c.bytes = bytes;
    c.className = className;
    c.versionMessage = versionMessage;
    return c;
}

void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScalarBinaryForm : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(ScalarBinaryForm, WritesTheBytes)
{
    const BinaryCase& c = GetParam();
    Buffer buffer;
    c.serialise(buffer);
    EXPECT_EQ(ContentOf(buffer), c.bytes);
}

TEST_P(ScalarBinaryForm, ReadsTheBytesBackAndConsumesThemAll)
{
    const BinaryCase& c = GetParam();
    Bytes withTail = c.bytes;
    withTail.push_back(0xEE);
    const Buffer buffer = BufferOf(withTail);
    EXPECT_TRUE(c.deserialiseEquals(buffer));
    EXPECT_EQ(buffer.GetRemainingReadSize(), 1u);
}

TEST_P(ScalarBinaryForm, EveryTruncationRaisesInvalidIndex)
{
    const BinaryCase& c = GetParam();
    for (size_t length = 0; length < c.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const Buffer buffer = BufferOf(Bytes(c.bytes.begin(), c.bytes.begin() + length));
        EXPECT_THROW(c.deserialiseKeepsDefault(buffer), Buffer::InvalidIndex);
    }
}

TEST_P(ScalarBinaryForm, AnotherVersionWordRaisesDeserialiseError)
{
    const BinaryCase& c = GetParam();
    Bytes bytes = c.bytes;
    bytes[0] ^= 0x40;
    const Buffer buffer = BufferOf(bytes);
    ExpectRaises<DeserialiseError>([&] { c.deserialiseKeepsDefault(buffer); }, c.className,
                                   "Deserialise", c.versionMessage);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScalarBinaryForm, ::testing::Values(
    MakeBinaryCase("Int32", Int32(-2), {0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
                   "Int32", "Invalid Int32 version"),
    MakeBinaryCase("Int64", Int64(5000000000), {0x01, 0, 0, 0, 0x00, 0xF2, 0x05, 0x2A, 0x01, 0, 0, 0},
                   "Int64", "Invalid Int64 version"),
    MakeBinaryCase("Bool", Bool(true), {0x01, 0, 0, 0, 0x01}, "Bool", "Invalid Bool version"),
    MakeBinaryCase("MyDate", MyDate(4, 3, 2021), {0x01, 0, 0, 0, 0x04, 0x03, 0xE5, 0x07},
                   "MyDate", "Invalid MyDate version"),
    MakeBinaryCase("MyHour", MyHour(14, 5, 7), {0x55, 0x3D, 0x01, 0x00, 0x0E, 0x05, 0x07},
                   "MyHour", "Invalid MyHour version")),
    [](const ::testing::TestParamInfo<BinaryCase>& info) { return info.param.name; });

TEST(ScalarBinaryFormVariants, BoolReadsAnyNonZeroByteAsTrue)
{
    Bool value;
    value.Deserialise(BufferOf({0x01, 0, 0, 0, 0x07}));
    EXPECT_TRUE(value.GetValue());
}

TEST(ScalarBinaryFormVariants, MyHourVersionTwoCarriesTwoMoreBytes)
{
    const Buffer buffer = BufferOf({0x02, 0, 0, 0, 0x0E, 0x05, 0x07, 0xAA, 0xBB, 0xEE});
    MyHour hour;
    hour.Deserialise(buffer);
    EXPECT_EQ(hour, MyHour(14, 5, 7));
    EXPECT_EQ(buffer.GetSeekPosition(), 9u);

    MyHour truncated(1, 2, 3);
    EXPECT_THROW(truncated.Deserialise(BufferOf({0x02, 0, 0, 0, 0x0E, 0x05, 0x07, 0xAA})),
                 Buffer::InvalidIndex);
    EXPECT_EQ(truncated, MyHour(1, 2, 3));
}

// ---- Int32 and Int64 ------------------------------------------------------------------

struct IntegerCase {
    std::string text;
    bool valid;
    int64_t value;
};

// Reads `c` for every kind into a value that held 77: its number, else the class's message
// with the value unchanged.
template <class Value>
void ExpectReadFromDbString(const IntegerCase& c, const char* className, const char* valueName)
{
    for (DatabaseType_t kind : ALL_KINDS) {
        Value value(77);
        if (c.valid) {
            value.FromDbString(M(c.text), kind);
            EXPECT_EQ(value.GetValue(), c.value) << kind;
        } else {
            ExpectRaises<typename Value::InvalidFormat>(
                [&] { value.FromDbString(M(c.text), kind); }, className, "operator=(MyString)",
                std::string(className) + "::operator=(MyString) cannot convert to " + valueName + " value (" +
                    c.text + ")");
            EXPECT_EQ(value.GetValue(), 77);
        }
    }
}

class Int32FromDbString : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(Int32FromDbString, ReadsNumbersNullAndEmpty)
{
    ExpectReadFromDbString<Int32>(GetParam(), "Int32", "int32");
}

INSTANTIATE_TEST_SUITE_P(Cases, Int32FromDbString, ::testing::Values(
    IntegerCase{"(null)", true, 0},
    IntegerCase{"", true, 0},
    IntegerCase{"42", true, 42},
    IntegerCase{" 12", true, 12},
    IntegerCase{"-2147483648", true, INT32_MIN},
    IntegerCase{"99999999999", true, INT32_MAX},  // clamped to 32 bits
    IntegerCase{"12 ", false, 0},
    IntegerCase{"1.5", false, 0},
    IntegerCase{"abc", false, 0},
    IntegerCase{"(NULL)", false, 0}));

class Int64FromDbString : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(Int64FromDbString, ReadsNumbersNullAndEmpty)
{
    ExpectReadFromDbString<Int64>(GetParam(), "Int64", "int64");
}

INSTANTIATE_TEST_SUITE_P(Cases, Int64FromDbString, ::testing::Values(
    IntegerCase{"", true, 0},
    IntegerCase{"(null)", true, 0},  // a NULL 64-bit column loads as 0, as a 32-bit one does
    IntegerCase{"5000000000", true, 5000000000},
    IntegerCase{" -7", true, -7},
    IntegerCase{"-9223372036854775808", true, INT64_MIN},
    IntegerCase{"99999999999999999999", true, INT64_MAX},
    IntegerCase{"5e9", false, 0},
    IntegerCase{"12 ", false, 0},
    IntegerCase{"-", false, 0}));

TEST(ScalarIntegers, TextForms)
{
    for (DatabaseType_t kind : ALL_KINDS) {
        EXPECT_EQ(Text(Int32(-42).ToDbString(kind)), "-42");
        EXPECT_EQ(Text(Int32(-42).ToDbSearchString(kind)), "-42");
        EXPECT_EQ(Text(Int64(5000000000).ToDbString(kind)), "5000000000");
        EXPECT_EQ(Text(Int64(INT64_MIN).ToDbSearchString(kind)), "-9223372036854775808");
    }
    EXPECT_EQ(Text(Int32(INT32_MIN).ToString()), "-2147483648");
    EXPECT_EQ(Text(Int64(5000000000).ToString()), "5000000000");

    EXPECT_EQ(Text(Int32(-5).Marshall()), "-5");
    EXPECT_EQ(Int32::UnMarshall(M("-5")), Int32(-5));
    EXPECT_EQ(Text(Int64(-5000000000).Marshall()), "-5000000000");
    EXPECT_EQ(Int64::UnMarshall(M("-5000000000")), Int64(-5000000000));
    ExpectRaises<Int32::InvalidFormat>([] { Int32::UnMarshall(M("x1")); }, "Int32", "UnMarshall",
                                       "cannot convert 'x1'");
    ExpectRaises<Int64::InvalidFormat>([] { Int64::UnMarshall(M("")); }, "Int64", "UnMarshall",
                                       "cannot convert ''");
}

TEST(ScalarIntegers, ComparisonsAndHashes)
{
    EXPECT_TRUE(Int32(-1) < Int32(0));
    EXPECT_TRUE(Int32(3) >= Int32(3));
    EXPECT_FALSE(Int32(3) > Int32(3));
    EXPECT_TRUE(Int64(5000000000) != Int64(705032704));  // equal in their low 32 bits
    EXPECT_EQ(Int32::Int32HashFunction(-1), 0xFFFFFFFFu);
    EXPECT_EQ(Int32::Uint32HashFunction(7u), 7u);
    EXPECT_EQ(Int64::Int64HashFunction(0x100000005), 5u);
}

// ---- Bool -----------------------------------------------------------------------------

TEST(ScalarBool, ToDbStringPerKind)
{
    struct Case {
        DatabaseType_t kind;
        const char* whenTrue;
        const char* whenFalse;
    };
    const Case cases[] = {{SQLITE_STATEMENT, "'1'", "'0'"},
                          {POSTGRESQL_STATEMENT, "'1'", "'0'"},
                          {POSTGRESQL_RAW, "t", "f"},
                          {UNQUOTED_VALUE, "1", "0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Bool(true).ToDbString(c.kind)), c.whenTrue);
        EXPECT_EQ(Text(Bool(false).ToDbString(c.kind)), c.whenFalse);
        EXPECT_EQ(Text(Bool(true).ToDbSearchString(c.kind)), c.whenTrue);
    }
}

struct BoolCase {
    std::string text;
    DatabaseType_t kind;
    bool valid;
    bool value;
    std::string message;
};

class BoolFromDbString : public ::testing::TestWithParam<BoolCase> {};

TEST_P(BoolFromDbString, ReadsPerKind)
{
    const BoolCase& c = GetParam();
    for (bool start : {false, true}) {
        Bool value(start);
        if (c.valid) {
            value.FromDbString(M(c.text), c.kind);
            EXPECT_EQ(value.GetValue(), c.value);
        } else {
            ExpectRaises<Bool::InvalidFormat>([&] { value.FromDbString(M(c.text), c.kind); },
                                              "Bool", "operator=(MyString)", c.message);
            EXPECT_EQ(value.GetValue(), start);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoolFromDbString, ::testing::Values(
    BoolCase{"'1'", SQLITE_STATEMENT, true, true, ""},
    BoolCase{"'0'", SQLITE_STATEMENT, true, false, ""},
    BoolCase{"1", UNQUOTED_VALUE, true, true, ""},
    BoolCase{"''0''", UNQUOTED_VALUE, true, false, ""},
    BoolCase{"t", POSTGRESQL_STATEMENT, true, true, ""},
    BoolCase{"T", POSTGRESQL_RAW, true, true, ""},
    BoolCase{"1", POSTGRESQL_RAW, true, true, ""},
    BoolCase{"f", POSTGRESQL_STATEMENT, true, false, ""},
    BoolCase{"F", POSTGRESQL_RAW, true, false, ""},
    BoolCase{"0", POSTGRESQL_STATEMENT, true, false, ""},
    BoolCase{"true", POSTGRESQL_STATEMENT, false, false,
             "Bool::operator=(MyString) cannot convert to bool value (true) (size 4)"},
    BoolCase{"", POSTGRESQL_RAW, false, false,
             "Bool::operator=(MyString) cannot convert to bool value () (size 0)"},
    BoolCase{"y", POSTGRESQL_RAW, false, false,
             "Bool::operator=(MyString) cannot convert to bool value (y) ('y')"},
    BoolCase{"'yes'", SQLITE_STATEMENT, false, false,
             "Bool::operator=(MyString) cannot convert to bool value ('yes')"},
    BoolCase{"", SQLITE_STATEMENT, false, false,
             "Bool::operator=(MyString) cannot convert to bool value ()"},
    BoolCase{"'2'", SQLITE_STATEMENT, false, false,
             "Bool::operator=(MyString) cannot convert to bool value (2)"},
    BoolCase{"t", SQLITE_STATEMENT, false, false,
             "Bool::operator=(MyString) cannot convert to bool value (t)"}));

TEST(ScalarBool, OtherForms)
{
    EXPECT_EQ(Text(Bool(true).ToString()), "oui");
    EXPECT_EQ(Text(Bool(false).ToString()), "non");
    EXPECT_STREQ(Bool(true).GetCString(), "x");
    EXPECT_STREQ(Bool(false).GetCString(), " ");
    EXPECT_EQ(Text(Bool(true).Marshall()), "1");
    EXPECT_TRUE(Bool::UnMarshall(M("7")).GetValue());
    EXPECT_FALSE(Bool::UnMarshall(M("0")).GetValue());
    ExpectRaises<Bool::InvalidFormat>([] { Bool::UnMarshall(M("oui")); }, "Bool", "UnMarshall",
                                      "cannot convert 'oui'");
    EXPECT_EQ(Bool(true).Compare(Bool(false)), 1);
    EXPECT_EQ(Bool(false).Compare(Bool(true)), -1);
    EXPECT_EQ(Bool(true).Compare(Bool(true)), 0);
}

// ---- MyDate ---------------------------------------------------------------------------

struct DateCase {
    std::string text;
    bool valid;
    MyDate date;
};

class MyDateFromDbString : public ::testing::TestWithParam<DateCase> {};

TEST_P(MyDateFromDbString, ReadsYearMonthDay)
{
    const DateCase& c = GetParam();
    for (DatabaseType_t kind : ALL_KINDS) {
        MyDate date(9, 9, 1999);
        if (c.valid) {
            date.FromDbString(M(c.text), kind);
            EXPECT_EQ(Text(date.ToString()), Text(c.date.ToString()));
        } else {
            ExpectRaises<MyDate::InvalidFormat>(
                [&] { date.FromDbString(M(c.text), kind); }, "MyDate", "operator=(MyString)",
                "MyDate::operator=(MyString) : invalid format : " + c.text);
            EXPECT_EQ(date, MyDate(9, 9, 1999));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MyDateFromDbString, ::testing::Values(
    DateCase{"", true, MyDate(1, 1, 2000)},
    DateCase{"2021-03-04", true, MyDate(4, 3, 2021)},
    DateCase{"'2021-03-04'", true, MyDate(4, 3, 2021)},
    DateCase{"\"2021-03-04\"", true, MyDate(4, 3, 2021)},
    DateCase{"2021-02-31", true, MyDate(31, 2, 2021)},  // month lengths are not checked here
    DateCase{"2021-00-00", true, MyDate(0, 0, 2021)},
    DateCase{"2021-03-261", true, MyDate(5, 3, 2021)},  // the day is checked as its low byte
    DateCase{"04-03-2021", false, MyDate()},           // day 2021: low byte 229
    DateCase{"2021-13-01", false, MyDate()},
    DateCase{"2021-03-32", false, MyDate()},
    DateCase{"2021/03/04", false, MyDate()},
    DateCase{"demain", false, MyDate()}));

TEST(ScalarMyDate, TextForms)
{
    const MyDate date(4, 3, 2021);
    EXPECT_EQ(Text(date.ToDbString(SQLITE_STATEMENT)), "'2021-03-04'");
    EXPECT_EQ(Text(date.ToDbString(POSTGRESQL_STATEMENT)), "'2021-03-04'");
    EXPECT_EQ(Text(date.ToDbString(POSTGRESQL_RAW)), "2021-03-04");
    EXPECT_EQ(Text(date.ToDbSearchString(UNQUOTED_VALUE)), "2021-03-04");
    EXPECT_EQ(Text(MyDate(1, 1, 7).ToDbString(UNQUOTED_VALUE)), "0007-01-01");
    EXPECT_EQ(Text(date.ToString()), "04-03-2021");
    EXPECT_EQ(Text(date.Marshall()), "04-03-2021");
    EXPECT_EQ(MyDate::UnMarshall(M("04-03-2021")), date);
    EXPECT_EQ(MyDate::UnMarshall(M("40-20-2021")), MyDate(40, 20, 2021));  // no range check
    ExpectRaises<MyDate::InvalidFormat>([] { MyDate::UnMarshall(M("04-03")); }, "MyDate",
                                        "UnMarshall", "cannot convert '04-03'");
    EXPECT_EQ(MyDate::GetFromDbString(M("'2021-03-04'"), SQLITE_STATEMENT), date);
}

TEST(ScalarMyDate, ComparisonConstantsAndChecks)
{
    struct Case {
        MyDate left, right;
        MyDate::compare_t expected;
    };
    const Case cases[] = {
        {MyDate(4, 3, 2021), MyDate(4, 3, 2021), MyDate::EQUAL},
        {MyDate(31, 12, 2020), MyDate(1, 1, 2021), MyDate::LESS},  // the year decides first
        {MyDate(1, 4, 2021), MyDate(30, 3, 2021), MyDate::GREATER},
        {MyDate(2, 3, 2021), MyDate(3, 3, 2021), MyDate::LESS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.Compare(c.right), c.expected);
        EXPECT_EQ(c.left < c.right, c.expected == MyDate::LESS);
        EXPECT_EQ(c.left <= c.right, c.expected != MyDate::GREATER);
        EXPECT_EQ(c.left > c.right, c.expected == MyDate::GREATER);
        EXPECT_EQ(c.left >= c.right, c.expected != MyDate::LESS);
        EXPECT_EQ(c.left == c.right, c.expected == MyDate::EQUAL);
    }

    EXPECT_EQ(MyDate(), MyDate(1, 1, 2000));
    EXPECT_EQ(MyDate::MIN_DATE, MyDate(1, 1, 0));
    EXPECT_EQ(MyDate::MAX_DATE, MyDate(1, 1, 9999));
    EXPECT_FALSE(MyDate::INVALID_DATE.IsValid());
    EXPECT_TRUE(MyDate::MIN_DATE.IsValid());
    EXPECT_TRUE(MyDate(31, 2, 2021).IsValid());

    EXPECT_TRUE(MyDate::check_date(31, 12, 0));
    EXPECT_FALSE(MyDate::check_date(32, 1, 2021));
    EXPECT_FALSE(MyDate::check_date(1, 13, 2021));
}

// The month names go through the translation lookup, which lives in the registry.
class ScalarMyDateMonth : public ::testing::Test {
protected:
    void SetUp() override { m_registry = std::make_unique<MyStaticInitialisator>(); }
    void TearDown() override
    {
        wxTranslations::Set(nullptr);
        m_registry.reset();
    }

    std::unique_ptr<MyStaticInitialisator> m_registry;
};

TEST_F(ScalarMyDateMonth, WithoutACatalogueTheSourceNames)
{
    const char* const names[] = {"Janvier", "Fevrier", "Mars",      "Avril",   "Mai",
                                 "Juin",    "Juillet", "Aout",      "Septembre", "Octobre",
                                 "Novembre", "Decembre"};
    for (uint8_t month = 1; month <= 12; ++month)
        EXPECT_EQ(Text(MyDate(1, month, 2021).GetDisplayableMonth()), names[month - 1]);
    // A month outside 1-12 has no name.
    EXPECT_EQ(Text(MyDate::INVALID_DATE.GetDisplayableMonth()), "");
    EXPECT_EQ(Text(MyDate(1, 13, 2021).GetDisplayableMonth()), "");
}

TEST_F(ScalarMyDateMonth, WithTheFrenchCatalogueTheAccentedNames)
{
    testcatalogue::InstallFrenchCatalogue();
    EXPECT_EQ(Text(MyDate(1, 1, 2021).GetDisplayableMonth()), "Janvier");
    EXPECT_EQ(Text(MyDate(1, 2, 2021).GetDisplayableMonth()), "F\xE9vrier");
    EXPECT_EQ(Text(MyDate(1, 8, 2021).GetDisplayableMonth()), "Ao\xFBt");
    EXPECT_EQ(Text(MyDate(1, 12, 2021).GetDisplayableMonth()), "D\xE9""cembre");
}

// ---- MyHour ---------------------------------------------------------------------------

struct HourCase {
    std::string text;
    DatabaseType_t kind;
    bool valid;
    MyHour hour;
};

class MyHourFromDbString : public ::testing::TestWithParam<HourCase> {};

TEST_P(MyHourFromDbString, ReadsPerKind)
{
    const HourCase& c = GetParam();
    MyHour hour(9, 9, 9);
    if (c.valid) {
        hour.FromDbString(M(c.text), c.kind);
        EXPECT_EQ(Text(hour.Marshall()), Text(c.hour.Marshall()));
    } else {
        ExpectRaises<MyHour::InvalidFormat>(
            [&] { hour.FromDbString(M(c.text), c.kind); }, "MyHour", "operator=(MyString)",
            "MyHour::operator=(MyString) : invalid format : " + c.text);
        EXPECT_EQ(hour, MyHour(9, 9, 9));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MyHourFromDbString, ::testing::Values(
    HourCase{"", SQLITE_STATEMENT, true, MyHour()},
    HourCase{"", POSTGRESQL_RAW, true, MyHour()},
    HourCase{"14h05", SQLITE_STATEMENT, true, MyHour(14, 5, 0)},
    HourCase{"14:05:07", SQLITE_STATEMENT, true, MyHour(14, 5, 7)},
    HourCase{"23:59:59", UNQUOTED_VALUE, true, MyHour(23, 59, 59)},
    HourCase{"14:05:07", POSTGRESQL_STATEMENT, true, MyHour(14, 5, 7)},
    HourCase{"14.05.07", POSTGRESQL_RAW, true, MyHour(14, 5, 7)},  // any single separators
    HourCase{"14h05", POSTGRESQL_STATEMENT, false, MyHour()},
    HourCase{"14:05", SQLITE_STATEMENT, false, MyHour()},
    HourCase{"24:00:00", SQLITE_STATEMENT, false, MyHour()},
    HourCase{"10:60:00", SQLITE_STATEMENT, false, MyHour()},
    HourCase{"10:00:60", POSTGRESQL_STATEMENT, false, MyHour()},
    HourCase{"24h00", UNQUOTED_VALUE, false, MyHour()},
    HourCase{"10h60", SQLITE_STATEMENT, false, MyHour()},
    HourCase{"midi", SQLITE_STATEMENT, false, MyHour()}));

TEST(ScalarMyHour, TextForms)
{
    const MyHour hour(14, 5, 7);
    EXPECT_EQ(Text(hour.ToDbString(SQLITE_STATEMENT)), "'14:05:07'");
    EXPECT_EQ(Text(hour.ToDbString(POSTGRESQL_STATEMENT)), "'14:05:07'");
    EXPECT_EQ(Text(hour.ToDbString(POSTGRESQL_RAW)), "14:05:07");
    EXPECT_EQ(Text(hour.ToDbString(UNQUOTED_VALUE)), "14:05:07");
    EXPECT_EQ(Text(hour.ToString(true)), "14h05:07");
    EXPECT_EQ(Text(hour.ToString(false)), "14h05");
    EXPECT_EQ(Text(hour.Marshall()), "14:05:07");
    EXPECT_EQ(MyHour::UnMarshall(M("14:05:07")), hour);
    EXPECT_EQ(MyHour::UnMarshall(M("14-05")), MyHour(14, 5, 0));
    EXPECT_EQ(MyHour::UnMarshall(M("30:70:80")), MyHour(30, 70, 80));  // no range check
    ExpectRaises<MyHour::InvalidFormat>([] { MyHour::UnMarshall(M("14h05")); }, "MyHour",
                                        "UnMarshall", "cannot convert '14h05'");
}

TEST(ScalarMyHour, OrderIgnoresSecondsButCompareDoesNot)
{
    const MyHour earlier(10, 59, 30), later(10, 59, 45);
    EXPECT_FALSE(earlier < later);
    EXPECT_FALSE(later > earlier);
    EXPECT_EQ(earlier.Compare(later), MyHour::LESS);
    EXPECT_NE(earlier, later);
    EXPECT_TRUE(MyHour(10, 58, 59) < MyHour(10, 59, 0));
    EXPECT_TRUE(MyHour(11, 0, 0) > MyHour(10, 59, 59));
    EXPECT_EQ(MyHour(11, 0, 0).Compare(MyHour(10, 59, 59)), MyHour::GREATER);
    EXPECT_TRUE(MyHour::check_hour(23, 59, 59));
    EXPECT_FALSE(MyHour::check_hour(24, 0, 0));
    EXPECT_FALSE(MyHour::check_hour(0, 60, 0));
    EXPECT_FALSE(MyHour::check_hour(0, 0, 60));
}

TEST(ScalarMyHour, AddingMinutesCarriesHours)
{
    struct Case {
        MyHour start;
        uint32_t minutes;
        MyHour expected;
    };
    const Case cases[] = {
        {MyHour(23, 50, 0), 15, MyHour(0, 5, 0)},
        {MyHour(10, 20, 30), 10, MyHour(10, 30, 0)},  // the second is dropped
        {MyHour(10, 50, 0), 10, MyHour(11, 0, 0)},
        {MyHour(10, 50, 0), 130, MyHour(13, 0, 0)},   // more than one hour
        {MyHour(22, 0, 0), 3 * 60 + 1, MyHour(1, 1, 0)},
        {MyHour(0, 0, 0), 24 * 60 * 3 + 7, MyHour(0, 7, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.start + c.minutes, c.expected) << Text(c.start.Marshall()) << " + " << c.minutes;
}

// ---- MyTimestamp ----------------------------------------------------------------------

TEST(ScalarMyTimestamp, TextForms)
{
    const MyTimestamp stamp(MyDate(4, 3, 2021), MyHour(14, 5, 7));
    EXPECT_EQ(Text(stamp.ToDbString(SQLITE_STATEMENT)), "'2021-03-04 14:05:07'");
    EXPECT_EQ(Text(stamp.ToDbString(POSTGRESQL_STATEMENT)), "'2021-03-04 14:05:07'");
    EXPECT_EQ(Text(stamp.ToDbString(POSTGRESQL_RAW)), "2021-03-04 14:05:07");
    EXPECT_EQ(Text(stamp.ToDbSearchString(UNQUOTED_VALUE)), "2021-03-04 14:05:07");
    EXPECT_EQ(Text(stamp.ToString()), "04-03-2021 14h05");
    EXPECT_EQ(MyTimestamp(), MyTimestamp(MyDate(1, 1, 2000), MyHour(0, 0, 0)));
}

TEST(ScalarMyTimestamp, FromDbString)
{
    struct Case {
        const char* text;
        DatabaseType_t kind;
        MyTimestamp expected;
    };
    const Case cases[] = {
        {"2021-03-04 14:05:07", UNQUOTED_VALUE, MyTimestamp(MyDate(4, 3, 2021), MyHour(14, 5, 7))},
        {"'2021-03-04 14:05:07'", SQLITE_STATEMENT,
         MyTimestamp(MyDate(4, 3, 2021), MyHour(14, 5, 7))},
        {"2021-03-04 14:05:07", POSTGRESQL_STATEMENT,
         MyTimestamp(MyDate(4, 3, 2021), MyHour(14, 5, 7))},
        {"2021-03-04  14h05", SQLITE_STATEMENT,  // the last blank splits
         MyTimestamp(MyDate(4, 3, 2021), MyHour(14, 5, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MyTimestamp::GetFromDbString(M(c.text), c.kind), c.expected) << c.text;
    }

    // Without a blank both parts get the whole text: a bare date fails as a time.
    const MyTimestamp start(MyDate(9, 9, 1999), MyHour(9, 9, 9));
    MyTimestamp stamp = start;
    ExpectRaises<MyHour::InvalidFormat>(
        [&] { stamp.FromDbString(M("2021-03-04"), SQLITE_STATEMENT); }, "MyHour",
        "operator=(MyString)", "MyHour::operator=(MyString) : invalid format : 2021-03-04");
    EXPECT_EQ(stamp, start);
    ExpectRaises<MyDate::InvalidFormat>(
        [&] { stamp.FromDbString(M("hier 14:05:07"), SQLITE_STATEMENT); }, "MyDate",
        "operator=(MyString)", "MyDate::operator=(MyString) : invalid format : hier");
    EXPECT_EQ(stamp, start);
}

TEST(ScalarMyTimestamp, ComparesDatesThenTimes)
{
    const MyTimestamp a(MyDate(4, 3, 2021), MyHour(23, 0, 0));
    const MyTimestamp b(MyDate(5, 3, 2021), MyHour(1, 0, 0));
    const MyTimestamp c(MyDate(5, 3, 2021), MyHour(1, 0, 1));
    EXPECT_EQ(a.Compare(b), MyTimestamp::LESS);
    EXPECT_EQ(c.Compare(b), MyTimestamp::GREATER);  // seconds count here
    EXPECT_EQ(b.Compare(b), MyTimestamp::EQUAL);
    EXPECT_TRUE(a < b && b <= c && c > a && c >= c);
    EXPECT_TRUE(b != c);
    EXPECT_FALSE(b != MyTimestamp(b));
}

}  // namespace
