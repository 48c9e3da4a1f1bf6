#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class wxWindow;

namespace ConfigurableWindow {

// Asks the designer for a field in up to three modal single-choice steps: the table (the
// main table, the tables linked to it and the caller's additional tables), the relation path
// by which it is reached, and the field. Stateless; GUI thread only; writes nothing.
class FieldSelector {
public:
    // One further table offered beside the tables linked to the main table. A plain value:
    // no virtual operations.
    struct AdditionalTableInfo_t {
        // Empty label, Configuration::INVALID_TABLE_ID.
        AdditionalTableInfo_t();
        AdditionalTableInfo_t(const MyString& label, const TableId& table);
        AdditionalTableInfo_t(const AdditionalTableInfo_t&) = default;
        AdditionalTableInfo_t(AdditionalTableInfo_t&&) = default;
        AdditionalTableInfo_t& operator=(const AdditionalTableInfo_t&) = default;
        AdditionalTableInfo_t& operator=(AdditionalTableInfo_t&&) = default;

        // True when the labels or the tables differ.
        bool operator!=(const AdditionalTableInfo_t& other) const;
        bool operator==(const AdditionalTableInfo_t& other) const { return !(*this != other); }

        // The label in the MyString form, then the table's 4 bytes; no version word of its
        // own. Deserialise raises what those readers raise (Buffer::InvalidIndex on a cut,
        // DeserialiseError on a foreign text version); the record is then unchanged.
        void Serialise(Buffer& target) const;
        void Deserialise(const Buffer& source);

        MyString label;  // shown for this table in the path step
        TableId table;
    };

    // The chosen field, valid; the empty (not valid) field entry when a step was cancelled or
    // had nothing to offer. `mainTable` may be Configuration::INVALID_TABLE_ID (then only the
    // additional tables are offered); an empty `allowedTypes` allows every type, and types
    // compare without their save-history flag. Passes on the path search's errors, and raises
    // MyArray::InvalidParameter when an offered table has no table-type row.
    static Configuration::FieldEntry_t Select(wxWindow* parent, TableId mainTable,
                                              const MyArray<FieldType>& allowedTypes,
                                              const MyArray<AdditionalTableInfo_t>& additionalTables);
    // The field step alone, in `table`, reached by `path`. A table without fields is reported
    // to the user in a message box.
    static Configuration::FieldEntry_t SelectInTable(wxWindow* parent, TableId table, RelationPath path,
                                                     const MyArray<FieldType>& allowedTypes);

    FieldSelector() = delete;
};

}  // namespace ConfigurableWindow
