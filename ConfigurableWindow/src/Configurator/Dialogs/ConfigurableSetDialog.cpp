/*
 * Lets the user pick a configurable set, then one of its subsets, and edit that subset's
 * parameters in a grid. Configure drives the flow, and the dialog works on its own copy of the
 * parameters. A double-click reaches OnChangeValue, which runs the chooser that fits the
 * parameter's type, changes the copy and has ReconstructContent redraw the grid. Names, types and
 * parameters are parallel lists: index i in each of them, and row i of the grid, mean the same
 * parameter.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfigurableSetDialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Configurator/FieldSelection.h"
#include "ConfigurableWindow/src/Configurator/TableEntrySelection.h"
#include "ConfigurableWindow/src/Configurator/TableSelection.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

const char* const kSetCaption = "Configuration d'un jeu de configuration";

// The first row is chosen at the start; an empty list (no set declared) is shown too, which the
// toolkit's index chooser refuses to preselect.
int ChooseIndex(wxWindow* parent, const char* message, const MyArray<MyString>& names)
{
    return Choosers::ChooseRow(parent, TranslatedString(message), TranslatedString(kSetCaption), names);
}

}  // namespace

ConfigurableSet::Dialog::Dialog(wxWindow* parent, const MyArray<MyString>& names, const MyArray<uint32_t>& types,
                                const MyArray<Parameter_t>& list)
    : RegisteringDialog(parent, TranslatedString("Edition du jeu de configuration"), MyString("%s", "ConfigurableSet"),
                        wxCAPTION | wxRESIZE_BORDER),
      panel(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)),
      parameters(list),
      parameterNames(names),
      parameterTypes(types)
{
    grid = new Grid(panel, DialogShell::Labels({"Nom", "Valeur"}, false), MyString("%s", "ConfigurableSet"), 0,
                    DialogShell::Widths({200, 100}));
    ok = new wxButton(panel, wxID_OK, wxString(TranslatedString("OK")));
    cancel = new wxButton(panel, wxID_CANCEL, wxString(TranslatedString("Annuler")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    FillWithPanel(*this, panel, column);
    Centre(wxBOTH);

    grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &Dialog::OnChangeValue, this);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    // Values cannot be typed in, since each must be an existing table, field or entry; the
    // double-click bound above is the way to change one.
    grid->EnableEditing(false);
    ReconstructContent();
}

ConfigurableSet::Dialog::~Dialog() = default;

// Redraws every row from the parameters list instead of patching the changed cell, so the grid
// cannot drift from the list that GetParameters returns.
void ConfigurableSet::Dialog::ReconstructContent()
{
    grid->ClearGrid();
    // The rows themselves must go, not just their texts, because the loop below appends one per
    // parameter: with three parameters, a second call would otherwise leave six rows.
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    for (uint32_t i = 0; i < parameters.GetSize(); ++i) {
        const Parameter_t& parameter = parameters.GetElement(i);
        MyString text;
        // The type decides which member of Parameter_t is read; the others are not looked at. In
        // each case the invalid id means nothing is chosen yet and shows as N/A, without looking
        // up a name for it.
        switch (parameterTypes.GetElement(i)) {
        case TableParameter:
            text = parameter.table == Configuration::INVALID_TABLE_ID ? TranslatedString("N/A")
                                                                       : TableRelation::GetTableName(parameter.table);
            break;
        case FieldParameter:
            if (parameter.field.tableId == Configuration::INVALID_TABLE_ID) {
                text = TranslatedString("N/A");
            } else {
                // A field is shown with its table in front, as in "table : label", because the
                // label alone does not say which table it belongs to.
                const auto info = Configuration::GetFieldInfo(parameter.field.tableId, parameter.field.type,
                                                              parameter.field.subTableId, parameter.field.subTableIndex);
                text = MyString("%s : %s", TableRelation::GetTableName(parameter.field.tableId).GetCString(),
                                info.label.GetCString());
            }
            break;
        case TableEntryParameter:
            text = parameter.tableEntry == DbId(DbId::INVALID_ID)
                       ? TranslatedString("N/A")
                       : ConfigurableWindowTableContentAccess::GetName(parameter.tableEntry);
            break;
        default:
            throw MyException("ConfigurableSet::Dialog", "ReconstructContent", "Unkown type");
        }
        // The row is appended only once its text is known, so an exception from a lookup or an
        // unknown type leaves no half-filled row behind.
        const int row = static_cast<int>(i);
        grid->AppendRows(1);
        grid->SetCellValue(row, 0, wxString(parameterNames.GetElement(i)));
        grid->SetCellValue(row, 1, wxString(text));
    }
    grid->FitColumnsToTexts();
}

// Replaces the value of the double-clicked row. Each case returns early when its chooser yields
// the invalid id, before anything is assigned, so a cancelled choice keeps the old value.
void ConfigurableSet::Dialog::OnChangeValue(wxGridEvent& event)
{
    // Only the value column reacts. A row that passes is used directly as an index into the
    // parallel lists, which holds because ReconstructContent makes exactly one row per parameter.
    if (event.GetCol() != 1 || event.GetRow() < 0)
        return;
    const auto r = static_cast<uint32_t>(event.GetRow());
    const MyString& name = parameterNames.GetElement(r);
    // Taken by reference, so the assignments below change the dialog's list in place.
    Parameter_t& parameter = parameters.GetElement(r);
    const MyString title(KYL_GET_TRANSLATION("Changement de %s"), name.GetCString());
    const MyString tablePrompt(KYL_GET_TRANSLATION("Veuillez choisir la nouvelle table associee a %s"), name.GetCString());
    switch (parameterTypes.GetElement(r)) {
    case TableParameter: {
        const TableId table = TableSelection::SelectTable(this, tablePrompt, title);
        if (table == Configuration::INVALID_TABLE_ID)
            return;
        parameter.table = table;
        break;
    }
    // Needs two answers: a table, then a field within it. The parameter is written after both, so
    // giving up at the second step does not leave a new table paired with an old field.
    case FieldParameter: {
        const TableId table = TableSelection::SelectTable(this, tablePrompt, title);
        if (table == Configuration::INVALID_TABLE_ID)
            return;
        const Configuration::FieldEntry_t field = FieldSelection::SelectField(
            this, MyString(KYL_GET_TRANSLATION("Veuillez choisir le nouveau champ associe a %s"), name.GetCString()),
            title, table, MyArray<FieldType>(), true);
        if (field.tableId == Configuration::INVALID_TABLE_ID)
            return;
        parameter.field = field;
        break;
    }
    case TableEntryParameter: {
        const DbId entry = TableEntrySelection::SelectTableValue(
            this,
            MyString(KYL_GET_TRANSLATION("Veuillez choisir la nouvelle entreer de la table associee a %s"),
                     name.GetCString()),
            title);
        if (entry == DbId(DbId::INVALID_ID))
            return;
        // The key call gets a copy it can change, as entry is const. What it leaves in identity,
        // wrapped as a DbSyncDbId, is what the parameter keeps, not the id as it was picked.
        DbId identity = entry;
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(identity);
        parameter.tableEntry = DbSyncDbId(identity);
        break;
    }
    default:
        throw MyException("ConfigurableSet::Dialog", "OnChangeValue", "Unkown type");
    }
    // Reached only after a value was really replaced, since every cancelled choice has returned
    // above.
    ReconstructContent();
}

// Runs the two choosers, the dialog and the storing in turn; leaving at any step before OK returns
// with the set untouched.
void ConfigurableSet::Dialog::Configure(wxWindow* parent)
{
    const MyArray<ConfigurableSetId> sets = GetDeclaredSets();
    MyArray<MyString> setNames;
    for (uint32_t i = 0; i < sets.GetSize(); ++i)
        setNames.AddElement(GetSetName(sets.GetElement(i)));
    const int chosenSet = ChooseIndex(parent, "Veuillez choisir le jeu de configuration a configurer :", setNames);
    // A negative index means no choice. The test must precede the cast below, where -1 would
    // become 4294967295.
    if (chosenSet < 0)
        return;
    const ConfigurableSetId set = sets.GetElement(static_cast<uint32_t>(chosenSet));
    const MyArray<ConfigurableSetSubsetId> subsets = GetSubsets(set);
    // Built in the order of subsets, so that the row chosen among the names is also the index of
    // the subset's id.
    MyArray<MyString> subsetNames;
    for (uint32_t i = 0; i < subsets.GetSize(); ++i)
        subsetNames.AddElement(GetSubset(set, subsets.GetElement(i)).name);
    const int chosenSubset =
        ChooseIndex(parent, "Veuillez choisir le sous-jeu de configuration a configurer :", subsetNames);
    if (chosenSubset < 0)
        return;
    const ConfigurableSetSubsetId subset = subsets.GetElement(static_cast<uint32_t>(chosenSubset));
    // The dialog keeps references to the name and type lists held here, so they must stay valid
    // until it is destroyed. The parameter list is copied by the dialog and has no such need.
    const SetConfiguration_t& declaration = GetSetConfiguration(set);
    Dialog dialog(parent, declaration.parameterNames, declaration.parameterTypes,
                  ConfigurableSet::GetParameters(set, subset));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The order matters: StoreSubset receives only the two ids and not the list, so the edited
    // parameters have to be set first.
    SetParameters(set, subset, dialog.GetParameters());
    StoreSubset(set, subset);
}

}  // namespace ConfigurableWindow
