/*
 * Gathers what the design dialogs have in common: their layout, translated prompts, the lists a
 * Grid is built from and a selection check. The functions keep no state of their own. Both
 * yes-or-no questions go through Tell and differ only in the style flags they pass.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"

#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow::DialogShell {

void LayOut(wxWindow& dialog, wxPanel* panel, wxToolBar* bar, wxWindow* content, wxSizer* buttons)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // A dialog without a tool bar passes nullptr and its content moves to the top. Bar and buttons
    // have proportion 0, so extra height goes to the content alone.
    if (bar != nullptr)
        column->Add(bar, 0, wxEXPAND, 0);
    column->Add(content, 1, wxEXPAND | wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT, 0);
    FillWithPanel(dialog, panel, column);
    dialog.Centre(wxBOTH);
}

bool AskText(wxWindow* parent, const char* message, const char* caption, const MyString& initial, bool centred,
             MyString& text)
{
    wxTextEntryDialog dialog(parent, wxString(TranslatedString(message)), wxString(TranslatedString(caption)),
                             wxString(initial), wxOK | wxCANCEL | (centred ? wxCENTRE : 0));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Written only after OK, so on cancel the caller's text keeps its earlier value.
    text = MyString(dialog.GetValue());
    return true;
}

int Tell(wxWindow* parent, const char* message, const char* caption, long style)
{
    wxMessageDialog box(parent, wxString(TranslatedString(message)), wxString(TranslatedString(caption)), style);
    return box.ShowModal();
}

bool AskYesNo(wxWindow* parent, const char* message, const char* caption)
{
    // Comparing with wxID_YES makes any other answer count as no.
    return Tell(parent, message, caption, wxYES_NO) == wxID_YES;
}

bool AskBeforeDiscarding(wxWindow* parent, const char* message, const char* caption)
{
    return Tell(parent, message, caption, wxYES_NO | wxNO_DEFAULT) == wxID_YES;
}

MyArray<MyString> Labels(std::initializer_list<const char*> labels, bool translate)
{
    MyArray<MyString> texts;
    // An untranslated label goes through "%s", so a percent sign in it is kept as text and not
    // read as a format.
    for (const char* label : labels)
        texts.AddElement(translate ? TranslatedString(label) : MyString("%s", label));
    return texts;
}

MyArray<int32_t> Widths(std::initializer_list<int32_t> widths)
{
    MyArray<int32_t> sizes;
    for (int32_t width : widths)
        sizes.AddElement(width);
    return sizes;
}

int SingleSelectedRow(const wxGrid& grid)
{
    const wxArrayInt rows = grid.GetSelectedRows();
    // Only rows selected as a whole are listed, so a single selected cell in a grid of several
    // columns gives an empty list and thus -1.
    return rows.size() == 1 ? rows[0] : -1;
}

}  // namespace ConfigurableWindow::DialogShell
