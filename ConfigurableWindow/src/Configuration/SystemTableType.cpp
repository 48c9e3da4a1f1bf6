/*
 * Fills and saves a single table-type row that declares one read-only text sub-table and no other
 * storage. Unlike CreateHiddenTableType it writes no text definition row and opens no transaction,
 * so field labels and any grouping with other saves are the caller's business.
 */
#include "ConfigurableWindow/src/Configuration/SystemTableType.h"

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "Utilities/Int32.h"

namespace ConfigurableWindow {

void StoreSystemTableType(const TableId& table, const MyString& name)
{
    ConfigurableWindowTableTypeAccess type;
    type.SetDisplayOrder(Int32(1000));
    type.SetName(name);
    type.SetTableId(table);
    type.SetNbReadOnlyTextTables(SubTableId::From(1));
    type.SetNbReadOnlyBufferTables(SubTableId::Zero());
    type.SetNbReadOnlyTableTables(SubTableId::Zero());
    type.SetNbWReadOnlyPhoneticTextTables(SubTableId::Zero());
    type.SetNbWritableBufferTables(SubTableId::Zero());
    type.SetNbWritablePhoneticTextTables(SubTableId::Zero());
    type.SetNbWritableTableTables(SubTableId::Zero());
    type.SetNbWritableTextTables(SubTableId::Zero());
    type.Save(true);
}

}  // namespace ConfigurableWindow
