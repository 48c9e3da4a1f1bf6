#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// A calendar date column value (default 1 January 2000). No range test on construction: any
// byte values can be held, and impossible dates such as 31 February survive parsing too
// (`DateUtility::DateIsValid` checks month lengths). Binary form: version word 1, then day,
// month (one byte each) and year (two bytes).
class MyDate : public Serialisable {
public:
    // Class text "MyDate"; built from the operation text and the message.
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& operation, const MyString& message);
    };

    enum compare_t { LESS = -1, EQUAL = 0, GREATER = 1 };

    // 1 January of year 0, 1 January 9999, and day 0, month 0, year 0. Constant-initialised,
    // so usable during static initialisation.
    static const MyDate MIN_DATE;
    static const MyDate MAX_DATE;
    static const MyDate INVALID_DATE;

    constexpr MyDate(uint8_t day = 1, uint8_t month = 1, uint16_t year = 2000)
        : m_day(day), m_month(month), m_year(year) {}

    uint8_t GetDay() const { return m_day; }
    uint8_t GetMonth() const { return m_month; }
    uint16_t GetYear() const { return m_year; }

    // "YYYY-MM-DD" for POSTGRESQL_RAW and UNQUOTED_VALUE, in single quotes for the other kinds.
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // The kind is ignored. The empty text gives 1 January 2000; otherwise year-month-day, bare,
    // in double quotes or in single quotes, with day at most 31 and month at most 12 (zero
    // passes). Anything else raises `InvalidFormat`; the value is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static MyDate GetFromDbString(const MyString& text, DatabaseType_t type);

    // "DD-MM-YYYY".
    MyString Marshall() const;
    // Reads day-month-year without range check. Raises `InvalidFormat` ("UnMarshall",
    // "cannot convert '<text>'") when the three numbers are not there.
    static MyDate UnMarshall(const MyString& text);
    // "DD-MM-YYYY".
    MyString ToString() const;
    // The month's name through the translation lookup; the empty text for a month outside 1-12.
    MyString GetDisplayableMonth() const;

    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` for another version word and `Buffer::InvalidIndex` for a short
    // buffer; the value is unchanged on failure.
    void Deserialise(const Buffer& source) override;

    bool operator==(const MyDate& other) const;
    bool operator!=(const MyDate& other) const { return !(*this == other); }
    // By year, then month, then day.
    compare_t Compare(const MyDate& other) const;
    bool operator<(const MyDate& other) const { return Compare(other) == LESS; }
    bool operator<=(const MyDate& other) const { return Compare(other) != GREATER; }
    bool operator>(const MyDate& other) const { return Compare(other) == GREATER; }
    bool operator>=(const MyDate& other) const { return Compare(other) != LESS; }

    // True when day < 32 and month < 13; the year is not looked at.
    static bool check_date(uint32_t day, uint32_t month, uint32_t year);
    // True when the date differs from `INVALID_DATE`.
    bool IsValid() const { return *this != INVALID_DATE; }

private:
    uint8_t m_day;
    uint8_t m_month;
    uint16_t m_year;
};
