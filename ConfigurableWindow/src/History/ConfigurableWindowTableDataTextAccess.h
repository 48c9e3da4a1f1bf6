#pragma once

#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryKeepingFields.h"
#include "Utilities/MyString.h"

// The TextEntries bank's row as the rest of the program uses it: the facade of a row of
// ten texts, keeping the history of every entry whose field type asks for it (see
// HistoryKeepingFields).
struct ConfigurableWindowTableDataTextAccessBank : FieldBanks::Text {
    using History = HistoryConfigurableWindowTableDataTextAccess;
    static constexpr const char* kClassName = "ConfigurableWindowTableDataTextAccess";
    static constexpr const char* kBuilderName = "ConfigurableWindowTableDataTextAccess::Builder";
    static uint32_t BuilderId();
    static const MyArray<bool>& Flags(const ConfigurableWindow::TableId& table, const ConfigurableWindow::SubTableId& subTable)
    {
        return HistoryManagerCache::GetTextHistoryFlags(table, subTable);
    }
};

class ConfigurableWindowTableDataTextAccess : public HistoryKeepingFields<ConfigurableWindowTableDataTextAccessBank> {
public:
    // The facade on `row` (or a new row), its managers registered and bound to the row's
    // table and sub-table. Raises as HistoryKeepingFields' constructor says.
    explicit ConfigurableWindowTableDataTextAccess(const DbId& row = DbId(DbId::NEW_ID), bool quiet = false)
        : HistoryKeepingFields<ConfigurableWindowTableDataTextAccessBank>(row, quiet)
    {
    }
    ~ConfigurableWindowTableDataTextAccess() = default;

    // ChangeEntry under the facade's other name.
    void ChangeConfigurableWindowTableDataText(const DbId& row) { ChangeEntry(row); }
};
