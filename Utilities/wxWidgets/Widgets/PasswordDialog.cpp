/*
 * Builds a small password prompt and runs it modally for one answer. AskPassword creates the
 * dialog on the stack, the constructor lays out its controls, and ShowModal blocks until the user
 * closes it; the field is copied out only after OK. The controls are children of an inner panel,
 * which is fitted first, then the dialog around it.
 */
#include "Utilities/wxWidgets/Widgets/PasswordDialog.h"

#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

PasswordDialog::PasswordDialog(wxWindow* parent, const MyString& title, const MyString& message)
    : wxDialog(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxSize(226, 130),
               wxDEFAULT_DIALOG_STYLE, "dialogBox")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_message = new wxStaticText(m_panel, wxID_ANY, wxString(message));
    m_message->Wrap(250);
    column->Add(m_message, 0, wxALL, 10);
    m_password = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxTE_PASSWORD);
    column->Add(m_password, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_buttons = new wxStdDialogButtonSizer();
    m_ok = new wxButton(m_panel, wxID_OK);
    m_cancel = new wxButton(m_panel, wxID_CANCEL);
    m_buttons->AddButton(m_ok);
    m_buttons->AddButton(m_cancel);
    // Realize arranges the buttons added so far in the platform's order, so it comes after both
    // AddButton calls.
    m_buttons->Realize();
    column->Add(m_buttons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 15);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(row, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 15);
    m_panel->SetSizer(panelSizer);
    m_panel->Layout();
    panelSizer->Fit(m_panel);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->Add(m_panel, 1, wxEXPAND | wxALL, 0);
    SetSizer(dialogSizer);
    Layout();
    dialogSizer->Fit(this);
    // Its title ("Connexion à la base de données") is wider than its few controls.
    WindowGeometry::GrowToContent(*this);
    // Centring comes after the last resizing, as it depends on the final size.
    Centre(wxBOTH);
    m_password->SetFocus();
    m_ok->SetDefault();
}

bool PasswordDialog::AskPassword(wxWindow* parent, const MyString& title, const MyString& message,
                                 MyString& password)
{
    PasswordDialog dialog(parent, title, message);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The field is destroyed with `dialog` on return, so its text is copied out here.
    password = MyString(dialog.m_password->GetValue());
    return true;
}
