#include "Utilities/wxWidgets/Widgets/ProgramLanguageButtons.h"

#include <wx/button.h>
#include <wx/dialog.h>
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
            if (!label.empty() && (shown.empty() || shown == wxGetStockLabel(button->GetId()) ||
                                   shown == wxGetStockLabel(button->GetId(), wxSTOCK_NOFLAGS)))
                button->SetLabel(label);
        }
        RelabelButtons(child);
    }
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
        if (style & wxYES_NO) {
            if (style & wxCANCEL)
                box->SetYesNoCancelLabels(LabelOf(wxID_YES), LabelOf(wxID_NO), LabelOf(wxID_CANCEL));
            else
                box->SetYesNoLabels(LabelOf(wxID_YES), LabelOf(wxID_NO));
        } else if (style & wxCANCEL) {
            box->SetOKCancelLabels(LabelOf(wxID_OK), LabelOf(wxID_CANCEL));
        } else {
            box->SetOKLabel(LabelOf(wxID_OK));
        }
        if (style & wxHELP)
            box->SetHelpLabel(LabelOf(wxID_HELP));
        return;
    }
    RelabelButtons(dialog);
}

int ProgramLanguageButtons::Enter(wxDialog* dialog)
{
    Relabel(dialog);
    return wxID_NONE;
}
