#pragma once

// The four record-field banks (text, phonetic text, table link, buffer) as one set of facts:
// what each names (its word, data table and entry column, its data-row and definition
// facades, its value type and width) and how its members are reached on the table-type row
// (the counts of sub-tables), on a definition row (a slot's label, type and used flag), on a
// data row (its id and entries) and in a data row's change record (an entry's modified
// flag). Every user of the banks (the views, the record access and its registry, the type
// access, the history-keeping fields and their cache, the start-up check) takes them from
// here and adds only what is its own; the order in which a user walks the banks stays its own.

#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyString.h"

namespace FieldBanks {

using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;

// The members every bank names alike, `Name` being its word ("Text", ...) and `ReadOnlyCount`
// the table type's getter of its read-only sub-tables (the phonetic bank's is spelt apart).
// A data row may be any class derived from the bank's facade.
#define KYL_FIELD_BANK(Name, ReadOnlyCount)                                                                     \
    using Facade = ConfigurableWindowTableData##Name##AccessImpl;                                              \
    using Definition = ConfigurableWindowTableType##Name##Access;                                              \
    using Record = Facade::CallbackData_t;                                                                     \
    static constexpr const char* kWord = #Name;                                                                \
    static constexpr const char* kTable = "ConfigurableWindowTableData" #Name;                                 \
    static constexpr const char* kColumn = #Name "Entries";                                                    \
                                                                                                               \
    static SubTableId ReadOnly(const ConfigurableWindowTableTypeAccess& type) { return type.ReadOnlyCount(); } \
    static SubTableId Writable(const ConfigurableWindowTableTypeAccess& type)                                 \
    {                                                                                                          \
        return type.GetNbWritable##Name##Tables();                                                             \
    }                                                                                                          \
    static void SetWritable(ConfigurableWindowTableTypeAccess& type, const SubTableId& count)                 \
    {                                                                                                          \
        type.SetNbWritable##Name##Tables(count);                                                               \
    }                                                                                                          \
                                                                                                               \
    static MyString Label(const Definition& row, const SubTableIndex& i) { return row.Get##Name##EntriesLabels(i); } \
    static FieldType Type(const Definition& row, const SubTableIndex& i) { return row.Get##Name##EntriesTypes(i); }  \
    static Bool Used(const Definition& row, const SubTableIndex& i) { return row.Get##Name##EntriesUsed(i); }        \
    static void SetLabel(Definition& row, const MyString& v, const SubTableIndex& i)                          \
    {                                                                                                          \
        row.Set##Name##EntriesLabels(v, i);                                                                    \
    }                                                                                                          \
    static void SetType(Definition& row, const FieldType& v, const SubTableIndex& i)                          \
    {                                                                                                          \
        row.Set##Name##EntriesTypes(v, i);                                                                     \
    }                                                                                                          \
    static void SetUsed(Definition& row, const Bool& v, const SubTableIndex& i) { row.Set##Name##EntriesUsed(v, i); } \
                                                                                                               \
    static DbId RowId(const Facade& row) { return row.GetConfigurableWindowTableData##Name##ID(); }          \
    static Value Get(const Facade& row, const SubTableIndex& i) { return row.Get##Name##Entries(i); }         \
    static void Set(Facade& row, const Value& v, const SubTableIndex& i) { row.Set##Name##Entries(v, i); }    \
    static void SetDefault(Facade& row, const Value& v, const SubTableIndex& i)                               \
    {                                                                                                          \
        row.SetDefault##Name##Entries(v, i);                                                                   \
    }

struct Text {
    using Value = MyString;
    static constexpr uint32_t kWidth = 10;
    KYL_FIELD_BANK(Text, GetNbReadOnlyTextTables)
    static bool Modified(const Record& r, uint32_t i)
    {
        static constexpr bool Record::*flags[kWidth] = {
            &Record::TextEntries_0Modified, &Record::TextEntries_1Modified, &Record::TextEntries_2Modified,
            &Record::TextEntries_3Modified, &Record::TextEntries_4Modified, &Record::TextEntries_5Modified,
            &Record::TextEntries_6Modified, &Record::TextEntries_7Modified, &Record::TextEntries_8Modified,
            &Record::TextEntries_9Modified};
        return r.*flags[i];
    }
};

struct PhoneticText {
    using Value = MyString;
    static constexpr uint32_t kWidth = 5;
    KYL_FIELD_BANK(PhoneticText, GetNbWReadOnlyPhoneticTextTables)
    static bool Modified(const Record& r, uint32_t i)
    {
        static constexpr bool Record::*flags[kWidth] = {
            &Record::PhoneticTextEntries_0Modified, &Record::PhoneticTextEntries_1Modified,
            &Record::PhoneticTextEntries_2Modified, &Record::PhoneticTextEntries_3Modified,
            &Record::PhoneticTextEntries_4Modified};
        return r.*flags[i];
    }
};

struct Table {
    using Value = DbId;
    static constexpr uint32_t kWidth = 5;
    KYL_FIELD_BANK(Table, GetNbReadOnlyTableTables)
    static bool Modified(const Record& r, uint32_t i)
    {
        static constexpr bool Record::*flags[kWidth] = {
            &Record::TableEntries_0Modified, &Record::TableEntries_1Modified, &Record::TableEntries_2Modified,
            &Record::TableEntries_3Modified, &Record::TableEntries_4Modified};
        return r.*flags[i];
    }
};

struct Buffer {
    using Value = ::Buffer;
    static constexpr uint32_t kWidth = 1;
    KYL_FIELD_BANK(Buffer, GetNbReadOnlyBufferTables)
    static bool Modified(const Record& r, uint32_t) { return r.BufferEntries_0Modified; }
};

#undef KYL_FIELD_BANK

}  // namespace FieldBanks
