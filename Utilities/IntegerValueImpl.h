/*
 * Converts integer column values to and from text and a versioned binary form. All text output
 * goes through Decimal, while reading has two paths: FromDbString needs the whole text to be a
 * number, and UnMarshall accepts a number at its start. The readers parse into a local variable
 * first and store it only on success, so an exception leaves an existing value as it was.
 */
#pragma once

// The members of `IntegerValue`, for the source file of each derived class, which instantiates
// them once (`template class IntegerValue<Int32, int32_t>;`).

#include "Utilities/IntegerValue.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace IntegerValueDetail {

// Written by Serialise and the only version Deserialise accepts; its 32-bit width is part of the
// binary form.
constexpr uint32_t VERSION = 1;

template <class T>
MyString Decimal(T value)
{
    // Without this check, a type other than the two would silently take the 64-bit format in the
    // else branch.
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>);
    if constexpr (std::is_same_v<T, int32_t>)
        return MyString("%" PRId32, value);
    else
        return MyString("%" PRId64, value);
}

// True when scanf read a decimal number at the start of `text`.
template <class T>
bool ScanDecimal(const MyString& text, T& value)
{
    // Text after the number is not looked at, so "12abc" reads as 12 here, while ParseWhole
    // refuses it.
    if constexpr (std::is_same_v<T, int32_t>)
        return text.Scan("%" SCNd32, &value) == 1;
    else
        return text.Scan("%" SCNd64, &value) == 1;
}

// A decimal number that strtoll consumes to the end (leading white space and a sign allowed);
// out-of-range values clamp to the bounds of `T`.
template <class T>
bool ParseWhole(const MyString& text, T& value)
{
    const char* begin = text.GetCString();
    char* end = nullptr;
    const long long parsed = std::strtoll(begin, &end, 10);
    // end equals begin when no digits were found, as in "abc"; a character left at end means
    // trailing text, as in "12abc" or "12 ".
    if (end == begin || *end != '\0')
        return false;
    // For int32_t, "3000000000" becomes 2147483647. For int64_t, strtoll has already limited the
    // value to the same bounds. The explicit long long lets the bounds of T and the parsed value
    // share one type.
    value = static_cast<T>(std::clamp<long long>(parsed, std::numeric_limits<T>::min(),
                                                 std::numeric_limits<T>::max()));
    return true;
}

}  // namespace IntegerValueDetail

template <class Derived, class T>
IntegerValue<Derived, T>::InvalidFormat::InvalidFormat(const MyString& operation, const MyString& message)
    : MyException(MyString(Derived::CLASS_NAME), operation, message)
{
}

template <class Derived, class T>
MyString IntegerValue<Derived, T>::ToDbString(DatabaseType_t) const
{
    return IntegerValueDetail::Decimal(m_value);
}

template <class Derived, class T>
MyString IntegerValue<Derived, T>::ToDbSearchString(DatabaseType_t type) const
{
    // Delegates so that stored and searched values have the same text.
    return ToDbString(type);
}

template <class Derived, class T>
void IntegerValue<Derived, T>::FromDbString(const MyString& text, DatabaseType_t)
{
    // "(null)" is what a database NULL reads as.
    if (text.IsEmpty() || text == "(null)") {
        m_value = 0;
        return;
    }
    T value = 0;
    if (!IntegerValueDetail::ParseWhole(text, value))
        throw InvalidFormat(MyString("operator=(MyString)"),
                            MyString("%s::operator=(MyString) cannot convert to %s value (%s)",
                                     Derived::CLASS_NAME, Derived::VALUE_NAME, text.GetCString()));
    m_value = value;
}

template <class Derived, class T>
Derived IntegerValue<Derived, T>::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    // Starts from the default value 0; an InvalidFormat from the next call passes on to the
    // caller.
    Derived value;
    value.FromDbString(text, type);
    return value;
}

template <class Derived, class T>
MyString IntegerValue<Derived, T>::Marshall() const
{
    return IntegerValueDetail::Decimal(m_value);
}

template <class Derived, class T>
Derived IntegerValue<Derived, T>::UnMarshall(const MyString& text)
{
    T value = 0;
    if (!IntegerValueDetail::ScanDecimal(text, value))
        throw InvalidFormat(MyString("UnMarshall"), MyString("cannot convert '%s'", text.GetCString()));
    return Derived(value);
}

template <class Derived, class T>
MyString IntegerValue<Derived, T>::ToString() const
{
    return IntegerValueDetail::Decimal(m_value);
}

template <class Derived, class T>
void IntegerValue<Derived, T>::Serialise(Buffer& target) const
{
    // The version goes first because Deserialise checks it before it reads the value. The value
    // takes the width of T, so Int32 and Int64 data are not interchangeable.
    PushData(sizeof IntegerValueDetail::VERSION, &IntegerValueDetail::VERSION, target);
    PushData(sizeof m_value, &m_value, target);
}

template <class Derived, class T>
void IntegerValue<Derived, T>::Deserialise(const Buffer& source)
{
    // Static, so the text is built once for each derived class, on the first call.
    static const std::string description = std::string("Invalid ") + Derived::CLASS_NAME + " version";
    PopVersion(source, {IntegerValueDetail::VERSION}, Derived::CLASS_NAME, description.c_str());
    // PopData fills a local variable, so a buffer that ends too early raises its exception before
    // m_value changes.
    T value = 0;
    PopData(sizeof value, &value, source);
    m_value = value;
}
