#include "Utilities/Int32.h"

#include <cinttypes>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace {

constexpr uint32_t VERSION = 1;

}  // namespace

Int32::InvalidFormat::InvalidFormat(const MyString& operation, const MyString& message)
    : MyException(MyString("Int32"), operation, message)
{
}

MyString Int32::ToDbString(DatabaseType_t) const
{
    return MyString("%" PRId32, m_value);
}

MyString Int32::ToDbSearchString(DatabaseType_t type) const
{
    return ToDbString(type);
}

void Int32::FromDbString(const MyString& text, DatabaseType_t)
{
    // "(null)" is what a database NULL reads as.
    if (text.IsEmpty() || text == "(null)") {
        m_value = 0;
        return;
    }
    if (!text.IsLong())
        throw InvalidFormat(
            MyString("operator=(MyString)"),
            MyString("Int32::operator=(MyString) cannot convert to int32 value (%s)",
                     text.GetCString()));
    m_value = text.GetLong();
}

Int32 Int32::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    Int32 value;
    value.FromDbString(text, type);
    return value;
}

MyString Int32::Marshall() const
{
    return MyString("%" PRId32, m_value);
}

Int32 Int32::UnMarshall(const MyString& text)
{
    int32_t value = 0;
    if (text.Scan("%" SCNd32, &value) != 1)
        throw InvalidFormat(MyString("UnMarshall"),
                            MyString("cannot convert '%s'", text.GetCString()));
    return Int32(value);
}

MyString Int32::ToString() const
{
    return MyString("%" PRId32, m_value);
}

void Int32::Serialise(Buffer& target) const
{
    PushData(sizeof VERSION, &VERSION, target);
    PushData(sizeof m_value, &m_value, target);
}

void Int32::Deserialise(const Buffer& source)
{
    PopVersion(source, {VERSION}, "Int32", "Invalid Int32 version");
    int32_t value = 0;
    PopData(sizeof value, &value, source);
    m_value = value;
}
