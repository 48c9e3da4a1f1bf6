#pragma once

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/HistoryKeepingFields.h"
#include "Utilities/Buffer.h"

// The BufferEntries bank's row as the rest of the program uses it: the facade of a row of
// one byte buffer, keeping the history of every entry whose field type asks for it (see
// HistoryKeepingFields).
struct ConfigurableWindowTableDataBufferAccessBank {
    using Facade = ConfigurableWindowTableDataBufferAccessImpl;
    using History = HistoryConfigurableWindowTableDataBufferAccess;
    using Value = Buffer;
    static constexpr uint32_t kEntries = 1;
    static constexpr const char* kClassName = "ConfigurableWindowTableDataBufferAccess";
    static constexpr const char* kBuilderName = "ConfigurableWindowTableDataBufferAccess::Builder";
    static uint32_t BuilderId();
    static DbId RowId(const Facade& row) { return row.GetConfigurableWindowTableDataBufferID(); }
    static Value Entry(const Facade& row, const ConfigurableWindow::SubTableIndex& index) { return row.GetBufferEntries(index); }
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
