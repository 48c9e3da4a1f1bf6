#pragma once

#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// The records a custom parameter's owner receives through its two callbacks: one to choose a
// new value, one to make the value's display text. The editor and renderer of such cells
// belong to the design dialogs' library.
//
// Callbacks receive the record by constant reference (Callback<T> passes `const T&`); what
// they hand back goes into the members marked mutable.
class CustomSelector {
public:
    struct SelectionData_t {
        SelectionData_t(wxWindow* parent, const MyString& value) : parent(parent), value(value) {}

        wxWindow* parent;             // for a dialog
        mutable bool chosen = false;  // set by the callback when it produced a value
        mutable MyString value;       // the cell's text on entry, the new text on return
    };

    struct DisplayStringData_t {
        explicit DisplayStringData_t(const MyString& value) : value(value), displayText("N/A") {}

        MyString value;                // the cell's text
        mutable MyString displayText;  // "N/A" on entry, the text to show on return
    };
};

}  // namespace ConfigurableWindow
