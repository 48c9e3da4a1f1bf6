/*
 * Swaps the toolkit's captions on stock buttons for the program's translated ones just before a
 * modal dialog shows. Enter passes the dialog to Relabel, which sets a message box's custom labels
 * or walks the window tree of any other dialog. Both paths take their text from LabelOf and first
 * compare the current caption with the toolkit's, so that a caller's own wording survives.
 */
#include "Utilities/wxWidgets/Widgets/ProgramLanguageButtons.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>

#include "Utilities/Translation.h"

namespace {

// Every stock button of `window`'s tree that shows the toolkit's label.
void RelabelButtons(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            const wxString label = ProgramLanguageButtons::LabelOf(button->GetId());
            const wxString shown = button->GetLabel();
            // The stock label is compared with and without its mnemonic, since a button may carry
            // either form. An id unknown to LabelOf gives an empty label and leaves the button as
            // it is.
            if (!label.empty() && (shown.empty() || shown == wxGetStockLabel(button->GetId()) ||
                                   shown == wxGetStockLabel(button->GetId(), wxSTOCK_NOFLAGS)))
                button->SetLabel(label);
        }
        // Buttons often sit inside panels, so the walk goes down into every child, buttons
        // included.
        RelabelButtons(child);
    }
}

// The program's label of stock button `id` where a message box shows the toolkit's own
// (English, translated or one of its stock names); a label the caller gave stays.
wxString KeptOrProgramLabel(const wxString& shown, int id, const char* english)
{
    if (shown.empty() || shown.StartsWith("gtk-") || shown == wxGetStockLabel(id) ||
        shown == wxGetStockLabel(id, wxSTOCK_NOFLAGS) || shown == english || shown == wxGetTranslation(english))
        return ProgramLanguageButtons::LabelOf(id);
    return shown;
}

}  // namespace

wxString ProgramLanguageButtons::LabelOf(int id)
{
    const char* text = nullptr;
    switch (id) {
    case wxID_OK: text = "OK"; break;
    case wxID_CANCEL: text = "Annuler"; break;
    case wxID_YES: text = "Oui"; break;
    case wxID_NO: text = "Non"; break;
    case wxID_CLOSE: text = "Fermer"; break;
    case wxID_APPLY: text = "Appliquer"; break;
    case wxID_HELP: text = "Aide"; break;
    default: return wxString();
    }
    return wxString(TranslatedString(text));
}

void ProgramLanguageButtons::Relabel(wxDialog* dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        const long style = box->GetMessageDialogStyle();
        const wxString ok = KeptOrProgramLabel(box->GetOKLabel(), wxID_OK, "OK");
        const wxString cancel = KeptOrProgramLabel(box->GetCancelLabel(), wxID_CANCEL, "Cancel");
        if (style & wxYES_NO) {
            const wxString yes = KeptOrProgramLabel(box->GetYesLabel(), wxID_YES, "Yes");
            const wxString no = KeptOrProgramLabel(box->GetNoLabel(), wxID_NO, "No");
            // The setter must match the style: the cancel text is passed on only when the box has
            // a Cancel button.
            if (style & wxCANCEL)
                box->SetYesNoCancelLabels(yes, no, cancel);
            else
                box->SetYesNoLabels(yes, no);
        } else if (style & wxCANCEL) {
            box->SetOKCancelLabels(ok, cancel);
        } else {
            box->SetOKLabel(ok);
        }
        if (style & wxHELP)
            box->SetHelpLabel(KeptOrProgramLabel(box->GetHelpLabel(), wxID_HELP, "Help"));
        return;
    }
    RelabelButtons(dialog);
}

int ProgramLanguageButtons::Enter(wxDialog* dialog)
{
    Relabel(dialog);
    // Any value other than wxID_NONE would be taken as the dialog's result, and the dialog would
    // not be shown.
    return wxID_NONE;
}
