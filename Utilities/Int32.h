#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// A signed 32-bit column value (default 0). Binary form: version word 1, then the value.
class Int32 : public Serialisable {
public:
    // Class text "Int32"; built from the operation text and the message.
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& operation, const MyString& message);
    };

    Int32(int32_t value = 0) : m_value(value) {}

    int32_t GetValue() const { return m_value; }

    // The decimal value, for every kind (never quoted).
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // The kind is ignored. "(null)" and the empty text give 0; a decimal number (leading white
    // space and a sign allowed, nothing after the digits) gives its value, clamped to 32 bits.
    // Anything else raises `InvalidFormat`; the value is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static Int32 GetFromDbString(const MyString& text, DatabaseType_t type);

    MyString Marshall() const;
    // Raises `InvalidFormat` ("UnMarshall", "cannot convert '<text>'") when no number is read.
    static Int32 UnMarshall(const MyString& text);
    MyString ToString() const;

    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` for another version word and `Buffer::InvalidIndex` for a short
    // buffer; the value is unchanged on failure.
    void Deserialise(const Buffer& source) override;

    bool operator==(const Int32& other) const { return m_value == other.m_value; }
    bool operator!=(const Int32& other) const { return m_value != other.m_value; }
    bool operator<(const Int32& other) const { return m_value < other.m_value; }
    bool operator<=(const Int32& other) const { return m_value <= other.m_value; }
    bool operator>(const Int32& other) const { return m_value > other.m_value; }
    bool operator>=(const Int32& other) const { return m_value >= other.m_value; }

    // Hash functions of integer-keyed `MyHashTable`s: the value itself.
    static uint32_t Int32HashFunction(const int32_t& value) { return static_cast<uint32_t>(value); }
    static uint32_t Uint32HashFunction(const uint32_t& value) { return value; }

private:
    int32_t m_value;
};
