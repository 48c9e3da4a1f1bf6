#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class wxWindow;

namespace ConfigurableWindow {

// Modal choosers of a table, under the caller's message and caption. Stateless; GUI thread.
class TableSelection {
public:
    // Among every registered table: the chosen one, or Configuration::INVALID_TABLE_ID on
    // Cancel or with nothing chosen.
    static TableId SelectTable(wxWindow* parent, const MyString& message, const MyString& caption);
    // Among the tables linked to `startTable` (the start table first, each once), then among
    // the relation paths to the chosen one when there are several. True with both outputs set.
    // False when nothing is offered or a step is cancelled; `chosenTable` is written as soon
    // as a table is chosen and keeps it when the path step then gives false, and `path` is
    // written only on true.
    static bool SelectTable(wxWindow* parent, const MyString& message, const MyString& caption, TableId startTable,
                            TableId& chosenTable, RelationPath& path);

    TableSelection() = delete;
};

}  // namespace ConfigurableWindow
