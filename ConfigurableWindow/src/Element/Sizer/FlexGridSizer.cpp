/*
 * Lays out children in a wxFlexGridSizer by add order, where a logical column may take up to three
 * toolkit columns. ReconfigureSizer rebuilds the grid from scratch: a first pass finds which
 * columns need label and button cells, a second adds the cells, and the stretching rows and
 * columns are applied last. These steps depend on each other, since the column starts come from
 * the first pass and the row checks need the items in place. The two child hooks keep the stored
 * flexible rows in step with changes to the child list.
 */
#include "ConfigurableWindow/src/Element/Sizer/FlexGridSizer.h"

#include <vector>

#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"

namespace ConfigurableWindow {

// The toolkit grid starts with one column and no gaps; ReconfigureSizer sets the real column
// count.
FlexGridSizer::FlexGridSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                             SizerElement* parent, const DbId& id, SizerType type, bool unused,
                             const Buffer& configuration, const DbId& windowEntry)
    : ToolkitSizerElement(window, configurator, parentWindow, parent, id, type, configuration, windowEntry, 1, 0, 0)
{
    (void)unused;
}

void FlexGridSizer::OnChildMovedUp(uint32_t index)
{
    // With one column a child's index is also its row number, so the marks can follow it. With
    // three columns child 4 sits in row 1 beside others, and its index says nothing about which
    // mark to move.
    if (grid_configuration.nb_columns <= 1)
        SwapPlaces(grid_configuration.flexible_rows, index);
}

void FlexGridSizer::OnChildRemoved(uint32_t index)
{
    if (grid_configuration.nb_columns <= 1)
        DropPlace(grid_configuration.flexible_rows, grid_configuration.flexible_rows_prop, index);
}

void FlexGridSizer::ReconfigureSizer(bool layout)
{
    wxFlexGridSizer& grid = *this;
    // Every item must leave the grid before it is added again, since wxWidgets does not accept a
    // window that a sizer still holds.
    ReconfigureNestedAndDetachAll(grid);
    // The applied lists hold toolkit indices here, hence a scale of 1 and an offset of 0 for
    // columns and rows alike.
    UndoGrowables(1, 0, 1, 0);

    Configuration_t& config = grid_configuration;
    // A stored count of 0 is taken as one column.
    const uint32_t columns = config.nb_columns > 0 ? static_cast<uint32_t>(config.nb_columns) : 1u;
    // One child with a left label or a button is enough to give its whole logical column the extra
    // toolkit column.
    std::vector<bool> hasLabel(columns, false);
    std::vector<bool> hasButton(columns, false);
    for (uint32_t i = 0; i < children.GetSize(); ++i) {
        Elt* record = children.GetElement(i);
        if (record->is_sizer)
            continue;
        GuiElement* gui = static_cast<Gui*>(record)->element;
        const uint32_t c = i % columns;
        if (wxWindow* label = gui->GetLabelPtr()) {
            label->Show(gui->GetLabelPosition() != NO_LABEL);
            // A label above its control shares the control's cell.
            if (gui->GetLabelPosition() == LABEL_LEFT)
                hasLabel[c] = true;
        }
        if (gui->GetButtonPtr() != nullptr)
            hasButton[c] = true;
    }
    // With two logical columns, the first having labels and buttons and the second neither, the
    // starts are 0 and 3 and the total is 4.
    std::vector<int> start(columns, 0);
    int s = 0;
    for (uint32_t c = 0; c < columns; ++c) {
        start[c] = s;
        s += 1 + (hasLabel[c] ? 1 : 0) + (hasButton[c] ? 1 : 0);
    }
    grid.SetCols(s);

    // Each child must add exactly as many cells as its logical column is wide. One cell more or
    // less would shift every later child.
    for (uint32_t i = 0; i < children.GetSize(); ++i) {
        Elt* record = children.GetElement(i);
        Element* element = record->GetElement();
        const uint32_t c = i % columns;
        GuiElement* gui = record->is_sizer ? nullptr : static_cast<Gui*>(record)->element;
        wxWindow* own = element->GetWindowPtrForParent();
        wxSizer* sizer = element->GetSizerPtrForParent();
        // A child with neither window nor sizer still fills its cells, with spacers, so that the
        // children after it keep their columns.
        const bool placed = own != nullptr || sizer != nullptr;
        wxWindow* label = gui != nullptr ? gui->GetLabelPtr() : nullptr;
        const LabelPosition_t position = gui != nullptr ? gui->GetLabelPosition() : NO_LABEL;
        // The cell is filled even when this child has no left label, because another child in the
        // column has one.
        if (hasLabel[c]) {
            if (placed && label != nullptr && position == LABEL_LEFT)
                grid.Add(label, 0, wxALL, 0);
            else
                grid.AddSpacer(0);
        }
        const int flags = element->IsExtendable() ? (wxALL | wxEXPAND) : wxALL;
        // The label and the control are joined into one line sizer, so that together they take the
        // single control cell.
        if (own != nullptr && label != nullptr && position == LABEL_ABOVE)
            grid.Add(MakeLabelLine(wxVERTICAL, label, own, element->IsExtendable(), element->IsExtendable(), 0), 1,
                     flags, 0);
        else if (own != nullptr)
            grid.Add(own, 1, flags, 0);
        else if (sizer != nullptr)
            grid.Add(sizer, 1, flags, 0);
        else
            grid.AddSpacer(0);
        wxWindow* button = gui != nullptr ? gui->GetButtonPtr() : nullptr;
        // A button that is added here was also seen in the first pass, so its cell is already part
        // of the column's width.
        if (placed && button != nullptr)
            grid.Add(button, 0, wxALL, 0);
        else if (hasButton[c])
            grid.AddSpacer(0);
        // The stored count is only ever raised here; a grid that shrinks keeps the higher value.
        if (grid.GetEffectiveRowsCount() > config.nb_rows)
            config.nb_rows = grid.GetEffectiveRowsCount();
    }

    for (uint32_t k = 0; k < config.flexible_columns.GetSize(); ++k) {
        const int32_t c = config.flexible_columns.GetElement(k);
        if (c < 0 || static_cast<uint32_t>(c) >= columns)
            continue;
        // Stretches the control cell rather than the label. In the example with starts 0 and 3,
        // logical column 0 gives toolkit column 1 and logical column 1 gives 3.
        const int t = start[c] + (hasLabel[c] ? 1 : 0);
        // The growable test also drops a column listed twice. The proportion is read at the same
        // `k`, so the two lists must stay parallel.
        if (t < grid.GetCols() && !grid.IsColGrowable(static_cast<size_t>(t))) {
            grid.AddGrowableCol(static_cast<size_t>(t), config.flexible_columns_prop.GetElement(k));
            applied_growable_cols.AddElement(static_cast<uint32_t>(t));
        }
    }
    // The grid has a column count and no row count (GetRows() is 0): the rows are checked
    // against the count its items give it.
    for (uint32_t k = 0; k < config.flexible_rows.GetSize(); ++k) {
        const int32_t r = config.flexible_rows.GetElement(k);
        // A logical row is exactly one toolkit row, so the stored index needs no conversion.
        if (r >= 0 && r < grid.GetEffectiveRowsCount() && !grid.IsRowGrowable(static_cast<size_t>(r))) {
            grid.AddGrowableRow(static_cast<size_t>(r), config.flexible_rows_prop.GetElement(k));
            applied_growable_rows.AddElement(static_cast<uint32_t>(r));
        }
    }
    if (layout)
        grid.Layout();
}

void FlexGridSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    DescribeAsNotSupported(data, generated, "FlexGridSizer");
}

}  // namespace ConfigurableWindow
