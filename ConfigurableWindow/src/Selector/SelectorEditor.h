#pragma once

#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxSizer;

namespace ConfigurableWindow {

// The dialog every selector kind's editor is: titled "Configuration du selecteur", its geometry
// remembered under the kind's `name`, captioned and resizable, with OK always and Cancel only
// when the selector is being created. The kind builds its content, then calls Finish.
class SelectorEditor : public RegisteringDialog {
public:
    SelectorEditor(wxWindow* parent, const char* name, bool withCancel);

    // Puts `content` above the buttons, lays the dialog out and centres it; `width` and
    // `height` as RegisteringDialog::Fit takes them (0 for the content's size).
    void Finish(wxSizer* content, long width = 0, long height = 0);
    // Shows the dialog modal: true when it ends with OK.
    bool Run();

private:
    bool withCancel;
};

}  // namespace ConfigurableWindow
