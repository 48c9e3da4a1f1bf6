#include "Utilities/Int64.h"

#include <cinttypes>
#include <cstdlib>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace {

constexpr uint32_t VERSION = 1;

// A decimal number that strtoll consumes to the end (leading white space and a sign allowed);
// out-of-range values clamp to the 64-bit bounds, as strtoll gives them.
bool ParseNumber(const MyString& text, int64_t& value)
{
    if (text.IsEmpty())
        return false;
    const char* begin = text.GetCString();
    char* end = nullptr;
    const long long parsed = std::strtoll(begin, &end, 10);
    if (end == begin || *end != '\0')
        return false;
    value = parsed;
    return true;
}

}  // namespace

Int64::InvalidFormat::InvalidFormat(const MyString& operation, const MyString& message)
    : MyException(MyString("Int64"), operation, message)
{
}

MyString Int64::ToDbString(DatabaseType_t) const
{
    return MyString("%" PRId64, m_value);
}

MyString Int64::ToDbSearchString(DatabaseType_t type) const
{
    return ToDbString(type);
}

void Int64::FromDbString(const MyString& text, DatabaseType_t)
{
    // "(null)" is what a database NULL reads as; a NULL 64-bit column must load like a 32-bit one.
    if (text.IsEmpty() || text == "(null)") {
        m_value = 0;
        return;
    }
    int64_t value = 0;
    if (!ParseNumber(text, value))
        throw InvalidFormat(
            MyString("operator=(MyString)"),
            MyString("Int64::operator=(MyString) cannot convert to int64 value (%s)",
                     text.GetCString()));
    m_value = value;
}

Int64 Int64::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    Int64 value;
    value.FromDbString(text, type);
    return value;
}

MyString Int64::Marshall() const
{
    return MyString("%" PRId64, m_value);
}

Int64 Int64::UnMarshall(const MyString& text)
{
    int64_t value = 0;
    if (text.Scan("%" SCNd64, &value) != 1)
        throw InvalidFormat(MyString("UnMarshall"),
                            MyString("cannot convert '%s'", text.GetCString()));
    return Int64(value);
}

MyString Int64::ToString() const
{
    return MyString("%" PRId64, m_value);
}

void Int64::Serialise(Buffer& target) const
{
    PushData(sizeof VERSION, &VERSION, target);
    PushData(sizeof m_value, &m_value, target);
}

void Int64::Deserialise(const Buffer& source)
{
    PopVersion(source, {VERSION}, "Int64", "Invalid Int64 version");
    int64_t value = 0;
    PopData(sizeof value, &value, source);
    m_value = value;
}
