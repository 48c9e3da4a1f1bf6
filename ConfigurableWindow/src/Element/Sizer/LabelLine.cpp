#include "ConfigurableWindow/src/Element/Sizer/LabelLine.h"

#include <wx/window.h>

namespace ConfigurableWindow {

LabelLine::LabelLine(int orientation, wxWindow* label, wxWindow* control, bool stretchAlong, bool stretchAcross,
                     int border)
    : wxBoxSizer(orientation)
{
    // Beside a control the label sits at its middle height; above it, at its start.
    Add(label, 0, orientation == wxHORIZONTAL ? (wxALL | wxALIGN_CENTER_VERTICAL) : wxALL, border);
    Add(control, stretchAlong ? 1 : 0, stretchAcross ? (wxALL | wxEXPAND) : wxALL, border);
}

}  // namespace ConfigurableWindow
