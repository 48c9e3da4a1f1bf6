#include "ConfigurableWindow/src/Plugins/Package.h"

namespace ConfigurableWindow {

namespace {

MyArray<TableId>& SpecialTables()
{
    static MyArray<TableId> tables;
    return tables;
}

}  // namespace

void Package::AddSpecialTableToFilteredTable(const TableId& table)
{
    MyArray<TableId>& tables = SpecialTables();
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        if (tables.GetElement(i) == table)
            return;
    }
    tables.AddElement(table);
}

MyArray<TableId> Package::GetSpecialFilteredTables()
{
    return SpecialTables();
}

}  // namespace ConfigurableWindow
