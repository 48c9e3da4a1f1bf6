#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxGridEvent;

namespace ConfigurableWindow {

class Grid;

// The editor of one table type's fields: lists the used slots of every kind (read-only
// sub-tables first, on the grid's default background), adds a field of a chosen kind (the
// lowest free writable slot of its bank, else a new writable sub-table), renames one, switches
// its history flag (stored at once) and opens the value list of a value-list field. Added and
// renamed fields stay in the table type access until the dialog is closed: the close handler
// saves them and shows a failure, keeping the dialog open so that nothing is lost; the
// destructor only repeats a save still pending, quietly (logged). Modal, GUI thread.
class TypeConfigurator : public RegisteringDialog {
public:
    struct CellType_t {
        uint32_t kind;  // position in the kinds array
        SimplifiedIndex index;
    };

    // Opens the editor of the table's type when exactly one type row of `table` exists;
    // otherwise does nothing.
    static void EditType(wxWindow* parent, TableId table);

    ~TypeConfigurator() override;

    // The process-wide tool ids (add, edit the value list, switch the history).
    static int AddFieldToolId();
    static int EditTableToolId();
    static int SwitchHistoryToolId();

private:
    TypeConfigurator(wxWindow* parent, const MyString& title, const DbId& typeId);

    void OnAddField(wxCommandEvent& event);
    void OnEditTable(wxCommandEvent& event);
    void OnSwitchSaveHistory(wxCommandEvent& event);
    void OnCellRightClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnOKButton(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void EditCell(uint32_t row);

    void Fill();
    void AppendRow(uint32_t kind, const SimplifiedIndex& index, const MyString& label, bool history);
    // Saves the access; false, after showing the error, when the save failed.
    bool SaveShowingFailure();
    void CloseSaved(int code);

    Grid* grid;
    wxButton* ok;
    ConfigurableWindowTypeAccess access;
    MyArray<CellType_t> rows;
    MyArray<Configuration::FieldTypeInfo> kinds;
    bool pending = false;  // changes in the access not yet saved
};

}  // namespace ConfigurableWindow
