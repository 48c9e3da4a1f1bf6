#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// A time of day column value (default 00:00:00). No range test on construction. Binary form:
// version word 81237, then hour, minute and second (one byte each); the older version 2 has
// two more bytes, which are read and dropped.
class MyHour : public Serialisable {
public:
    // Class text "MyHour"; built from the operation text and the message.
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& operation, const MyString& message);
    };

    enum compare_t { LESS = -1, EQUAL = 0, GREATER = 1 };

    constexpr MyHour(uint8_t hour = 0, uint8_t minute = 0, uint8_t second = 0)
        : m_hour(hour), m_minute(minute), m_second(second) {}

    uint8_t GetHour() const { return m_hour; }
    uint8_t GetMinute() const { return m_minute; }
    uint8_t GetSecond() const { return m_second; }

    // "HH:MM:SS" for POSTGRESQL_RAW and UNQUOTED_VALUE, in single quotes for the other kinds.
    MyString ToDbString(DatabaseType_t type) const;
    // The empty text gives 00:00:00. POSTGRESQL_STATEMENT and POSTGRESQL_RAW: three numbers
    // separated by any single characters; other kinds: "H:M:S", else "HhM" (second 0). Hour at
    // most 23, minute and second below 60. Anything else raises `InvalidFormat`; the value is
    // then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static MyHour GetFromDbString(const MyString& text, DatabaseType_t type);

    // "HH:MM:SS".
    MyString Marshall() const;
    // Reads "H:M:S", else "H-M" (second 0), without range check. Raises `InvalidFormat`
    // ("UnMarshall", "cannot convert '<text>'") otherwise.
    static MyHour UnMarshall(const MyString& text);
    // "HHhMM:SS" with seconds, "HHhMM" without.
    MyString ToString(bool withSeconds) const;

    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` for another version word and `Buffer::InvalidIndex` for a short
    // buffer; the value is unchanged on failure.
    void Deserialise(const Buffer& source) override;

    bool operator==(const MyHour& other) const;
    bool operator!=(const MyHour& other) const { return !(*this == other); }
    // By hour, minute, then second.
    compare_t Compare(const MyHour& other) const;
    // By hour and minute only: two times that differ in their seconds are neither < nor >.
    bool operator<(const MyHour& other) const;
    bool operator>(const MyHour& other) const;

    // The time `minutes` later, wrapping past midnight; the second of the result is 0.
    MyHour operator+(uint32_t minutes) const;

    // True when hour <= 23, minute < 60 and second < 60.
    static bool check_hour(uint32_t hour, uint32_t minute, uint32_t second);

private:
    uint8_t m_hour;
    uint8_t m_minute;
    uint8_t m_second;
};
