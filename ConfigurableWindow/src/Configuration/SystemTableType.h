#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// Stores the table type of a system table that keeps its values in one read-only text
// sub-table (-1): display order 1000, every other sub-table count 0. The caller checks that
// the table has no type yet; the facade's errors pass.
void StoreSystemTableType(const TableId& table, const MyString& name);

}  // namespace ConfigurableWindow
