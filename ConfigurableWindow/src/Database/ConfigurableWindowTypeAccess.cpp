/*
 * Holds one table type in memory and maps one signed index per bank onto definition rows and their
 * slots. Construction moves the base object onto the stored type row, whose counts then say which
 * rows to load into the four banks; later reads and writes find their slot in those rows. The bank
 * structs are compile-time adapters, so one set of templates serves all four, and a macro stamps
 * out the named members. Appending a sub-table stores its definition row at once but raises the
 * count only in memory, so a Save has to follow.
 */
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"

#include <memory>

#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/ViewGenerator.h"
#include "Utilities/MyException.h"

using ConfigurableWindow::Configuration;
using ConfigurableWindow::DbStorageType;

namespace {

// Shared by all instances and all four banks. While it is null, AppendSubTable skips the
// notification.
ConfigurableWindowTypeAccess::SubTableAddedHook_t subTableAddedHook = nullptr;

// The index conversions of a bank `width` slots wide; 32-bit, wrapping.
Configuration::FullIndex_t ToFullIndex(const ConfigurableWindow::SimplifiedIndex& index, uint32_t width)
{
    // With a width of 10, index 23 gives sub-table 2, slot 3. The sign is tested first because
    // signed division rounds toward zero, which would put -3 and 3 in the same sub-table 0.
    const int32_t s = index.Val();
    if (s >= 0) {
        const uint32_t u = static_cast<uint32_t>(s);
        return {ConfigurableWindow::SubTableId::From(static_cast<int32_t>(u / width)),
                ConfigurableWindow::SubTableIndex::From(u % width)};
    }
    // The complement equals -1 - s, so the negative side counts up from 0 as it moves away from
    // zero. With a width of 10, -1 gives t = 0, hence sub-table -1, slot 0, and -13 gives t = 12,
    // hence sub-table -2, slot 2. Being a bit operation, it also holds for the lowest 32-bit
    // value, which has no positive counterpart.
    const uint32_t t = ~static_cast<uint32_t>(s);
    return {ConfigurableWindow::SubTableId::From(-1 - static_cast<int32_t>(t / width)),
            ConfigurableWindow::SubTableIndex::From(t % width)};
}

// Inverse of ToFullIndex for slots below the width, so both must change together. The slot is not
// checked against the width: with a width of 10, sub-table 0 and slot 12 give 12, which converts
// back to sub-table 1, slot 2.
ConfigurableWindow::SimplifiedIndex ToSimplifiedIndex(const Configuration::FullIndex_t& index, uint32_t width)
{
    const int32_t id = index.subTableId.Val();
    const uint32_t slot = index.subTableIndex.Val();
    if (id >= 0)
        return ConfigurableWindow::SimplifiedIndex::From(static_cast<int32_t>(static_cast<uint32_t>(id) * width + slot));
    // Mirrors the negative branch of ToFullIndex: with a width of 10, sub-table -2 and slot 2 give
    // t = 1 * 10 + 2 = 12, and the complement of 12 is -13.
    const uint32_t t = static_cast<uint32_t>(-1 - id) * width + slot;
    return ConfigurableWindow::SimplifiedIndex::From(static_cast<int32_t>(~t));
}

}  // namespace

// Beyond a bank's own facts: its storage type and where this object holds its definitions.
struct ConfigurableWindowTypeAccess::TextBank : FieldBanks::Text {
    // Read by AppendSubTable alone, to tell the hook which bank has grown.
    static const DbStorageType& Storage() { return Configuration::TextStorageType; }
    // Two overloads because the const member Slot needs the bank as well as the loading, appending
    // and walking members, which change it or hand out its rows.
    static Definitions<Definition>& Of(ConfigurableWindowTypeAccess& type) { return type.textDefinitions; }
    static const Definitions<Definition>& Of(const ConfigurableWindowTypeAccess& type) { return type.textDefinitions; }
};

// The templates below reach a bank only through its static members, so each bank struct has to
// offer the same names; a missing one shows up as a compile error where that bank is used.
struct ConfigurableWindowTypeAccess::PhoneticTextBank : FieldBanks::PhoneticText {
    static const DbStorageType& Storage() { return Configuration::PhoneticTextStorageType; }
    static Definitions<Definition>& Of(ConfigurableWindowTypeAccess& type) { return type.phoneticTextDefinitions; }
    static const Definitions<Definition>& Of(const ConfigurableWindowTypeAccess& type)
    {
        return type.phoneticTextDefinitions;
    }
};

struct ConfigurableWindowTypeAccess::TableBank : FieldBanks::Table {
    static const DbStorageType& Storage() { return Configuration::TableStorageType; }
    static Definitions<Definition>& Of(ConfigurableWindowTypeAccess& type) { return type.tableDefinitions; }
    static const Definitions<Definition>& Of(const ConfigurableWindowTypeAccess& type) { return type.tableDefinitions; }
};

// With a width of 1, the simplified index equals the sub-table id and the slot is 0: index 4 is
// sub-table 4, and index -3 gives t = 2, hence sub-table -3.
struct ConfigurableWindowTypeAccess::BufferBank : FieldBanks::Buffer {
    static const DbStorageType& Storage() { return Configuration::BufferStorageType; }
    static Definitions<Definition>& Of(ConfigurableWindowTypeAccess& type) { return type.bufferDefinitions; }
    static const Definitions<Definition>& Of(const ConfigurableWindowTypeAccess& type) { return type.bufferDefinitions; }
};

template <class Definition>
void ConfigurableWindowTypeAccess::Definitions<Definition>::Clear()
{
    // The keys are copied out first, since the loop takes entries out of the dictionary it would
    // otherwise be walking. Each pointer leaves the dictionary as its row is deleted, so a second
    // call finds nothing to delete.
    const MyArray<SubTableId> keys = rows.GetAllKeys();
    for (uint32_t i = 0; i < keys.GetSize(); ++i)
        delete rows.Remove(keys.GetElement(i));
}

// The returned value lets a caller put the earlier hook back when its own is no longer wanted. The
// variable is exchanged without a lock, which relies on the class being used from the GUI thread
// only.
ConfigurableWindowTypeAccess::SubTableAddedHook_t ConfigurableWindowTypeAccess::SetSubTableAddedHook(
    SubTableAddedHook_t hook)
{
    const SubTableAddedHook_t previous = subTableAddedHook;
    subTableAddedHook = hook;
    return previous;
}

// The base has to be built before the id can be examined, so it starts as a new, unsaved entry and
// is then moved onto the requested row. If a later step throws, this class's destructor does not
// run, but the four Definitions members are still destroyed and free the rows loaded so far.
ConfigurableWindowTypeAccess::ConfigurableWindowTypeAccess(const DbId& typeId)
    : ConfigurableWindowTableTypeAccess(DbId(true, DbId::NEW_ID, 0, -1, -1, -1), false)
{
    if (typeId.GetId() == DbId::NEW_ID)
        throw MyException("ConfigurableWindowTypeAccess", "ctor", "Cannot instanciate a new element");
    // Must come before the LoadBank calls: they take the table id and the sub-table counts from
    // the type row this selects.
    ChangeEntry(typeId);
    LoadBank<TextBank>();
    LoadBank<PhoneticTextBank>();
    LoadBank<BufferBank>();
    LoadBank<TableBank>();
}

ConfigurableWindowTypeAccess::~ConfigurableWindowTypeAccess()
{
    // Each Clear empties its bank, so the member destructors that run after this body have no rows
    // left to delete.
    textDefinitions.Clear();
    phoneticTextDefinitions.Clear();
    bufferDefinitions.Clear();
    tableDefinitions.Clear();
}

// Turns the two counts of the type row into definition rows in memory. A count of zero skips its
// loop, leaving that side of the bank empty.
template <class Bank>
void ConfigurableWindowTypeAccess::LoadBank()
{
    using Definition = typename Bank::Definition;
    auto load = [this](const SubTableId& subTable) {
        // An empty answer raises the array's "Invalid id : 0 (nb_elements : 0)".
        const DbId rowId = Definition::GetByTableId(GetTableId(), subTable).GetElement(0).Id;
        // The unique_ptr keeps ownership until Insert has succeeded, so a throwing Insert frees
        // the row. Calling release only afterwards hands it to the dictionary without a moment
        // when nobody owns it.
        auto row = std::make_unique<Definition>(rowId, false);
        Bank::Of(*this).rows.Insert(subTable, row.get());
        row.release();
    };
    // Read-only ids run downward from -1: a count of 2 loads -1 and then -2.
    for (int32_t i = 0; i < Bank::ReadOnly(*this).Val(); ++i)
        load(SubTableId::From(-1 - i));
    // Writable ids run upward from 0: a count of 3 loads 0, 1 and 2, so the count itself is the
    // next free id, which AppendSubTable relies on.
    for (int32_t i = 0; i < Bank::Writable(*this).Val(); ++i)
        load(SubTableId::From(i));
}

template <class Bank>
ConfigurableWindow::SimplifiedIndex ConfigurableWindowTypeAccess::MinIndex() const
{
    // Two read-only sub-tables of width 10 give -20, which ToFullIndex resolves to sub-table -2,
    // slot 9, the last slot on that side. The unsigned arithmetic makes an overflowing product
    // wrap instead of being undefined.
    return SimplifiedIndex::From(static_cast<int32_t>(0u - static_cast<uint32_t>(Bank::ReadOnly(*this).Val()) * Bank::kWidth));
}

template <class Bank>
ConfigurableWindow::SimplifiedIndex ConfigurableWindowTypeAccess::MaxIndex() const
{
    // The bound is inclusive: three writable sub-tables of width 10 give 29. With none, 0 - 1
    // wraps to -1, so a loop from MinIndex to MaxIndex covers just the read-only slots, or nothing
    // if there are none of those either.
    return SimplifiedIndex::From(static_cast<int32_t>(static_cast<uint32_t>(Bank::Writable(*this).Val()) * Bank::kWidth - 1));
}

// Common path of the label, type and used-flag accessors: it splits the index, returns the row and
// passes the position within it out through `slot`. For example, index 7 in a bank of width 5 is
// sub-table 1, slot 2. Although const, it returns a modifiable row, because the dictionary holds
// pointers and constness stops at them; the setters depend on this.
template <class Bank>
typename Bank::Definition& ConfigurableWindowTypeAccess::Slot(const SimplifiedIndex& index, SubTableIndex& slot) const
{
    const FullIndex_t full = ToFullIndex(index, Bank::kWidth);
    slot = full.subTableIndex;
    return *Bank::Of(*this).rows.Get(full.subTableId);
}

// Grows a bank by one writable sub-table. The database work and the raised count sit in the
// transaction body, the second lambda undoes the in-memory part, and the new row joins the bank
// only after the transaction has succeeded.
template <class Bank>
void ConfigurableWindowTypeAccess::AppendSubTable()
{
    using Definition = typename Bank::Definition;
    // Taken before anything changes, since it serves both as the new id and as the count to go
    // back to. With two writable sub-tables, 0 and 1, the new one is 2 and the count becomes 3.
    const SubTableId added = Bank::Writable(*this);
    // Declared outside the lambdas because the body fills it, the undo step drops it and the
    // insertion at the end hands it over.
    std::unique_ptr<Definition> row;
    // Set only once the count has been raised, so the undo step leaves the type row alone when an
    // earlier step failed.
    bool counted = false;
    InFacadeTransaction<Definition>(
        "ConfigurableWindowTypeAccess",
        [&] {
            row = std::make_unique<Definition>(DbId(true, DbId::NEW_ID, 0, -1, -1, -1), false);
            row->SetTableId(GetTableId());
            row->SetSubTableId(added);
            // Marks each slot unused before the first save, so the stored row does not present
            // fields that nobody has defined yet.
            for (uint32_t i = 0; i < Bank::kWidth; ++i)
                Bank::SetUsed(*row, Bool(false), SubTableIndex::From(i));
            // Saved ahead of the hook, so the definition row is already stored within the
            // transaction when the hook is told about the sub-table.
            row->Save(true);
            // The open records learn of the sub-table before this object counts it, so a
            // refusal there leaves the type row untouched.
            if (subTableAddedHook != nullptr)
                subTableAddedHook(Bank::Storage(), GetTableId(), added);
            Bank::SetWritable(*this, added + SubTableId::One());
            counted = true;
        },
        [&] {
            // The row object holds no pending change once saved, and a new one that failed
            // to save is never written: dropping it writes nothing.
            row.reset();
            if (counted)
                Bank::SetWritable(*this, added);
        });
    // Waiting until the transaction is over means a failed append never leaves an entry in the
    // bank for a row that was rolled back.
    Bank::Of(*this).rows.Insert(added, row.get());
    row.release();
}

// Applies one operation to each loaded row of a bank. The callers pass lambdas with an `auto&`
// parameter because the row class differs from bank to bank. An exception from the operation ends
// the walk, leaving the remaining rows untouched.
template <class Bank, class Operation>
void ConfigurableWindowTypeAccess::ForEachDefinition(Operation operation)
{
    auto& rows = Bank::Of(*this).rows;
    const MyArray<SubTableId> keys = rows.GetAllKeys();
    for (uint32_t i = 0; i < keys.GetSize(); ++i)
        operation(*rows.Get(keys.GetElement(i)));
}

void ConfigurableWindowTypeAccess::Save(bool insertNew)
{
    // The qualified name is required: a plain Save here would call this same method again without
    // end. This call writes the type row, including the counts raised by AppendSubTable.
    ConfigurableWindowTableTypeAccess::Save(insertNew);
    auto save = [insertNew](auto& row) { row.Save(insertNew); };
    ForEachDefinition<TextBank>(save);
    ForEachDefinition<PhoneticTextBank>(save);
    ForEachDefinition<BufferBank>(save);
    ForEachDefinition<TableBank>(save);
}

// Calls Remove on the rows themselves, not on the dictionaries, so the row objects stay in memory
// until this object is destroyed.
void ConfigurableWindowTypeAccess::Remove()
{
    auto remove = [](auto& row) { row.Remove(); };
    ForEachDefinition<TextBank>(remove);
    ForEachDefinition<PhoneticTextBank>(remove);
    ForEachDefinition<BufferBank>(remove);
    ForEachDefinition<TableBank>(remove);
    // Comes last so that an error while removing a definition row leaves the type row, with its
    // counts, in place.
    ConfigurableWindowTableTypeAccess::Remove();
}

// Picks the bank from the field type, then goes through that bank's simplified index and label
// getter, which splits the index again. This round trip carries an oversized slot onward: in the
// text bank, sub-table 1 with index 12 becomes 22, which is read as sub-table 2, slot 2.
MyString ConfigurableWindowTypeAccess::GetEntryLabel(const FieldType& type, const SubTableId& subTableId,
                                                     const SubTableIndex& index) const
{
    const FullIndex_t full(subTableId, index);
    if (type == Configuration::TextFieldType || type == Configuration::MultilineTextFieldType ||
        type == Configuration::FormattedTextFieldType || type == Configuration::EMailFieldType ||
        type == Configuration::PhoneFieldType || type == Configuration::BoolFieldType ||
        type == Configuration::DateFieldType || type == Configuration::TimeFieldType ||
        type == Configuration::IntegerFieldType || type == Configuration::FloatFieldType ||
        type == Configuration::BitwiseBoolFieltType || type == Configuration::OptionalDateFieldType)
        return GetTextEntriesLabels(GetTextEntriesSimplifiedIndex(full));
    // The same pair means a different simplified index in each bank: sub-table 1, slot 2 is 7 here
    // with a width of 5, but 12 in the text bank. The conversion and the label getter must
    // therefore belong to the same bank.
    if (type == Configuration::PhoneticTextFieldType)
        return GetPhoneticTextEntriesLabels(GetPhoneticTextEntriesSimplifiedIndex(full));
    if (type == Configuration::TableFieldType)
        return GetTableEntriesLabels(GetTableEntriesSimplifiedIndex(full));
    // No branch consults the buffer bank, so its labels are reachable through
    // GetBufferEntriesLabels but not from here.
    return MyString("Custom");
}

// The named per-bank members: each the bank's shared step.
#define KYL_TYPE_ACCESS_BANK(Name, Bank)                                                                        \
    ConfigurableWindow::SimplifiedIndex ConfigurableWindowTypeAccess::Get##Name##EntriesLabelsMinSimplifiedIndex() \
        const                                                                                                   \
    {                                                                                                           \
        return MinIndex<Bank>();                                                                                \
    }                                                                                                           \
    ConfigurableWindow::SimplifiedIndex ConfigurableWindowTypeAccess::Get##Name##EntriesLabelsMaxSimplifiedIndex() \
        const                                                                                                   \
    {                                                                                                           \
        return MaxIndex<Bank>();                                                                                \
    }                                                                                                           \
    Configuration::FullIndex_t ConfigurableWindowTypeAccess::Get##Name##EntriesFullIndex(const SimplifiedIndex& index) \
    {                                                                                                           \
        return ToFullIndex(index, Bank::kWidth);                                                                \
    }                                                                                                           \
    ConfigurableWindow::SimplifiedIndex ConfigurableWindowTypeAccess::Get##Name##EntriesSimplifiedIndex(         \
        const FullIndex_t& index)                                                                               \
    {                                                                                                           \
        return ToSimplifiedIndex(index, Bank::kWidth);                                                          \
    }                                                                                                           \
    MyString ConfigurableWindowTypeAccess::Get##Name##EntriesLabels(const SimplifiedIndex& index) const          \
    {                                                                                                           \
        SubTableIndex slot;                                                                                     \
        const auto& row = Slot<Bank>(index, slot);                                                              \
        return Bank::Label(row, slot);                                                                          \
    }                                                                                                           \
    ConfigurableWindow::FieldType ConfigurableWindowTypeAccess::Get##Name##EntriesTypes(const SimplifiedIndex& index) \
        const                                                                                                   \
    {                                                                                                           \
        SubTableIndex slot;                                                                                     \
        const auto& row = Slot<Bank>(index, slot);                                                              \
        return Bank::Type(row, slot);                                                                           \
    }                                                                                                           \
    Bool ConfigurableWindowTypeAccess::Get##Name##EntriesUsed(const SimplifiedIndex& index) const                \
    {                                                                                                           \
        SubTableIndex slot;                                                                                     \
        const auto& row = Slot<Bank>(index, slot);                                                              \
        return Bank::Used(row, slot);                                                                           \
    }                                                                                                           \
    void ConfigurableWindowTypeAccess::Set##Name##EntriesLabels(const MyString& value, const SimplifiedIndex& index) \
    {                                                                                                           \
        SubTableIndex slot;                                                                                     \
        auto& row = Slot<Bank>(index, slot);                                                                    \
        Bank::SetLabel(row, value, slot);                                                                       \
    }                                                                                                           \
    void ConfigurableWindowTypeAccess::Set##Name##EntriesTypes(const FieldType& value, const SimplifiedIndex& index) \
    {                                                                                                           \
        SubTableIndex slot;                                                                                     \
        auto& row = Slot<Bank>(index, slot);                                                                    \
        Bank::SetType(row, value, slot);                                                                        \
    }                                                                                                           \
    void ConfigurableWindowTypeAccess::Set##Name##EntriesUsed(const Bool& value, const SimplifiedIndex& index)   \
    {                                                                                                           \
        SubTableIndex slot;                                                                                     \
        auto& row = Slot<Bank>(index, slot);                                                                    \
        Bank::SetUsed(row, value, slot);                                                                        \
    }                                                                                                           \
    void ConfigurableWindowTypeAccess::Append##Name##EntriesAdditionalFields() { AppendSubTable<Bank>(); }

// Each line defines eleven members, whose generated names must match the declarations in the
// class, and instantiates the templates above for its bank. A further bank would also need its
// struct, its Definitions member, and its own calls in the constructor, destructor, Save and
// Remove.
KYL_TYPE_ACCESS_BANK(Text, TextBank)
KYL_TYPE_ACCESS_BANK(PhoneticText, PhoneticTextBank)
KYL_TYPE_ACCESS_BANK(Table, TableBank)
KYL_TYPE_ACCESS_BANK(Buffer, BufferBank)

#undef KYL_TYPE_ACCESS_BANK

void ConfigurableWindowTypeAccess::GenerateViews(wxWindow*)
{
    // The qualification selects the generator's function; unqualified, the name would refer to
    // this class's own member.
    ConfigurableWindow::ViewGenerator::GenerateViews();
}
