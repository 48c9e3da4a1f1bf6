#pragma once

#include <cstdint>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/DbId.h"

// Table types configured as the designer stores them, through the facades of the mode in
// force: the type row with its counts, one definition row per sub-table of each bank (every
// slot unused, with an empty label and type 0), then the given fields.
namespace ConfiguredTableTypes {

struct Bank {
    int32_t readOnly = 0;
    int32_t writable = 0;
};

struct Layout {
    Bank text;
    Bank phoneticText;
    Bank table;
    Bank buffer;
};

// One slot of a bank: its label and type, and whether it is used.
struct Field {
    ConfigurableWindow::DbStorageType bank;
    int32_t subTable;
    uint32_t index;
    const char* label;
    ConfigurableWindow::FieldType type;
    bool used = true;
};

// Stores the table type of `table` and returns its row id.
DbId Store(int32_t table, const char* name, const Layout& layout, const std::vector<Field>& fields);

// Every bank with read-only sub-tables -1, -2 and writable 0, 1, and fields that show each
// rule: per bank a used field in a read-only and in a writable sub-table, one of them with the
// save-history flag, an unused slot with a matching type, and a used text slot whose type is
// of another bank.
DbId StoreMixed(int32_t table);
// The fields StoreMixed stores.
std::vector<Field> MixedFields();

// The type with the save-history flag.
ConfigurableWindow::FieldType WithHistory(const ConfigurableWindow::FieldType& type);

}  // namespace ConfiguredTableTypes
