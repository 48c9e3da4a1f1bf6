#pragma once

#include <cstdint>
#include <vector>

#include <wx/gbsizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseGridSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/ToolkitSizerElement.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSizerElementData_t;
class HtmlGeneratorGeneratedData_t;

// The grid of logical cells `nb_columns` wide, filled row by row in the children's order; each
// child takes a block of its own element record's `nb_rows` by `nb_cols` cells. In the toolkit
// grid a logical cell is two rows high and three columns wide, so that a GUI element's label
// (left of or above the control) and its button get cells of their own: logical (r, c) covers
// toolkit rows 2r and 2r + 1 and columns 3c to 3c + 2. A flexible logical column c stretches
// toolkit column 3c + 1, a flexible row r toolkit row 2r + 1.
class GridBagSizer : public ToolkitSizerElement<GridBagSizer, wxGridBagSizer, VersionedGridSizer<11>> {
public:
    static constexpr const char* kDefaultName = "Positionneur Grid-Bag";
    static constexpr bool kLoadsWithoutWindow = false;

    // The placement that the layout and the description share: a cursor that moves row by row
    // over an occupancy grid `nb_columns` wide (at least 1). Each block starts at the cursor,
    // is cut at the grid's right edge and before the first taken cell of its starting row (the
    // rows below are free whenever that row is, since the cursor moves in row order), and the
    // cursor then moves to the next free cell.
    class CellPlacement {
    public:
        struct Block_t {
            uint32_t row;
            uint32_t column;
            uint32_t rows;
            uint32_t columns;
        };

        explicit CellPlacement(int32_t nbColumns);

        // A count of 0 is taken as 1.
        Block_t Place(uint32_t rowsWanted, uint32_t columnsWanted);

    private:
        bool Taken(uint32_t row, uint32_t column) const { return cells[row * nb_columns + column] != 0; }

        uint32_t nb_columns;
        uint32_t nb_grid_rows = 0;
        std::vector<uint8_t> cells;
        uint32_t row = 0;
        uint32_t column = 0;
    };

    // Appends the sizer's JSON object (children described through the registry, each into a
    // record of its own, in display order; "not-supported-GridBagSizer" for a child without
    // generator, which takes no cell) and an HTML table with one cell per label, control and
    // button, placed as the layout places them.
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    GridBagSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                 SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                 const DbId& windowEntry);

    // Detaches every item and the growable rows and columns the last call applied, places the
    // children again (a child with neither window nor sizer takes no cell), raises `nb_rows` to
    // one more than the highest starting row, then makes the flexible rows and columns that the
    // toolkit grid has growable.
    void ReconfigureSizer(bool layout) override;
    wxFlexGridSizer* GetGridSizer() override { return this; }

private:
    void AddPlaced(Elt* record, const CellPlacement::Block_t& block);
};

}  // namespace ConfigurableWindow
