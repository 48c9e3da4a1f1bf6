/*
 * Runs the modal editor of one table type's fields, with one grid row for each used slot. Fill
 * reads the slots through the member pointers of the field-kind table and grows the grid and
 * `rows` in step, so a grid row number is also the position in `rows` of its kind and slot index.
 * The handlers look a row up there, write through the same member pointers into `access` and raise
 * `pending`. A history switch saves at once and carries earlier waiting changes with it. OK,
 * cancel and close all go through CloseSaved.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/TypeConfigurator.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/FieldSlots.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

namespace ConfigurableWindow {

namespace {

const char* const kTypeCaption = "Configuration d'une table";
const char* const kReadOnly = "Vous ne pouvez pas editer ce champ !";

// The ids are made on the first call and stay the same afterwards, so the toolbar entries and the
// Bind calls agree. `index` is not checked here: it must be 0, 1 or 2.
int TypeToolId(int index)
{
    static const int ids[] = {wxNewId(), wxNewId(), wxNewId()};
    return ids[index];
}

// Clears the history flag on a copy, so that two types can be compared by kind alone: a field with
// history on and the same kind with history off give equal results.
FieldType Base(const FieldType& type)
{
    FieldType base = type;
    base.SetSaveHistory(false);
    return base;
}

}  // namespace

int TypeConfigurator::AddFieldToolId() { return TypeToolId(0); }
int TypeConfigurator::EditTableToolId() { return TypeToolId(1); }
int TypeConfigurator::SwitchHistoryToolId() { return TypeToolId(2); }

void TypeConfigurator::EditType(wxWindow* parent, TableId table)
{
    const auto types = ConfigurableWindowTypeAccess::GetById(table);
    // With no row, GetElement(0) below would have nothing to return; with several, it would pick
    // one of them arbitrarily.
    if (types.GetSize() != 1)
        return;
    // The dialog lives on the stack, so its destructor, with the last try at a pending save, runs
    // before EditType returns.
    TypeConfigurator dialog(parent, MyString(KYL_GET_TRANSLATION("Edition de la table %s"),
                                             types.GetElement(0).Name.GetCString()),
                            types.GetElement(0).Id);
    dialog.ShowModal();
}

// `access` and `kinds` are initialised before the body runs, because Fill, called at its end,
// reads both.
TypeConfigurator::TypeConfigurator(wxWindow* parent, const MyString& title, const DbId& typeId)
    : RegisteringDialog(parent, title, MyString("%s", "TypeConfiguratorDlg"), wxCAPTION | wxRESIZE_BORDER),
      access(typeId),
      kinds(Configuration::GetAllFieldTypes())
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxToolBar* bar = MakeEditorToolBar(
        panel, {{AddFieldToolId(), wxART_NEW, 16, "Ajouter un champ"},
                {0, wxART_MISSING_IMAGE, 0},
                {EditTableToolId(), wxART_EDIT, 16, "Editer un champ"},
                {0, wxART_MISSING_IMAGE, 0},
                {SwitchHistoryToolId(), wxART_TICK_MARK, 16, "Activer/Desactiver la sauvegarde de l'historique"}});
    grid = new Grid(panel, DialogShell::Labels({"Type", "Nom", "Historique activee"}, true),
                    MyString("%s", "TypeConfigurator"), 0, DialogShell::Widths({101, 158}));
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    ok = new wxButton(panel, wxID_ANY, wxString(TranslatedString("OK")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    DialogShell::LayOut(*this, panel, bar, grid, buttons);
    Fit(297, 366);

    // Tool events are command events: they climb from the bar through its parents, so binding them
    // on the dialog is enough.
    Bind(wxEVT_TOOL, &TypeConfigurator::OnAddField, this, AddFieldToolId());
    Bind(wxEVT_TOOL, &TypeConfigurator::OnEditTable, this, EditTableToolId());
    Bind(wxEVT_TOOL, &TypeConfigurator::OnSwitchSaveHistory, this, SwitchHistoryToolId());
    // A left double click on a cell and one on a row's label lead to the same rename question.
    grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &TypeConfigurator::OnCellRightClick, this);
    grid->Bind(wxEVT_GRID_LABEL_LEFT_DCLICK, &TypeConfigurator::OnLabelRightClick, this);
    ok->Bind(wxEVT_BUTTON, &TypeConfigurator::OnOKButton, this);
    // Escape and the window manager end the dialog through the same save.
    Bind(wxEVT_BUTTON, &TypeConfigurator::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &TypeConfigurator::OnClose, this);
    Fill();
}

TypeConfigurator::~TypeConfigurator()
{
    // After a successful close `pending` is false and nothing is written. Otherwise the save is
    // tried once more, and both handlers end in the log because an exception must not leave a
    // destructor.
    if (!pending)
        return;
    try {
        access.Save(true);
    } catch (const MyException& error) {
        MyException::Log("TypeConfigurator", MyException::ERROR,
                         MyString("The table type could not be saved : %s", error.GetDescription().GetCString()));
    } catch (...) {
        MyException::Log("TypeConfigurator", MyException::ERROR, MyString("%s", "The table type could not be saved"));
    }
}

// Tries each kind's slots from its lowest to its highest simplified index. Negative indexes are
// the read-only ones, so they come first within a kind: bounds of -1 and 2 give -1, 0, 1, 2. A
// highest index below the lowest gives no row.
void TypeConfigurator::Fill()
{
    for (uint32_t k = 0; k < kinds.GetSize(); ++k) {
        const Configuration::FieldTypeInfo& kind = kinds.GetElement(k);
        const int32_t low = (access.*kind.getMinSimplifiedIndex)().Val();
        const int32_t high = (access.*kind.getMaxSimplifiedIndex)().Val();
        for (int32_t s = low; s <= high; ++s) {
            const SimplifiedIndex index = SimplifiedIndex::From(s);
            if (!(access.*kind.getUsed)(index).GetValue())
                continue;
            const FieldType type = (access.*kind.getType)(index);
            // A used slot is listed only under the kind whose code it holds; when kinds share a
            // bank, it would otherwise appear once for each of them. Both sides go through Base,
            // or a field with its history on would match no kind.
            if (Base(type).RawVal() != Base(kind.id).RawVal())
                continue;
            AppendRow(k, index, (access.*kind.getLabel)(index), type.GetSaveHistory());
        }
    }
    grid->FitColumnsToTexts();
}

// The grid row and the `rows` entry must be added together, as EditCell and OnSwitchSaveHistory
// use one number for both. The count read before AppendRows is the new row's number: with 4 rows
// present, the new one is row 4.
void TypeConfigurator::AppendRow(uint32_t kind, const SimplifiedIndex& index, const MyString& label, bool history)
{
    const int row = grid->GetNumberRows();
    grid->AppendRows(1);
    grid->SetCellValue(row, 0, wxString(kinds.GetElement(kind).label));
    grid->SetCellValue(row, 1, wxString(label));
    grid->SetCellValue(row, 2, history ? "oui" : "non");
    rows.AddElement(CellType_t{kind, index});
    if (index.Val() >= 0) {
        grid->SetCellBackgroundColour(row, 0, *wxWHITE);
        grid->SetCellBackgroundColour(row, 1, *wxWHITE);
    }
}

void TypeConfigurator::OnAddField(wxCommandEvent&)
{
    // Filled in the order of `kinds`, so the row chosen is directly the kind's position.
    MyArray<MyString> names;
    for (uint32_t k = 0; k < kinds.GetSize(); ++k)
        names.AddElement(kinds.GetElement(k).label);
    const int chosen = Choosers::ChooseRow(this, TranslatedString("Veuillez choisir le type de champ a ajouter :"),
                                           TranslatedString("Ajout d'un champ"), names);
    if (chosen < 0)
        return;
    const auto k = static_cast<uint32_t>(chosen);
    const Configuration::FieldTypeInfo& kind = kinds.GetElement(k);
    bool appended = false;
    // This may already change `access` by adding a sub-table. `pending` is therefore raised before
    // the name is asked for: a cancelled question still leaves that addition to be saved.
    const SimplifiedIndex index = FirstFreeSlot(kind, access, appended);
    if (appended)
        pending = true;  // the type row's count of writable sub-tables
    MyString label;
    // The slot is marked used only after the name is given, so a cancel here leaves no half-made
    // field.
    if (!DialogShell::AskText(this, "Veuillez entrer le nom du nouveau champ :", "Ajout d'un champ", MyString(), true,
                              label))
        return;
    (access.*kind.setUsed)(Bool(true), index);
    (access.*kind.setLabel)(label, index);
    (access.*kind.setType)(Base(kind.id), index);
    pending = true;
    // The new row goes to the end of the grid whatever its kind; the next opening lists it in
    // Fill's order, among the fields of its kind.
    AppendRow(k, index, label, false);
    // The field added is the current one, framed: the frame never stays on an older row.
    grid->GoToCell(grid->GetNumberRows() - 1, std::max(grid->GetGridCursorCol(), 0));
    grid->FitColumnsToTexts();
    // A row more can bring the grid's scroll bar, which narrows its last column's place.
    WindowGeometry::GrowToContent(*this);
}

void TypeConfigurator::OnCellRightClick(wxGridEvent& event)
{
    if (event.GetRow() >= 0)
        EditCell(static_cast<uint32_t>(event.GetRow()));
}

void TypeConfigurator::OnLabelRightClick(wxGridEvent& event)
{
    // A double click on a column's label arrives with row -1, which the cast to unsigned would
    // turn into a very large number.
    if (event.GetRow() >= 0)
        EditCell(static_cast<uint32_t>(event.GetRow()));
}

// Renames the field of one grid row. Only `access` and the cell change here; the new name is
// stored by the next save, at closing or with a history switch.
void TypeConfigurator::EditCell(uint32_t row)
{
    if (row >= rows.GetSize())
        return;
    const CellType_t cell = rows.GetElement(row);
    const Configuration::FieldTypeInfo& kind = kinds.GetElement(cell.kind);
    // Tested before the question, so that nobody types a name for a field that cannot take it.
    if (cell.index.Val() < 0) {
        DialogShell::Tell(this, kReadOnly, kTypeCaption, wxOK);
        return;
    }
    MyString label;
    if (!DialogShell::AskText(this, "Veuillez entrer le nom du nouveau champ :", "Modification d'un champ",
                              (access.*kind.getLabel)(cell.index), true, label))
        return;
    (access.*kind.setLabel)(label, cell.index);
    pending = true;
    grid->SetCellValue(static_cast<int>(row), 1, wxString(label));
    grid->FitColumnsToTexts();
}

void TypeConfigurator::OnSwitchSaveHistory(wxCommandEvent&)
{
    const int selected = DialogShell::SingleSelectedRow(*grid);
    if (selected < 0 || static_cast<uint32_t>(selected) >= rows.GetSize()) {
        DialogShell::Tell(this, "Vous devez selectionner un champ !", kTypeCaption, wxOK);
        return;
    }
    const CellType_t cell = rows.GetElement(static_cast<uint32_t>(selected));
    if (cell.index.Val() < 0) {
        DialogShell::Tell(this, kReadOnly, kTypeCaption, wxOK);
        return;
    }
    const Configuration::FieldTypeInfo& kind = kinds.GetElement(cell.kind);
    const FieldType current = (access.*kind.getType)(cell.index);
    // The question and the new value both follow the state held now: a field whose history is off
    // is asked about switching it on.
    const bool switchOn = !current.GetSaveHistory();
    if (!DialogShell::AskYesNo(this,
                               switchOn ? "Voulez-vous activer la sauvegarde de l'historique de ce champ ?"
                                        : "Voulez-vous desactiver la sauvegarde de l'historique de ce champ ?",
                               kTypeCaption))
        return;
    // The bank setters tell a change of the flag alone from no change, so the final type is
    // written at once: no other kind's code is ever stored, not even for a moment.
    FieldType switched = current;
    switched.SetSaveHistory(switchOn);
    (access.*kind.setType)(switched, cell.index);
    // Raised before the save, and it stays up if that fails, so earlier additions and renames
    // waiting in `access` are tried again at closing.
    pending = true;
    // On failure the old type goes back into `access`, which then agrees again with the grid cell,
    // not yet touched.
    if (!SaveShowingFailure()) {
        (access.*kind.setType)(current, cell.index);
        return;
    }
    grid->SetCellValue(selected, 2, switchOn ? "oui" : "non");
}

void TypeConfigurator::OnEditTable(wxCommandEvent&)
{
    MyArray<SimplifiedIndex> fields;
    MyArray<MyString> labels;
    const int32_t high = access.GetTableEntriesLabelsMaxSimplifiedIndex().Val();
    // Starting at 0 leaves the read-only slots out of the choice. `fields` and `labels` grow
    // together, so one position serves for both.
    for (int32_t s = 0; s <= high; ++s) {
        const SimplifiedIndex index = SimplifiedIndex::From(s);
        if (!access.GetTableEntriesUsed(index).GetValue())
            continue;
        fields.AddElement(index);
        labels.AddElement(access.GetTableEntriesLabels(index));
    }
    if (fields.GetSize() == 0) {
        DialogShell::Tell(this, "Il n'y a aucune table a configurer !", kTypeCaption, wxOK);
        return;
    }
    uint32_t chosen = 0;
    // A single field needs no question: `chosen` stays 0.
    if (fields.GetSize() > 1) {
        const int row = Choosers::ChooseRow(this, TranslatedString("Veuillez choisir la table a editer :"),
                                            TranslatedString("Edition d'une table"), labels);
        if (row < 0)
            return;
        chosen = static_cast<uint32_t>(row);
    }
    // The simplified index counts through the sub-tables as one run, while the value editor takes
    // a sub-table and a place in it, so the index is split first.
    const auto full = ConfigurableWindowTypeAccess::GetTableEntriesFullIndex(fields.GetElement(chosen));
    TableConfigurator::EditTableContent(this, access.GetTypeID(), full.subTableId, full.subTableIndex,
                                        MyString(KYL_GET_TRANSLATION("Edition de la table %s : %s"),
                                                 access.GetType().GetCString(), labels.GetElement(chosen).GetCString()));
}

// `pending` falls only after Save has returned. An exception other than MyException passes on to
// the caller, with `pending` still set.
bool TypeConfigurator::SaveShowingFailure()
{
    try {
        access.Save(true);
        pending = false;
        return true;
    } catch (const MyException& error) {
        MyMessageDialog::Box(wxString(error.GetDescription()), wxString(TranslatedString(kTypeCaption)),
                             wxOK | wxICON_ERROR, this);
        return false;
    }
}

// Save is called even when nothing is pending; `code` is only what ShowModal returns.
void TypeConfigurator::CloseSaved(int code)
{
    if (!SaveShowingFailure())
        return;  // stays open: the changes are still there to be saved
    EndModal(code);
}

void TypeConfigurator::OnOKButton(wxCommandEvent&)
{
    CloseSaved(wxID_OK);
}

// Cancelling keeps the changes too: it differs from OK only in the code returned, which EditType
// does not read.
void TypeConfigurator::OnCancel(wxCommandEvent&)
{
    CloseSaved(wxID_CANCEL);
}

// The event is not skipped, so the default closing does not run and a failed save really keeps the
// dialog open.
void TypeConfigurator::OnClose(wxCloseEvent&)
{
    CloseSaved(wxID_CANCEL);
}

}  // namespace ConfigurableWindow
