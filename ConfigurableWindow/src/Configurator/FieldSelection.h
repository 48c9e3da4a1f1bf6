#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// Modal chooser of a field, under the caller's message and caption. Stateless; GUI thread.
class FieldSelection {
public:
    // With `tableFixed`, a field of `table` itself (the empty relation path); otherwise the
    // table and its path are chosen first (TableSelection::SelectTable from `table`). An empty
    // `allowedTypes` allows every type; types compare without their save-history flag and the
    // result keeps the field's stored type. The empty field entry on Cancel or when nothing is
    // offered; a table without fields is reported in a message box under `caption`.
    static Configuration::FieldEntry_t SelectField(wxWindow* parent, const MyString& message, const MyString& caption,
                                                   TableId table, const MyArray<FieldType>& allowedTypes,
                                                   bool tableFixed);

    FieldSelection() = delete;
};

}  // namespace ConfigurableWindow
