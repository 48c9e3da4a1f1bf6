#pragma once

#include <string>
#include <vector>

#include <wx/grid.h>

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

inline void SelectRows(wxWindow* dialog, std::vector<int> rows)
{
    wxGrid& grid = GridOf(dialog);
    grid.ClearSelection();
    for (int row : rows)
        grid.SelectRow(row, true);
}

}  // namespace designdialogs
