#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// Modal chooser of an associated value of a value-list field, under the caller's message and
// caption. GUI thread.
class TableValueSelection {
public:
    // The chosen value's id (its position, value 0 first), or
    // Configuration::INVALID_TABLE_VALUE_ID. A missing definition row for the table and
    // sub-table, or a missing name row below the field's count, raises
    // MyArray::InvalidParameter before any dialog.
    static TableValueId SelectTableValue(wxWindow* parent, const MyString& message, const MyString& caption,
                                         const TableId& table, const SubTableId& subTable, const SubTableIndex& index);

    TableValueSelection() = delete;
};

}  // namespace ConfigurableWindow
