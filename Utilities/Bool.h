#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// A boolean column value (default false). Binary form: version word 1, then one byte.
class Bool : public Serialisable {
public:
    // Class text "Bool"; built from the operation text and the message.
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& operation, const MyString& message);
    };

    Bool(bool value = false) : m_value(value) {}

    bool GetValue() const { return m_value; }

    // POSTGRESQL_RAW: "t" or "f"; UNQUOTED_VALUE: "1" or "0"; other kinds: "'1'" or "'0'".
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // POSTGRESQL_STATEMENT and POSTGRESQL_RAW: exactly one of t T 1 (true) or f F 0 (false).
    // Other kinds: the number 0 or 1, surrounding single quotes stripped. Anything else raises
    // `InvalidFormat`; the value is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static Bool GetFromDbString(const MyString& text, DatabaseType_t type);

    MyString Marshall() const;
    // Any non-zero number is true. Raises `InvalidFormat` ("UnMarshall", "cannot convert
    // '<text>'") when no number is read.
    static Bool UnMarshall(const MyString& text);
    // "oui" or "non", not translated.
    MyString ToString() const;
    // "x" or " ": a check mark for text listings.
    const char* GetCString() const { return m_value ? "x" : " "; }

    void Serialise(Buffer& target) const override;
    // Any non-zero byte reads as true. Raises `DeserialiseError` for another version word and
    // `Buffer::InvalidIndex` for a short buffer; the value is unchanged on failure.
    void Deserialise(const Buffer& source) override;

    bool operator==(const Bool& other) const { return m_value == other.m_value; }
    bool operator!=(const Bool& other) const { return m_value != other.m_value; }
    // 0 when equal, 1 when this is true and the other false, -1 otherwise.
    int32_t Compare(const Bool& other) const;

private:
    bool m_value;
};
