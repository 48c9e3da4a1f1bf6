#pragma once

#include <wx/sizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BaseGridSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/ToolkitSizerElement.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSizerElementData_t;
class HtmlGeneratorGeneratedData_t;

// The plain grid: the children fill it in their order, `nb_columns` to a row, one per logical
// column; their own `nb_rows` and `nb_cols` play no part. A logical column is one to three
// toolkit columns: a label column when one of its GUI elements shows its label, the control
// column, and a button column when one of them has a button. The toolkit places items by add
// order, so every child adds every cell of its column (empty ones as spacers).
class FlexGridSizer : public ToolkitSizerElement<FlexGridSizer, wxFlexGridSizer, VersionedGridSizer<0xEF36>> {
public:
    static constexpr const char* kDefaultName = "Positionneur Flex-Grid";
    static constexpr bool kLoadsWithoutWindow = false;

    // Not described: always the not-supported entry, children not visited.
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    FlexGridSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                  SizerElement* parent, const DbId& id, SizerType type, bool unused, const Buffer& configuration,
                  const DbId& windowEntry);

    // Detaches every item and undoes the growable rows and columns the last call applied, sets
    // the column count from the columns' label and button flags, adds each child's cells, raises
    // `nb_rows` to the grid's row count, then makes the control column of each flexible column
    // and each flexible row the grid has growable.
    void ReconfigureSizer(bool layout) override;
    wxFlexGridSizer* GetGridSizer() override { return this; }

protected:
    // In one column each child is a row of its own, and its "Rangee N : extensible" goes with
    // it; in more, a row holds several children and keeps its marks.
    void OnChildMovedUp(uint32_t index) override;
    void OnChildRemoved(uint32_t index) override;
};

}  // namespace ConfigurableWindow
