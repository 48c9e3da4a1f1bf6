#include "Utilities/ConfigurationIds.h"

#include <cinttypes>

namespace ConfigurableWindow {

namespace IdentifierForms {

namespace {

[[noreturn]] void RaiseNotANumber()
{
    // The same texts for every identifier class, the unsigned ones included.
    throw MyException("GetFromDbString", "GetFromDbString", "cannot convert to int32 value");
}

}  // namespace

MyString Format(int32_t number) { return MyString("%" PRId32, number); }

MyString Format(uint32_t number) { return MyString("%" PRIu32, number); }

void Parse(const MyString& text, int32_t& number)
{
    if (!text.IsLong())
        RaiseNotANumber();
    number = text.GetLong();
}

void Parse(const MyString& text, uint32_t& number)
{
    if (!text.IsUnsignedLong())
        RaiseNotANumber();
    number = text.GetUnsignedLong();
}

}  // namespace IdentifierForms

FieldType FieldType::From(int32_t number)
{
    if (number < -MAX_NUMBER || number > MAX_NUMBER)
        throw MyException("FieldType", "From", "Out of range");
    return FromRaw(number);
}

void FieldType::SetSaveHistory(bool saveHistory)
{
    // v lies within -1147483647..1147483646 (the raw range decoded), so packing it again
    // stays inside 32 bits.
    const int32_t number = ParsedVal();
    if (!saveHistory)
        m_number = number;
    else if (number >= 0)
        m_number = number + (MAX_NUMBER + 1);
    else
        m_number = number - (MAX_NUMBER + 1);
}

SimplifiedIndex operator*(const SubTableId& subTable, const SubTableIndex& indexCount)
{
    return SimplifiedIndex::From(
        static_cast<int32_t>(static_cast<uint32_t>(subTable.Val()) * indexCount.Val()));
}

SimplifiedIndex operator+(const SimplifiedIndex& simplified, const SubTableIndex& index)
{
    return SimplifiedIndex::From(
        static_cast<int32_t>(static_cast<uint32_t>(simplified.Val()) + index.Val()));
}

SubTableId operator/(const SimplifiedIndex& simplified, const SubTableIndex& indexCount)
{
    return SubTableId::From(static_cast<int32_t>(static_cast<uint32_t>(simplified.Val()) / indexCount.Val()));
}

SubTableIndex operator%(const SimplifiedIndex& simplified, const SubTableIndex& indexCount)
{
    return SubTableIndex::From(static_cast<uint32_t>(simplified.Val()) % indexCount.Val());
}

}  // namespace ConfigurableWindow
