#pragma once

#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryKeepingFields.h"
#include "Utilities/MyString.h"

// The PhoneticTextEntries bank's row as the rest of the program uses it: the facade of a row of
// five phonetic texts (the history database keeps their phonetic key itself), keeping the history of every entry whose field type asks for it (see
// HistoryKeepingFields).
struct ConfigurableWindowTableDataPhoneticTextAccessBank : FieldBanks::PhoneticText {
    using History = HistoryConfigurableWindowTableDataPhoneticTextAccess;
    static constexpr const char* kClassName = "ConfigurableWindowTableDataPhoneticTextAccess";
    static constexpr const char* kBuilderName = "ConfigurableWindowTableDataPhoneticTextAccess::Builder";
    static uint32_t BuilderId();
    static const MyArray<bool>& Flags(const ConfigurableWindow::TableId& table, const ConfigurableWindow::SubTableId& subTable)
    {
        return HistoryManagerCache::GetPhoneticTextHistoryFlags(table, subTable);
    }
};

class ConfigurableWindowTableDataPhoneticTextAccess : public HistoryKeepingFields<ConfigurableWindowTableDataPhoneticTextAccessBank> {
public:
    // The facade on `row` (or a new row), its managers registered and bound to the row's
    // table and sub-table. Raises as HistoryKeepingFields' constructor says.
    explicit ConfigurableWindowTableDataPhoneticTextAccess(const DbId& row = DbId(DbId::NEW_ID), bool quiet = false)
        : HistoryKeepingFields<ConfigurableWindowTableDataPhoneticTextAccessBank>(row, quiet)
    {
    }
    ~ConfigurableWindowTableDataPhoneticTextAccess() = default;

    // ChangeEntry under the facade's other name.
    void ChangeConfigurableWindowTableDataPhoneticText(const DbId& row) { ChangeEntry(row); }
};
