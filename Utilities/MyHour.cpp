#include "Utilities/MyHour.h"

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace {

constexpr uint32_t MYHOUR_VERSION = 81237;
// The older form carries two more bytes after the three fields.
constexpr uint32_t MYHOUR_OLD_VERSION = 2;

}  // namespace

MyHour::InvalidFormat::InvalidFormat(const MyString& operation, const MyString& message)
    : MyException(MyString("MyHour"), operation, message)
{
}

MyString MyHour::ToDbString(DatabaseType_t type) const
{
    if (type == POSTGRESQL_RAW || type == UNQUOTED_VALUE)
        return MyString("%02d:%02d:%02d", int(m_hour), int(m_minute), int(m_second));
    return MyString("'%02d:%02d:%02d'", int(m_hour), int(m_minute), int(m_second));
}

void MyHour::FromDbString(const MyString& text, DatabaseType_t type)
{
    if (text.IsEmpty()) {
        *this = MyHour();
        return;
    }
    // The fields are checked as the bytes they will be stored in.
    int hour = 0, minute = 0, second = 0;
    auto accepted = [&](int fields) {
        return fields == 3 && check_hour(uint8_t(hour), uint8_t(minute), uint8_t(second));
    };
    bool parsed;
    if (type == POSTGRESQL_STATEMENT || type == POSTGRESQL_RAW) {
        parsed = accepted(text.Scan("%d%*c%d%*c%d", &hour, &minute, &second));
    } else {
        parsed = accepted(text.Scan("%d:%d:%d", &hour, &minute, &second));
        if (!parsed && text.Scan("%dh%d", &hour, &minute) == 2 && uint8_t(hour) <= 23 &&
            uint8_t(minute) < 60) {
            second = 0;
            parsed = true;
        }
    }
    if (!parsed)
        throw InvalidFormat(MyString("operator=(MyString)"),
                            MyString("MyHour::operator=(MyString) : invalid format : %s",
                                     text.GetCString()));
    *this = MyHour(uint8_t(hour), uint8_t(minute), uint8_t(second));
}

MyHour MyHour::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    MyHour hour;
    hour.FromDbString(text, type);
    return hour;
}

MyString MyHour::Marshall() const
{
    return MyString("%02d:%02d:%02d", int(m_hour), int(m_minute), int(m_second));
}

MyHour MyHour::UnMarshall(const MyString& text)
{
    int hour = 0, minute = 0, second = 0;
    if (text.Scan("%d:%d:%d", &hour, &minute, &second) == 3)
        return MyHour(uint8_t(hour), uint8_t(minute), uint8_t(second));
    if (text.Scan("%d-%d", &hour, &minute) == 2)
        return MyHour(uint8_t(hour), uint8_t(minute), 0);
    throw InvalidFormat(MyString("UnMarshall"), MyString("cannot convert '%s'", text.GetCString()));
}

MyString MyHour::ToString(bool withSeconds) const
{
    if (withSeconds)
        return MyString("%02dh%02d:%02d", int(m_hour), int(m_minute), int(m_second));
    return MyString("%02dh%02d", int(m_hour), int(m_minute));
}

void MyHour::Serialise(Buffer& target) const
{
    PushData(sizeof MYHOUR_VERSION, &MYHOUR_VERSION, target);
    PushData(sizeof m_hour, &m_hour, target);
    PushData(sizeof m_minute, &m_minute, target);
    PushData(sizeof m_second, &m_second, target);
}

void MyHour::Deserialise(const Buffer& source)
{
    const uint32_t version =
        PopVersion(source, {MYHOUR_VERSION, MYHOUR_OLD_VERSION}, "MyHour", "Invalid MyHour version");
    uint8_t fields[5] = {};
    PopData(version == MYHOUR_OLD_VERSION ? 5 : 3, fields, source);
    *this = MyHour(fields[0], fields[1], fields[2]);
}

bool MyHour::operator==(const MyHour& other) const
{
    return m_hour == other.m_hour && m_minute == other.m_minute && m_second == other.m_second;
}

MyHour::compare_t MyHour::Compare(const MyHour& other) const
{
    if (m_hour != other.m_hour)
        return m_hour < other.m_hour ? LESS : GREATER;
    if (m_minute != other.m_minute)
        return m_minute < other.m_minute ? LESS : GREATER;
    if (m_second != other.m_second)
        return m_second < other.m_second ? LESS : GREATER;
    return EQUAL;
}

bool MyHour::operator<(const MyHour& other) const
{
    return m_hour < other.m_hour || (m_hour == other.m_hour && m_minute < other.m_minute);
}

bool MyHour::operator>(const MyHour& other) const
{
    return m_hour > other.m_hour || (m_hour == other.m_hour && m_minute > other.m_minute);
}

MyHour MyHour::operator+(uint32_t minutes) const
{
    // Every whole hour in the sum is carried, so any number of minutes gives a valid minute.
    const uint64_t total = uint64_t(m_minute) + minutes;
    const uint64_t carried = total / 60;
    const uint8_t hour = carried == 0 ? m_hour : uint8_t((m_hour + carried) % 24);
    return MyHour(hour, uint8_t(total % 60), 0);
}

bool MyHour::check_hour(uint32_t hour, uint32_t minute, uint32_t second)
{
    return hour <= 23 && minute < 60 && second < 60;
}
