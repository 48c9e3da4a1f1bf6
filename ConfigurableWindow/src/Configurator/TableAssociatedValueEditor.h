#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// The editor of one associated value of a value-list field, registered from above
// (DesignDialogs).
class TableAssociatedValueEditor {
public:
    // Modal; returns once the dialog is closed. Shows nothing until the dialog is registered.
    static void Edit(wxWindow* parent, const MyString& title, TableId table, SubTableId subTable,
                     SubTableIndex index, TableValueId value);

    // The dialog itself, defined with the design dialogs.
    class Dialog;

    TableAssociatedValueEditor() = delete;
};

}  // namespace ConfigurableWindow
