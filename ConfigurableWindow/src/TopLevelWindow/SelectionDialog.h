#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxCommandEvent;

namespace ConfigurableWindow {

// Picks records of a table through one of its search views: a modal dialog hosting the view
// over a row of "OK", "Annuler" and, when dissociating is allowed, "Aucun". An answer holds
// real records, a single DbId::NEW_ID (the user asked for a new record) or a single
// DbId::INVALID_ID (the user asked to remove the current link). Its geometry is remembered
// per view. The two Select functions are the only way in. GUI thread only.
class SelectionDialog : public RegisteringDialog {
public:
    // A search field preset before the dialog shows: the value in the form that field's
    // search entry reads.
    struct DefaultSearchValue_t {
        Configuration::FieldEntry_t field;
        Buffer value;
    };

    // A restriction of the results; when active, the four values go unchanged to the hosted
    // window's AppendSearchResultFilter.
    struct FilteringData {
        bool isActive = false;
        TableId tableId = TableId::From(0);
        TableId sourceTableId = TableId::From(0);
        RelationPath relationPath;
        DbId entryId = DbId(DbId::NEW_ID);
    };

    // The add callback's user data: where the added record's identity goes.
    struct UserDataCbck_t {
        DbId* entry = nullptr;
    };

    // Presets `defaultValues`, in order, on the view's root element. True with `result` set
    // to the chosen records when the user confirms a non-empty choice; after OK with nothing
    // chosen `result` is emptied and the result is false; any other end leaves `result`.
    static bool Select(wxWindow* parent, const WindowId& view, const MyString& title, MyArray<DbId>& result,
                       bool canDissociate, const MyArray<DefaultSearchValue_t>& defaultValues,
                       const FilteringData& filter);
    // As above without presets; a request for a new record opens `target` when it is selected
    // and valid: true, with `result` the added record, once one was added; false, with
    // `result` one DbId::INVALID_ID, when none was (a frame target adds none before this
    // returns, so it gets no add callback). Without a usable target `result` is one
    // DbId::NEW_ID and the result true. A choice of one record that has neither identity part
    // raises DbId::InvalidData.
    static bool Select(wxWindow* parent, const WindowId& view, const MyString& title, MyArray<DbId>& result,
                       bool canDissociate, TargetWindow& target,
                       const MyArray<TableRelation::LinkedTableInfo_t>& linkedTables,
                       const MyArray<ConfigurableString::ParentTableInfo_t>& parentTables,
                       const FilteringData& filter);

    // Lets TableRelation ask the designer for the parent of a new relation's existing records:
    // a choice among the from table's search windows, then a selection in the chosen one. The
    // program calls it once at start-up.
    static void InstallParentChooser();

    ConfigurableWindow* GetConfigurableWindow() const { return window; }

private:
    SelectionDialog(wxWindow* parent, const WindowId& view, const MyString& title, bool canDissociate,
                    const FilteringData& filter);
    // Builds the dialog, registers the window callbacks and runs it modally.
    static int Run(SelectionDialog& dialog);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnDissociate(wxCommandEvent& event);
    void OnSelect(const ConfigurableWindow::EditData_t& data);
    void OnNew(const bool& unused);
    static void OnAddCallback(const ConfigurableWindowDataHandler::AddCallbackData_t& data,
                              const UserDataCbck_t& user);
    static bool ChooseParent(const MyString& caption, const MyString& message,
                             const MyArray<TableRelation::SearchWindow_t>& windows, const MyString& title,
                             DbId& parent);

    ConfigurableWindow* window = nullptr;
    MyArray<DbId> selectedIds{50u};
};

}  // namespace ConfigurableWindow
