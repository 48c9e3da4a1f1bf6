/*
 * Lets the user maintain the entries of one value-list field in a one-column grid, and the names
 * and count of the values associated with the field. Grid row r, element r of the entries array
 * and a stored display order of r stand for the same entry, and the handlers index the array by
 * grid row on that basis. Handlers store a change through the database facades before or while
 * they bring array and grid in line with it. Moves in both directions go through one swap routine,
 * and a removal is refused while records still refer to the entry.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"

#include <cinttypes>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Configurator/TableAssociatedValueEditor.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// These captions are kept as untranslated keys; the one for associated values goes through
// TranslatedString where it is used.
const char* const kRemoveCaption = "Suppression d'une entree";
const char* const kMoveCaption = "Deplacement d'une entree";
const char* const kValuesCaption = "Edition des valeurs associees";

// Index 0 to 4 selects the tool in the order add, remove, up, down, associated values; the index
// is not checked.
int ToolId(int index)
{
    // The ids are drawn once, on the first call, and then stay the same for the whole run, so two
    // openings of the dialog bind the same ids and code elsewhere can address a tool by its
    // accessor.
    static const int ids[] = {wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId()};
    return ids[index];
}

}  // namespace

int TableConfigurator::AddToolId() { return ToolId(0); }
int TableConfigurator::RemoveToolId() { return ToolId(1); }
int TableConfigurator::UpToolId() { return ToolId(2); }
int TableConfigurator::DownToolId() { return ToolId(3); }
int TableConfigurator::AssociatedValuesToolId() { return ToolId(4); }

// The dialog lives on the stack for the length of the modal loop. The result of ShowModal is
// dropped because closing carries no decision: the changes are stored by then.
void TableConfigurator::EditTableContent(wxWindow* parent, TableId table, SubTableId subTable, SubTableIndex index,
                                         const MyString& caption)
{
    TableConfigurator dialog(parent, table, subTable, index, caption);
    dialog.ShowModal();
}

TableConfigurator::TableConfigurator(wxWindow* parent, TableId table, SubTableId subTable, SubTableIndex index,
                                     const MyString& caption)
    : RegisteringDialog(parent, caption, MyString("%s", "TableConfiguratorDlg"), wxCAPTION | wxRESIZE_BORDER),
      tableId(table),
      subTableId(subTable),
      subTableIndex(index)
{
    // The tool bar, the grid and the button are children of this panel, so wxWidgets deletes them
    // with the dialog and the raw pointers need no delete.
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxToolBar* bar = MakeEditorToolBar(panel, {{AddToolId(), wxART_PLUS, 16, "Ajouter", "Ajouter une valeur"},
                                                      {RemoveToolId(), wxART_DELETE, 16, "Supprimer", "Supprimer la valeur"},
                                                      {0, wxART_MISSING_IMAGE, 0},
                                                      {UpToolId(), wxART_GO_UP, 16, "tool", "Monter"},
                                                      {DownToolId(), wxART_GO_DOWN, 16, "tool", "Descendre"},
                                                      {0, wxART_MISSING_IMAGE, 0},
                                                      {AssociatedValuesToolId(), wxART_REPORT_VIEW, 22, "tool",
                                                       "Editer les valeurs associees"}});
    grid = new Grid(panel, DialogShell::Labels({"Nom"}, true), MyString("%s", "TableConfigurator"), 0,
                    DialogShell::Widths({217}));
    grid->EnableEditing(true);
    // Whole-row selection fits the handlers, which ask for a single selected row and treat it as
    // an entry index.
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    ok = new wxButton(panel, wxID_ANY, wxString(TranslatedString("OK")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    DialogShell::LayOut(*this, panel, bar, grid, buttons);
    Fit(254, 295);

    // The handlers are bound before the rows are filled. This raises no save, since wxGrid sends
    // its cell-changed event for edits by the user and not for SetCellValue.
    Bind(wxEVT_TOOL, &TableConfigurator::OnAdd, this, AddToolId());
    Bind(wxEVT_TOOL, &TableConfigurator::OnRemove, this, RemoveToolId());
    Bind(wxEVT_TOOL, &TableConfigurator::OnUp, this, UpToolId());
    Bind(wxEVT_TOOL, &TableConfigurator::OnDown, this, DownToolId());
    Bind(wxEVT_TOOL, &TableConfigurator::OnEditAssociatedValues, this, AssociatedValuesToolId());
    grid->Bind(wxEVT_GRID_CELL_CHANGED, &TableConfigurator::OnCellChanged, this);
    ok->Bind(wxEVT_BUTTON, &TableConfigurator::OnOK, this);

    // Entries are loaded in the order GetAll returns them and row r is filled from element r,
    // which sets up the row-to-entry match the handlers depend on.
    entries = ConfigurableWindowTableContentAccess::GetAll(tableId, subTableId, subTableIndex);
    for (uint32_t r = 0; r < entries.GetSize(); ++r) {
        grid->AppendRows(1);
        grid->SetCellValue(static_cast<int>(r), 0, wxString(entries.GetElement(r).Name));
    }
    grid->FitColumnsToTexts();
}

TableConfigurator::~TableConfigurator() = default;

// An entry reference is spread over three columns whose names contain the field's index. For index
// 4 the conditions test TableEntries_4_BV, TableEntries_4_CID and TableEntries_4_CEID, which is
// why the index is passed three times.
MyString TableConfigurator::ReferenceCountStatement(TableId table, SubTableId subTable, SubTableIndex index,
                                                    const DbId& entry, bool remote)
{
    // The remote tables were created with quoted names, which PostgreSQL keeps as written;
    // unquoted ones it would fold to lower case.
    const char* format =
        remote ? "SELECT COUNT(\"entry_id\") AS \"Result\" FROM \"ConfigurableWindowTableDataTable\" WHERE "
                 "\"TableId\"=%" PRId32 " AND \"SubTableId\"=%" PRId32 " AND \"TableEntries_%" PRIu32
                 "_BV\"=%" PRId64 " AND \"TableEntries_%" PRIu32 "_CID\"=%" PRId64 " AND \"TableEntries_%" PRIu32
                 "_CEID\"=%" PRId32
               : "SELECT COUNT(entry_id) AS Result FROM ConfigurableWindowTableDataTable WHERE TableId=%" PRId32
                 " AND SubTableId=%" PRId32 " AND TableEntries_%" PRIu32 "_BV=%" PRId64 " AND TableEntries_%" PRIu32
                 "_CID=%" PRId64 " AND TableEntries_%" PRIu32 "_CEID=%" PRId32;
    // The conversion to the form kept in foreign-key columns changes its argument in place, so it
    // works on a copy and the caller's id stays as it was.
    DbId identity = entry;
    ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(identity);
    // Both formats take these eight arguments in this order. A change to the conditions of one
    // dialect has to be made in the other too, or the values land in the wrong columns.
    return MyString(format, table.Val(), subTable.Val(), index.Val(), identity.GetBackupVersion(), index.Val(),
                    identity.GetClientID(), index.Val(), identity.GetLocalId());
}

// OnRemove relies on a result of 0 to let a removal go on, so anything else stops it.
int64_t TableConfigurator::CountReferences(TableId table, SubTableId subTable, SubTableIndex index, const DbId& entry)
{
    const MyString statement = ReferenceCountStatement(table, subTable, index, entry, IsRemoteDatabase());
    const auto rows = ConfigurableWindowTableDataTableAccessImpl::GetDatabase().Execute(statement);
    // A result without rows or without columns counts as no reference.
    if (rows.GetSize() == 0 || rows.GetElement(0).GetSize() == 0)
        return 0;
    // The count arrives as text and is read as a decimal number; a text that does not start with
    // one gives 0.
    return std::strtoll(rows.GetElement(0).GetElement(0).value.GetCString(), nullptr, 10);
}

// Appends an entry at the end of the list. Nothing is stored or shown when the name prompt is not
// confirmed.
void TableConfigurator::OnAdd(wxCommandEvent&)
{
    MyString name;
    if (!DialogShell::AskText(this, "Veuillez entrer le nom du champ a ajouter :", "Ajout d'un champ", MyString(),
                              true, name))
        return;
    ConfigurableWindowTableContentAccess row(DbId(DbId::NEW_ID), false);
    row.SetTableId(tableId);
    row.SetSubTableId(subTableId);
    row.SetSubTableIndex(subTableIndex);
    row.SetName(name);
    // The row count before the append is the position of the new entry: with three rows, at 0 to
    // 2, the new one gets 3.
    row.SetDisplayOrder(Int32(grid->GetNumberRows()));
    row.Save(true);

    // The array element is built from the row after Save, so that it carries the id of the stored
    // record instead of the NEW_ID placeholder; later renames, moves and removals address the
    // record by that id.
    CacheConfigurableWindowTableContentAccess::GetAllResult_t entry;
    entry.Id = row.GetConfigurableWindowTableContentID();
    entry.Name = row.GetName();
    entry.DisplayOrder = row.GetDisplayOrder();
    entries.AddElement(entry);
    grid->AppendRows(1);
    grid->SetCellValue(grid->GetNumberRows() - 1, 0, wxString(name));
    grid->FitColumnsToTexts();
}

// Renames an entry after an in-place edit. The row to store is found through the id held at the
// same index of the entries array.
void TableConfigurator::OnCellChanged(wxGridEvent& event)
{
    const int r = event.GetRow();
    // A row without a matching entry is ignored, which also keeps the conversion to unsigned below
    // from turning -1 into a huge index.
    if (r < 0 || static_cast<uint32_t>(r) >= entries.GetSize())
        return;
    const MyString text(grid->GetCellValue(r, 0));
    // The array has to follow the grid here, because MoveUp writes the names back into the cells
    // from the array; a stale name there would undo the edit on screen.
    entries.GetElement(static_cast<uint32_t>(r)).Name = text;
    ConfigurableWindowTableContentAccess row(entries.GetElement(static_cast<uint32_t>(r)).Id, false);
    row.SetName(text);
    row.Save(true);
}

// Works in the order check selection, check references, ask, store, then update the list. Each
// step before the storing can end the removal with nothing changed.
void TableConfigurator::OnRemove(wxCommandEvent&)
{
    const int selected = DialogShell::SingleSelectedRow(*grid);
    if (selected < 0 || static_cast<uint32_t>(selected) >= entries.GetSize()) {
        DialogShell::Tell(this, "Veuillez selectionner l'entree a supprimer !", kRemoveCaption, wxOK);
        return;
    }
    const auto r = static_cast<uint32_t>(selected);
    // The id is copied out because the element it comes from is taken from the array further down.
    const DbId entryId = entries.GetElement(r).Id;
    // Counted before the confirmation, so the user is not asked about a removal that would then be
    // refused.
    if (CountReferences(tableId, subTableId, subTableIndex, entryId) != 0) {
        DialogShell::Tell(this,
                          "Des donnees encodees font reference a cet element !\n\nVeuillez supprimer ces references "
                          "avant de supprimer cette entree !",
                          kRemoveCaption, wxOK);
        return;
    }
    if (!DialogShell::AskBeforeDiscarding(this, "Voulez-vous vraiment supprimer cette entree ?", kRemoveCaption))
        return;

    // The removal and the renumbering of the entries after it, or nothing: a stored order with
    // a gap would misplace every entry after it. The list shown changes only once it is stored.
    const bool removed = ConfigurableWindow::RunTellingFailures(this, [&] {
        InFacadeTransaction<ConfigurableWindowTableContentAccess>("TableConfigurator", [&] {
            ConfigurableWindowTableContentAccess(entryId, false).Remove();
            // Each entry after the removed one moves one place up. Removing row 1 of four stores 1
            // for the entry at index 2 and 2 for the one at index 3; the array itself still has
            // its old length during this loop.
            for (uint32_t k = r + 1; k < entries.GetSize(); ++k) {
                ConfigurableWindowTableContentAccess row(entries.GetElement(k).Id, false);
                row.SetDisplayOrder(Int32(static_cast<int32_t>(k - 1)));
                row.Save(true);
            }
        });
    });
    if (!removed)
        return;
    // From here on the database has the new order, and array and grid are shortened by the same
    // row so that their indexes keep matching.
    entries.RemoveElement(r);
    grid->DeleteRows(selected, 1);
    // Starts at r, since the entry that followed the removed one now sits there; the orders
    // written match those stored in the transaction.
    for (uint32_t k = r; k < entries.GetSize(); ++k)
        entries.GetElement(k).DisplayOrder = Int32(static_cast<int32_t>(k));
}

// MoveUp rewrites the texts of two rows and leaves the selection where it was. This makes the
// selection follow the entry, so pressing the tool again moves the same entry further.
void TableConfigurator::SelectAlone(int row)
{
    grid->ClearSelection();
    grid->SelectRow(row);
}

void TableConfigurator::OnUp(wxCommandEvent&)
{
    int r = DialogShell::SingleSelectedRow(*grid);
    // Without a selected row, a single selected cell also names the entry to move.
    if (r < 0) {
        const wxGridCellCoordsArray cells = grid->GetSelectedCells();
        if (cells.size() == 1)
            r = cells[0].GetRow();
    }
    if (r < 0) {
        DialogShell::Tell(this, "Veuillez selectionner l'entree a deplacer !", kMoveCaption, wxOK);
        return;
    }
    // The first entry has nothing above it, so the request ends without a message.
    if (r == 0)
        return;
    if (MoveUp(static_cast<uint32_t>(r)))
        SelectAlone(r - 1);
}

// Moving row r down is the same swap as moving row r + 1 up: for row 1, MoveUp(2) exchanges the
// two and the selection goes to row 2.
void TableConfigurator::OnDown(wxCommandEvent&)
{
    const int r = DialogShell::SingleSelectedRow(*grid);
    if (r < 0) {
        DialogShell::Tell(this, "Veuillez selectionner l'entree a deplacer !", kMoveCaption, wxOK);
        return;
    }
    // The last row has no neighbour below it to swap with.
    if (r + 1 >= grid->GetNumberRows())
        return;
    if (MoveUp(static_cast<uint32_t>(r + 1)))
        SelectAlone(r + 1);
}

// Both OnUp and OnDown come here. Stores the swap, then repeats it in the array and the two cells;
// on false all three are as before and the callers leave the selection alone.
bool TableConfigurator::MoveUp(uint32_t k)
{
    if (k == 0 || k >= entries.GetSize())
        return false;
    // The ids are copied before the transaction, and the array is left alone until the swap is
    // stored.
    const DbId moved = entries.GetElement(k).Id;
    const DbId passed = entries.GetElement(k - 1).Id;
    // Both places or neither: two entries stored at one place list in either order.
    const bool stored = ConfigurableWindow::RunTellingFailures(this, [&] {
        InFacadeTransaction<ConfigurableWindowTableContentAccess>("TableConfigurator", [&] {
            ConfigurableWindowTableContentAccess row(moved, false);
            row.SetDisplayOrder(Int32(static_cast<int32_t>(k - 1)));
            row.Save(true);
            // The same facade object is pointed at the second record, so the next order and Save
            // apply to the entry that was passed. With k = 2 the moved entry is stored at 1 and
            // the passed one at 2.
            row.ChangeConfigurableWindowTableContent(passed);
            row.SetDisplayOrder(Int32(static_cast<int32_t>(k)));
            row.Save(true);
        });
    });
    if (!stored)
        return false;
    const auto entry = entries.GetElement(k);
    // For the entries A, B, C and k = 2, taking out C leaves A, B, and inserting it at 1 gives A,
    // C, B. Only the elements k - 1 and k change place, so only these two need a new order and a
    // new cell text.
    entries.RemoveElement(k);
    entries.InsertElement(entry, k - 1);
    entries.GetElement(k - 1).DisplayOrder = Int32(static_cast<int32_t>(k - 1));
    entries.GetElement(k).DisplayOrder = Int32(static_cast<int32_t>(k));
    grid->SetCellValue(static_cast<int>(k - 1), 0, wxString(entries.GetElement(k - 1).Name));
    grid->SetCellValue(static_cast<int>(k), 0, wxString(entries.GetElement(k).Name));
    return true;
}

// Reads the count from the field's definition on each call; the dialog keeps no copy that
// AddAssociatedValue would have to update.
TableValueId TableConfigurator::AssociatedCount() const
{
    const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(tableId, subTableId);
    ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id, false);
    return definition.GetAssociatedNbValues(subTableIndex);
}

void TableConfigurator::OnEditAssociatedValues(wxCommandEvent&)
{
    MyArray<MyString> actions;
    actions.AddElement(TranslatedString("Ajout d'une valeur"));
    actions.AddElement(TranslatedString("Renommer une valeur"));
    actions.AddElement(TranslatedString("Editer une valeur"));
    const int action = Choosers::ChooseRow(this, TranslatedString("Veuillez choisir l'action a effectuer :"),
                                           TranslatedString(kValuesCaption), actions);
    // Rows 0, 1 and 2 are add, rename and edit, in the order they were put into the list. Another
    // result, such as a negative one, does nothing.
    if (action == 0)
        AddAssociatedValue();
    else if (action == 1 || action == 2)
        ChangeAssociatedValue(action == 1);
}

void TableConfigurator::AddAssociatedValue()
{
    MyString name;
    if (!DialogShell::AskText(this, "Veuillez entrer le nom de la nouvelle entree :", "Ajout d'une valeur associee",
                              MyString(), false, name))
        return;
    // Declared outside the transaction because the editor opened after it needs the id of the new
    // value.
    TableValueId count = TableValueId::From(0);
    // Both rows or neither: a count without its name row would offer a value that has none.
    InFacadeTransaction<ConfigurableWindowTableTypeTableAccess>("TableConfigurator", [&] {
        const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(tableId, subTableId);
        ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id, false);
        // Value ids run from 0 to count - 1, so the old count is the next free id: with three
        // values the definition is set to 4 and the new value gets id 3.
        count = definition.GetAssociatedNbValues(subTableIndex);
        definition.SetAssociatedNbValues(TableValueId::From(count.Val() + 1), subTableIndex);
        definition.Save(true);
        ConfigurableWindowTableTypeTableValueAccess value(DbId(DbId::NEW_ID), false);
        value.SetName(name);
        value.SetTableId(tableId);
        value.SetSubTableId(subTableId);
        value.SetSubTableIndex(subTableIndex);
        value.SetValueId(count);
        value.Save(true);
    });
    // Opened after the transaction has ended, so it is not held open while the user types, and the
    // editor finds the value already stored.
    TableAssociatedValueEditor::Edit(this, MyString(KYL_GET_TRANSLATION("Edition de la valeur %s"), name.GetCString()),
                                     tableId, subTableId, subTableIndex, count);
}

// Renaming and editing share the choice of a value and part only after it.
void TableConfigurator::ChangeAssociatedValue(bool rename)
{
    const uint32_t count = AssociatedCount().Val();
    MyArray<MyString> names;
    MyArray<DbId> rows;
    // Goes through the ids in ascending order, so the position in the list shown is also the value
    // id, and names and rows stay parallel.
    for (uint32_t v = 0; v < count; ++v) {
        const auto found = ConfigurableWindowTableTypeTableValueAccess::GetByTableEntry(tableId, subTableId,
                                                                                       subTableIndex,
                                                                                       TableValueId::From(v));
        names.AddElement(found.GetElement(0).Name);
        rows.AddElement(found.GetElement(0).Id);
    }
    const int chosen = Choosers::ChooseRow(
        this,
        TranslatedString(rename ? "Veuillez selectionner la valeur a renommer :" : "Veuillez selectionner la valeur a editer :"),
        TranslatedString(kValuesCaption), names);
    // A negative result means that no value was chosen.
    if (chosen < 0)
        return;
    // The row id leads to the stored name, whereas the editor below is addressed by the value id,
    // which is the chosen position itself.
    ConfigurableWindowTableTypeTableValueAccess value(rows.GetElement(static_cast<uint32_t>(chosen)), false);
    if (rename) {
        MyString name;
        if (!DialogShell::AskText(this, "Veuillez entrer le nouveau nom de l'entree :", "Renommer valeur associee",
                                  value.GetName(), false, name))
            return;
        value.SetName(name);
        value.Save(true);
        return;
    }
    TableAssociatedValueEditor::Edit(this,
                                     MyString(KYL_GET_TRANSLATION("Edition de la valeur %s"), value.GetName().GetCString()),
                                     tableId, subTableId, subTableIndex, TableValueId::From(static_cast<uint32_t>(chosen)));
}

void TableConfigurator::OnOK(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

}  // namespace ConfigurableWindow
