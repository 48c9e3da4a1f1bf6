#pragma once

#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/HistoryKeepingFields.h"
#include "Utilities/DbId.h"

// The TableEntries bank's row as the rest of the program uses it: the facade of a row of
// five links to records (a link is recorded by the linked record's synchronised identity), keeping the history of every entry whose field type asks for it (see
// HistoryKeepingFields).
struct ConfigurableWindowTableDataTableAccessBank : FieldBanks::Table {
    using History = HistoryConfigurableWindowTableDataTableAccess;
    static constexpr const char* kClassName = "ConfigurableWindowTableDataTableAccess";
    static constexpr const char* kBuilderName = "ConfigurableWindowTableDataTableAccess::Builder";
    static uint32_t BuilderId();
    static const MyArray<bool>& Flags(const ConfigurableWindow::TableId& table, const ConfigurableWindow::SubTableId& subTable)
    {
        return HistoryManagerCache::GetTableHistoryFlags(table, subTable);
    }
};

class ConfigurableWindowTableDataTableAccess : public HistoryKeepingFields<ConfigurableWindowTableDataTableAccessBank> {
public:
    // The facade on `row` (or a new row), its managers registered and bound to the row's
    // table and sub-table. Raises as HistoryKeepingFields' constructor says.
    explicit ConfigurableWindowTableDataTableAccess(const DbId& row = DbId(DbId::NEW_ID), bool quiet = false)
        : HistoryKeepingFields<ConfigurableWindowTableDataTableAccessBank>(row, quiet)
    {
    }
    ~ConfigurableWindowTableDataTableAccess() = default;

    // ChangeEntry under the facade's other name.
    void ChangeConfigurableWindowTableDataTable(const DbId& row) { ChangeEntry(row); }
};
