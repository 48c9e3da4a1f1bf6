#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// A signed 64-bit column value (default 0). Binary form: version word 1, then the 8-byte value.
class Int64 : public Serialisable {
public:
    // Class text "Int64"; built from the operation text and the message.
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& operation, const MyString& message);
    };

    Int64(int64_t value = 0) : m_value(value) {}

    int64_t GetValue() const { return m_value; }

    // The decimal value in full 64-bit width, for every kind (never quoted).
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // The kind is ignored. The empty text and "(null)" (a database NULL) give 0; a decimal
    // number (leading white space and a sign allowed, nothing after the digits) gives its value,
    // clamped to 64 bits. Anything else raises `InvalidFormat`; the value is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static Int64 GetFromDbString(const MyString& text, DatabaseType_t type);

    MyString Marshall() const;
    // Raises `InvalidFormat` ("UnMarshall", "cannot convert '<text>'") when no number is read.
    static Int64 UnMarshall(const MyString& text);
    MyString ToString() const;

    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` for another version word and `Buffer::InvalidIndex` for a short
    // buffer; the value is unchanged on failure.
    void Deserialise(const Buffer& source) override;

    bool operator==(const Int64& other) const { return m_value == other.m_value; }
    bool operator!=(const Int64& other) const { return m_value != other.m_value; }

    // Hash functions of 64-bit-keyed `MyHashTable`s: the value itself, kept to 32 bits.
    static uint32_t Int64HashFunction(const int64_t& value) { return static_cast<uint32_t>(value); }
    static uint32_t Uint64HashFunction(const uint64_t& value) { return static_cast<uint32_t>(value); }

private:
    int64_t m_value;
};
