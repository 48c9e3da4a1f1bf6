#pragma once

#include "Utilities/DbId.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// Modal chooser of a value-list entry: a table, then one of its value-list fields, then an
// entry of that field's list, all under the caller's message and caption. GUI thread.
class TableEntrySelection {
public:
    // The chosen entry's id completed with its synchronised identity, or DbId::INVALID_ID
    // (every part -2) when a step is cancelled or the list has no entry.
    static DbId SelectTableValue(wxWindow* parent, const MyString& message, const MyString& caption);

    TableEntrySelection() = delete;
};

}  // namespace ConfigurableWindow
