// The entries of a record access: plain accessors of the four banks, the typed accessors of
// the text bank and the typed defaults a new record takes.

#include <optional>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBanks.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBuilder.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "Utilities/DatabaseType.h"

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;

namespace {

// The SQLite literal of a value without its single quotes.
template <class T>
MyString Unquoted(const T& value)
{
    return value.ToDbString(SQLITE_STATEMENT).Strip('\'');
}

}  // namespace

// The typed types are all text-bank types, so the used slots of the text definition are the
// fields of those types that the table's field list holds for the sub-table. The definition is
// the one the record accesses keep for the table (read with its first record, not with every
// one). A sub-table without a definition row raises MyArray's InvalidParameter, as the field
// list does.
void ConfigurableWindowDataAccess::ApplyTypedDefaults(const SubTableId& subTable, TextRow& row) const
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    const ConfigurableWindowTableTypeTextAccess* kept = builder.KeptTextDefinition(mainTableId, subTable);
    // Not kept (no row, or two): read here, with the errors the read raises.
    std::optional<ConfigurableWindowTableTypeTextAccess> read;
    if (kept == nullptr)
        read.emplace(ConfigurableWindowTableTypeTextAccess::GetByTableId(mainTableId, subTable).GetElement(0).Id, false);
    const ConfigurableWindowTableTypeTextAccess& definition = kept != nullptr ? *kept : *read;
    for (uint32_t i = 0; i < 10; ++i) {
        const SubTableIndex index = SubTableIndex::From(i);
        if (!definition.GetTextEntriesUsed(index).GetValue())
            continue;
        const FieldType type = definition.GetTextEntriesTypes(index);
        MyString text;
        if (type == Configuration::BitwiseBoolFieltType || type == Configuration::BoolFieldType)
            text = Unquoted(Bool(false));
        else if (type == Configuration::DateFieldType)
            text = Unquoted(MyDate());
        else if (type == Configuration::TimeFieldType)
            text = Unquoted(MyHour());
        else if (type == Configuration::OptionalDateFieldType)
            text = Unquoted(MyDate::INVALID_DATE);
        else
            continue;
        row.SetDefaultTextEntries(text, index);
    }
}

// The plain accessors of bank `Name`: its row of the sub-table (held by `rows`) does the work,
// but for a record another window keeps apart after its failed save: read, the stored value;
// set to another value, this access keeps the record apart with it (the edit joins the
// pending ones). A setter that changes an entry notes that the pending changes are this
// access's own (a failed flush keeps them apart in its window).
#define KYL_DATA_ACCESS_ENTRIES(Name, Value, rows)                                                             \
    Value ConfigurableWindowDataAccess::Get##Name##Entries(const SubTableId& subTable, const SubTableIndex& index) \
        const                                                                                                  \
    {                                                                                                          \
        const auto* row = rows.Get(subTable);                                                                  \
        if (const std::optional<Value> stored = StoredShownElsewhere<Name##Bank>(subTable, index))             \
            return *stored;                                                                                    \
        return row->Get##Name##Entries(index);                                                                 \
    }                                                                                                          \
    void ConfigurableWindowDataAccess::Set##Name##Entries(const Value& value, const SubTableId& subTable,      \
                                                          const SubTableIndex& index)                          \
    {                                                                                                          \
        auto* row = rows.Get(subTable);                                                                        \
        /* What this access shows given back (a picker leaving its focus) is no edit of its own. */          \
        if (const std::optional<Value> stored = StoredShownElsewhere<Name##Bank>(subTable, index))             \
            if (*stored == value)                                                                              \
                return;                                                                                        \
        JoinStoredApart();                                                                                     \
        const bool first = !RowsPending();                                                                     \
        const bool changes = !(row->Get##Name##Entries(index) == value);                                       \
        try {                                                                                                  \
            row->Set##Name##Entries(value, index);                                                             \
        } catch (...) {                                                                                        \
            /* A listener's failure comes after the row took the value: it is pending all the same. */          \
            if (changes && row->Get##Name##Entries(index) == value)                                            \
                NoteOwnChange(first);                                                                          \
            throw;                                                                                             \
        }                                                                                                      \
        if (changes)                                                                                           \
            NoteOwnChange(first);                                                                              \
    }                                                                                                          \
    void ConfigurableWindowDataAccess::SetDefault##Name##Entries(const Value& value, const SubTableId& subTable, \
                                                                 const SubTableIndex& index)                   \
    {                                                                                                          \
        rows.Get(subTable)->SetDefault##Name##Entries(value, index);                                           \
    }

KYL_DATA_ACCESS_ENTRIES(Text, MyString, textTables)
KYL_DATA_ACCESS_ENTRIES(PhoneticText, MyString, phoneticTextTables)
KYL_DATA_ACCESS_ENTRIES(Table, DbId, tableTables)
KYL_DATA_ACCESS_ENTRIES(Buffer, Buffer, bufferTables)

#undef KYL_DATA_ACCESS_ENTRIES

Bool ConfigurableWindowDataAccess::GetBooleanEntries(const SubTableId& subTable, const SubTableIndex& index) const
{
    return Bool::GetFromDbString(GetTextEntries(subTable, index), SQLITE_STATEMENT);
}
void ConfigurableWindowDataAccess::SetBooleanEntries(const Bool& value, const SubTableId& subTable,
                                                     const SubTableIndex& index)
{
    SetTextEntries(Unquoted(value), subTable, index);
}

MyDate ConfigurableWindowDataAccess::GetDateEntries(const SubTableId& subTable, const SubTableIndex& index) const
{
    return MyDate::GetFromDbString(GetTextEntries(subTable, index), SQLITE_STATEMENT);
}
void ConfigurableWindowDataAccess::SetDateEntries(const MyDate& value, const SubTableId& subTable,
                                                  const SubTableIndex& index)
{
    SetTextEntries(Unquoted(value), subTable, index);
}
void ConfigurableWindowDataAccess::SetDefaultDateEntries(const MyDate& value, const SubTableId& subTable,
                                                         const SubTableIndex& index)
{
    SetDefaultTextEntries(Unquoted(value), subTable, index);
}

MyDate ConfigurableWindowDataAccess::GetOptionalDateEntries(const SubTableId& subTable, const SubTableIndex& index) const
{
    return GetDateEntries(subTable, index);
}
void ConfigurableWindowDataAccess::SetOptionalDateEntries(const MyDate& value, const SubTableId& subTable,
                                                          const SubTableIndex& index)
{
    SetDateEntries(value, subTable, index);
}

MyHour ConfigurableWindowDataAccess::GetTimeEntries(const SubTableId& subTable, const SubTableIndex& index) const
{
    return MyHour::GetFromDbString(GetTextEntries(subTable, index), SQLITE_STATEMENT);
}
void ConfigurableWindowDataAccess::SetTimeEntries(const MyHour& value, const SubTableId& subTable,
                                                  const SubTableIndex& index)
{
    SetTextEntries(Unquoted(value), subTable, index);
}
