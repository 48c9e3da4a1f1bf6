/*
 * Runs the modal dialog in which a designer changes one formula record. Edit reads the record into
 * a MathFormula and passes it to EditFormula, which fills the controls, shows the dialog and
 * copies the controls back on OK; Edit then serialises the result. While the dialog is open the
 * variables live in two parallel arrays, m_fields and m_names, and index i in both is row i of the
 * grid. The add and remove handlers change both arrays together and call RefreshGrid, which
 * redraws the grid from them.
 */
#include "ConfigurableWindow/src/Element/Formula/MathFormulaEditor.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Configurator/FieldSelection.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

namespace {

// The designer label of a variable's field; "Invalide" when its table type is gone or the
// configuration does not describe its field type (a plug-in's type that is no longer loaded),
// so the dialog opens on any stored record.
wxString FieldLabel(const Configuration::FieldEntry_t& field)
{
    const auto types = ConfigurableWindowTypeAccess::GetById(field.tableId);
    const MyArray<Configuration::FieldTypeInfo>& infos = Configuration::GetAllFieldTypes();
    // The size test on `types` sits in the loop condition, so an unknown table skips the loop
    // entirely and GetElement(0) below is reached only when there is an element.
    for (uint32_t i = 0; types.GetSize() > 0 && i < infos.GetSize(); ++i) {
        const Configuration::FieldTypeInfo& info = infos.GetElement(i);
        if (!(info.id == field.type))
            continue;
        const ConfigurableWindowTypeAccess type(types.GetElement(0).Id);
        // The label function takes a simplified index, so the field's sub-table id and index are
        // first converted by the function that its own type description supplies.
        const SimplifiedIndex index =
            info.getSimplifiedIndex(Configuration::FullIndex_t(field.subTableId, field.subTableIndex));
        // getLabel is a pointer to a member function of ConfigurableWindowTypeAccess, hence the
        // call through `type`.
        return (type.*info.getLabel)(index);
    }
    return TranslatedString("Invalide");
}

}  // namespace

// Both ids are drawn once at program start and shared by every instance of the dialog; the button
// and its Bind call have to use the same one.
const int MathFormula::Editor::ID_ADD_VARIABLE = wxNewId();
const int MathFormula::Editor::ID_REMOVE_VARIABLE = wxNewId();

bool MathFormula::Edit(wxWindow* parent, const TableId& table, Buffer& stored)
{
    // The MathFormula constructor reads from the current position, so the buffer is rewound first.
    stored.ResetSeekPosition();
    MathFormula formula(stored);
    if (!Editor::EditFormula(parent, table, formula))
        return false;
    // The new form is built in a separate buffer and then assigned, which replaces the old record
    // instead of adding to it.
    Buffer changed(100);
    Serialise(formula, changed);
    stored = changed;
    return true;
}

MathFormula::Editor::Editor(wxWindow* parent, const TableId& table)
    : wxDialog(parent, wxID_ANY, TranslatedString("Edition de la formule"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_table(table)
{
    // The controls are created with new and never deleted here, because wxWidgets destroys child
    // windows with their parent and a sizer with the window it is set on.
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxSize side(16, 16);
    buttons->Add(new wxBitmapButton(panel, ID_ADD_VARIABLE, wxArtProvider::GetBitmap(wxART_PLUS, wxART_BUTTON, side)), 0,
                 0, 0);
    buttons->Add(
        new wxBitmapButton(panel, ID_REMOVE_VARIABLE, wxArtProvider::GetBitmap(wxART_MINUS, wxART_BUTTON, side)), 0, 0,
        0);
    column->Add(buttons, 0, 0, 0);

    m_splitter = new wxSplitterWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    m_left = new wxPanel(m_splitter, wxID_ANY);
    auto* left = new wxGridBagSizer(0, 0);
    const int around = wxALL;
    left->Add(new wxStaticText(m_left, wxID_ANY, TranslatedString("Type")), wxGBPosition(0, 0), wxDefaultSpan, around, 5);
    m_type = new wxChoice(m_left, wxID_ANY);
    // The order of these entries is part of the data: EditFormula uses the selection index
    // directly as the formula type, so they must follow INTEGER_TYPE 0, FLOAT_TYPE 1 and
    // SCIENTIFIC_TYPE 2.
    m_type->Append(TranslatedString("Entier"));
    m_type->Append(TranslatedString("Flottant"));
    m_type->Append(TranslatedString("Scientifique"));
    m_type->SetSelection(0);
    left->Add(m_type, wxGBPosition(0, 1), wxDefaultSpan, around, 5);
    left->Add(new wxStaticText(m_left, wxID_ANY, TranslatedString("Nb decimales")), wxGBPosition(0, 2), wxDefaultSpan, around, 5);
    m_decimals = new wxSpinCtrl(m_left, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                10, 0, "wxSpinCtrl");
    left->Add(m_decimals, wxGBPosition(0, 3), wxDefaultSpan, around, 5);
    left->Add(new wxStaticText(m_left, wxID_ANY, TranslatedString("Defaut")), wxGBPosition(0, 4), wxDefaultSpan, around, 5);
    m_invalidValue = new wxTextCtrl(m_left, wxID_ANY);
    left->Add(m_invalidValue, wxGBPosition(0, 5), wxDefaultSpan, around, 5);
    left->Add(new wxStaticText(m_left, wxID_ANY, TranslatedString("Formule")), wxGBPosition(1, 0), wxDefaultSpan, around, 5);
    m_formula = new wxTextCtrl(m_left, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    // Spans columns 1 to 5 beneath the fields of the first row. Column 1 and row 1 are the
    // growable ones, so extra space from a resize goes to the formula text.
    left->Add(m_formula, wxGBPosition(1, 1), wxGBSpan(1, 5), around | wxEXPAND, 5);
    left->AddGrowableCol(1);
    left->AddGrowableRow(1);
    m_left->SetSizer(left);

    m_right = new wxPanel(m_splitter, wxID_ANY);
    auto* right = new wxGridBagSizer(0, 0);
    m_variablesLabel = new wxStaticText(m_right, wxID_ANY, TranslatedString("Variables"));
    right->Add(m_variablesLabel, wxGBPosition(0, 0), wxDefaultSpan, around, 5);
    // The column order is the one RefreshGrid writes: field label in column 0, name in column 1.
    MyArray<MyString> labels;
    labels.AddElement(MyString(TranslatedString("Champ")));
    labels.AddElement(MyString(TranslatedString("Nom")));
    m_grid = new Grid(m_right, labels, MyString("Variables"), 80, MyArray<int32_t>());
    right->Add(m_grid, wxGBPosition(0, 1), wxDefaultSpan, around | wxEXPAND, 5);
    right->AddGrowableCol(1);
    right->AddGrowableRow(0);
    m_right->SetSizer(right);

    m_splitter->SplitVertically(m_left, m_right);
    // The sash is placed again at the first idle event, once the dialog is laid out and the
    // splitter has its real width.
    m_splitter->Bind(wxEVT_IDLE, &Editor::OnSplitterIdle, this);
    // The sash goes to the middle: each half is as wide as the wider side needs, so that the
    // texts and fields of both show whole.
    const int half = std::max(m_left->GetBestSize().x, m_right->GetBestSize().x);
    // With best widths of 300 and 220, half is 300 and the minimum width is 600 plus the sash. The
    // -1 leaves the height unconstrained.
    m_splitter->SetMinSize(wxSize(2 * half + m_splitter->GetSashSize(), -1));
    column->Add(m_splitter, 1, wxEXPAND, 0);
    column->Add(MakeOkCancelRow(panel), 0, wxALIGN_CENTER_HORIZONTAL);
    FillWithPanel(*this, panel, column);
    // Fit takes its size from the sizers, so it follows FillWithPanel, and centring follows Fit
    // because it depends on the final size.
    Fit();
    CentreOnParent(wxBOTH);

    // The buttons belong to the inner panel, but command events travel up to the parents, so the
    // dialog itself can handle them.
    Bind(wxEVT_BUTTON, &Editor::OnAddVariable, this, ID_ADD_VARIABLE);
    Bind(wxEVT_BUTTON, &Editor::OnRemoveVariable, this, ID_REMOVE_VARIABLE);
}

bool MathFormula::Editor::EditFormula(wxWindow* parent, const TableId& table, MathFormula& formula)
{
    Editor editor(parent, table);
    const int32_t type = formula.GetType();
    // A type this program does not know is kept unless the designer chooses one.
    editor.m_type->SetSelection(type >= 0 && type < static_cast<int32_t>(editor.m_type->GetCount()) ? type
                                                                                                     : wxNOT_FOUND);
    editor.m_decimals->SetValue(formula.GetNbDecimals());
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    editor.m_formula->ChangeValue(formula.GetFormula());
    editor.m_invalidValue->ChangeValue(formula.GetInvalidValue());
    for (uint32_t i = 0; i < formula.GetVariables().GetSize(); ++i) {
        editor.m_fields.AddElement(formula.GetVariables().GetElement(i).field);
        editor.m_names.AddElement(formula.GetVariables().GetElement(i).name);
    }
    editor.RefreshGrid();
    // Up to here `formula` has only been read, so leaving by anything but OK keeps it as it was.
    if (editor.ShowModal() != wxID_OK)
        return false;
    // No selection means the stored type was outside 0 to 2 and nothing was chosen: a stored 7
    // opens with an empty choice and is still 7 after OK.
    if (editor.m_type->GetSelection() != wxNOT_FOUND)
        formula.SetType(editor.m_type->GetSelection());
    formula.SetNbDecimals(editor.m_decimals->GetValue());
    // SetFormula also parses the new text, so the formula can be evaluated as soon as this
    // returns.
    formula.SetFormula(MyString(editor.m_formula->GetValue()));
    formula.SetInvalidValue(MyString(editor.m_invalidValue->GetValue()));
    MyArray<Variable_t> variables;
    for (uint32_t i = 0; i < editor.m_fields.GetSize(); ++i)
        variables.AddElement(Variable_t(editor.m_fields.GetElement(i), editor.m_names.GetElement(i)));
    formula.SetVariables(variables);
    return true;
}

// These are the same types that MathFormula::ReadField can turn into a value. The two lists have
// to stay in step, since a field offered here but not read there would leave its variable unbound.
MyArray<FieldType> MathFormula::Editor::AllowedFieldTypes()
{
    MyArray<FieldType> types;
    for (const FieldType& type :
         {Configuration::TextFieldType, Configuration::PhoneticTextFieldType, Configuration::MultilineTextFieldType,
          Configuration::FormattedTextFieldType, Configuration::EMailFieldType, Configuration::PhoneFieldType,
          Configuration::DateFieldType, Configuration::TimeFieldType, Configuration::TableFieldType,
          Configuration::OptionalDateFieldType, Configuration::FaxFieldType, Configuration::IntegerFieldType,
          Configuration::FloatFieldType, Configuration::BitwiseBoolFieltType, Configuration::BoolFieldType})
        types.AddElement(type);
    return types;
}

void MathFormula::Editor::RefreshGrid()
{
    // The grid is emptied and rebuilt in full, so its rows follow the arrays without any matching
    // of old rows to new. The deletion is skipped when there are no rows.
    m_grid->ClearGrid();
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    for (uint32_t i = 0; i < m_fields.GetSize(); ++i) {
        m_grid->AppendRows(1);
        const int row = static_cast<int>(i);
        m_grid->SetCellValue(row, 0, FieldLabel(m_fields.GetElement(i)));
        m_grid->SetCellValue(row, 1, m_names.GetElement(i));
    }
}

void MathFormula::Editor::OnAddVariable(wxCommandEvent&)
{
    const wxString caption = TranslatedString("Ajout d'une variable");
    const Configuration::FieldEntry_t field =
        FieldSelection::SelectField(this, MyString(TranslatedString("Veuillez selectionner le champ a ajouter")), MyString(caption),
                                    m_table, AllowedFieldTypes(), false);
    if (!field.valid)
        return;
    wxTextEntryDialog ask(this, TranslatedString("Veuillez entrer le nom de la variable :"), caption, wxEmptyString,
                          wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK)
        return;
    // Both arrays grow only after the field and the name have been accepted, so cancelling the
    // second dialog cannot leave a field without a name.
    m_fields.AddElement(field);
    m_names.AddElement(MyString(ask.GetValue()));
    RefreshGrid();
}

void MathFormula::Editor::OnRemoveVariable(wxCommandEvent&)
{
    const wxString caption = TranslatedString("Suppression d'un champ");
    // Counts rows selected as a whole; a cursor resting in a cell is not enough. Zero or several
    // rows end in the message below.
    const wxArrayInt rows = m_grid->GetSelectedRows();
    if (rows.GetCount() != 1) {
        wxMessageBox(TranslatedString("Veuillez selectionner un champ a supprimer !"), caption, wxOK, this);
        return;
    }
    // The grid row serves directly as the array index, which holds because RefreshGrid adds the
    // rows in array order.
    const uint32_t row = static_cast<uint32_t>(rows[0]);
    const MyString question(KYL_GET_TRANSLATION("Voulez-vous vraiment supprimer la variable %s ?"),
                            m_names.GetElement(row).GetCString());
    // No is the default button, and any answer other than Yes keeps the variable.
    if (MyMessageDialog::Box(wxString(question), caption, wxYES_NO | wxNO_DEFAULT, this) != wxYES)
        return;
    // Both removals use the same index to keep fields and names paired. Removing row 1 of three
    // moves the former row 2 to index 1, and the refresh brings the grid into line.
    m_fields.RemoveElement(row);
    m_names.RemoveElement(row);
    RefreshGrid();
}

void MathFormula::Editor::OnSplitterIdle(wxIdleEvent& event)
{
    // Position 0 is the toolkit's middle of the splitter.
    m_splitter->SetSashPosition(0);
    // Unbinding makes this run once; otherwise each idle event would pull the sash back to the
    // middle after the designer had dragged it.
    m_splitter->Unbind(wxEVT_IDLE, &Editor::OnSplitterIdle, this);
    event.Skip();
}

}  // namespace ConfigurableWindow
