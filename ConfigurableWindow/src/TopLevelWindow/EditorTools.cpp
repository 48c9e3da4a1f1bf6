/*
 * Builds the parts the menu and tool-bar editors have in common: the tool bar, the OK and Cancel
 * row, and a panel filling the dialog. A derived dialog creates its content as a child of the
 * panel made by the constructor, then calls LayOut, which stacks the three parts and binds the two
 * buttons.
 */
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"

#include <algorithm>
#include <string_view>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "Utilities/MyString.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace ConfigurableWindow {

wxToolBar* MakeEditorToolBar(wxWindow* parent, std::initializer_list<EditorTool_t> tools)
{
    auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    int side = 0;
    for (const EditorTool_t& tool : tools)
        side = std::max(side, tool.side);
    // One size serves the whole bar: tools of 16 and 24 pixels give 24 by 24. It is set before the
    // tools are added and realised.
    bar->SetToolBitmapSize(wxSize(side, side));
    for (const EditorTool_t& tool : tools) {
        if (tool.id == 0) {
            bar->AddSeparator();
            continue;
        }
        const wxBitmap picture = wxArtProvider::GetBitmap(tool.picture, wxART_TOOLBAR, wxSize(tool.side, tool.side));
        wxString help;
        // An explicit help text wins; otherwise "&Open" gives the tooltip "Open", while the
        // default label "tool" gives none. The string_view compares the characters, where
        // comparing the pointers would depend on how literals are merged.
        if (tool.help != nullptr)
            help = wxString(TranslatedString(tool.help));
        else if (std::string_view(tool.label) != "tool")
            help = wxStripMenuCodes(wxString(TranslatedString(tool.label)), wxStrip_Mnemonics);
        bar->AddTool(tool.id, TranslatedString(tool.label), picture, help);
    }
    bar->Realize();
    StaleTooltips::KeepOffDialogs(*bar);
    return bar;
}

wxStdDialogButtonSizer* MakeOkCancelRow(wxWindow* parent)
{
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(parent, wxID_OK));
    buttons->AddButton(new wxButton(parent, wxID_CANCEL));
    // Realize puts the buttons in the platform's order, so it must follow the last AddButton.
    buttons->Realize();
    return buttons;
}

void FillWithPanel(wxWindow& dialog, wxPanel* panel, wxSizer* content)
{
    // Each window owns the sizer set on it: the panel owns the content's, the dialog the outer
    // one.
    panel->SetSizer(content);
    content->Fit(panel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND, 0);
    dialog.SetSizer(top);
    dialog.Layout();
}

EditorDialog::EditorDialog(wxWindow* parent, const char* title, const char* name)
    : RegisteringDialog(parent, TranslatedString(title), MyString("%s", name), wxCAPTION | wxRESIZE_BORDER),
      panel(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL))
{
}

void EditorDialog::LayOut(std::initializer_list<EditorTool_t> tools, wxWindow* content, int contentFlags)
{
    wxToolBar* bar = MakeEditorToolBar(panel, tools);
    wxStdDialogButtonSizer* buttons = MakeOkCancelRow(panel);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar, 0, wxEXPAND, 0);
    column->Add(content, 1, contentFlags, 5);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    FillWithPanel(*this, panel, column);
    Centre(wxBOTH);
    // Button clicks are command events and travel up from the panel, so binding on the dialog
    // catches them.
    Bind(wxEVT_BUTTON, &EditorDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &EditorDialog::OnCancel, this, wxID_CANCEL);
}

void EditorDialog::OnOK(wxCommandEvent&)
{
    // EndModal is valid while the dialog runs through ShowModal, whose result is this id.
    EndModal(wxID_OK);
}

void EditorDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

}  // namespace ConfigurableWindow
