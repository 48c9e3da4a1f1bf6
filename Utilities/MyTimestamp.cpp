/*
 * Converts a timestamp to and from text and orders it, leaving the formats and checks of each half
 * to MyDate and MyHour. Writing joins the two texts with a blank; reading splits at the last blank
 * and hands each side to its own type.
 */
#include "Utilities/MyTimestamp.h"

#include "Utilities/MyString.h"

MyString MyTimestamp::ToDbString(DatabaseType_t type) const
{
    // Each half may arrive in its own single quotes; they are stripped so that the joined text
    // carries one pair around both, or none.
    const MyString date = m_date.ToDbString(type).Strip('\'');
    const MyString hour = m_hour.ToDbString(type).Strip('\'');
    if (type == POSTGRESQL_RAW || type == UNQUOTED_VALUE)
        return MyString("%s %s", date.GetCString(), hour.GetCString());
    return MyString("'%s %s'", date.GetCString(), hour.GetCString());
}

MyString MyTimestamp::ToDbSearchString(DatabaseType_t type) const
{
    return ToDbString(type);
}

void MyTimestamp::FromDbString(const MyString& text, DatabaseType_t type)
{
    // Both parts are parsed before either is assigned, so a failure changes nothing.
    MyDate date = m_date;
    MyHour hour = m_hour;
    date.FromDbString(text.BeforeLast(' '), type);
    hour.FromDbString(text.AfterLast(' '), type);
    m_date = date;
    m_hour = hour;
}

MyTimestamp MyTimestamp::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    MyTimestamp timestamp;
    timestamp.FromDbString(text, type);
    return timestamp;
}

MyString MyTimestamp::ToString() const
{
    return MyString("%s %s", m_date.ToString().GetCString(), m_hour.ToString(false).GetCString());
}

// The times count only between equal dates: 1 March 23:00 is LESS than 2 March 01:00, decided
// without comparing the hours.
MyTimestamp::compare_t MyTimestamp::Compare(const MyTimestamp& other) const
{
    const MyDate::compare_t dates = m_date.Compare(other.m_date);
    if (dates != MyDate::EQUAL)
        return dates == MyDate::LESS ? LESS : GREATER;
    const MyHour::compare_t hours = m_hour.Compare(other.m_hour);
    if (hours != MyHour::EQUAL)
        return hours == MyHour::LESS ? LESS : GREATER;
    return EQUAL;
}

bool MyTimestamp::operator!=(const MyTimestamp& other) const
{
    return m_date != other.m_date || m_hour != other.m_hour;
}
