/*
 * Fills a two-column grid with the entries of one value list and the text each holds for one
 * associated value, and writes edits back cell by cell. The constructor does all the loading: it
 * builds the widgets, collects a stored row's id and text for every entry, then fills the grid.
 * After that valueRows is the only link between a grid row and its stored row, and OnCellChanged
 * relies on it alone.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/AssociatedValueEditor.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

void TableAssociatedValueEditor::Dialog::Show(wxWindow* parent, const MyString& title, TableId table,
                                              SubTableId subTable, SubTableIndex index, TableValueId value)
{
    Dialog dialog(parent, title, table, subTable, index, value);
    dialog.ShowModal();
}

TableAssociatedValueEditor::Dialog::Dialog(wxWindow* parent, const MyString& title, TableId table,
                                           SubTableId subTable, SubTableIndex index, TableValueId value)
    : RegisteringDialog(parent, title, MyString("%s", "TableAssociatedValueEditorDlg"),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    grid = new Grid(panel, DialogShell::Labels({"Nom", "Valeur"}, false),
                    MyString("%s", "TableAssociatedValueEditorGrid"), 0, DialogShell::Widths({217, 217}));
    grid->EnableEditing(true);
    ok = new wxButton(panel, wxID_ANY, wxString(TranslatedString("OK")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 5);
    DialogShell::LayOut(*this, panel, nullptr, grid, buttons);
    Fit(500, 295);
    grid->Bind(wxEVT_GRID_CELL_CHANGED, &Dialog::OnCellChanged, this);
    ok->Bind(wxEVT_BUTTON, &Dialog::OnOK, this);

    // This list fixes the row order: valueRows and values each gain one element per entry in the
    // loop below, so index r means the same entry in all three.
    const auto entries = ConfigurableWindowTableContentAccess::GetAll(table, subTable, index);
    MyArray<MyString> values;
    for (uint32_t r = 0; r < entries.GetSize(); ++r) {
        const DbId& entry = entries.GetElement(r).Id;
        const auto found = ConfigurableWindowTableDataTableValueAccess::GetByTableEntry(value, entry);
        // When several stored rows match the same entry and value, the first is the one shown and
        // edited.
        if (found.GetSize() > 0) {
            valueRows.AddElement(found.GetElement(0).Id);
            values.AddElement(found.GetElement(0).Value);
            continue;
        }
        // An entry without a stored row gets an empty one right away, because OnCellChanged needs
        // an id to write to. The id is read after Save, as the row starts out with NEW_ID. Rows
        // made here stay even if the user closes the dialog without typing anything.
        ConfigurableWindowTableDataTableValueAccess row(DbId(DbId::NEW_ID), false);
        row.SetTableEntry(entry);
        row.SetValue(MyString());
        row.SetValueId(value);
        row.Save(true);
        valueRows.AddElement(row.GetConfigurableWindowTableDataTableValueID());
        values.AddElement(MyString());
    }
    for (uint32_t r = 0; r < entries.GetSize(); ++r) {
        const int row = static_cast<int>(r);
        grid->AppendRows(1);
        grid->SetCellValue(row, 0, wxString(entries.GetElement(r).Name));
        // Names are locked, which leaves column 1 as the one users edit; OnCellChanged can
        // therefore read column 1 without asking the event for its column.
        grid->SetReadOnly(row, 0, true);
        grid->SetCellValue(row, 1, wxString(values.GetElement(r)));
    }
    grid->FitColumnsToTexts();
}

TableAssociatedValueEditor::Dialog::~Dialog() = default;

void TableAssociatedValueEditor::Dialog::OnCellChanged(wxGridEvent& event)
{
    const int r = event.GetRow();
    // With three entries, rows 0 to 2 pass, while -1 or 3 is ignored instead of indexing past
    // valueRows.
    if (r < 0 || static_cast<uint32_t>(r) >= valueRows.GetSize())
        return;
    ConfigurableWindowTableDataTableValueAccess row(valueRows.GetElement(static_cast<uint32_t>(r)), false);
    row.SetValue(MyString(grid->GetCellValue(r, 1)));
    row.Save(true);
}

void TableAssociatedValueEditor::Dialog::OnOK(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

}  // namespace ConfigurableWindow
