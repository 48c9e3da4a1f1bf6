#pragma once

#include <cstdint>
#include <functional>

#include "ConfigurableWindow/src/Configurator/SelectorConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "Utilities/MyArray.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxCommandEvent;
class wxGridEvent;
class wxWindow;

namespace ConfigurableWindow {

class Grid;

// The list of the application's windows with their search flag and selector kind: adds,
// renames, switches, replaces or edits the selector of, and deletes windows, each action
// written at once in one transaction, its failure told in the saves' box (nothing of it then
// stored, the list left as it was; read again once an action is stored). Opening repairs the
// main window's row (exactly one). Modal, GUI thread.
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

    // Runs `write` in one transaction, its failure told over `parent` as a save's is
    // (ConfigurableWindow::RunTellingFailures); true when stored. `mayBeStored`, when given,
    // says after a failure whether the COMMIT's answer was lost (the outcome unknown).
    static bool Store(wxWindow* parent, const std::function<void()>& write, bool* mayBeStored = nullptr);
    static void RepairMainWindow(wxWindow* parent);
    void Reload();
    void FillRow(uint32_t row);

    Grid* grid;
    wxButton* ok;
    wxButton* add;
    MyArray<ConfigurableWindowWindowTypeAccess::GetAllResult_t> windows;
    uint32_t currentRow = 0;
};

}  // namespace ConfigurableWindow
