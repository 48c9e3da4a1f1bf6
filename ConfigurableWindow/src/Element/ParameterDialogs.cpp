/*
 * Builds two modal dialogs, one to define a parameter and one to choose its value and scope. Both
 * constructors place their controls on a panel set up by PanelLayout, whose Finish adds the
 * buttons and sizes the dialog. The static Edit methods are the way in: each creates its dialog on
 * the stack, shows it and copies the controls into the caller's variables. EditDialog ties radio
 * button i to element i of the values, while CreateDialog is shown again until the input is valid
 * or the user gives up.
 */
#include "ConfigurableWindow/src/Element/ParameterDialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// The layout both dialogs share: one panel filling the dialog, holding a column of the
// dialog's own grid and a row of "OK" and "Annuler".
struct PanelLayout {
    // Nothing here is deleted by this struct: the dialog destroys the panel as its child, and the
    // sizers get their owners only when Finish sets them. Each layout therefore needs its call of
    // Finish.
    explicit PanelLayout(wxDialog* dialog)
        : top(new wxBoxSizer(wxVERTICAL)),
          panel(new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)),
          column(new wxBoxSizer(wxVERTICAL))
    {
        top->Add(panel, 1, wxEXPAND | wxALL, 0);
    }
    // To be called last, when the grid holds its controls, since the dialog's size is worked out
    // from the sizers' content at that moment.
    void Finish(wxDialog* dialog, wxSizer* grid)
    {
        column->Add(grid, 1, wxEXPAND, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // With the standard ids wxDialog ends the modal loop by itself with that return code;
        // CreateDialog puts its own handler before this for wxID_CANCEL.
        row->Add(new wxButton(panel, wxID_OK, TranslatedString("OK")), 0, wxALL, 5);
        row->Add(new wxButton(panel, wxID_CANCEL, TranslatedString("Annuler")), 0, wxALL, 5);
        column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL, 5);
        panel->SetSizer(column);
        dialog->SetSizer(top);
        dialog->Layout();
        // The panel has its sizer by now, so its best size covers the controls inside it. Centring
        // comes after, as it depends on the final size.
        top->Fit(dialog);
        dialog->Centre(wxBOTH);
    }

    wxBoxSizer* top;
    wxPanel* panel;
    wxBoxSizer* column;
};

}  // namespace

EmbeddedConfiguration::EditDialog::EditDialog(wxWindow* parent, const MyString& title,
                                              const MyArray<PossibleValueEntry_t>& values)
    : RegisteringDialog(parent, title, MyString("EmbeddedConfiguration::EditDialog"),
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    PanelLayout layout(this);
    wxPanel* panel = layout.panel;
    // Only a first text: Edit replaces it with the caller's message before the dialog is shown.
    messageLabel = new wxStaticText(panel, wxID_ANY, TranslatedString("Veuillez choisir le type d'agenda :"), wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE);
    layout.column->Add(messageLabel, 0, wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->AddGrowableCol(1);
    grid->SetFlexibleDirection(wxBOTH);
    // The empty cell pushes the radio buttons into the second column, above the scope choice.
    grid->Add(0, 0, 1, wxEXPAND, 5);
    auto* buttonsPanel = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (uint32_t i = 0; i < values.GetSize(); ++i) {
        // wxRB_GROUP on the first button starts a group that the later ones join, so that picking
        // one clears the others. Buttons are stored in the order of the values, which Edit relies
        // on to get from a button to its value.
        auto* button = new wxRadioButton(buttonsPanel, wxID_ANY, values.GetElement(i).label, wxDefaultPosition,
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        buttons->Add(button, 0, wxALL, 5);
        radioButtons.AddElement(button);
    }
    buttonsPanel->SetSizer(buttons);
    grid->Add(buttonsPanel, 1, wxEXPAND | wxALL, 5);
    grid->Add(new wxStaticText(panel, wxID_ANY, TranslatedString("Type")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Edit takes the position in this list as the scope itself, in both directions: the third
    // entry is scope 2. The order must stay that of the Scope_t values.
    wxArrayString scopes;
    scopes.Add(TranslatedString("Pour tous"));
    scopes.Add(TranslatedString("Utilisateur actuel"));
    scopes.Add(TranslatedString("Ordinateur local"));
    scopeChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, scopes);
    scopeChoice->SetSelection(0);
    grid->Add(scopeChoice, 0, wxALL, 5);
    layout.Finish(this, grid);
}

bool EmbeddedConfiguration::EditDialog::Edit(wxWindow* parent, const MyString& title, const MyString& message,
                                             Selection_t& selection, const MyArray<PossibleValueEntry_t>& values)
{
    EditDialog dialog(parent, title, values);
    dialog.messageLabel->SetLabel(message);
    // A scope outside the list, such as 3 or a negative one, leaves the first entry selected by
    // the constructor.
    if (selection.scope >= 0 && static_cast<unsigned>(selection.scope) < dialog.scopeChoice->GetCount())
        dialog.scopeChoice->SetSelection(selection.scope);
    bool selected = false;
    if (selection.valueText.IsLong()) {
        const long wanted = selection.valueText.GetLong();
        // Stops at the first match, so of two entries with the same value the earlier one is
        // selected. Text that is not a number skips the search and matches none.
        for (uint32_t i = 0; i < values.GetSize() && !selected; ++i) {
            if (values.GetElement(i).value == wanted) {
                dialog.radioButtons.GetElement(i)->SetValue(true);
                selected = true;
            }
        }
    }
    if (!selected && values.GetSize() > 0)
        dialog.radioButtons.GetElement(0)->SetValue(true);
    // The selection is written only below this point, which keeps it unchanged on Cancel.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    selection.scope = dialog.scopeChoice->GetSelection();
    selection.valueText = MyString();
    // The first value is the default, and the loop below overwrites it with that of the checked
    // button: for values 10, 20, 30 and the second button checked the text goes from "10" to "20".
    if (values.GetSize() > 0)
        selection.valueText = MyString("%ld", static_cast<long>(values.GetElement(0).value));
    for (uint32_t i = 0; i < dialog.radioButtons.GetSize(); ++i) {
        if (dialog.radioButtons.GetElement(i)->GetValue())
            selection.valueText = MyString("%ld", static_cast<long>(values.GetElement(i).value));
    }
    return true;
}

const int EmbeddedConfiguration::CreateDialog::ID_ADD_ROW = wxNewId();

EmbeddedConfiguration::CreateDialog::CreateDialog(wxWindow* parent)
    : RegisteringDialog(parent, TranslatedString("Creation d'un nouveau parametre"),
                        MyString("EmbeddedConfigurationCreateDialog"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    PanelLayout layout(this);
    wxPanel* panel = layout.panel;
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->AddGrowableCol(1);
    // Rows count from 0, so 4 is the fifth one, holding the values grid; it takes the extra height
    // when the dialog grows. Inserting a row above it means changing this number.
    grid->AddGrowableRow(4);
    grid->SetFlexibleDirection(wxBOTH);
    // Cells fill from left to right in the order of the calls, so each label must be followed at
    // once by its control to share a row with it.
    const auto label = [&](const char* text, int flags) {
        grid->Add(new wxStaticText(panel, wxID_ANY, TranslatedString(text)), 0, flags, 5);
    };
    label("Categorie", wxALL | wxALIGN_CENTER_VERTICAL);
    categoryText = new wxTextCtrl(panel, wxID_ANY);
    grid->Add(categoryText, 0, wxALL, 5);
    label("Identifiant", wxALL | wxALIGN_CENTER_VERTICAL);
    keyText = new wxTextCtrl(panel, wxID_ANY);
    grid->Add(keyText, 0, wxALL, 5);
    label("Titre", wxALL | wxALIGN_CENTER_VERTICAL);
    titleText = new wxTextCtrl(panel, wxID_ANY);
    grid->Add(titleText, 0, wxEXPAND | wxALL, 5);
    label("Message", wxALL);
    messageText = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    grid->Add(messageText, 0, wxEXPAND | wxALL, 5);
    label("Valeurs", wxALL);
    valuesGrid = new wxGrid(panel, wxID_ANY);
    // The grid needs its table before rows and columns can be used. It starts with one blank row;
    // column 0 is the label and column 1 the value, as Edit reads them.
    valuesGrid->CreateGrid(1, 2);
    valuesGrid->EnableEditing(true);
    valuesGrid->EnableGridLines(true);
    valuesGrid->EnableDragGridSize(false);
    valuesGrid->SetMargins(0, 0);
    valuesGrid->EnableDragColMove(false);
    valuesGrid->EnableDragColSize(true);
    valuesGrid->SetColLabelSize(30);
    valuesGrid->SetColLabelValue(0, TranslatedString("Label"));
    valuesGrid->SetColLabelValue(1, TranslatedString("Valeur"));
    valuesGrid->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    valuesGrid->SetRowLabelSize(80);
    valuesGrid->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    valuesGrid->EnableDragRowSize(true);
    valuesGrid->SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
    valuesGrid->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
    grid->Add(valuesGrid, 0, wxEXPAND | wxALL, 5);
    grid->Add(0, 0, 1, wxEXPAND, 5);
    grid->Add(new wxButton(panel, ID_ADD_ROW, TranslatedString("Ajouter")), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    layout.Finish(this, grid);
    Bind(wxEVT_BUTTON, &CreateDialog::OnAddRow, this, ID_ADD_ROW);
    Bind(wxEVT_BUTTON, &CreateDialog::OnCancel, this, wxID_CANCEL);
}

// An added row must be filled in before OK is accepted, since Edit refuses a blank label or a
// value that is not an integer.
void EmbeddedConfiguration::CreateDialog::OnAddRow(wxCommandEvent&)
{
    valuesGrid->AppendRows(1);
}

void EmbeddedConfiguration::CreateDialog::OnCancel(wxCommandEvent&)
{
    // Returning without Skip() keeps the event from wxDialog's own cancel handling, so the dialog
    // stays open unless the user answers yes.
    if (wxMessageBox(TranslatedString("Voulez-vous vraiment annuler ?"), TranslatedString("Confirm"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
        return;
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
}

bool EmbeddedConfiguration::CreateDialog::Edit(wxWindow* parent, MyString& category, MyString& key, MyString& title,
                                               MyString& message, MyArray<PossibleValueEntry_t>& values)
{
    CreateDialog dialog(parent);
    // The same dialog object is shown each time round, so the user's input is still there after a
    // refusal.
    while (dialog.ShowModal() == wxID_OK) {
        // The out-parameters are overwritten on each OK, even one that is then refused, so a
        // caller may use them only when the result is true.
        category = MyString(dialog.categoryText->GetValue());
        key = MyString(dialog.keyText->GetValue());
        title = MyString(dialog.titleText->GetValue());
        message = MyString(dialog.messageText->GetValue());
        // The computer's own value goes to the configuration file under this section and key:
        // what the file cannot hold as given is refused here.
        bool valid = ConfigurationManager::IsValidSectionName(category) && ConfigurationManager::IsValidKey(key) &&
                     dialog.valuesGrid->GetNumberRows() > 0;
        // Drops the rows gathered in an earlier, refused round, which would otherwise appear
        // twice.
        values.Clear();
        // Testing valid here skips the rows when a check above has failed and stops at the first
        // bad one. A row "Oui", "1" is added as label and number; "Oui", "abc" ends the loop.
        for (int row = 0; valid && row < dialog.valuesGrid->GetNumberRows(); ++row) {
            const MyString label(dialog.valuesGrid->GetCellValue(row, 0));
            const MyString value(dialog.valuesGrid->GetCellValue(row, 1));
            if (label.IsEmpty() || !value.IsLong())
                valid = false;
            else
                values.AddElement(PossibleValueEntry_t(label, static_cast<int32_t>(value.GetLong())));
        }
        if (valid)
            return true;
        wxMessageBox(TranslatedString("Certaines valeurs encodees ne sont pas correctes !"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    }
    return false;
}

}  // namespace ConfigurableWindow
