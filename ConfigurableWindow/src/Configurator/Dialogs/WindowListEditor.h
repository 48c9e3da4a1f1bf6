#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configurator/SelectorConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "Utilities/MyArray.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxCommandEvent;
class wxGridEvent;

namespace ConfigurableWindow {

class Grid;

// The list of the application's windows with their search flag and selector kind: adds,
// renames, switches, replaces or edits the selector of, and deletes windows, each action
// written at once. Opening repairs the main window's row (exactly one). Modal, GUI thread;
// the data layer's errors pass out of the handlers.
class SelectorConfigurator::Dialog : public RegisteringDialog {
public:
    // What the entry point runs: builds, shows modally, destroys.
    static void Show(wxWindow* parent);
    ~Dialog() override;

    // The number of a new window: one more than the largest listed, at least 1.
    static WindowId NextWindowId(const MyArray<ConfigurableWindowWindowTypeAccess::GetAllResult_t>& windows);
    // Removes the window's layouts (its window entries, with their sizer, field, special and
    // table-link rows) inside the caller's transaction.
    static void RemoveWindowEntries(const WindowId& window);

    // The process-wide ids of the context menu's items.
    static int EditMenuId();
    static int RenameMenuId();
    static int ChangeMenuId();
    static int SearchMenuId();
    static int SuppressMenuId();

private:
    explicit Dialog(wxWindow* parent);

    void OnAdd(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnEditG(wxGridEvent& event);
    void OnDisplayMenu(wxGridEvent& event);
    void OnEditC(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnChange(wxCommandEvent& event);
    void OnChangeForSearch(wxCommandEvent& event);
    void OnSuppress(wxCommandEvent& event);
    void Change(uint32_t row);
    void Edit(uint32_t row);

    static void RepairMainWindow();
    void Reload();
    void FillRow(uint32_t row);

    Grid* grid;
    wxButton* ok;
    wxButton* add;
    MyArray<ConfigurableWindowWindowTypeAccess::GetAllResult_t> windows;
    uint32_t currentRow = 0;
};

}  // namespace ConfigurableWindow
