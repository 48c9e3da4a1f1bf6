#pragma once

#include <wx/checkbox.h>

#include "Utilities/Bool.h"

// A two-state check box read and written as a Bool. GUI thread only.
class CheckBox : public wxCheckBox {
public:
    CheckBox(wxWindow* parent, wxWindowID id);

    Bool Get() const { return Bool(GetValue()); }
    void Set(const Bool& value) { SetValue(value.GetValue()); }
};
