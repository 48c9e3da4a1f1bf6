#pragma once

#include "ConfigurableWindow/src/Configurator/TableAssociatedValueEditor.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxCommandEvent;
class wxGridEvent;

namespace ConfigurableWindow {

class Grid;

// Every entry of a value list beside its value for one associated value. Opening creates the
// value rows that are missing, so that afterwards every entry has one; each edited cell is
// written at once, OK only closes. Modal, GUI thread; the facades' errors pass out.
class TableAssociatedValueEditor::Dialog : public RegisteringDialog {
public:
    // What the entry point runs: builds, shows modally, destroys.
    static void Show(wxWindow* parent, const MyString& title, TableId table, SubTableId subTable,
                     SubTableIndex index, TableValueId value);
    ~Dialog() override;

private:
    Dialog(wxWindow* parent, const MyString& title, TableId table, SubTableId subTable, SubTableIndex index,
           TableValueId value);

    void OnCellChanged(wxGridEvent& event);
    void OnOK(wxCommandEvent& event);

    Grid* grid;
    wxButton* ok;
    MyArray<DbId> valueRows;  // row r of the grid edits valueRows[r]
};

}  // namespace ConfigurableWindow
