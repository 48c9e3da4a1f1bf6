#pragma once

#include <string>

#include <wx/dialog.h>

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace Application {

// The first start of a program whose application is not installed yet: a new application or
// the restore of a backup. Shown modally; wxID_OK when the user chose, wxID_CANCEL otherwise.
class ApplicationWizard : public wxDialog {
public:
    enum Choice_t { NewApplication, RestoreBackup };

    ApplicationWizard(wxWindow* parent, const std::string& applicationName);

    Choice_t GetChoice() const;
    void SetChoice(Choice_t choice);
    // The backup chosen for a restore (UTF-8 path); empty when none.
    std::string GetBackupPath() const;
    void SetBackupPath(const std::string& path);

private:
    void OnBrowse(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    // The backup's path and its browse button serve the restore only.
    void UpdateBackupRow();

    wxRadioButton* m_new = nullptr;
    wxRadioButton* m_restore = nullptr;
    wxTextCtrl* m_backup = nullptr;
    wxButton* m_browse = nullptr;
};

}  // namespace Application
