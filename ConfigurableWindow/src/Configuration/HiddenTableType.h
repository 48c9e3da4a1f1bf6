#pragma once

#include <initializer_list>

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// A component's own table inside the meta-model: a table type with one read-only text
// sub-table (-1) of plain text fields, created by the component when missing and kept from the
// designer's view by the component.

// Creates the table-type row (display order 1000, name `name`, one read-only text sub-table)
// and the text definition row of sub-table -1 with `labels` at indexes 0, 1, ..., all of the
// plain text field type, their used flags set to `used`, in one transaction (the caller's when
// it is inside one; otherwise its own, rolled back when a save fails). The facades' errors pass on.
void CreateHiddenTableType(const TableId& table, const MyString& name, std::initializer_list<const char*> labels,
                           bool used = false);

// CreateHiddenTableType when no table-type row of `table` exists. With more than one (two
// computers each made it before they synchronised) it creates nothing and logs the fact
// under `className`: synchronised data must never stop start-up.
void EnsureHiddenTableType(const TableId& table, const MyString& name, std::initializer_list<const char*> labels,
                           const char* className);

}  // namespace ConfigurableWindow
