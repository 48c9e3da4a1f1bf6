#pragma once

#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// The tables and relations diagram. This layer holds only its class-wide set of masked tables
// (tables that the diagram never shows: internal tables of components such as the icon
// manager, the embedded configuration, the configurable sets and the stored Lua scripts);
// the dialog itself is registered from above.
//
// The set lives in memory only, exists from the first use on (so components may add to it in
// any start order) and is emptied at exit. Its operations may be called from any thread.
class TablesConfigurator {
public:
    // The diagram's entry point: modal, returns once it is closed. Shows nothing until the
    // design dialogs are registered (DesignDialogs).
    static void Edit(wxWindow* parent);

    // Adds the table; a table already in the set stays once.
    static void AppendToMaskedTables(const TableId& table);
    // Removes the table; a table not in the set changes nothing.
    static void RemoveFromMaskedTables(const TableId& table);
    static bool IsMaskedTable(const TableId& table);

    // The start-up call of this layer: points the configurable sets' mask hook at
    // AppendToMaskedTables and masks the configurable sets' storage table at once, so that it
    // is masked whether the configurable sets were built before this call or after. The shell
    // makes it before the first configurable set; tests make it in their set-up. Idempotent.
    static void InstallMaskedTablesHook();

    TablesConfigurator() = delete;
};

}  // namespace ConfigurableWindow
