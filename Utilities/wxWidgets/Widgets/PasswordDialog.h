#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Utilities/MyString.h"

// A modal message with a masked field, OK and Cancel, reached only through AskPassword.
// GUI thread.
class PasswordDialog : public wxDialog {
public:
    // True when the user confirmed with OK: `password` then receives the field's text
    // (Windows-1252); otherwise it is left as it was.
    static bool AskPassword(wxWindow* parent, const MyString& title, const MyString& message,
                            MyString& password);

private:
    PasswordDialog(wxWindow* parent, const MyString& title, const MyString& message);

    wxPanel* m_panel;
    wxStaticText* m_message;
    wxTextCtrl* m_password;
    wxStdDialogButtonSizer* m_buttons;
    wxButton* m_ok;
    wxButton* m_cancel;
};
