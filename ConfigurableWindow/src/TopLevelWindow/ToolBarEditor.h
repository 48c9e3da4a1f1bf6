#pragma once

#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"

class wxCommandEvent;

namespace ConfigurableWindow {

class Grid;

// The modal editor of a configured window's tool bar ("ToolBarEditorDlg"): one grid row per
// entry under a tool bar that adds actions and spacers and moves and removes the selected
// entry. It works on a copy, rebuilt into the grid after every change; the caller's Buffer
// changes only on OK.
class ToolBarEditor : public EditorDialog {
public:
    // Shows the editor on the stored tool bar in `toolbar` (an unreadable one opens empty); on
    // OK `toolbar` holds the edited tool bar's stored form and the result is true.
    static bool Edit(wxWindow* parent, Buffer& toolbar);

    // The tools' ids, fixed at program start.
    static const int ID_ADD_ACTION;
    static const int ID_ADD_SPACER;
    static const int ID_UP;
    static const int ID_DOWN;
    static const int ID_SUPPRESS;

    ToolBarEditor(wxWindow* parent, const Buffer& toolbar);

    Grid* GetGrid() const { return m_grid; }
    const MenuAndToolBar::Toolbar& GetEditedToolbar() const { return m_toolbar; }

private:
    // The one selected row, or -1.
    int GetSelection() const;
    void ReconstructContent();
    // Exchanges entries `first` and `first` + 1.
    void SwapEntries(uint32_t first);

    void OnAddAction(wxCommandEvent& event);
    void OnAddSpacer(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnSuppress(wxCommandEvent& event);

    MenuAndToolBar::Toolbar m_toolbar;
    Grid* m_grid = nullptr;
};

}  // namespace ConfigurableWindow
