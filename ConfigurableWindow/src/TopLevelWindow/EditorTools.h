#pragma once

#include <initializer_list>

#include <wx/artprov.h>

#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxCommandEvent;
class wxSizer;
class wxPanel;
class wxStdDialogButtonSizer;
class wxToolBar;

namespace ConfigurableWindow {

// One tool of an editor's tool bar: its id, built-in picture, side in pixels, label and the
// tooltip naming its action (both passed through the catalogue); id 0 stands for a separator.
struct EditorTool_t {
    int id;
    wxArtID picture;
    int side;
    const char* label = "tool";
    // Without one, a label other than "tool" is the tooltip (its '&' marks left out).
    const char* help = nullptr;
};

// A realised horizontal tool bar on `parent` with `tools`, each with its tooltip as short
// help, kept off the dialogs the tools open (StaleTooltips::KeepOffDialogs); the pictures are
// drawn at the largest side given.
wxToolBar* MakeEditorToolBar(wxWindow* parent, std::initializer_list<EditorTool_t> tools);
// The OK and Cancel buttons on `parent`, as a realised standard button row.
wxStdDialogButtonSizer* MakeOkCancelRow(wxWindow* parent);

// Lays `content` out in `panel` and lets `panel` fill `dialog`.
void FillWithPanel(wxWindow& dialog, wxPanel* panel, wxSizer* content);

// The shape the menu and tool-bar editors share: one panel filling the dialog (caption and
// resizable border), holding a tool bar, the editor's content and the OK and Cancel row, which
// end the dialog with their ids. GUI thread only.
class EditorDialog : public RegisteringDialog {
protected:
    // `title` is translated; `name` is where the geometry is remembered.
    EditorDialog(wxWindow* parent, const char* title, const char* name);

    // Lays the dialog out around `content` (a child of `panel`, added with proportion 1,
    // border 5 and `contentFlags`) under a tool bar of `tools`; centres the dialog on the
    // screen.
    void LayOut(std::initializer_list<EditorTool_t> tools, wxWindow* content, int contentFlags);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxPanel* panel;
};

}  // namespace ConfigurableWindow
