#pragma once

// What the record access and its registry know of each of the four banks: the row class, the
// value, the width, the record access's dictionary, the table type's counts, the entry
// members, the change record's flags and the field definitions. Internal to the two.

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBuilder.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "Utilities/DatabaseType.h"

struct ConfigurableWindowDataAccess::TextBank {
    using Row = TextRow;
    using Value = MyString;
    using Definition = ConfigurableWindowTableTypeTextAccess;
    using Record = ConfigurableWindowTableDataTextAccessImpl::CallbackData_t;
    static constexpr uint32_t kEntries = 10;
    static constexpr const char* kDuplicates = "Two or more entries for text id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage() { return ConfigurableWindow::Configuration::TextStorageType; }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.textTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.textTables; }
    static SubTableId ReadOnly(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbReadOnlyTextTables(); }
    static SubTableId Writable(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbWritableTextTables(); }
    static Value Get(const Row& r, const SubTableIndex& i) { return r.GetTextEntries(i); }
    static void Set(Row& r, const Value& v, const SubTableIndex& i) { r.SetTextEntries(v, i); }
    static void SetDefault(Row& r, const Value& v, const SubTableIndex& i) { r.SetDefaultTextEntries(v, i); }
    static MyString Text(const Value& v) { return v; }
    static bool Modified(const Record& r, uint32_t i)
    {
        static constexpr bool Record::*flags[kEntries] = {
            &Record::TextEntries_0Modified, &Record::TextEntries_1Modified, &Record::TextEntries_2Modified,
            &Record::TextEntries_3Modified, &Record::TextEntries_4Modified, &Record::TextEntries_5Modified,
            &Record::TextEntries_6Modified, &Record::TextEntries_7Modified, &Record::TextEntries_8Modified,
            &Record::TextEntries_9Modified};
        return r.*flags[i];
    }
    static FieldType DefinitionType(const Definition& d, const SubTableIndex& i) { return d.GetTextEntriesTypes(i); }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.text; }
    static void TypedDefaults(const ConfigurableWindowDataAccess& a, const SubTableId& s, Row& r)
    {
        a.ApplyTypedDefaults(s, r);
    }
};

struct ConfigurableWindowDataAccess::PhoneticTextBank {
    using Row = PhoneticTextRow;
    using Value = MyString;
    using Definition = ConfigurableWindowTableTypePhoneticTextAccess;
    using Record = ConfigurableWindowTableDataPhoneticTextAccessImpl::CallbackData_t;
    static constexpr uint32_t kEntries = 5;
    static constexpr const char* kDuplicates = "Two or more entries for phonetic text id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage()
    {
        return ConfigurableWindow::Configuration::PhoneticTextStorageType;
    }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.phoneticTextTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.phoneticTextTables; }
    static SubTableId ReadOnly(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbWReadOnlyPhoneticTextTables(); }
    static SubTableId Writable(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbWritablePhoneticTextTables(); }
    static Value Get(const Row& r, const SubTableIndex& i) { return r.GetPhoneticTextEntries(i); }
    static void Set(Row& r, const Value& v, const SubTableIndex& i) { r.SetPhoneticTextEntries(v, i); }
    static void SetDefault(Row& r, const Value& v, const SubTableIndex& i) { r.SetDefaultPhoneticTextEntries(v, i); }
    static MyString Text(const Value& v) { return v; }
    static bool Modified(const Record& r, uint32_t i)
    {
        static constexpr bool Record::*flags[kEntries] = {
            &Record::PhoneticTextEntries_0Modified, &Record::PhoneticTextEntries_1Modified,
            &Record::PhoneticTextEntries_2Modified, &Record::PhoneticTextEntries_3Modified,
            &Record::PhoneticTextEntries_4Modified};
        return r.*flags[i];
    }
    static FieldType DefinitionType(const Definition& d, const SubTableIndex& i) { return d.GetPhoneticTextEntriesTypes(i); }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.phoneticText; }
};

struct ConfigurableWindowDataAccess::TableBank {
    using Row = TableRow;
    using Value = DbId;
    using Definition = ConfigurableWindowTableTypeTableAccess;
    using Record = ConfigurableWindowTableDataTableAccessImpl::CallbackData_t;
    static constexpr uint32_t kEntries = 5;
    static constexpr const char* kDuplicates = "Two or more entries for table id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage() { return ConfigurableWindow::Configuration::TableStorageType; }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.tableTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.tableTables; }
    static SubTableId ReadOnly(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbReadOnlyTableTables(); }
    static SubTableId Writable(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbWritableTableTables(); }
    static Value Get(const Row& r, const SubTableIndex& i) { return r.GetTableEntries(i); }
    static void Set(Row& r, const Value& v, const SubTableIndex& i) { r.SetTableEntries(v, i); }
    static void SetDefault(Row& r, const Value& v, const SubTableIndex& i) { r.SetDefaultTableEntries(v, i); }
    static MyString Text(const Value& v) { return v.ToDbString(SQLITE_STATEMENT); }
    static bool Modified(const Record& r, uint32_t i)
    {
        static constexpr bool Record::*flags[kEntries] = {
            &Record::TableEntries_0Modified, &Record::TableEntries_1Modified, &Record::TableEntries_2Modified,
            &Record::TableEntries_3Modified, &Record::TableEntries_4Modified};
        return r.*flags[i];
    }
    static FieldType DefinitionType(const Definition& d, const SubTableIndex& i) { return d.GetTableEntriesTypes(i); }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.table; }
};

struct ConfigurableWindowDataAccess::BufferBank {
    using Row = BufferRow;
    using Value = Buffer;
    using Definition = ConfigurableWindowTableTypeBufferAccess;
    using Record = ConfigurableWindowTableDataBufferAccessImpl::CallbackData_t;
    static constexpr uint32_t kEntries = 1;
    static constexpr const char* kDuplicates = "Two or more entries for buffer id %ld, table id %lu";
    static const ConfigurableWindow::DbStorageType& Storage() { return ConfigurableWindow::Configuration::BufferStorageType; }

    static MyDictionary<SubTableId, Row*>& Rows(ConfigurableWindowDataAccess& a) { return a.bufferTables; }
    static const MyDictionary<SubTableId, Row*>& Rows(const ConfigurableWindowDataAccess& a) { return a.bufferTables; }
    static SubTableId ReadOnly(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbReadOnlyBufferTables(); }
    static SubTableId Writable(const ConfigurableWindowTableTypeAccess& t) { return t.GetNbWritableBufferTables(); }
    static Value Get(const Row& r, const SubTableIndex& i) { return r.GetBufferEntries(i); }
    static void Set(Row& r, const Value& v, const SubTableIndex& i) { r.SetBufferEntries(v, i); }
    static void SetDefault(Row& r, const Value& v, const SubTableIndex& i) { r.SetDefaultBufferEntries(v, i); }
    static MyString Text(const Value& v) { return v.ToDbString(SQLITE_STATEMENT); }
    static bool Modified(const Record& r, uint32_t) { return r.BufferEntries_0Modified; }
    static FieldType DefinitionType(const Definition& d, const SubTableIndex& i) { return d.GetBufferEntriesTypes(i); }
    static auto& Cached(Builder::TypeAccessors_t& t) { return t.buffer; }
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
};
