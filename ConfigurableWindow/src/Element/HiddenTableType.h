#pragma once

#include <initializer_list>

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// A component's own table inside the meta-model: a table type with one read-only text
// sub-table (-1) of plain text fields, which the component creates when missing and the
// tables configurator never shows.
//
// Creates the table-type row (display order 1000, name `name`) and the text definition row
// of sub-table -1 with `labels` at indexes 0, 1, ... when no table-type row of `table` exists;
// with more than one (two computers each made it before they synchronised) it creates
// nothing, logs the fact under `className` and goes on, since synchronised data must never
// stop start-up. Then masks `table` in the tables configurator. The facades' errors pass on.
void EnsureHiddenTableType(const TableId& table, const MyString& name, std::initializer_list<const char*> labels,
                           const char* className);

}  // namespace ConfigurableWindow
