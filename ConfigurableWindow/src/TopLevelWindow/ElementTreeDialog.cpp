/*
 * Shows the text made by DebugWindow in a modal, resizable dialog and copies it to the clipboard
 * on request. The text is taken once before the dialog is built, so later changes to the windows
 * don't appear in it.
 */
#include "ConfigurableWindow/src/TopLevelWindow/ElementTreeDialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/TopLevelWindow/DebugWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// A reserved id that no automatically numbered control will share, so the binding to OnCopy
// catches this one button.
const int kElementTreeCopyId = wxWindow::NewControlId();

}  // namespace

void ElementTreeDialog::ShowTree(wxWindow* parent, wxWindow* root)
{
    const MyString tree = root != nullptr ? DebugWindow::GetWindowTree(root)
                                          : TranslatedString("Aucune fenetre configuree n'est ouverte ici.");
    ElementTreeDialog dialog(parent, tree);
    dialog.ShowModal();
}

ElementTreeDialog::ElementTreeDialog(wxWindow* parent, const MyString& tree)
    : RegisteringDialog(parent, TranslatedString("Arbre des elements graphiques"), "ConfigurableWindowElementTreeDlg",
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_text = new wxTextCtrl(this, wxID_ANY, wxString(tree), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    // The tree's depth is in its indents: a fixed-width font keeps them in line.
    m_text->SetFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    column->Add(m_text, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kElementTreeCopyId, wxString(TranslatedString("Copier"))), 0, wxRIGHT, 8);
    auto* close = new wxButton(this, wxID_CLOSE, wxString(TranslatedString("Fermer")));
    buttons->Add(close);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(column);
    // Makes Escape act as the close button. The dialog's own button handling also ends it on this
    // id, so no handler is bound for it.
    SetEscapeId(wxID_CLOSE);
    close->SetDefault();
    Bind(wxEVT_BUTTON, &ElementTreeDialog::OnCopy, this, kElementTreeCopyId);
    Fit(700, 500);
    CentreOnParent();
}

void ElementTreeDialog::OnCopy(wxCommandEvent&)
{
    // Opens the clipboard and closes it again on leaving the function. Opening can fail, and the
    // copy is then quietly dropped.
    wxClipboardLocker locker;
    if (!locker)
        return;
    // The clipboard takes ownership of the data object, which must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(m_text->GetValue()));
}

}  // namespace ConfigurableWindow
