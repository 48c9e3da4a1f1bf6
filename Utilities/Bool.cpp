/*
 * Converts a boolean column value to and from database text, marshalled text and a versioned
 * binary form, and gives a display text that is not read back. The database kind selects both the
 * spelling written and the spellings accepted. Readers check their input before assigning, so a
 * failed read leaves the old value in place.
 */
#include "Utilities/Bool.h"

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace {

// Deserialise accepts this version alone; raising it without keeping 1 in the list there would
// make stored values unreadable.
constexpr uint32_t BOOL_VERSION = 1;

}  // namespace

Bool::InvalidFormat::InvalidFormat(const MyString& operation, const MyString& message)
    : MyException(MyString("Bool"), operation, message)
{
}

MyString Bool::ToDbString(DatabaseType_t type) const
{
    switch (type) {
    case POSTGRESQL_RAW:
        return MyString(m_value ? "t" : "f");
    case UNQUOTED_VALUE:
        return MyString("%d", m_value ? 1 : 0);
    // The quotes are part of the text, so for POSTGRESQL_STATEMENT this output is not what
    // FromDbString takes: it expects one bare character.
    default:
        return MyString("'%d'", m_value ? 1 : 0);
    }
}

MyString Bool::ToDbSearchString(DatabaseType_t type) const
{
    return ToDbString(type);
}

void Bool::FromDbString(const MyString& text, DatabaseType_t type)
{
    const MyString operation("operator=(MyString)");
    if (type == POSTGRESQL_STATEMENT || type == POSTGRESQL_RAW) {
        // Checked first, so an empty text raises here and the character read below exists.
        if (text.Size() != 1)
            throw InvalidFormat(
                operation,
                MyString("Bool::operator=(MyString) cannot convert to bool value (%s) (size %d)",
                         text.GetCString(), int(text.Size())));
        const char c = text.GetCString()[0];
        if (c == 't' || c == 'T' || c == '1')
            m_value = true;
        else if (c == 'f' || c == 'F' || c == '0')
            m_value = false;
        else
            throw InvalidFormat(
                operation,
                MyString("Bool::operator=(MyString) cannot convert to bool value (%s) ('%c')",
                         text.GetCString(), c));
        return;
    }

    const MyString digits = text.Strip('\'');
    if (!digits.IsLong())
        throw InvalidFormat(
            operation, MyString("Bool::operator=(MyString) cannot convert to bool value (%s)",
                                text.GetCString()));
    const int32_t number = digits.GetLong();
    // Stricter than UnMarshall: "2" raises here but reads as true there.
    if (number != 0 && number != 1)
        throw InvalidFormat(
            operation,
            MyString("Bool::operator=(MyString) cannot convert to bool value (%d)", int(number)));
    m_value = number == 1;
}

Bool Bool::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    Bool value;
    value.FromDbString(text, type);
    return value;
}

MyString Bool::Marshall() const
{
    return MyString("%d", m_value ? 1 : 0);
}

Bool Bool::UnMarshall(const MyString& text)
{
    int number = 0;
    if (text.Scan("%d", &number) != 1)
        throw InvalidFormat(MyString("UnMarshall"),
                            MyString("cannot convert '%s'", text.GetCString()));
    return Bool(number != 0);
}

MyString Bool::ToString() const
{
    return MyString(m_value ? "oui" : "non");
}

int32_t Bool::Compare(const Bool& other) const
{
    if (m_value == other.m_value)
        return 0;
    // The values differ here, so this one alone decides: false sorts before true.
    return m_value ? 1 : -1;
}

void Bool::Serialise(Buffer& target) const
{
    const uint8_t byte = m_value ? 1 : 0;
    PushData(sizeof BOOL_VERSION, &BOOL_VERSION, target);
    PushData(sizeof byte, &byte, target);
}

void Bool::Deserialise(const Buffer& source)
{
    PopVersion(source, {BOOL_VERSION}, "Bool", "Invalid Bool version");
    // Read into a local, so a buffer that ends after the version word leaves m_value untouched.
    uint8_t byte = 0;
    PopData(sizeof byte, &byte, source);
    m_value = byte != 0;
}
