#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"

namespace ConfigurableWindow {

// Application packages. So far only the special tables: tables of the meta-model that
// components keep for themselves (parameters, for instance) and whose record rows the packer
// of a new application deletes, with those of all user tables. GUI thread only.
class Package {
public:
    // Adds `table` to the special tables; adding it twice has no effect.
    static void AddSpecialTableToFilteredTable(const TableId& table);
    // The special tables, in the order they were added.
    static MyArray<TableId> GetSpecialFilteredTables();
};

}  // namespace ConfigurableWindow
