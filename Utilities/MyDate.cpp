/*
 * Converts a calendar date between its three small integer fields and the texts and bytes that
 * store, exchange and show it. Database texts run year first while marshalled and shown texts run
 * day first, so a text must go back to the reader of its own family. The readers parse into locals
 * and assign a complete date at the end, which leaves the old value in place when they raise.
 */
#include "Utilities/MyDate.h"

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace {

// Serialise writes this number first and Deserialise accepts no other, so it ties both to one
// field layout.
constexpr uint32_t MYDATE_VERSION = 1;

}  // namespace

// The arguments are day, month, year, the reverse of the database text.
constinit const MyDate MyDate::MIN_DATE{1, 1, 0};
constinit const MyDate MyDate::MAX_DATE{1, 1, 9999};
constinit const MyDate MyDate::INVALID_DATE{0, 0, 0};

MyDate::InvalidFormat::InvalidFormat(const MyString& operation, const MyString& message)
    : MyException(MyString("MyDate"), operation, message)
{
}

MyString MyDate::ToDbString(DatabaseType_t type) const
{
    if (type == POSTGRESQL_RAW || type == UNQUOTED_VALUE)
        return MyString("%04d-%02d-%02d", int(m_year), int(m_month), int(m_day));
    return MyString("'%04d-%02d-%02d'", int(m_year), int(m_month), int(m_day));
}

MyString MyDate::ToDbSearchString(DatabaseType_t type) const
{
    return ToDbString(type);
}

void MyDate::FromDbString(const MyString& text, DatabaseType_t)
{
    if (text.IsEmpty()) {
        *this = MyDate();
        return;
    }
    // Year, month and day, bare or quoted; the day and month are checked as the bytes they
    // will be stored in.
    int year = 0, month = 0, day = 0;
    // A day of 45 is refused, and so is -1, which becomes 255 as a byte. Zero passes, so the
    // invalid date written as 0000-00-00 can be read back.
    auto accepted = [&](int fields) {
        return fields == 3 && uint8_t(day) <= 31 && uint8_t(month) <= 12;
    };
    // Numbers left in the locals by a failed attempt do no harm: an accepted scan has filled all
    // three.
    if (accepted(text.Scan("%d-%d-%d", &year, &month, &day)) ||
        accepted(text.Scan("\"%d-%d-%d\"", &year, &month, &day)) ||
        accepted(text.Scan("'%d-%d-%d'", &year, &month, &day))) {
        *this = MyDate(uint8_t(day), uint8_t(month), uint16_t(year));
        return;
    }
    throw InvalidFormat(MyString("operator=(MyString)"),
                        MyString("MyDate::operator=(MyString) : invalid format : %s",
                                 text.GetCString()));
}

MyDate MyDate::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    MyDate date;
    date.FromDbString(text, type);
    return date;
}

MyString MyDate::Marshall() const
{
    return MyString("%02d-%02d-%04d", int(m_day), int(m_month), int(m_year));
}

MyDate MyDate::UnMarshall(const MyString& text)
{
    int day = 0, month = 0, year = 0;
    if (text.Scan("%d-%d-%d", &day, &month, &year) != 3)
        throw InvalidFormat(MyString("UnMarshall"),
                            MyString("cannot convert '%s'", text.GetCString()));
    return MyDate(uint8_t(day), uint8_t(month), uint16_t(year));
}

MyString MyDate::ToString() const
{
    return MyString("%02d-%02d-%04d", int(m_day), int(m_month), int(m_year));
}

MyString MyDate::GetDisplayableMonth() const
{
    static const char* const NAMES[] = {"Janvier", "Fevrier", "Mars",      "Avril",
                                        "Mai",     "Juin",    "Juillet",   "Aout",
                                        "Septembre", "Octobre", "Novembre", "Decembre"};
    // A month outside 1-12 has no name (the invalid date among others).
    if (m_month < 1 || m_month > 12)
        return MyString();
    // Month 1 is entry 0, so December (12) takes entry 11, the last one.
    return TranslatedString(NAMES[m_month - 1]);
}

void MyDate::Serialise(Buffer& target) const
{
    // Deserialise pops in this same order; the values take 4 + 1 + 1 + 2 = 8 bytes.
    PushData(sizeof MYDATE_VERSION, &MYDATE_VERSION, target);
    PushData(sizeof m_day, &m_day, target);
    PushData(sizeof m_month, &m_month, target);
    PushData(sizeof m_year, &m_year, target);
}

void MyDate::Deserialise(const Buffer& source)
{
    PopVersion(source, {MYDATE_VERSION}, "MyDate", "Invalid MyDate version");
    uint8_t day = 0, month = 0;
    uint16_t year = 0;
    PopData(sizeof day, &day, source);
    PopData(sizeof month, &month, source);
    PopData(sizeof year, &year, source);
    *this = MyDate(day, month, year);
}

bool MyDate::operator==(const MyDate& other) const
{
    return m_day == other.m_day && m_month == other.m_month && m_year == other.m_year;
}

MyDate::compare_t MyDate::Compare(const MyDate& other) const
{
    // The first differing field decides: 31 December 2023 against 1 January 2024 is LESS by the
    // year alone, whatever the month and day say.
    if (m_year != other.m_year)
        return m_year < other.m_year ? LESS : GREATER;
    if (m_month != other.m_month)
        return m_month < other.m_month ? LESS : GREATER;
    if (m_day != other.m_day)
        return m_day < other.m_day ? LESS : GREATER;
    return EQUAL;
}

bool MyDate::check_date(uint32_t day, uint32_t month, uint32_t)
{
    return day < 32 && month < 13;
}
