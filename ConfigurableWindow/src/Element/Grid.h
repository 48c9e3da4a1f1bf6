#pragma once

#include <cstdint>

#include <wx/grid.h>

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// The read-only table of the program's dialogs: the toolkit grid with one fixed look that
// remembers its column widths in the current configuration file, section `name`, keys
// "column_%d_size". Stored widths win over the preset ones. Its scroll bars show while rows or
// columns lie past its border. A cell's edit control lives only while it is shown: GTK's
// toolkit layer moves every child of the cells' window when they scroll, hidden ones too, and
// a hidden widget given a place is a toolkit critical. GUI thread only; the configuration
// file's errors pass on from the constructor (the destructor logs them).
class Grid : public wxGrid {
public:
    // One column per label; `columnWidths` presets the first columns' widths (extra ones are
    // ignored); a row-label width of 0 hides the row labels.
    Grid(wxWindow* parent, const MyArray<MyString>& columnLabels, const MyString& name, uint32_t rowLabelWidth,
         const MyArray<int32_t>& columnWidths);
    // Stores the widths.
    ~Grid() override;

    static MyString ColumnKey(uint32_t column);

    // Widens every column that is narrower than its header or one of its cells' texts (never
    // narrows one). The constructor fits the headers; a dialog calls it after filling the grid.
    void FitColumnsToTexts();
    // The same for one column.
    void FitColumnToTexts(int column);

private:
    // Once the edit of (`row`, `column`) has ended, its editor's hidden control is destroyed;
    // the grid makes a new one at the next edit.
    void DropHiddenEditControl(int row, int column);

    uint32_t m_columnCount;
    MyString m_name;
};

}  // namespace ConfigurableWindow
