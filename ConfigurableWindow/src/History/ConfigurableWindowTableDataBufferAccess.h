#pragma once

#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/HistoryKeepingFields.h"
#include "Utilities/Buffer.h"

// The BufferEntries bank's row as the rest of the program uses it: the facade of a row of
// one byte buffer, keeping the history of every entry whose field type asks for it (see
// HistoryKeepingFields).
struct ConfigurableWindowTableDataBufferAccessBank : FieldBanks::Buffer {
    using History = HistoryConfigurableWindowTableDataBufferAccess;
    static constexpr const char* kClassName = "ConfigurableWindowTableDataBufferAccess";
    static constexpr const char* kBuilderName = "ConfigurableWindowTableDataBufferAccess::Builder";
    static uint32_t BuilderId();
    static const MyArray<bool>& Flags(const ConfigurableWindow::TableId& table, const ConfigurableWindow::SubTableId& subTable)
    {
        return HistoryManagerCache::GetBufferHistoryFlags(table, subTable);
    }
};

class ConfigurableWindowTableDataBufferAccess : public HistoryKeepingFields<ConfigurableWindowTableDataBufferAccessBank> {
public:
    // The facade on `row` (or a new row), its managers registered and bound to the row's
    // table and sub-table. Raises as HistoryKeepingFields' constructor says.
    explicit ConfigurableWindowTableDataBufferAccess(const DbId& row = DbId(DbId::NEW_ID), bool quiet = false)
        : HistoryKeepingFields<ConfigurableWindowTableDataBufferAccessBank>(row, quiet)
    {
    }
    ~ConfigurableWindowTableDataBufferAccess() = default;

    // ChangeEntry under the facade's other name.
    void ChangeConfigurableWindowTableDataBuffer(const DbId& row) { ChangeEntry(row); }
};
