#pragma once

#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxTextCtrl;
class wxWindow;

namespace ConfigurableWindow {

// Shows the element tree of a window (DebugWindow::GetWindowTree) where the designer can read
// it: a read-only text, selectable, with "Copier" putting the whole text on the clipboard.
// Reopens at the size the user left it. GUI thread only.
class ElementTreeDialog : public RegisteringDialog {
public:
    // Shows the tree of `root` modally over `parent`; a null `root` shows that there is no
    // configured window to describe.
    static void ShowTree(wxWindow* parent, wxWindow* root);

    ElementTreeDialog(wxWindow* parent, const MyString& tree);

    // The text shown: the tree as DebugWindow writes it.
    wxTextCtrl& GetTreeText() { return *m_text; }

private:
    void OnCopy(wxCommandEvent& event);

    wxTextCtrl* m_text;
};

}  // namespace ConfigurableWindow
