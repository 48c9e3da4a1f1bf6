// The selection dialogs: TableSelection, FieldSelection, WindowSelection, TableValueSelection
// and TableEntrySelection.

#include <wx/choicdlg.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/FieldSelection.h"
#include "ConfigurableWindow/src/Configurator/TableEntrySelection.h"
#include "ConfigurableWindow/src/Configurator/TableSelection.h"
#include "ConfigurableWindow/src/Configurator/TableValueSelection.h"
#include "ConfigurableWindow/src/Configurator/WindowSelection.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

namespace ConfigurableWindow {

// Offers every registered table, without regard to relations. The names are taken from the array
// in order, so the chosen row indexes the same array; a negative row means that nothing was
// chosen.
TableId TableSelection::SelectTable(wxWindow* parent, const MyString& message, const MyString& caption)
{
    const MyArray<TableRelation::RegisteredTable_t> tables = TableRelation::GetAllRegisteredTables();
    const int row = Choosers::ChooseRow(parent, message, caption,
                                        Choosers::TextsOf(tables, [](const auto& table) { return table.name; }));
    return row < 0 ? Configuration::INVALID_TABLE_ID : tables.GetElement(static_cast<uint32_t>(row)).id;
}

// Chooses among the tables linked to the start table, then the path to the chosen one. The outputs
// count only when the result is true: chosenTable is written before the path step, so cancelling
// that step returns false with the new table set and the path untouched.
bool TableSelection::SelectTable(wxWindow* parent, const MyString& message, const MyString& caption,
                                 TableId startTable, TableId& chosenTable, RelationPath& path)
{
    const MyArray<TableRelation::TableInfo_t> linked = Choosers::LinkedTables(startTable);
    const MyArray<TableRelation::TableInfo_t> candidates = Choosers::Distinct(linked);
    if (candidates.GetSize() == 0)
        return false;
    const int tableRow = Choosers::ChooseRow(parent, message, caption,
                                             Choosers::TextsOf(candidates, [](const auto& table) { return table.name; }));
    if (tableRow < 0)
        return false;
    chosenTable = candidates.GetElement(static_cast<uint32_t>(tableRow)).table;

    // The paths come from the full linked list, because the candidates have been reduced to one
    // entry per table.
    const MyArray<RelationPath> paths = Choosers::PathsTo(linked, chosenTable);
    if (paths.GetSize() == 0)
        return false;
    int pathRow = 0;
    // One path is taken as it is; from two on the user is asked, under the same message and
    // caption as for the table.
    if (paths.GetSize() > 1) {
        pathRow = Choosers::ChooseRow(parent, message, caption, Choosers::TextsOf(paths, &TableRelation::GetPathDisplayName));
        if (pathRow < 0)
            return false;
    }
    path = paths.GetElement(static_cast<uint32_t>(pathRow));
    return true;
}

Configuration::FieldEntry_t FieldSelection::SelectField(wxWindow* parent, const MyString& message,
                                                        const MyString& caption, TableId table,
                                                        const MyArray<FieldType>& allowedTypes, bool tableFixed)
{
    // These starting values are already the answer for a fixed table: the table itself and the
    // empty path. Otherwise the table step replaces them, and its failure ends the choice before
    // any field is shown.
    TableId workingTable = table;
    RelationPath workingPath;
    if (!tableFixed && !TableSelection::SelectTable(parent, message, caption, table, workingTable, workingPath))
        return Configuration::FieldEntry_t();
    return Choosers::ChooseField(parent, workingTable, workingPath, allowedTypes, message, caption);
}

WindowId WindowSelection::SelectWindow(wxWindow* parent, const MyString& message, const MyString& caption,
                                       const TableId& mainTable, bool forSearch)
{
    // The search flag and the main table filter the rows in the query, so windows of another table
    // or of the other kind are not offered.
    const auto windows = ConfigurableWindowWindowTypeAccess::GetBySearchAndMainTableId(Bool(forSearch), mainTable);
    const int row = Choosers::ChooseRow(parent, message, caption,
                                        Choosers::TextsOf(windows, [](const auto& window) { return window.Name; }));
    return row < 0 ? Configuration::INVALID_WINDOW_ID : windows.GetElement(static_cast<uint32_t>(row)).WindowId;
}

TableValueId TableValueSelection::SelectTableValue(wxWindow* parent, const MyString& message, const MyString& caption,
                                                   const TableId& table, const SubTableId& subTable,
                                                   const SubTableIndex& index)
{
    // The first definition row is used, so the table and sub-table must have one; an empty result
    // makes GetElement raise before any dialog appears.
    const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(table, subTable);
    const ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id, false);
    const uint32_t count = definition.GetAssociatedNbValues(index).Val();
    MyArray<MyString> names;
    // Values are numbered from 0 without gaps, and each needs its name row, as the first one found
    // is read directly. The loop must not skip or reorder values, since the row number becomes the
    // value id: with a count of 3 the rows stand for values 0, 1 and 2, and the last row returns
    // value 2.
    for (uint32_t v = 0; v < count; ++v)
        names.AddElement(ConfigurableWindowTableTypeTableValueAccess::GetByTableEntry(table, subTable, index,
                                                                                       TableValueId::From(v))
                             .GetElement(0)
                             .Name);
    const int row = Choosers::ChooseRow(parent, message, caption, names);
    return row < 0 ? Configuration::INVALID_TABLE_VALUE_ID : TableValueId::From(static_cast<uint32_t>(row));
}

// Chains three choices, each depending on the one before: a registered table, one of its
// value-list fields, then an entry of that field's list. Leaving any step ends the chain with the
// invalid id.
DbId TableEntrySelection::SelectTableValue(wxWindow* parent, const MyString& message, const MyString& caption)
{
    const TableId table = TableSelection::SelectTable(parent, message, caption);
    if (table == Configuration::INVALID_TABLE_ID)
        return DbId(DbId::INVALID_ID);
    MyArray<FieldType> valueLists;
    // Restricting the types to this one keeps fields without a value list out of the second step.
    // The table is passed as fixed because it has just been chosen, so no linked table or path is
    // asked for.
    valueLists.AddElement(Configuration::TableFieldType);
    const Configuration::FieldEntry_t field = FieldSelection::SelectField(parent, message, caption, table, valueLists, true);
    // A cancelled field step, or one with nothing to offer, gives the empty field entry,
    // recognised here by its table id.
    if (field.tableId == Configuration::INVALID_TABLE_ID)
        return DbId(DbId::INVALID_ID);
    const auto entries = ConfigurableWindowTableContentAccess::GetAll(field.tableId, field.subTableId, field.subTableIndex);
    // An empty list ends the choice here, without showing an empty dialog.
    if (entries.GetSize() == 0)
        return DbId(DbId::INVALID_ID);

    // The names keep the order of the entries, so that the dialog's selection can be used as an
    // index into them.
    wxArrayString names;
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        names.Add(wxString(entries.GetElement(i).Name));
    ChoiceDialog dialog(parent, wxString(message), wxString(caption), names);
    // Any way of closing the dialog other than OK counts as no selection, even if a row was
    // highlighted.
    const int row = dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
    // Covers both the -1 of a cancel and a row past the end, so the lookup below is reached only
    // with an index inside the list.
    if (row < 0 || static_cast<uint32_t>(row) >= entries.GetSize())
        return DbId(DbId::INVALID_ID);
    const DbId chosen = entries.GetElement(static_cast<uint32_t>(row)).Id;
    ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(chosen);
    return chosen;
}

}  // namespace ConfigurableWindow
