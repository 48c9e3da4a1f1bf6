#pragma once

// What the record access and its registry add to each bank's own facts (FieldBanks): the row
// class, the record access's dictionary, the storage type, the duplicate-row message, the
// value's text and the registry's cached definitions. Internal to the two.

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBuilder.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/MyString.h"

struct ConfigurableWindowDataAccess::TextBank : FieldBanks::Text {
    using Row = TextRow;
    static constexpr const char* kDuplicates = "Two or more entries for text id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage() { return ConfigurableWindow::Configuration::TextStorageType; }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.textTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.textTables; }
    static MyString Text(const Value& v) { return v; }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.text; }
    static Builder::RowOwners_t& Owners(Builder& b) { return b.textOwners; }
    static void TypedDefaults(const ConfigurableWindowDataAccess& a, const SubTableId& s, Row& r)
    {
        a.ApplyTypedDefaults(s, r);
    }
};

struct ConfigurableWindowDataAccess::PhoneticTextBank : FieldBanks::PhoneticText {
    using Row = PhoneticTextRow;
    static constexpr const char* kDuplicates = "Two or more entries for phonetic text id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage()
    {
        return ConfigurableWindow::Configuration::PhoneticTextStorageType;
    }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.phoneticTextTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.phoneticTextTables; }
    static MyString Text(const Value& v) { return v; }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.phoneticText; }
    static Builder::RowOwners_t& Owners(Builder& b) { return b.phoneticTextOwners; }
};

struct ConfigurableWindowDataAccess::TableBank : FieldBanks::Table {
    using Row = TableRow;
    static constexpr const char* kDuplicates = "Two or more entries for table id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage() { return ConfigurableWindow::Configuration::TableStorageType; }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.tableTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.tableTables; }
    static MyString Text(const Value& v) { return v.ToDbString(SQLITE_STATEMENT); }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.table; }
    static Builder::RowOwners_t& Owners(Builder& b) { return b.tableOwners; }
};

struct ConfigurableWindowDataAccess::BufferBank : FieldBanks::Buffer {
    using Row = BufferRow;
    static constexpr const char* kDuplicates = "Two or more entries for buffer id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage() { return ConfigurableWindow::Configuration::BufferStorageType; }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.bufferTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.bufferTables; }
    static MyString Text(const Value& v) { return v.ToDbString(SQLITE_STATEMENT); }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.buffer; }
    static Builder::RowOwners_t& Owners(Builder& b) { return b.bufferOwners; }
};

// The walk order of the banks: text, phonetic text, buffer, table.
struct ConfigurableWindowDataAccess::Banks {
    template <class Operation>
    static void ForEach(Operation&& operation)
    {
        operation(TextBank{});
        operation(PhoneticTextBank{});
        operation(BufferBank{});
        operation(TableBank{});
    }
    // Calls `operation` with each bank, in that order, and each of its rows in `access`.
    template <class Operation>
    static void ForEachRow(const ConfigurableWindowDataAccess& access, Operation&& operation)
    {
        ForEach([&](auto bank) {
            const auto& rows = decltype(bank)::Rows(access);
            const MyArray<SubTableId> keys = rows.GetAllKeys();
            for (uint32_t i = 0; i < keys.GetSize(); ++i)
                operation(bank, *rows.Get(keys.GetElement(i)));
        });
    }
};

// One bank row's entries, kept while a save runs or kept apart after a failed one.
template <class Bank>
using KeptBank = std::vector<std::pair<ConfigurableWindow::SubTableId, std::vector<typename Bank::Value>>>;

struct ConfigurableWindowDataAccess::Unsaved::Entries {
    KeptBank<TextBank> text;
    KeptBank<PhoneticTextBank> phoneticText;
    KeptBank<BufferBank> buffer;
    KeptBank<TableBank> table;
};

template <class Bank>
const typename Bank::Value* ConfigurableWindowDataAccess::StoredValue(const Unsaved& kept, const SubTableId& subTable,
                                                                      const SubTableIndex& index)
{
    if (!kept.entries)
        return nullptr;
    const Unsaved::Entries& entries = *kept.entries;
    const KeptBank<Bank>* bank = nullptr;
    if constexpr (std::is_same_v<Bank, TextBank>)
        bank = &entries.text;
    else if constexpr (std::is_same_v<Bank, PhoneticTextBank>)
        bank = &entries.phoneticText;
    else if constexpr (std::is_same_v<Bank, BufferBank>)
        bank = &entries.buffer;
    else
        bank = &entries.table;
    for (const auto& [keptSubTable, values] : *bank)
        if (keptSubTable == subTable && index.Val() < values.size())
            return &values[index.Val()];
    return nullptr;
}

template <class Bank>
bool ConfigurableWindowDataAccess::ShownStoredText(const SubTableId& subTable, const SubTableIndex& index,
                                                   MyString& text) const
{
    if (!TypesApart())
        return false;
    const typename Bank::Value* stored = StoredValue<Bank>(KeptRecordOf()->stored, subTable, index);
    if (stored == nullptr)
        return false;
    text = Bank::Text(*stored);
    return true;
}

template <class Bank>
std::optional<typename Bank::Value> ConfigurableWindowDataAccess::StoredShownElsewhere(const SubTableId& subTable,
                                                                                       const SubTableIndex& index) const
{
    Builder::Lock hold(Builder::GetInstance().lock);
    const KeptRecord* kept = StoredElsewhere();
    if (kept == nullptr)
        return std::nullopt;
    if (const typename Bank::Value* stored = StoredValue<Bank>(kept->stored, subTable, index))
        return *stored;
    return std::nullopt;
}
