/*
 * Keeps one process-wide set of table ids behind a mutex. The add, remove and query calls fetch
 * the same function-local object and hold its lock to their end, so a membership test and the
 * change after it are one step. The install call feeds the set from the configurable sets through
 * a plain function pointer.
 */
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"

#include <mutex>

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "Utilities/MyHashTable.h"

namespace ConfigurableWindow {

namespace {

using MaskedTables_t = MyHashTable<TableId, bool, &TableId::HashFunction>;

// Built on first use, so a component that masks its table from its own start-up finds the set
// whatever the order of static initialisation.
struct MaskedTables {
    std::mutex lock;
    MaskedTables_t tables{79, 1.0f};
};

MaskedTables& GetMaskedTables()
{
    // C++ runs this initialisation once even when several threads arrive together, which the mutex
    // inside the object could not ensure.
    static MaskedTables masked;
    return masked;
}

}  // namespace

void TablesConfigurator::AppendToMaskedTables(const TableId& table)
{
    MaskedTables& masked = GetMaskedTables();
    std::lock_guard<std::mutex> guard(masked.lock);
    if (!masked.tables.Exists(table))
        masked.tables.Insert(table, true);
}

void TablesConfigurator::RemoveFromMaskedTables(const TableId& table)
{
    MaskedTables& masked = GetMaskedTables();
    std::lock_guard<std::mutex> guard(masked.lock);
    if (masked.tables.Exists(table))
        masked.tables.Remove(table);
}

bool TablesConfigurator::IsMaskedTable(const TableId& table)
{
    MaskedTables& masked = GetMaskedTables();
    std::lock_guard<std::mutex> guard(masked.lock);
    return masked.tables.Exists(table);
}

void TablesConfigurator::InstallMaskedTablesHook()
{
    ConfigurableSet::SetMaskTableHook(&TablesConfigurator::AppendToMaskedTables);
    AppendToMaskedTables(ConfigurableSet::TABLE_ID);
}

}  // namespace ConfigurableWindow
