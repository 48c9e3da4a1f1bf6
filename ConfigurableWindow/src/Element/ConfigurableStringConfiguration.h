#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// The home of the entry record of configurable strings (texts put together at run time from
// constant texts, table fields and formulas) and of their list operations.
//
// A stored list is the word 0x0125EECF then the array form of the entries (version 1, count,
// entries). Owners that embed a list without the word use the array form alone.
class ConfigurableStringConfiguration {
public:
    // One entry of a configurable string. A plain value copied deeply; every member is kept
    // whatever the kind, and the kind decides which one is read.
    struct Entry_t {
        static constexpr uint32_t CONSTANT_TEXT = 0;
        static constexpr uint32_t TABLE_FIELD = 1;
        static constexpr uint32_t FORMULA = 2;

        // An invalid field, an empty text and an empty formula buffer (capacity 100). Whoever
        // makes an entry sets its kind; it starts as a constant text.
        Entry_t();
        // An entry of each kind; its other members as a fresh entry has them.
        static Entry_t OfText(const MyString& text);
        static Entry_t OfField(const Configuration::FieldEntry_t& field);
        static Entry_t OfFormula(const Buffer& formula);
        Entry_t(const Entry_t&) = default;
        Entry_t(Entry_t&&) = default;
        Entry_t& operator=(const Entry_t&) = default;
        Entry_t& operator=(Entry_t&&) = default;

        // Kind, field reference, text, then the formula as its size and bytes (unchanged).
        void Serialise(Buffer& target) const;
        // Reads one entry; raises Buffer::InvalidIndex for a short buffer and DeserialiseError
        // for a bad version word inside, with the entry unchanged.
        void Deserialise(const Buffer& source);

        uint32_t kind;
        Configuration::FieldEntry_t field;  // kind 1
        MyString text;                      // kind 0 (and any unknown kind)
        Buffer formula;                     // kind 2: the formula record in its serialised form
    };

    static constexpr uint32_t CONFIGURATION_WORD = 0x0125EECF;

    // The stored list in a new buffer (capacity 100), or appended to `target`.
    static Buffer SerialiseConfiguration(const MyArray<Entry_t>& entries);
    static void SerialiseConfiguration(Buffer& target, const MyArray<Entry_t>& entries);
    // Reads one stored list at the read position of `source`. Nothing to read, another leading
    // word (then consumed), a bad array version or a form cut short all give the empty list,
    // never part of one; the read position stays where reading stopped. Other errors pass on.
    static MyArray<Entry_t> DeserialiseConfiguration(const Buffer& source);
    // The designer's one-line view: texts as they are, fields as "<table:label>" ("<invalide>"
    // when the table type is gone), formulas as their formula text; no separator. Reads the
    // table types from the database; its errors pass on.
    static MyString GetPreview(const MyArray<Entry_t>& entries);
    // The table name and designer label of a field entry's field, as the preview and the
    // dialog show them; false (both untouched) when the field's table type is gone. Reads the
    // table type from the database; its errors pass on.
    static bool GetFieldNames(const Configuration::FieldEntry_t& field, MyString& tableName, MyString& label);

    ConfigurableStringConfiguration() = delete;
};

}  // namespace ConfigurableWindow
