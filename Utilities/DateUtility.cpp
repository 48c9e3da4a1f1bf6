#include "Utilities/DateUtility.h"

#include <cmath>
#include <cstdio>

namespace {

// A wxDateTime at local midnight, or the conversion error.
wxDateTime ToWx(const MyDate& date)
{
    const MyString printed("%02d-%02d-%04d", date.GetDay(), date.GetMonth(), date.GetYear());
    wxDateTime result;
    const wxString text = wxString::FromAscii(printed.GetCString());
    wxString::const_iterator end;
    if (!result.ParseFormat(text, wxS("%d-%m-%Y"), &end) || end != text.end() || !result.IsValid())
        throw DateUtility::InvalidData(
            "FromMyDateToWxDate",
            MyString("DateUtility::FromMyDateToWxDate : Unable to convert provided date (%s)",
                     printed.GetCString()));
    return result;
}

// The largest count n >= 0 such that base + span(n) <= limit, trying 1, 2, 3... in turn with
// the whole span added to the base each time (so month-end clamping applies per trial).
template <class Span>
uint32_t CountWholeSpans(const wxDateTime& base, const wxDateTime& limit, Span span)
{
    uint32_t count = 0;
    while (base.Add(span(static_cast<int>(count + 1))) <= limit)
        ++count;
    return count;
}

}  // namespace

DateUtility::InvalidData::InvalidData(const MyString& operation, const MyString& message)
    : MyException("DateUtility", operation, message)
{
}

wxDateTime DateUtility::FromMyDateToWxDate(const MyDate& date) { return ToWx(date); }

MyDate DateUtility::FromWxDateToMyDate(const wxDateTime& dateTime)
{
    // wxDateTime::Format refuses (and asserts on) an invalid value; its text is then empty.
    const wxString text = dateTime.IsValid() ? dateTime.Format(wxS("%d-%m-%Y")) : wxString();
    int day = 0;
    int month = 0;
    int year = 0;
    const wxScopedCharBuffer ascii = text.utf8_str();
    if (std::sscanf(ascii.data(), "%d-%d-%d", &day, &month, &year) < 3)
        throw InvalidData("FromWxDateToMyDate",
                          MyString("DateUtility::FromWxDateToMyDate : Unable to convert provided date (%s)",
                                   ascii.data()));
    return MyDate(static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year));
}

wxString DateUtility::ToDayFirstText(const MyDate& date)
{
    return wxString::Format("%02u/%02u/%04u", static_cast<unsigned>(date.GetDay()), static_cast<unsigned>(date.GetMonth()),
                            static_cast<unsigned>(date.GetYear()));
}

std::optional<MyDate> DateUtility::FromDayFirstText(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    // Day, month, year: at most 2, 2 and exactly 4 digits.
    const size_t widths[] = {2, 2, 4};
    unsigned parts[3] = {0, 0, 0};
    size_t at = 0;
    for (size_t part = 0; part < 3; ++part) {
        if (part > 0) {
            if (at >= trimmed.length() || wxString("/-.").Find(trimmed[at]) == wxNOT_FOUND)
                return std::nullopt;
            ++at;
        }
        size_t digits = 0;
        while (at < trimmed.length() && trimmed[at] >= '0' && trimmed[at] <= '9' && digits < widths[part]) {
            parts[part] = parts[part] * 10 + static_cast<unsigned>(trimmed[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || (part == 2 && digits != widths[part]))
            return std::nullopt;
    }
    // Checked here rather than by a conversion, which logs what it refuses: a user's typing is
    // no fault.
    if (at != trimmed.length() || parts[2] < 1 || parts[1] < 1 || parts[1] > 12 || parts[0] < 1 ||
        parts[0] > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(parts[1] - 1), static_cast<int>(parts[2])))
        return std::nullopt;
    return MyDate(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]), static_cast<uint16_t>(parts[2]));
}

MyHour DateUtility::FromWxDateToMyHour(const wxDateTime& dateTime)
{
    const wxDateTime::Tm tm = dateTime.GetTm();
    return MyHour(static_cast<uint8_t>(tm.hour), static_cast<uint8_t>(tm.min), 0);
}

MyDate DateUtility::GetCurrentDate() { return FromWxDateToMyDate(wxDateTime::Today()); }

MyHour DateUtility::GetCurrentHour(bool withSeconds)
{
    const wxDateTime::Tm tm = wxDateTime::Now().GetTm();
    return MyHour(static_cast<uint8_t>(tm.hour), static_cast<uint8_t>(tm.min),
                  withSeconds ? static_cast<uint8_t>(tm.sec) : 0);
}

bool DateUtility::DateIsValid(const MyDate& date)
{
    try {
        const MyDate back = FromWxDateToMyDate(FromMyDateToWxDate(date));
        return back.GetDay() == date.GetDay() && back.GetMonth() == date.GetMonth() &&
               back.GetYear() == date.GetYear();
    } catch (const InvalidData&) {
        return false;
    }
}

MyDate DateUtility::AddDaysToDate(const MyDate& date, int32_t days)
{
    // A calendar span, not days x 24 hours: across the night the clocks go back, elapsed
    // hours would land at 23:00 of the day before the target.
    return FromWxDateToMyDate(FromMyDateToWxDate(date).Add(wxDateSpan::Days(days)));
}

MyDate DateUtility::AddMonthsToDate(const MyDate& date, int32_t months)
{
    const double days = static_cast<double>(static_cast<float>(months)) * 30.4375;
    return AddDaysToDate(date, static_cast<int32_t>(std::trunc(days)));
}

MyDate DateUtility::AddExactMonthsToDate(const MyDate& date, int32_t months)
{
    return FromWxDateToMyDate(FromMyDateToWxDate(date).Add(wxDateSpan::Months(months)));
}

uint32_t DateUtility::GetNbDayBetweenDates(const MyDate& a, const MyDate& b)
{
    const wxTimeSpan span = (FromMyDateToWxDate(a) - FromMyDateToWxDate(b)).Abs();
    return static_cast<uint32_t>(std::floor(span.GetHours() / 24.0 + 0.5));
}

uint32_t DateUtility::GetNbWeeksBetweenDates(const MyDate& a, const MyDate& b)
{
    return GetNbDayBetweenDates(a, b) / 7;
}

uint32_t DateUtility::GetNbMonthBetweenDates(const MyDate& a, const MyDate& b)
{
    // Calendar days: the span's own day count loses a day across the spring change.
    const float days = static_cast<float>(GetNbDayBetweenDates(a, b));
    return static_cast<uint32_t>(std::floor(static_cast<double>(days) / 365.25 * 12.0));
}

DateUtility::Age_t DateUtility::ComputeAge(const MyDate& later, const MyDate& earlier)
{
    const wxDateTime end = FromMyDateToWxDate(later);
    const wxDateTime start = FromMyDateToWxDate(earlier);

    Age_t age;
    age.totalDays = GetNbDayBetweenDates(later, earlier);
    if (start > end)
        return age;

    const uint32_t years = CountWholeSpans(start, end, wxDateSpan::Years);
    const wxDateTime afterYears = start.Add(wxDateSpan::Years(static_cast<int>(years)));
    const uint32_t months = CountWholeSpans(afterYears, end, wxDateSpan::Months);
    const wxDateTime afterMonths = afterYears.Add(wxDateSpan::Months(static_cast<int>(months)));

    age.years = static_cast<uint8_t>(years);
    age.months = static_cast<uint8_t>(months);
    age.totalMonths = years * 12 + months;
    age.days = static_cast<uint8_t>(CountWholeSpans(afterMonths, end, wxDateSpan::Days));
    age.weeks = static_cast<uint8_t>(CountWholeSpans(afterYears, end, wxDateSpan::Weeks));
    return age;
}

uint8_t DateUtility::GetDayOfWeek(const MyDate& date)
{
    const wxDateTime::WeekDay day = FromMyDateToWxDate(date).GetWeekDay();
    return day == wxDateTime::Sun ? 7 : static_cast<uint8_t>(day);
}

MyString DateUtility::GetDisplayString(const MyDate& date)
{
    return MyString(FromMyDateToWxDate(date).Format(wxS("%A %d %B %Y")));
}
