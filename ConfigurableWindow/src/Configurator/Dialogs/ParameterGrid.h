#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "Utilities/MyArray.h"

class wxGrid;

namespace ConfigurableWindow {
class SelectedEntryWindow;
}

namespace ConfigurableWindow::ParameterGrid {

// What a value cell's renderer was made for: the row's kind and the details that decide
// whether a later row of the same kind can keep it.
struct CellKind_t {
    uint32_t kind = ViewConfigurator::PARAMETER_TEXT;
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t requestedIconSize = 0;
    TableId stringTable = Configuration::INVALID_TABLE_ID;
    MyArray<FieldSelector::AdditionalTableInfo_t> additionalTables;
    // Field lists: whether the editor lets names be edited.
    bool names = false;
    // Scripts: the editor's default script and the context it runs the script in.
    MyString defaultScript;
    // Compared as identities only.
    const void* luaWindow = nullptr;
    const void* luaElement = nullptr;
    const void* luaFurtherWindow = nullptr;
};

// The kind a row of `entry` is shown as: a kind outside the known ones is a text.
uint32_t ShownKind(const ViewConfigurator::ParameterEntry_t& entry);
// The details of `entry` a cell keeps.
CellKind_t KindFor(const ViewConfigurator::ParameterEntry_t& entry);
// Whether a value cell made for `current` needs a new renderer and editor to show `entry`:
// always for choices and custom rows, whose lists and callbacks may have changed; for the
// other kinds when the kind differs or (numbers) the range, (icons) the requested size,
// (configurable strings) the string's tables, (field lists) the names flag or (scripts) the
// default script or the script's context differ: an editor kept from another element would run
// the script on that element, which may be gone.
bool NeedsNewCell(const CellKind_t& current, const ViewConfigurator::ParameterEntry_t& entry);

// Brings `grid` (two columns: name, value) to `rows`: surplus rows deleted, missing ones
// appended, value cells given a renderer and editor of their kind when theirs does not fit.
// The kinds from one field to Lua script get the chooser cells on `window` (which must outlive
// the grid's cells); without a window they are shown as read-only texts.
void Show(wxGrid& grid, const MyArray<ViewConfigurator::ParameterEntry_t>& rows, SelectedEntryWindow* window);
// The kind of the value cell of `row` as its renderer says; text when it says nothing.
uint32_t KindOf(wxGrid& grid, int row);
// Turns the value cell of `row` into the value of its kind; false when the text is not one (a
// number or icon that is not a whole number). Raises what the readers of the field-list and
// configurable-string texts raise for a damaged text.
bool ValueOf(wxGrid& grid, int row, ViewConfigurator::ParameterValue_t& value);

}  // namespace ConfigurableWindow::ParameterGrid
