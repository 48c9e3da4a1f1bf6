#pragma once

#include <cstdint>
#include <functional>

#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxTextCtrl;

namespace ConfigurableWindow {

// The designer's editor of a configurable string's entries ("ConfigurableStringDialog"): a
// two-column list of the entries under a live one-line preview, with tools that add texts,
// fields and formulas, move the selected entry and delete it. It works on a copy that is
// rebuilt into the list after every change and handed back only on OK. Table fields cannot be
// edited in place (the designer deletes and adds them). The widths of the two columns are
// remembered in the dialog's section, keys "Column0Size" and "Column1Size". GUI thread only.
class ConfigurableStringDialog : public RegisteringDialog {
public:
    // Shows the dialog under `title` on a copy of `entries`; field entries start at `table`
    // and may also come from `additionalTables`. On OK `entries` becomes the edited list and
    // the result is true; otherwise `entries` is untouched. The dialog is gone on return.
    // Passes on the database's errors of the field labels and the preview.
    static bool Edit(wxWindow* parent, const MyString& title, MyArray<ConfigurableStringConfiguration::Entry_t>& entries,
                     const TableId& table, const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables);

    // Stores the column widths; never raises.
    ~ConfigurableStringDialog() override;

    // Shows a context menu over `window` and dispatches the chosen item to it as a menu
    // command. The default is the toolkit's pop-up menu at the mouse; tests put their own.
    using MenuPresenter = std::function<void(wxWindow& window, wxMenu& menu)>;
    // Replaces the presenter (an empty one restores the default); returns the former one.
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);

    // The commands' ids (tools and context menu), fixed at program start.
    static const int ID_ADD_TEXT;
    static const int ID_ADD_FIELD;
    static const int ID_ADD_FORMULA;
    static const int ID_UP;
    static const int ID_DOWN;
    static const int ID_SUPPRESS;
    static const int ID_EDIT;

    static constexpr int DEFAULT_COLUMN0_SIZE = 129;
    static constexpr int DEFAULT_COLUMN1_SIZE = 228;

    wxListCtrl* GetList() const { return m_list; }
    wxTextCtrl* GetResult() const { return m_result; }
    const MyArray<ConfigurableStringConfiguration::Entry_t>& GetEntries() const { return m_entries; }

private:
    ConfigurableStringDialog(wxWindow* parent, const MyString& title,
                             const MyArray<ConfigurableStringConfiguration::Entry_t>& entries, const TableId& table,
                             const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables);

    void OnAddString(wxCommandEvent& event);
    void OnAddField(wxCommandEvent& event);
    void OnAddFormula(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnSuppress(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnMenu(wxListEvent& event);

    // Edits entry `index` in place (texts and formulas; a field is refused with a message).
    void Edit(uint32_t index);
    // The first selected row, or -1.
    long GetSelectedItem() const;
    // Makes `row` the only selected row (-1: none).
    void SelectItem(long row);
    // Exchanges entries `first` and `first` + 1, rebuilds the list and selects `selected`.
    void SwapEntries(uint32_t first, long selected);
    // Appends `entry` and rebuilds the list.
    void AddEntry(ConfigurableStringConfiguration::Entry_t entry);
    // Refills the list and the preview from the working copy; no row is selected afterwards.
    // Column 0 at least as wide as its widest kind.
    void WidenKindColumn();
    void ReconstructContent();

    MyArray<ConfigurableStringConfiguration::Entry_t> m_entries;
    TableId m_table;
    MyArray<FieldSelector::AdditionalTableInfo_t> m_additionalTables;
    wxListCtrl* m_list = nullptr;
    wxTextCtrl* m_result = nullptr;
};

}  // namespace ConfigurableWindow
