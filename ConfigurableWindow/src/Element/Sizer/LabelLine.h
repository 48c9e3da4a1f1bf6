#pragma once

#include <wx/sizer.h>

namespace ConfigurableWindow {

// A GUI child's label and control kept together across the direction of the sizer they sit
// in: a horizontal line puts the label left of the control, a vertical one puts it above. A
// sizer's layout makes one (BaseSizer::MakeLabelLine) where its own direction would put the
// label on the other side; the toolkit sizer it is added to owns it, and the next layout
// removes it. The two windows stay their element's.
class LabelLine : public wxBoxSizer {
public:
    // `control` stretches along the line when `stretchAlong`, across it when `stretchAcross`;
    // `border` pixels around each window.
    LabelLine(int orientation, wxWindow* label, wxWindow* control, bool stretchAlong, bool stretchAcross, int border);
};

}  // namespace ConfigurableWindow
