/*
 * Creates an unlabelled check box; style 0 makes it two-state, which Get relies on.
 */
#include "Utilities/wxWidgets/Widgets/CheckBox.h"

CheckBox::CheckBox(wxWindow* parent, wxWindowID id)
    : wxCheckBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                 wxDefaultValidator, wxASCII_STR(wxCheckBoxNameStr))
{
}
