#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

EditorDialog::EditorDialog(wxWindow* parent, const char* title, const char* name)
    : RegisteringDialog(parent, TranslatedString(title), MyString("%s", name), wxCAPTION | wxRESIZE_BORDER),
      panel(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL))
{
}

void EditorDialog::LayOut(std::initializer_list<EditorTool_t> tools, wxWindow* content, int contentFlags)
{
    auto* bar = new wxToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    bar->SetToolBitmapSize(wxSize(22, 22));
    for (const EditorTool_t& tool : tools) {
        if (tool.id == 0) {
            bar->AddSeparator();
            continue;
        }
        const wxBitmap picture = wxArtProvider::GetBitmap(tool.picture, wxART_TOOLBAR, wxSize(tool.side, tool.side));
        bar->AddTool(tool.id, TranslatedString("tool"), picture, wxEmptyString);
    }
    bar->Realize();

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(panel, wxID_OK));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar, 0, wxEXPAND, 0);
    column->Add(content, 1, contentFlags, 5);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    panel->SetSizer(column);
    column->Fit(panel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND, 0);
    SetSizer(top);
    Layout();
    Centre(wxBOTH);
    Bind(wxEVT_BUTTON, &EditorDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &EditorDialog::OnCancel, this, wxID_CANCEL);
}

void EditorDialog::OnOK(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void EditorDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

}  // namespace ConfigurableWindow
