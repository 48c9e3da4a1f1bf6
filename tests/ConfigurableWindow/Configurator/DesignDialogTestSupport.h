#pragma once

#include <string>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/menu.h>

#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

// Driving a design dialog the way its user would, without showing it: its tool and grid
// events sent to it, the grid read back.
namespace designdialogs {

using Texts = std::vector<std::string>;

// The dialog's first (or only) grid.
inline wxGrid& GridOf(wxWindow* dialog, size_t index = 0)
{
    return *guitest::All<ConfigurableWindow::Grid>(dialog).at(index);
}

inline Texts Column(wxWindow* dialog, int column, size_t grid = 0)
{
    wxGrid& shown = GridOf(dialog, grid);
    Texts texts;
    for (int r = 0; r < shown.GetNumberRows(); ++r)
        texts.push_back(shown.GetCellValue(r, column).ToStdString());
    return texts;
}

// A click on the tool `id` of the dialog's tool bar.
inline void Tool(wxWindow* dialog, int id)
{
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(dialog);
    dialog->ProcessWindowEvent(event);
}

// The cell's text set and the grid's cell-changed event sent, as after an edit.
inline void EditCell(wxWindow* dialog, int row, int column, const std::string& text)
{
    wxGrid& grid = GridOf(dialog);
    grid.SetCellValue(row, column, wxString::FromUTF8(text));
    wxGridEvent event(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, row, column);
    grid.ProcessWindowEvent(event);
}

// A grid event of `type` (a double-click, a right click) on the cell or label (row -1).
inline void GridClick(wxWindow* dialog, wxEventType type, int row, int column)
{
    wxGrid& grid = GridOf(dialog);
    wxGridEvent event(grid.GetId(), type, &grid, row, column);
    grid.ProcessWindowEvent(event);
}

// A click on the dialog's button labelled `label`.
inline void PressButton(wxWindow* dialog, const char* label)
{
    for (wxButton* button : guitest::All<wxButton>(dialog)) {
        if (button->GetLabel() != label)
            continue;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        return;
    }
    ADD_FAILURE() << "no button " << label;
}

// A stored entry of the value list of (table, sub-table, slot); its id.
inline DbId StoreListEntry(int32_t table, int32_t subTable, uint32_t slot, const char* name, int32_t order)
{
    ConfigurableWindowTableContentAccess entry;
    entry.SetTableId(ConfigurableWindow::TableId::From(table));
    entry.SetSubTableId(ConfigurableWindow::SubTableId::From(subTable));
    entry.SetSubTableIndex(ConfigurableWindow::SubTableIndex::From(slot));
    entry.SetName(MyString("%s", name));
    entry.SetDisplayOrder(Int32(order));
    entry.Save(true);
    return entry.GetConfigurableWindowTableContentID();
}

inline void SelectRows(wxWindow* dialog, std::vector<int> rows)
{
    wxGrid& grid = GridOf(dialog);
    grid.ClearSelection();
    for (int row : rows)
        grid.SelectRow(row, true);
}

// Chooses item `id` of the context menu that a right click on `row` opens: the menu is closed
// as soon as it shows (GTK keeps the right click until then), then the item is sent as the menu
// sends it. False when no menu showed.
inline bool ContextMenuItem(wxWindow* dialog, int row, int id)
{
    bool shown = false;
    auto close = [dialog, &shown](wxMenuEvent& event) {
        event.Skip();
        wxMenu* menu = event.GetMenu();
        if (menu == nullptr || shown)
            return;
        shown = true;
        dialog->CallAfter([menu] {
            // The toolkit's own call, found at run time: the test links no GTK of its own.
            using Popdown_t = void (*)(void*);
            if (auto popdown = reinterpret_cast<Popdown_t>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown")))
                popdown(menu->m_menu);
        });
    };
    dialog->Bind(wxEVT_MENU_OPEN, close);
    GridClick(dialog, wxEVT_GRID_CELL_RIGHT_CLICK, row, 0);
    dialog->Unbind(wxEVT_MENU_OPEN, close);
    if (!shown)
        return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(dialog);
    dialog->ProcessWindowEvent(event);
    return true;
}

}  // namespace designdialogs
