#include "Utilities/Crypto/RsaPassPhraseDialog.h"

#include <wx/textdlg.h>

#include "Utilities/Translation.h"

bool AskRsaPassPhrase(wxWindow* parent, MyString& passPhrase) {
    const wxString message = TranslatedString("Veuillez entre le mot de passe de la cle privee :");
    const wxString caption = TranslatedString("Mot de passe");
    wxPasswordEntryDialog dialog(parent, message, caption, wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    passPhrase = MyString(dialog.GetValue());
    return true;
}
