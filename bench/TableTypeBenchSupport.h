#pragma once

// What the configuration benchmarks share to store table types through the facades.
#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"

// Stores the table type row of `table` named `name`, with `readOnly` read-only and `writable`
// writable sub-tables in each of its four banks.
inline void StoreTableType(ConfigurableWindow::TableId table, const MyString& name, int32_t readOnly, int32_t writable)
{
    ConfigurableWindowTableTypeAccess type;
    type.SetTableId(table);
    type.SetName(name);
    const ConfigurableWindow::SubTableId r = ConfigurableWindow::SubTableId::From(readOnly);
    const ConfigurableWindow::SubTableId w = ConfigurableWindow::SubTableId::From(writable);
    type.SetNbReadOnlyTextTables(r);
    type.SetNbWritableTextTables(w);
    type.SetNbWReadOnlyPhoneticTextTables(r);
    type.SetNbWritablePhoneticTextTables(w);
    type.SetNbReadOnlyTableTables(r);
    type.SetNbWritableTableTables(w);
    type.SetNbReadOnlyBufferTables(r);
    type.SetNbWritableBufferTables(w);
    type.Save(true);
}

// Stores one `Definition` row of `table` for each sub-table from -readOnly to writable - 1;
// `set(row, subTable)` fills the row's entries before it is saved.
template <class Definition, class Set>
void StoreDefinitionRows(ConfigurableWindow::TableId table, int32_t readOnly, int32_t writable, Set set)
{
    for (int32_t subTable = -readOnly; subTable < writable; ++subTable) {
        Definition row;
        row.SetTableId(table);
        row.SetSubTableId(ConfigurableWindow::SubTableId::From(subTable));
        set(row, subTable);
        row.Save(true);
    }
}
