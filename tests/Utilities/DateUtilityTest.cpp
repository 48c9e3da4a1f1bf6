/*
 * Checks DateUtility against fixed calendar facts: which dates exist, conversions to and from
 * wxDateTime, additions, distances, ages, weekdays and text forms. Tables of cases feed
 * parameterised tests, and resulting dates are often compared through Text, so that a failure
 * prints them readably. The time zone and the C locale are process-wide state that the tests
 * share. The zone is fixed during static initialisation, before main() runs, and the test that
 * installs the program's locale puts the old one back before its first check.
 */
#include "Utilities/DateUtility.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Utilities/Translation.h"

namespace {

// The daylight-saving cases need a zone with changes: Paris changed on 26 March 2023 (spring)
// and 29 October 2023 (autumn). Set before any test runs, in every test process.
const bool TIME_ZONE_SET = [] {
    // The last argument overwrites a TZ already set on the machine, so results do not depend on
    // where the tests run.
    setenv("TZ", "Europe/Paris", 1);
    // Makes the C library take up the new TZ value for its local time conversions.
    tzset();
    return true;
}();

// Formats the stored numbers without checking them, so an impossible date prints as it stands: day
// 0 of January 2024 gives "00-01-2024".
std::string Text(const MyDate& date)
{
    // The std::string is built before the temporary MyString ends, so the caller holds its own
    // text.
    return MyString("%02d-%02d-%04d", date.GetDay(), date.GetMonth(), date.GetYear()).GetCString();
}

struct ValidityCase {
    MyDate date;
    bool valid;
};

class DateIsValidTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(DateIsValidTest, KnowsTheCalendar)
{
    EXPECT_EQ(DateUtility::DateIsValid(GetParam().date), GetParam().valid) << Text(GetParam().date);
}

// The leap-year rows cover the century rule: 2000 divides by 400 and has a 29 February, 1900
// divides by 100 but not by 400 and has none. A default MyDate counts as valid, while INVALID_DATE
// does not.
INSTANTIATE_TEST_SUITE_P(Cases, DateIsValidTest, ::testing::Values(
    ValidityCase{MyDate(29, 2, 2023), false},
    ValidityCase{MyDate(31, 6, 2024), false},
    ValidityCase{MyDate(29, 2, 2024), true},
    ValidityCase{MyDate(29, 2, 2000), true},
    ValidityCase{MyDate(29, 2, 1900), false},
    ValidityCase{MyDate(), true},
    ValidityCase{MyDate(31, 12, 9999), true},
    ValidityCase{MyDate(0, 1, 2024), false},
    ValidityCase{MyDate(1, 0, 2024), false},
    ValidityCase{MyDate(1, 13, 2024), false},
    ValidityCase{MyDate::INVALID_DATE, false}));

// The exceptions are caught by hand because their class, function and description are checked, not
// just their type. FAIL() leaves the test at once, so if the first call does not raise, the second
// is not tried.
TEST(DateUtilityConversion, BadDatesRaiseNamingThePrintedText)
{
    try {
        DateUtility::FromMyDateToWxDate(MyDate(0, 1, 2024));
        FAIL() << "day 0 accepted";
    } catch (const DateUtility::InvalidData& e) {
        EXPECT_EQ(e.GetClassName(), "DateUtility");
        EXPECT_EQ(e.GetFunctionName(), "FromMyDateToWxDate");
        EXPECT_EQ(e.GetDescription(),
                  "DateUtility::FromMyDateToWxDate : Unable to convert provided date (00-01-2024)");
    }
    // An invalid wxDateTime has no date to print, so the brackets in the message stay empty.
    try {
        DateUtility::FromWxDateToMyDate(wxDefaultDateTime);
        FAIL() << "invalid wxDateTime accepted";
    } catch (const DateUtility::InvalidData& e) {
        EXPECT_EQ(e.GetFunctionName(), "FromWxDateToMyDate");
        EXPECT_EQ(e.GetDescription(), "DateUtility::FromWxDateToMyDate : Unable to convert provided date ()");
    }
}

TEST(DateUtilityConversion, EveryOperationOnABadDateRaises)
{
    // 30 February has a day and a month that are each in range, so only a check of the day against
    // its month can refuse it.
    const MyDate bad(30, 2, 2024);
    const MyDate good(1, 3, 2024);
    // Where an operation takes two dates, the bad one stands first in some calls and second in
    // others; ComputeAge is tried both ways.
    const std::function<void()> operations[] = {
        [&] { DateUtility::AddDaysToDate(bad, 1); },
        [&] { DateUtility::AddMonthsToDate(bad, 1); },
        [&] { DateUtility::AddExactMonthsToDate(bad, 1); },
        [&] { DateUtility::GetNbDayBetweenDates(good, bad); },
        [&] { DateUtility::GetNbWeeksBetweenDates(bad, good); },
        [&] { DateUtility::GetNbMonthBetweenDates(good, bad); },
        [&] { DateUtility::ComputeAge(good, bad); },
        [&] { DateUtility::ComputeAge(bad, good); },
        [&] { DateUtility::GetDayOfWeek(bad); },
        [&] { DateUtility::GetDisplayString(bad); },
    };
    for (const auto& operation : operations)
        EXPECT_THROW(operation(), DateUtility::InvalidData);
}

TEST(DateUtilityConversion, DatesAreLocalMidnight)
{
    // The clocks go back later that same night, so this midnight belongs to a day of 25 hours.
    const wxDateTime midnight = DateUtility::FromMyDateToWxDate(MyDate(29, 10, 2023));
    const wxDateTime::Tm tm = midnight.GetTm();
    EXPECT_EQ(tm.hour, 0);
    EXPECT_EQ(tm.min, 0);
    EXPECT_EQ(tm.mday, 29);
    // wxDateTime numbers months from 0 and MyDate from 1, so the enumerator is compared and not
    // the number 10.
    EXPECT_EQ(tm.mon, wxDateTime::Oct);

    const wxDateTime afternoon(14, wxDateTime::Mar, 2024, 14, 35, 20);
    const MyHour hour = DateUtility::FromWxDateToMyHour(afternoon);
    // The 20 seconds are dropped: an hour read from a wxDateTime holds hours and minutes, with
    // seconds at 0.
    EXPECT_EQ(hour, MyHour(14, 35, 0));
    EXPECT_EQ(DateUtility::FromWxDateToMyDate(afternoon), MyDate(14, 3, 2024));
    // 23:30 stays on its own calendar day.
    EXPECT_EQ(DateUtility::FromWxDateToMyDate(wxDateTime(28, wxDateTime::Oct, 2023, 23, 30)), MyDate(28, 10, 2023));
}

// ---- Additions ------------------------------------------------------------------------

struct AddCase {
    MyDate date;
    // Days or months, depending on the suite that uses the case; a negative count goes back in
    // time.
    int32_t count;
    MyDate expected;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe the case;
// without it the parameter would be shown as raw bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << Text(c.date) << " + " << c.count; }

class AddDaysTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddDaysTest, AddsCalendarDays)
{
    const AddCase& c = GetParam();
    // Compared as text, so a failure shows two readable dates.
    EXPECT_EQ(Text(DateUtility::AddDaysToDate(c.date, c.count)), Text(c.expected));
}

// Days must be added on the calendar, not as blocks of 24 hours: 48 hours after midnight on 28
// October 2023 is 23:00 on the 29th, a day short of the expected 30th. The last row spans ten
// years with three leap days (2000, 2004, 2008): 10 x 365 + 3 = 3653.
INSTANTIATE_TEST_SUITE_P(Cases, AddDaysTest, ::testing::Values(
    AddCase{MyDate(29, 10, 2023), 1, MyDate(30, 10, 2023)},   // the night the clocks go back
    AddCase{MyDate(28, 10, 2023), 2, MyDate(30, 10, 2023)},
    AddCase{MyDate(1, 10, 2023), 60, MyDate(30, 11, 2023)},
    AddCase{MyDate(26, 3, 2023), 1, MyDate(27, 3, 2023)},     // the night they go forward
    AddCase{MyDate(30, 10, 2023), -1, MyDate(29, 10, 2023)},
    AddCase{MyDate(28, 2, 2024), 1, MyDate(29, 2, 2024)},
    AddCase{MyDate(1, 3, 2024), -1, MyDate(29, 2, 2024)},
    AddCase{MyDate(31, 12, 2023), 1, MyDate(1, 1, 2024)},
    AddCase{MyDate(15, 6, 2023), 0, MyDate(15, 6, 2023)},
    AddCase{MyDate(1, 1, 2000), 3653, MyDate(1, 1, 2010)}));

class AddMonthsTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddMonthsTest, AddsMonthsOf30Point4375Days)
{
    const AddCase& c = GetParam();
    EXPECT_EQ(Text(DateUtility::AddMonthsToDate(c.date, c.count)), Text(c.expected));
}

// The count is multiplied by 30.4375 and the fraction cut off: 2 months are 60.875, so 60 days,
// and 1 January becomes 2 March. For -1, rounding down instead of toward zero would give -31 days
// and 1 December.
INSTANTIATE_TEST_SUITE_P(Cases, AddMonthsTest, ::testing::Values(
    AddCase{MyDate(1, 1, 2023), 1, MyDate(31, 1, 2023)},      // 30 days
    AddCase{MyDate(1, 1, 2023), 2, MyDate(2, 3, 2023)},       // 60 days
    AddCase{MyDate(1, 1, 2023), 12, MyDate(1, 1, 2024)},      // 365 days
    AddCase{MyDate(1, 1, 2023), -1, MyDate(2, 12, 2022)},     // -30 days: truncated toward zero
    AddCase{MyDate(1, 10, 2023), 1, MyDate(31, 10, 2023)}));  // across the autumn change

class AddExactMonthsTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddExactMonthsTest, AddsCalendarMonthsClampingTheDay)
{
    const AddCase& c = GetParam();
    EXPECT_EQ(Text(DateUtility::AddExactMonthsToDate(c.date, c.count)), Text(c.expected));
}

// The day is kept where the target month has it and otherwise lowered to that month's last day: 31
// January + 1 gives 28 February, or the 29th in 2024. 15 November + 3 carries into the next year.
INSTANTIATE_TEST_SUITE_P(Cases, AddExactMonthsTest, ::testing::Values(
    AddCase{MyDate(31, 1, 2023), 1, MyDate(28, 2, 2023)},
    AddCase{MyDate(31, 3, 2023), -1, MyDate(28, 2, 2023)},
    AddCase{MyDate(31, 1, 2024), 1, MyDate(29, 2, 2024)},
    AddCase{MyDate(15, 11, 2023), 3, MyDate(15, 2, 2024)},
    AddCase{MyDate(29, 2, 2024), 12, MyDate(28, 2, 2025)},
    AddCase{MyDate(10, 5, 2023), 0, MyDate(10, 5, 2023)}));

// ---- Distances ------------------------------------------------------------------------

struct DistanceCase {
    MyDate a;
    MyDate b;
    // Distances are unsigned, so swapping the two dates must not change them.
    uint32_t days;
    uint32_t weeks;
    uint32_t months;
};

void PrintTo(const DistanceCase& c, std::ostream* os) { *os << Text(c.a) << " to " << Text(c.b); }

class DistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceTest, CountsInEitherOrder)
{
    const DistanceCase& c = GetParam();
    EXPECT_EQ(DateUtility::GetNbDayBetweenDates(c.a, c.b), c.days);
    EXPECT_EQ(DateUtility::GetNbDayBetweenDates(c.b, c.a), c.days);
    EXPECT_EQ(DateUtility::GetNbWeeksBetweenDates(c.a, c.b), c.weeks);
    EXPECT_EQ(DateUtility::GetNbWeeksBetweenDates(c.b, c.a), c.weeks);
    EXPECT_EQ(DateUtility::GetNbMonthBetweenDates(c.a, c.b), c.months);
    EXPECT_EQ(DateUtility::GetNbMonthBetweenDates(c.b, c.a), c.months);
}

INSTANTIATE_TEST_SUITE_P(Cases, DistanceTest, ::testing::Values(
    DistanceCase{MyDate(1, 1, 2024), MyDate(31, 1, 2024), 30, 4, 0},
    DistanceCase{MyDate(28, 10, 2023), MyDate(30, 10, 2023), 2, 0, 0},   // 49 hours
    DistanceCase{MyDate(25, 3, 2023), MyDate(27, 3, 2023), 2, 0, 0},     // 47 hours
    DistanceCase{MyDate(1, 1, 2023), MyDate(1, 7, 2023), 181, 25, 5},    // floor(181 / 365.25 x 12)
    // 31 calendar days, 743 hours across the spring change: still one month.
    DistanceCase{MyDate(1, 3, 2023), MyDate(1, 4, 2023), 31, 4, 1},
    DistanceCase{MyDate(1, 1, 2024), MyDate(15, 1, 2024), 14, 2, 0},
    DistanceCase{MyDate(1, 1, 2024), MyDate(14, 1, 2024), 13, 1, 0},
    DistanceCase{MyDate(1, 1, 2023), MyDate(1, 1, 2024), 365, 52, 11},
    DistanceCase{MyDate(5, 5, 2020), MyDate(5, 5, 2020), 0, 0, 0}));

// ---- Age ------------------------------------------------------------------------------

struct AgeCase {
    MyDate later;
    MyDate earlier;
    // Initialised by position; the rows give years, months, total months, days, total days and
    // weeks, in that order.
    DateUtility::Age_t expected;
};

void PrintTo(const AgeCase& c, std::ostream* os) { *os << "at " << Text(c.later) << " born " << Text(c.earlier); }

class ComputeAgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(ComputeAgeTest, CountsYearsMonthsDaysAndWeeks)
{
    const AgeCase& c = GetParam();
    const DateUtility::Age_t age = DateUtility::ComputeAge(c.later, c.earlier);
    EXPECT_EQ(age.years, c.expected.years);
    EXPECT_EQ(age.months, c.expected.months);
    EXPECT_EQ(age.totalMonths, c.expected.totalMonths);
    EXPECT_EQ(age.days, c.expected.days);
    EXPECT_EQ(age.totalDays, c.expected.totalDays);
    EXPECT_EQ(age.weeks, c.expected.weeks);
}

// Months are counted from the last birthday and days from the last full month, each after
// clamping. On 27 February 2023, someone born on 29 February 2020 is 2 years old since 28 February
// 2022; 11 months lead to 28 January 2023, leaving 30 days. Adding 35 months at once would reach
// 29 January and leave 29. Weeks also start at the last birthday: 364 days, so 52. In the last row
// 300 years wrap to 300 - 256 = 44.
INSTANTIATE_TEST_SUITE_P(Cases, ComputeAgeTest, ::testing::Values(
    // Total months 290: it must not wrap to 34 in 8 bits. Weeks counted from 10 January 2024.
    AgeCase{MyDate(15, 3, 2024), MyDate(10, 1, 2000), {24, 2, 290, 5, 8831, 9}},
    // 29 February + 3 years clamps to 28 February 2023.
    AgeCase{MyDate(28, 2, 2023), MyDate(29, 2, 2020), {3, 0, 36, 0, 1095, 0}},
    AgeCase{MyDate(27, 2, 2023), MyDate(29, 2, 2020), {2, 11, 35, 30, 1094, 52}},
    // 31 January + 1 month clamps to 28 February: one month and one day on 1 March.
    AgeCase{MyDate(1, 3, 2023), MyDate(31, 1, 2023), {0, 1, 1, 1, 29, 4}},
    AgeCase{MyDate(5, 5, 2020), MyDate(5, 5, 2020), {0, 0, 0, 0, 0, 0}},
    AgeCase{MyDate(30, 10, 2023), MyDate(29, 10, 2023), {0, 0, 0, 1, 1, 0}},
    // The earlier date after the later one: nothing counted but the distance.
    AgeCase{MyDate(10, 1, 2000), MyDate(15, 3, 2024), {0, 0, 0, 0, 8831, 0}},
    // Beyond 255 years the 8-bit year count wraps; the 32-bit total does not.
    AgeCase{MyDate(1, 1, 2300), MyDate(1, 1, 2000), {44, 0, 3600, 0, 109573, 0}}));

// ---- Weekday and display --------------------------------------------------------------

struct WeekdayCase {
    MyDate date;
    // 1 for Monday up to 7 for Sunday, unlike wxDateTime, where Sunday is 0.
    uint8_t weekday;
};

class DayOfWeekTest : public ::testing::TestWithParam<WeekdayCase> {};

TEST_P(DayOfWeekTest, RunsFromMondayToSunday)
{
    EXPECT_EQ(DateUtility::GetDayOfWeek(GetParam().date), GetParam().weekday) << Text(GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(Cases, DayOfWeekTest, ::testing::Values(
    WeekdayCase{MyDate(1, 1, 2024), 1},
    WeekdayCase{MyDate(3, 1, 2024), 3},
    WeekdayCase{MyDate(6, 1, 2024), 6},
    WeekdayCase{MyDate(7, 1, 2024), 7},
    WeekdayCase{MyDate(29, 10, 2023), 7},
    WeekdayCase{MyDate(29, 2, 2000), 2}));

TEST(DateUtilityDisplay, NamesWeekdayDayMonthAndYear)
{
    // The process runs in the C locale here, so the names are the English ones.
    EXPECT_EQ(DateUtility::GetDisplayString(MyDate(1, 1, 2024)), "Monday 01 January 2024");
    // Day-of-month numbers are padded to two digits, as the "01" above shows.
    EXPECT_EQ(DateUtility::GetDisplayString(MyDate(29, 10, 2023)), "Sunday 29 October 2023");
}

// The form dates are typed in: day first, whatever the locale.
struct DayFirstCase {
    const char* typed;
    std::optional<MyDate> read;  // nothing: refused
};

class DayFirstTextTest : public ::testing::TestWithParam<DayFirstCase> {};

TEST_P(DayFirstTextTest, ReadsDayThenMonthThenAFourDigitYear)
{
    const DayFirstCase& c = GetParam();
    const std::optional<MyDate> read = DateUtility::FromDayFirstText(wxString::FromUTF8(c.typed));
    // Both sides must agree on refusal before either is dereferenced; ASSERT stops the test here
    // if they do not.
    ASSERT_EQ(read.has_value(), c.read.has_value()) << c.typed;
    if (read) {
        EXPECT_EQ(Text(*read), Text(*c.read)) << c.typed;
    }
}

// Day and month take one or two digits, the year exactly four, separated by a slash, a dash or a
// dot. Blanks around the text are ignored, but a blank is no separator. Well-formed text is still
// refused when the calendar lacks the date, and year 1 is accepted where year 0 is not.
INSTANTIATE_TEST_SUITE_P(Cases, DayFirstTextTest, ::testing::Values(
    DayFirstCase{"15/03/1970", MyDate(15, 3, 1970)},
    DayFirstCase{"05/03/1970", MyDate(5, 3, 1970)},  // the 5th of March, never the 3rd of May
    DayFirstCase{"5/3/1970", MyDate(5, 3, 1970)},
    DayFirstCase{" 15/03/1970 ", MyDate(15, 3, 1970)},
    DayFirstCase{"15-03-1970", MyDate(15, 3, 1970)},
    DayFirstCase{"15.03.1970", MyDate(15, 3, 1970)},
    DayFirstCase{"29/02/2024", MyDate(29, 2, 2024)},
    DayFirstCase{"01/01/0001", MyDate(1, 1, 1)},
    DayFirstCase{"31/12/9999", MyDate(31, 12, 9999)},
    DayFirstCase{"31/02/1970", std::nullopt},
    DayFirstCase{"29/02/2023", std::nullopt},
    DayFirstCase{"01/01/0000", std::nullopt},
    DayFirstCase{"00/03/1970", std::nullopt},
    DayFirstCase{"15/00/1970", std::nullopt},
    DayFirstCase{"03/15/1970", std::nullopt},  // month first
    DayFirstCase{"15/03/70", std::nullopt},    // the century is typed
    DayFirstCase{"15/03/19700", std::nullopt},
    DayFirstCase{"015/03/1970", std::nullopt},
    DayFirstCase{"15/03", std::nullopt},
    DayFirstCase{"15/03/", std::nullopt},
    DayFirstCase{"15//1970", std::nullopt},
    DayFirstCase{"15 03 1970", std::nullopt},
    DayFirstCase{"1970-03-15", std::nullopt},
    DayFirstCase{"15/03/1970x", std::nullopt},
    DayFirstCase{"", std::nullopt},
    DayFirstCase{"quinze mars", std::nullopt}));

TEST(DayFirstText, WritesTwoTwoAndFourDigitsAndReadsItsOwnFormBack)
{
    const struct {
        MyDate date;
        const char* shown;
    } cases[] = {
        {MyDate(15, 3, 1970), "15/03/1970"},
        {MyDate(5, 3, 1970), "05/03/1970"},
        {MyDate(1, 1, 1), "01/01/0001"},
        {MyDate(31, 12, 9999), "31/12/9999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateUtility::ToDayFirstText(c.date).utf8_string(), c.shown);
        // Reads back the form just written, so the writer and the reader cannot drift apart
        // unnoticed.
        const std::optional<MyDate> back = DateUtility::FromDayFirstText(DateUtility::ToDayFirstText(c.date));
        ASSERT_TRUE(back.has_value()) << c.shown;
        EXPECT_EQ(Text(*back), Text(c.date));
    }
}

// The program's time locale: French names where the machine has the locale, numbers and the
// day-first form untouched either way.
TEST(DateUtilityDisplay, TheProgramTimeLocaleNamesInFrenchAndLeavesNumbersAlone)
{
    // A null locale only asks for the current one. The answer is copied because later setlocale
    // calls may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool installed = InstallProgramTimeLocale();
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", 1.5);
    // strtod follows LC_NUMERIC: with a decimal comma it would stop at the point and return 2.
    const double read = std::strtod("2.25", nullptr);
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    const std::string display = DateUtility::GetDisplayString(MyDate(15, 3, 1970)).GetCString();
    const std::string shown = DateUtility::ToDayFirstText(MyDate(15, 3, 1970)).utf8_string();
    const std::optional<MyDate> typed = DateUtility::FromDayFirstText("05/03/1970");
    // Restored before the checks, since ASSERT and GTEST_SKIP leave the test early and would
    // otherwise let later tests run in French.
    std::setlocale(LC_ALL, before.c_str());

    EXPECT_EQ(std::string(number), "1.50");
    EXPECT_EQ(read, 2.25);
    EXPECT_EQ(numeric, "C");
    EXPECT_EQ(shown, "15/03/1970");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(Text(*typed), "05-03-1970");
    // Skipping comes after the checks on numbers and the day-first form, which hold with or
    // without the locale.
    if (!installed)
        GTEST_SKIP() << "no French locale on this machine (scripts/setup.sh makes fr_FR.UTF-8)";
    EXPECT_EQ(display, "dimanche 15 mars 1970");
}

}  // namespace
