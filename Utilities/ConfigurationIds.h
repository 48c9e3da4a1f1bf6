#pragma once

#include <cstdint>
#include <type_traits>

#include "Utilities/Buffer.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/MyString.h"

// The typed small integers that name the objects of the configuration model. Each kind of id
// is its own class, so that one kind cannot be passed where another is expected; all share
// one pattern (IdentifierValue + ConfigurationId below). FieldType departs from it: it packs
// a save-history flag into its stored number.
namespace ConfigurableWindow {

namespace IdentifierForms {
// The decimal text of a number: "%ld" for the signed ids, "%lu" for the unsigned ones, at
// 32-bit width.
MyString Format(int32_t number);
MyString Format(uint32_t number);
// Reads a number text (leading white space and a sign allowed, nothing after the digits,
// clamped to 32 bits; for unsigned ids "-1" reads as 4294967295). Raises the plain
// MyException ("GetFromDbString", "GetFromDbString", "cannot convert to int32 value") for
// any other text, the empty text and "(null)" included; `number` is then unchanged.
void Parse(const MyString& text, int32_t& number);
void Parse(const MyString& text, uint32_t& number);
}  // namespace IdentifierForms

// Storage, binary form and database texts of an identifier holding one 32-bit `Number`.
// Binary form: the four bytes of the number, little-endian, no version word.
template <class Derived, class Number>
class IdentifierValue : public Serialisable {
    static_assert(std::is_same_v<Number, int32_t> || std::is_same_v<Number, uint32_t>);

public:
    // The number in decimal for every kind, never quoted.
    MyString ToDbString(DatabaseType_t type) const { return IdentifierForms::Format(m_number); }
    MyString ToDbSearchString(DatabaseType_t type) const { return IdentifierForms::Format(m_number); }
    // The kind is ignored. Raises MyException ("GetFromDbString", "GetFromDbString",
    // "cannot convert to int32 value") for a text that is not a number; unchanged then.
    void FromDbString(const MyString& text, DatabaseType_t type) { IdentifierForms::Parse(text, m_number); }
    static Derived GetFromDbString(const MyString& text, DatabaseType_t type)
    {
        Derived value;
        value.FromDbString(text, type);
        return value;
    }

    void Serialise(Buffer& target) const override { PushData(sizeof m_number, &m_number, target); }
    // Raises Buffer::InvalidIndex when fewer than four bytes remain; unchanged then.
    void Deserialise(const Buffer& source) override
    {
        Number number;
        PopData(sizeof number, &number, source);
        m_number = number;
    }

protected:
    IdentifierValue() = default;
    IdentifierValue(const IdentifierValue&) = default;
    IdentifierValue& operator=(const IdentifierValue&) = default;

    Number m_number = 0;
};

// The common pattern: construction by `From` (the constructor from a number is not public),
// comparison, arithmetic wrapping modulo 2^32 (never an overflow test), hashing.
// `MaxNumber` is what `Max()` gives.
template <class Derived, class Number, Number MaxNumber>
class ConfigurationId : public IdentifierValue<Derived, Number> {
    using Unsigned = uint32_t;

public:
    // The id with that number, unchecked.
    static Derived From(Number number)
    {
        Derived id;
        id.m_number = number;
        return id;
    }
    static Derived Zero() { return From(0); }
    static Derived One() { return From(1); }
    static Derived Max() { return From(MaxNumber); }

    Number Val() const { return this->m_number; }

    // Hash function of MyHashTable keys: the number itself.
    static uint32_t HashFunction(const Derived& id) { return static_cast<uint32_t>(id.m_number); }

    friend bool operator==(const Derived& a, const Derived& b) { return a.m_number == b.m_number; }
    friend bool operator!=(const Derived& a, const Derived& b) { return a.m_number != b.m_number; }
    friend bool operator<(const Derived& a, const Derived& b) { return a.m_number < b.m_number; }
    friend bool operator<=(const Derived& a, const Derived& b) { return a.m_number <= b.m_number; }
    friend bool operator>(const Derived& a, const Derived& b) { return a.m_number > b.m_number; }
    friend bool operator>=(const Derived& a, const Derived& b) { return a.m_number >= b.m_number; }

    friend Derived operator+(const Derived& a, const Derived& b)
    {
        return From(Wrap(static_cast<Unsigned>(a.m_number) + static_cast<Unsigned>(b.m_number)));
    }
    friend Derived operator-(const Derived& a, const Derived& b)
    {
        return From(Wrap(static_cast<Unsigned>(a.m_number) - static_cast<Unsigned>(b.m_number)));
    }
    Derived operator+() const { return Self(); }
    // The negated number (wrapping: the smallest number negates to itself). Signed ids only.
    Derived operator-() const
        requires std::is_signed_v<Number>
    {
        return From(Wrap(Unsigned{0} - static_cast<Unsigned>(this->m_number)));
    }

    Derived& operator+=(const Derived& other) { return Self() = Self() + other; }
    Derived& operator-=(const Derived& other) { return Self() = Self() - other; }
    Derived& operator++() { return Self() += One(); }
    Derived& operator--() { return Self() -= One(); }
    Derived operator++(int)
    {
        Derived old = Self();
        ++*this;
        return old;
    }
    Derived operator--(int)
    {
        Derived old = Self();
        --*this;
        return old;
    }

protected:
    ConfigurationId() = default;

private:
    static Number Wrap(Unsigned number) { return static_cast<Number>(number); }
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

template <class Derived>
using SignedConfigurationId = ConfigurationId<Derived, int32_t, 2147483647>;
template <class Derived>
using UnsignedConfigurationId = ConfigurationId<Derived, uint32_t, 4294967295u>;

// An action handler of menus and tool bars.
class ActionHandlerId final : public SignedConfigurationId<ActionHandlerId> {};
// An entry of a configurable set.
class ConfigurableSetEntryId final : public UnsignedConfigurationId<ConfigurableSetEntryId> {};
// A configurable set.
class ConfigurableSetId final : public SignedConfigurationId<ConfigurableSetId> {};
// A subset of a configurable set.
class ConfigurableSetSubsetId final : public SignedConfigurationId<ConfigurableSetSubsetId> {};
// The storage kind of a field.
class DbStorageType final : public SignedConfigurationId<DbStorageType> {};
// The kind of a normal window element.
class NormalEntryType final : public SignedConfigurationId<NormalEntryType> {};
// A plug-in.
class PluginId final : public SignedConfigurationId<PluginId> {};
// A relation between tables.
class RelationId final : public SignedConfigurationId<RelationId> {};
// The kind of a relation.
class RelationType final : public SignedConfigurationId<RelationType> {};
// The kind of a selector.
class SelectorType final : public SignedConfigurationId<SelectorType> {};
// A sub-table and an index within it, as one number (see the operators at the end).
class SimplifiedIndex final : public SignedConfigurationId<SimplifiedIndex> {};
// The kind of a sizer.
class SizerType final : public SignedConfigurationId<SizerType> {};
// The kind of a special window element.
class SpecialEntryType final : public SignedConfigurationId<SpecialEntryType> {};
// A sub-table of a table's data.
class SubTableId final : public SignedConfigurationId<SubTableId> {};
// An index within a sub-table, or a count of such indexes.
class SubTableIndex final : public UnsignedConfigurationId<SubTableIndex> {};
// A configured table.
class TableId final : public SignedConfigurationId<TableId> {};
// The kind of a table-link element.
class TableLinkEntryType final : public SignedConfigurationId<TableLinkEntryType> {};
// A value of a value list.
class TableValueId final : public UnsignedConfigurationId<TableValueId> {};
// A configured window.
class WindowId final : public SignedConfigurationId<WindowId> {};

// The type of a field, with its save-history flag packed into the stored (raw) number R:
// a field-type number v in -1000000000..1000000000 is stored as R = v when the flag is clear,
// as v + 1000000001 (v >= 0) or v - 1000000001 (v < 0) when it is set. The flag is set
// exactly when R lies outside -1000000000..1000000000. Equality and hashing look at v only;
// the database texts and the binary form carry R.
class FieldType final : public IdentifierValue<FieldType, int32_t> {
public:
    static constexpr int32_t MAX_NUMBER = 1000000000;

    // Raw number 0.
    FieldType() = default;

    // Raises MyException ("FieldType", "From", "Out of range") unless -1000000000 <= v <=
    // 1000000000; stores v with the flag clear.
    static FieldType From(int32_t number);
    // Stores `raw` unchecked.
    static FieldType FromRaw(int32_t raw)
    {
        FieldType type;
        type.m_number = raw;
        return type;
    }
    // The largest field-type number, 1000000000.
    static FieldType Max() { return FromRaw(MAX_NUMBER); }

    int32_t RawVal() const { return m_number; }
    // The field-type number v.
    int32_t ParsedVal() const
    {
        if (m_number > MAX_NUMBER)
            return m_number - (MAX_NUMBER + 1);
        if (m_number < -MAX_NUMBER)
            return m_number + (MAX_NUMBER + 1);
        return m_number;
    }
    bool GetSaveHistory() const { return m_number > MAX_NUMBER || m_number < -MAX_NUMBER; }
    // Reduces R to v, then packs the flag again when `saveHistory` is true.
    void SetSaveHistory(bool saveHistory);

    static uint32_t HashFunction(const FieldType& type) { return static_cast<uint32_t>(type.ParsedVal()); }

    friend bool operator==(const FieldType& a, const FieldType& b) { return a.ParsedVal() == b.ParsedVal(); }
    friend bool operator!=(const FieldType& a, const FieldType& b) { return a.ParsedVal() != b.ParsedVal(); }
};

// A caller holding the count n of indexes per sub-table turns (sub-table s, index i) into the
// simplified index s x n + i, and back with / and %. All of it is 32-bit, wrapping. The
// divisor of / and % is such a count and is never 0 (the callers guarantee it).
SimplifiedIndex operator*(const SubTableId& subTable, const SubTableIndex& indexCount);
SimplifiedIndex operator+(const SimplifiedIndex& simplified, const SubTableIndex& index);
// Unsigned 32-bit quotient.
SubTableId operator/(const SimplifiedIndex& simplified, const SubTableIndex& indexCount);
// Unsigned 32-bit remainder.
SubTableIndex operator%(const SimplifiedIndex& simplified, const SubTableIndex& indexCount);

}  // namespace ConfigurableWindow
