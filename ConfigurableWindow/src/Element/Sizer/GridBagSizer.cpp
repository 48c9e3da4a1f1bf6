/*
 * Places children as blocks of logical cells and maps each block onto a finer toolkit grid of two
 * rows and three columns per cell. CellPlacement decides the blocks for both the live layout and
 * the HTML description, so a change to it alters both. ReconfigureSizer empties the grid, places
 * each child, hands its block to AddPlaced and then marks the growable lines. HtmlGenerator
 * follows a similar path from stored rows, collecting the table cells in a callback while
 * DescribeChildren writes the JSON.
 */
#include "ConfigurableWindow/src/Element/Sizer/GridBagSizer.h"

#include <algorithm>

#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

namespace {

// The values written with "%d" and separated by ",".
MyString Joined(const MyArray<int32_t>& values, int32_t scale = 1, int32_t offset = 0)
{
    // Each value is scaled and then shifted: 0 and 2 with scale 3 and offset 1 give "1,7".
    MyString text;
    for (uint32_t i = 0; i < values.GetSize(); ++i)
        text.Append(i > 0 ? ",%d" : "%d", scale * values.GetElement(i) + offset);
    return text;
}

}  // namespace

// --- placement --------------------------------------------------------------------------------

GridBagSizer::CellPlacement::CellPlacement(int32_t nbColumns)
    : nb_columns(nbColumns > 0 ? static_cast<uint32_t>(nbColumns) : 1u)
{
}

// In a grid 3 wide, a first block of 2 rows by 2 columns lands at (0, 0) and the cursor moves to
// (0, 2). A request for 3 columns is then cut to 1 there, and the cursor skips the taken cells of
// row 1 and stops at (1, 2).
GridBagSizer::CellPlacement::Block_t GridBagSizer::CellPlacement::Place(uint32_t rowsWanted, uint32_t columnsWanted)
{
    const uint32_t rs = rowsWanted == 0 ? 1 : rowsWanted;
    // Rows are added whole and the width never changes, so existing marks keep their index and new
    // cells start free.
    if (nb_grid_rows < row + rs) {
        cells.resize(static_cast<size_t>(row + rs) * nb_columns, 0);
        nb_grid_rows = row + rs;
    }
    // The cursor column is always below `nb_columns`, so the difference is at least 1 and no block
    // ends up empty.
    uint32_t cs = std::min(columnsWanted == 0 ? 1 : columnsWanted, nb_columns - column);
    // A taller block from an earlier row may stand in the way. If it holds column 1 and the cursor
    // is at column 0, a request for 3 columns is cut to 1.
    for (uint32_t k = column + 1; k < column + cs; ++k) {
        if (Taken(row, k)) {
            cs = k - column;
            break;
        }
    }
    for (uint32_t r = row; r < row + rs; ++r)
        std::fill_n(cells.begin() + static_cast<ptrdiff_t>(r * nb_columns + column), cs, uint8_t{1});
    const Block_t block{row, column, rs, cs};
    // Leaves the cursor on a free cell or at column 0 of the first row that does not exist yet,
    // which the next call then creates. Place relies on this and does not test its starting cell.
    while (row < nb_grid_rows && Taken(row, column)) {
        if (++column == nb_columns) {
            column = 0;
            ++row;
        }
    }
    return block;
}

// --- the element ------------------------------------------------------------------------------

GridBagSizer::GridBagSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                           SizerElement* parent, const DbId& id, SizerType type, bool unused,
                           const Buffer& configuration, const DbId& windowEntry)
    : ToolkitSizerElement(window, configurator, parentWindow, parent, id, type, configuration, windowEntry, 0, 0)
{
    (void)unused;
}

void GridBagSizer::ReconfigureSizer(bool layout)
{
    wxGridBagSizer& grid = *this;
    ReconfigureNestedAndDetachAll(grid);
    // The applied lists hold logical indices, so the scales and offsets must match the 3c + 1 and
    // 2r + 1 used below.
    UndoGrowables(3, 1, 2, 1);

    Configuration_t& config = grid_configuration;
    CellPlacement placement(config.nb_columns);
    for (uint32_t i = 0; i < children.GetSize(); ++i) {
        Elt* record = children.GetElement(i);
        Element* element = record->GetElement();
        // A skipped child leaves no gap: the next one takes the cell it would have had. AddPlaced
        // also relies on this test, as it needs a window or a sizer to add.
        if (element->GetWindowPtrForParent() == nullptr && element->GetSizerPtrForParent() == nullptr)
            continue;
        const CellPlacement::Block_t block = placement.Place(element->GetNbRows(), element->GetNbCols());
        AddPlaced(record, block);
        // Raises the stored count but never lowers it.
        if (static_cast<int64_t>(block.row) >= config.nb_rows)
            config.nb_rows = static_cast<int32_t>(block.row + 1);
    }

    // Only what the toolkit grid has is made growable, and only that is undone next time.
    for (uint32_t k = 0; k < config.flexible_columns.GetSize(); ++k) {
        // Has to follow the placement, because wxGridBagSizer extends its row and column counts as
        // items are added.
        const int32_t c = config.flexible_columns.GetElement(k);
        // Logical column 1 stretches toolkit column 4, between its label column 3 and its button
        // column 5. The 64-bit arithmetic keeps a large stored index from overflowing before the
        // range check.
        const int64_t column = 3 * static_cast<int64_t>(c) + 1;
        if (c >= 0 && column < grid.GetCols() && !grid.IsColGrowable(static_cast<size_t>(column))) {
            grid.AddGrowableCol(static_cast<size_t>(column), config.flexible_columns_prop.GetElement(k));
            applied_growable_cols.AddElement(static_cast<uint32_t>(c));
        }
    }
    for (uint32_t k = 0; k < config.flexible_rows.GetSize(); ++k) {
        const int32_t r = config.flexible_rows.GetElement(k);
        // The lower of the two toolkit rows stretches, so a label above its control, which sits in
        // the upper one, does not take the extra height.
        const int64_t toolkitRow = 2 * static_cast<int64_t>(r) + 1;
        if (r >= 0 && toolkitRow < grid.GetRows() && !grid.IsRowGrowable(static_cast<size_t>(toolkitRow))) {
            grid.AddGrowableRow(static_cast<size_t>(toolkitRow), config.flexible_rows_prop.GetElement(k));
            applied_growable_rows.AddElement(static_cast<uint32_t>(r));
        }
    }
    if (layout)
        grid.Layout();
}

// Splits one logical block into label, control and button cells. The pieces must not overlap,
// since wxGridBagSizer refuses an item that intersects another.
void GridBagSizer::AddPlaced(Elt* record, const CellPlacement::Block_t& block)
{
    wxGridBagSizer& grid = *this;
    Element* element = record->GetElement();
    const int flags = element->IsExtendable() ? (wxALL | wxEXPAND) : wxALL;
    const int border = static_cast<int>(element->GetMargin());
    const int r = static_cast<int>(block.row);
    const int c = static_cast<int>(block.column);
    const int rs = static_cast<int>(block.rows);
    const int cs = static_cast<int>(block.columns);
    // Labels and buttons go through here too, so they get the same margin and expand flags as
    // their control.
    auto add = [&](wxWindow* window, int row, int column, int rows, int columns) {
        grid.Add(window, wxGBPosition(row, column), wxGBSpan(rows, columns), flags, border);
    };
    auto addControl = [&](int row, int column, int rows, int columns) {
        if (wxWindow* own = element->GetWindowPtrForParent())
            add(own, row, column, rows, columns);
        else
            grid.Add(element->GetSizerPtrForParent(), wxGBPosition(row, column), wxGBSpan(rows, columns), flags, border);
    };
    if (record->is_sizer) {
        // A nested sizer has no label or button of its own to place, so it takes the whole block.
        addControl(2 * r, 3 * c, 2 * rs, 3 * cs);
        return;
    }
    GuiElement* gui = static_cast<Gui*>(record)->element;
    wxWindow* label = gui->GetLabelPtr();
    wxWindow* button = gui->GetButtonPtr();
    const LabelPosition_t position = gui->GetLabelPosition();
    if (label == nullptr || position == NO_LABEL) {
        // The label is not added to the grid in this case, so it has to be hidden or it would stay
        // visible outside the layout.
        if (label != nullptr)
            label->Hide();
        // The button takes the last toolkit column of the block. For c = 1 and cs = 2 the block
        // covers columns 3 to 8, with the control in 3 to 7 and the button in 8.
        addControl(2 * r, 3 * c, 2 * rs, 3 * cs - (button != nullptr ? 1 : 0));
        if (button != nullptr)
            add(button, 2 * r, 3 * (c + cs) - 1, 1, 1);
        return;
    }
    label->Show(true);
    // The label and button share the top toolkit row and the control gets all the rows below, so a
    // block one cell high leaves it one toolkit row.
    if (position == LABEL_ABOVE) {
        add(label, 2 * r, 3 * c, 1, button != nullptr ? 2 : 3);
        if (button != nullptr)
            add(button, 2 * r, 3 * c + 2, 1, 1);
        addControl(2 * r + 1, 3 * c, 2 * rs - 1, 3 * cs);
        return;
    }
    add(label, 2 * r, 3 * c, 1, 1);
    // For c = 0 and cs = 2 with a button, the label is in column 0, the control in 1 to 4 and the
    // button in 5.
    addControl(2 * r, 3 * c + 1, 2 * rs, 3 * cs - (button != nullptr ? 2 : 1));
    if (button != nullptr)
        add(button, 2 * r, 3 * (c + cs) - 1, 1, 1);
}

// --- description ------------------------------------------------------------------------------

void GridBagSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    const Configuration_t record = GetConfiguration(data.configuration, CONFIGURATION_VERSION);
    // Leaves the children array open; DescribeChildren fills it and the closing brackets follow
    // afterwards.
    generated.json.Append(
        "{\"type\":\"grid-bag-sizer\",\"element\":%s,\"config\":{\"nb_columns\":%d,\"nb_rows\":%d,\"flexible_rows\":%s,"
        "\"flexible_columns\":%s,\"flexible_rows_prop\":%s,\"flexible_columns_prop\":%s},\"children\":[",
        HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString(), record.nb_columns,
        record.nb_rows, HtmlGeneratorGeneratedData_t::ConvertToJson(record.flexible_rows).GetCString(),
        HtmlGeneratorGeneratedData_t::ConvertToJson(record.flexible_columns).GetCString(),
        HtmlGeneratorGeneratedData_t::ConvertToJson(record.flexible_rows_prop).GetCString(),
        HtmlGeneratorGeneratedData_t::ConvertToJson(record.flexible_columns_prop).GetCString());

    // A stored count of 0 or less is placed as one column, while the JSON above reports it as
    // stored.
    CellPlacement placement(record.nb_columns);
    // The cells are collected apart because the opening table markup needs the highest row and
    // column, known only after the last child.
    MyString body;
    uint32_t emittedRow = 0;
    uint32_t emittedColumn = 0;
    uint32_t highestRow = 0;
    uint32_t highestColumn = 0;
    // Each child is described into its own record, since its HTML has to go inside a cell built
    // here from its block.
    DescribeChildren(data, generated, "GridBagSizer", true, [&](const HtmlGeneratorGeneratedData_t& child) {
        const CellPlacement::Block_t block =
            placement.Place(child.elementConfiguration.nb_rows, child.elementConfiguration.nb_cols);
        const int32_t r = static_cast<int32_t>(block.row);
        // Writes one row break per logical row passed, so a row in which no block starts still
        // gets its own table row.
        if (emittedRow < block.row) {
            for (uint32_t n = emittedRow; n < block.row; ++n)
                body << "</tr><tr>";
            emittedRow = block.row;
            emittedColumn = 0;
        }
        // Columns between the last cell written and this block are filled, each with an empty cell
        // three toolkit columns wide.
        for (uint32_t k = emittedColumn; k < block.column; ++k)
            body.Append("<td col_id='%d' row_id='%d' colspan='3' rowspan='1'></td>", static_cast<int32_t>(3 * k), r);
        emittedColumn = block.column;
        const int32_t x = static_cast<int32_t>(3 * block.column);
        const int32_t a = child.hasLabel ? 1 : 0;
        const int32_t b = child.hasLabelAfter ? 1 : 0;
        // The control gets what the labels leave. A block of 2 columns with only a leading label
        // has width 5, with the label at `x` and the control at `x` + 1.
        const int32_t w = static_cast<int32_t>(3 * block.columns) - a - b;
        const int32_t f = child.elementConfiguration.extendable ? 1 : 0;
        if (a == 1)
            body.Append("<td col_id='%d' row_id='%d' colspan='1' rowspan='1'>%s</td>", x, r, child.labelHtml.GetCString());
        body.Append("<td col_id='%d' row_id='%d' colspan='%d' rowspan='%d' expand_h='%d' expand_v='%d'>%s</td>", x + a,
                    r, w, static_cast<int32_t>(block.rows), f, f, child.html.GetCString());
        if (b == 1) {
            body.Append("<td col_id='%d' row_id='%d' colspan='1' rowspan='1'>%s</td>", x + a + w, r,
                        child.labelAfterHtml.GetCString());
        }
        emittedColumn += block.columns;
        // Tracks where blocks end, not where they start, so tall and wide blocks count in full.
        highestRow = std::max(highestRow, block.row + block.rows - 1);
        highestColumn = std::max(highestColumn, block.column + block.columns - 1);
    });
    generated.json << "]}";

    // Columns are given in toolkit units and rows in logical ones, as the table has one row per
    // logical row; hence only the growable columns are converted. With no child placed this
    // reports 3 columns and 1 row.
    generated.html.Append("<div class='flexgrid' style='height:100%%;width:100%%' nb_cols='%d' nb_rows='%d' "
                          "growable_cols='%s' growable_rows='%s' cols_proportions='%s' rows_proportions='%s'><table "
                          "class='grid_bag_sizer'><tr>\n",
                          static_cast<int32_t>(3 * (highestColumn + 1)), static_cast<int32_t>(highestRow + 1),
                          Joined(record.flexible_columns, 3, 1).GetCString(), Joined(record.flexible_rows).GetCString(),
                          Joined(record.flexible_columns_prop).GetCString(),
                          Joined(record.flexible_rows_prop).GetCString());
    generated.html << body << "</tr></table></div>\n";
}

}  // namespace ConfigurableWindow
