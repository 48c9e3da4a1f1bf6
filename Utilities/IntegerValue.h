#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// What the signed integer column values (`Int32`, `Int64`) share: a value of type `T`, int32_t
// or int64_t (default 0), its texts and its binary form (version word 1, then the value at the
// width of `T`). `Derived` names itself in its exceptions through its `CLASS_NAME` ("Int32")
// and `VALUE_NAME` ("int32"). The members are defined in IntegerValueImpl.h and instantiated in
// the derived class's source file.
template <class Derived, class T>
class IntegerValue : public Serialisable {
public:
    // Class text `CLASS_NAME`; built from the operation text and the message.
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& operation, const MyString& message);
    };

    IntegerValue(T value = 0) : m_value(value) {}

    T GetValue() const { return m_value; }

    // The decimal value in full width, for every kind (never quoted).
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // The kind is ignored. The empty text and "(null)" (a database NULL) give 0; a decimal
    // number (leading white space and a sign allowed, nothing after the digits) gives its value,
    // clamped to the width of `T`. Anything else raises `InvalidFormat` ("operator=(MyString)",
    // "<CLASS_NAME>::operator=(MyString) cannot convert to <VALUE_NAME> value (<text>)"); the
    // value is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static Derived GetFromDbString(const MyString& text, DatabaseType_t type);

    MyString Marshall() const;
    // Raises `InvalidFormat` ("UnMarshall", "cannot convert '<text>'") when no number is read.
    static Derived UnMarshall(const MyString& text);
    MyString ToString() const;

    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` (`CLASS_NAME`, "Deserialise", "Invalid <CLASS_NAME> version")
    // for another version word and `Buffer::InvalidIndex` for a short buffer; the value is
    // unchanged on failure.
    void Deserialise(const Buffer& source) override;

    friend bool operator==(const Derived& a, const Derived& b) { return a.GetValue() == b.GetValue(); }
    friend bool operator!=(const Derived& a, const Derived& b) { return a.GetValue() != b.GetValue(); }

private:
    T m_value;
};
