/*
 * Builds the dialog and keeps its whole state in the controls: the getters read them, the setters
 * write them. A change of choice goes through UpdateBackupRow, which enables or greys the path
 * row. OnOk decides whether the dialog may close, so the choice and path are to be read once
 * ShowModal has returned wxID_OK.
 */
#include "ConfigurableWindow/src/Application/ApplicationWizard.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Utilities/Translation.h"

namespace Application {

namespace {

wxString Text(const char* french)
{
    return wxString(TranslatedString(french));
}

}  // namespace

ApplicationWizard::ApplicationWizard(wxWindow* parent, const std::string& applicationName)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(applicationName), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "ApplicationWizard")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, Text("L'application n'est pas encore installee sur cet ordinateur.")),
               wxSizerFlags().Border());
    // wxRB_GROUP starts a group that the next radio button joins, so selecting one clears the
    // other; a radio button created before this one would not belong to it.
    m_new = new wxRadioButton(this, wxID_ANY, Text("Creer une nouvelle application"), wxDefaultPosition,
                              wxDefaultSize, wxRB_GROUP);
    m_restore = new wxRadioButton(this, wxID_ANY, Text("Restaurer une sauvegarde"));
    sizer->Add(m_new, wxSizerFlags().Border());
    sizer->Add(m_restore, wxSizerFlags().Border());
    auto* backupRow = new wxBoxSizer(wxHORIZONTAL);
    m_backup = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    m_browse = new wxButton(this, wxID_ANY, Text("Parcourir..."));
    backupRow->Add(m_backup, wxSizerFlags(1).Expand());
    backupRow->Add(m_browse, wxSizerFlags().Border(wxLEFT));
    sizer->Add(backupRow, wxSizerFlags().Expand().Border());
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
    SetSizerAndFit(sizer);
    // SetValue on a radio button sends no event, so the row has to be updated by hand, here and in
    // SetChoice.
    m_new->SetValue(true);
    UpdateBackupRow();
    m_browse->Bind(wxEVT_BUTTON, &ApplicationWizard::OnBrowse, this);
    for (wxRadioButton* choice : {m_new, m_restore})
        choice->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateBackupRow(); });
    // Bound on the dialog, this handler runs before wxDialog's own treatment of OK, which closes
    // the dialog.
    Bind(wxEVT_BUTTON, &ApplicationWizard::OnOk, this, wxID_OK);
}

ApplicationWizard::Choice_t ApplicationWizard::GetChoice() const
{
    return m_restore->GetValue() ? RestoreBackup : NewApplication;
}

void ApplicationWizard::SetChoice(Choice_t choice)
{
    (choice == RestoreBackup ? m_restore : m_new)->SetValue(true);
    UpdateBackupRow();
}

void ApplicationWizard::UpdateBackupRow()
{
    const bool restore = m_restore->GetValue();
    m_backup->Enable(restore);
    m_browse->Enable(restore);
}

std::string ApplicationWizard::GetBackupPath() const
{
    // The text stays when the user goes back to a new application, so a path here does not mean a
    // restore: check GetChoice first.
    return m_backup->GetValue().utf8_string();
}

void ApplicationWizard::SetBackupPath(const std::string& path)
{
    // ChangeValue sets the text without sending the text event that SetValue would send.
    m_backup->ChangeValue(wxString::FromUTF8(path));
}

void ApplicationWizard::OnBrowse(wxCommandEvent&)
{
    // The backup action's own extension first; a zip of the data folder made otherwise too,
    // and any name, for a backup an earlier version wrote under the name typed.
    wxFileDialog dialog(this, Text("Restaurer une sauvegarde"), wxEmptyString, wxEmptyString,
                        wxString(Text("Sauvegardes")) + " (*.zuk)|*.zuk|" + wxString(Text("Archives zip")) +
                            " (*.zip)|*.zip|" + wxString(Text("Tous les fichiers")) + " (*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling keeps the path and the choice as they were.
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_backup->ChangeValue(dialog.GetPath());
    m_restore->SetValue(true);
}

void ApplicationWizard::OnOk(wxCommandEvent& event)
{
    // A greyed, empty path does not hold up a new application. For a restore only emptiness is
    // tested, so a typed path may still name no file.
    if (GetChoice() == RestoreBackup && m_backup->GetValue().empty()) {
        wxMessageBox(Text("Veuillez choisir la sauvegarde a restaurer."), GetTitle(), wxOK | wxICON_WARNING, this);
        return;
    }
    // Skip passes the event on to wxDialog, which then ends the modal loop with wxID_OK; the
    // return above, without it, keeps the dialog open.
    event.Skip();
}

}  // namespace Application
