#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/Serialisable.h"

class wxWindow;

namespace ConfigurableWindow {

// The value side of the field-list parameter: the stored value, its text form (kept in grid
// cells, result lists, one-to-many entries and CSV settings) and the one-field chooser. The
// cell editor and renderer are the design dialogs' library's.
class GridCellFieldsSelector {
public:
    // A list of fields with the context in which they are chosen.
    class DatabaseValue_t : public Serialisable {
    public:
        static constexpr uint32_t SERIALISATION_VERSION = 0x008B45D6;

        // `table` set (Configuration::INVALID_TABLE_ID by default), the three arrays empty.
        DatabaseValue_t();
        explicit DatabaseValue_t(const TableId& table);
        DatabaseValue_t(const DatabaseValue_t&) = default;
        DatabaseValue_t(DatabaseValue_t&&) = default;
        DatabaseValue_t& operator=(const DatabaseValue_t&) = default;
        DatabaseValue_t& operator=(DatabaseValue_t&&) = default;
        ~DatabaseValue_t() override = default;

        // The version word, then the table's 4 bytes, the additional tables, the fields and
        // the names, each array in the MyArray form.
        void Serialise(Buffer& target) const override;
        // Never raises for an empty buffer, a foreign first word, a cut or a wrong version
        // word inside: each gives the reset value (Configuration::INVALID_TABLE_ID, three empty
        // arrays). Other errors of the element readers pass.
        void Deserialise(const Buffer& source) override;

        // Back to Configuration::INVALID_TABLE_ID and three empty arrays.
        void Reset();

        // Items 2 to 5 of the binary form (no version word), and their reader, which raises
        // Buffer::InvalidIndex on a cut and DeserialiseError on a wrong array version.
        void SerialiseContent(Buffer& target) const;
        void DeserialiseContent(const Buffer& source);

        TableId table;  // main table from which fields are reached
        MyArray<FieldSelector::AdditionalTableInfo_t> additionalTables;
        MyArray<Configuration::FieldEntry_t> fields;  // in display order
        MyArray<MyString> names;  // parallel to the fields; may be shorter until filled
    };

    // The stored text: Base64 of the value's bytes without the version word.
    static MyString FromDbValueToString(const DatabaseValue_t& value);
    // Reads the stored text back. Raises on an empty or damaged text: Buffer::InvalidIndex
    // ("invalid read size") for a text too short for a whole value, DeserialiseError for a
    // wrong array version, and what Base64::Decode raises for a text that is not Base64.
    static DatabaseValue_t FromStringToDbValue(const MyString& text);
    // The reading of every display path (renderers, lists, previews): never raises; for an
    // empty or damaged text it logs the fault to the exception log and gives the reset value.
    static DatabaseValue_t FromStringToDbValueOrReset(const MyString& text);

    // Lets the designer choose one field in the context's table and additional tables (every
    // field type allowed). True with `field` set when one was chosen; `field` then receives
    // the chooser's result whatever it is. Raises what FieldSelector::Select raises.
    static bool SelectNewEntry(wxWindow* parent, const DatabaseValue_t& context, Configuration::FieldEntry_t& field);
};

// The value side of the icon parameter: the icon id as "%ld".
class GridCellIconSelector {
public:
    static MyString FromDbValueToString(const int32_t& iconId);
    // A text that is not a whole number reads as -1.
    static int32_t FromStringToDbValue(const MyString& text);
};

// The value side of the table parameter and its chooser.
class DbTableSelector {
public:
    // "%ld" of the table id.
    static MyString FromDbValueToString(const TableId& table);
    // MyString::GetLong of the text.
    static TableId FromStringToDbValue(const MyString& text);
    // A single-choice dialog over every table-type row ("Veuillez choisir la table :",
    // "Selection d'une table"). OK on a row writes its table and gives true; otherwise `table`
    // becomes Configuration::INVALID_TABLE_ID and the result is false.
    static bool SelectNewEntry(wxWindow* parent, TableId& table);
};

}  // namespace ConfigurableWindow
