#pragma once

#include <cstdint>
#include <optional>

#include <wx/datetime.h>

#include "Utilities/MyDate.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyString.h"

// Calendar operations on MyDate and MyHour, done by the toolkit's wxDateTime in the local
// time zone: a MyDate stands for local midnight of its day. Stateless; reads only the clock,
// the time zone and the locale's names.
//
// Every operation that converts a date first raises InvalidData for a date the calendar does
// not have (day 0, month 0 or above 12, a day the month lacks); only DateIsValid turns that
// into false.
class DateUtility {
public:
    DateUtility() = delete;

    // A failed conversion. Class text "DateUtility"; built from the operation text and the
    // message, which become the function name and the description.
    class InvalidData : public MyException {
    public:
        InvalidData(const MyString& operation, const MyString& message);
    };

    // The result of ComputeAge. The total month count is 32 bits wide: at 8 bits it wrapped
    // from the age of 22 on.
    struct Age_t {
        uint8_t years = 0;         // whole years from the earlier date to the later one
        uint8_t months = 0;        // whole months beyond those years (0 to 11)
        uint32_t totalMonths = 0;  // years x 12 + months
        uint8_t days = 0;          // whole days beyond the years and months
        uint32_t totalDays = 0;    // GetNbDayBetweenDates of the two dates
        uint8_t weeks = 0;         // whole weeks beyond the years alone
    };

    // Local midnight of the date.
    static wxDateTime FromMyDateToWxDate(const MyDate& date);
    // The local calendar date. Raises InvalidData for an invalid wxDateTime.
    static MyDate FromWxDateToMyDate(const wxDateTime& dateTime);
    // The local hour and minute; second 0.
    static MyHour FromWxDateToMyHour(const wxDateTime& dateTime);

    static MyDate GetCurrentDate();
    // The current local time; second 0 unless `withSeconds`.
    static MyHour GetCurrentHour(bool withSeconds);

    // True when the calendar has that day (29 February only in leap years).
    static bool DateIsValid(const MyDate& date);

    // The date `days` calendar days later (earlier for a negative count), whatever the
    // daylight-saving changes in between.
    static MyDate AddDaysToDate(const MyDate& date, int32_t days);
    // Adds trunc(months x 30.4375) calendar days.
    static MyDate AddMonthsToDate(const MyDate& date, int32_t months);
    // Calendar months: a day the resulting month lacks becomes its last day (31 January + 1
    // month is 28 February).
    static MyDate AddExactMonthsToDate(const MyDate& date, int32_t months);

    // Calendar days between the dates, in either order; a 23- or 25-hour day counts as one.
    static uint32_t GetNbDayBetweenDates(const MyDate& a, const MyDate& b);
    // GetNbDayBetweenDates / 7, rounded down.
    static uint32_t GetNbWeeksBetweenDates(const MyDate& a, const MyDate& b);
    // floor(days / 365.25 x 12), days as GetNbDayBetweenDates gives them.
    static uint32_t GetNbMonthBetweenDates(const MyDate& a, const MyDate& b);

    // The age at `later` of someone born on `earlier`, counted by adding calendar spans to
    // `earlier` (month-end clamping applies to each trial as a whole). When `earlier` is
    // after `later` every count is 0 and totalDays is still the distance. Counts beyond a
    // field's width wrap.
    static Age_t ComputeAge(const MyDate& later, const MyDate& earlier);

    // 1 (Monday) to 7 (Sunday).
    static uint8_t GetDayOfWeek(const MyDate& date);
    // The form in which dates are typed and shown: day, month and year on 2, 2 and 4 digits,
    // separated by '/' ("05/03/1970"), whatever the C library's locale.
    static wxString ToDayFirstText(const MyDate& date);
    // A date typed day first: day and month of one or two digits, then the year of four, each
    // pair separated by one '/', '-' or '.', blanks around the whole allowed. Nothing for any
    // other text, for a day the calendar lacks (31/02) and for year 0. Never reads the locale.
    static std::optional<MyDate> FromDayFirstText(const wxString& text);

    // "%A %d %B %Y": full weekday name, day on two digits, full month name, year; the names
    // in the language of the process's locale.
    static MyString GetDisplayString(const MyDate& date);
};
