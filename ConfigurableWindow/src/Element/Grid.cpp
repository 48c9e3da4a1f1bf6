#include "ConfigurableWindow/src/Element/Grid.h"

#include <wx/settings.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/ScrollBars.h"

namespace ConfigurableWindow {

Grid::Grid(wxWindow* parent, const MyArray<MyString>& columnLabels, const MyString& name, uint32_t rowLabelWidth,
           const MyArray<int32_t>& columnWidths)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0),
      m_columnCount(columnLabels.GetSize()),
      m_name(name)
{
    CreateGrid(0, static_cast<int>(m_columnCount), wxGridSelectCells);
    // Rows and columns past the border are seen to be there.
    ShowScrollBarsWhenScrollable(*this);
    EnableEditing(true);
    EnableGridLines(true);
    EnableDragGridSize(true);
    SetMargins(0, 0);
    EnableDragColMove(false);
    EnableDragColSize(true);
    SetColLabelSize(30);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    EnableDragRowSize(true);
    SetRowLabelSize(static_cast<int>(rowLabelWidth));
    SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
    SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
    EnableEditing(false);
    for (uint32_t column = 0; column < m_columnCount; ++column)
        SetColLabelValue(static_cast<int>(column), columnLabels.GetElement(column));
    for (uint32_t column = 0; column < columnWidths.GetSize() && column < m_columnCount; ++column)
        SetColSize(static_cast<int>(column), columnWidths.GetElement(column));
    for (uint32_t column = 0; column < m_columnCount; ++column) {
        if (!ConfigurationManager::KeyExists(m_name, ColumnKey(column)))
            continue;
        try {
            SetColSize(static_cast<int>(column), ConfigurationManager::ReadLong(m_name, ColumnKey(column)));
        } catch (const ConfigurationManager::InvalidFormat&) {
            // An edited file's stray text keeps the preset width; logged when raised.
        }
    }
    FitColumnsToTexts();
    // Sent before the control hides: it goes once the grid is done with it.
    Bind(wxEVT_GRID_EDITOR_HIDDEN, [this](wxGridEvent& event) {
        CallAfter(&Grid::DropHiddenEditControl, event.GetRow(), event.GetCol());
        event.Skip();
    });
}

void Grid::DropHiddenEditControl(int row, int column)
{
    if (IsCellEditControlShown() || row < 0 || column < 0 || row >= GetNumberRows() || column >= GetNumberCols())
        return;
    wxGridCellEditor* editor = GetCellEditor(row, column);
    if (editor->IsCreated() && !editor->GetControl()->IsShown())
        editor->Destroy();
    editor->DecRef();
}

void Grid::FitColumnsToTexts()
{
    for (int column = 0; column < GetNumberCols(); ++column)
        FitColumnToTexts(column);
}

void Grid::FitColumnToTexts(int column)
{
    const int width = GetColSize(column);
    // The toolkit's measure of the header and the cells, margins included.
    AutoSizeColumn(column, false);
    if (GetColSize(column) < width)
        SetColSize(column, width);
    InvalidateBestSize();
}

Grid::~Grid()
{
    try {
        for (uint32_t column = 0; column < m_columnCount; ++column)
            ConfigurationManager::WriteLong(m_name, ColumnKey(column), GetColSize(static_cast<int>(column)));
    } catch (const MyException&) {
        // Logged when raised; the widths are simply not remembered.
    }
}

MyString Grid::ColumnKey(uint32_t column)
{
    return MyString("column_%d_size", static_cast<int>(column));
}

}  // namespace ConfigurableWindow
