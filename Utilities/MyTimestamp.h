#pragma once

#include "Utilities/DatabaseType.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyHour.h"

class MyString;

// A date and a time of day (default 1 January 2000, 00:00:00). No binary form of its own.
class MyTimestamp {
public:
    enum compare_t { LESS = -1, EQUAL = 0, GREATER = 1 };

    MyTimestamp(const MyDate& date = MyDate(), const MyHour& hour = MyHour())
        : m_date(date), m_hour(hour) {}

    const MyDate& GetDate() const { return m_date; }
    MyDate& GetDate() { return m_date; }
    const MyHour& GetHour() const { return m_hour; }
    MyHour& GetHour() { return m_hour; }

    // "YYYY-MM-DD HH:MM:SS", bare for POSTGRESQL_RAW and UNQUOTED_VALUE, in one pair of single
    // quotes for the other kinds.
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // The date from the text before its last blank, the time from the text after it (the whole
    // text for both when there is no blank), each by its own `FromDbString`. Raises the parts'
    // `InvalidFormat`; the value is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static MyTimestamp GetFromDbString(const MyString& text, DatabaseType_t type);
    // The date's `ToString`, a blank and the time's `ToString` without seconds.
    MyString ToString() const;

    // The dates first, the times when the dates are equal.
    compare_t Compare(const MyTimestamp& other) const;
    bool operator==(const MyTimestamp& other) const { return Compare(other) == EQUAL; }
    bool operator!=(const MyTimestamp& other) const;
    bool operator<(const MyTimestamp& other) const { return Compare(other) == LESS; }
    bool operator<=(const MyTimestamp& other) const { return Compare(other) != GREATER; }
    bool operator>(const MyTimestamp& other) const { return Compare(other) == GREATER; }
    bool operator>=(const MyTimestamp& other) const { return Compare(other) != LESS; }

private:
    MyDate m_date;
    MyHour m_hour;
};
