/*
 * Writes the two rows that define a component's own table: the table-type row, then the text
 * definition row that labels its fields. EnsureHiddenTableType looks at the stored type rows and
 * goes on to CreateHiddenTableType only when there are none. That one runs SaveHiddenTableType in
 * a facade transaction, joining the caller's when one is already open.
 */
#include "ConfigurableWindow/src/Configuration/HiddenTableType.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "Utilities/Bool.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

void SaveHiddenTableType(const TableId& table, const MyString& name, std::initializer_list<const char*> labels, bool used)
{
    {
        // The inner scope ends the type facade's life before the text facade is made.
        ConfigurableWindowTableTypeAccess type;
        type.SetDisplayOrder(Int32(1000));
        type.SetName(name);
        type.SetTableId(table);
        type.SetNbReadOnlyTextTables(SubTableId::From(1));
        type.SetNbReadOnlyBufferTables(SubTableId::Zero());
        type.SetNbReadOnlyTableTables(SubTableId::Zero());
        type.SetNbWReadOnlyPhoneticTextTables(SubTableId::Zero());
        type.SetNbWritableBufferTables(SubTableId::Zero());
        type.SetNbWritablePhoneticTextTables(SubTableId::Zero());
        type.SetNbWritableTableTables(SubTableId::Zero());
        type.SetNbWritableTextTables(SubTableId::Zero());
        type.Save(true);
    }
    ConfigurableWindowTableTypeTextAccess text;
    text.SetTableId(table);
    // The one read-only text sub-table counted in the type row above.
    text.SetSubTableId(SubTableId::From(-1));
    uint32_t index = 0;
    for (const char* label : labels) {
        // When `used` is false the flag is not written at all, rather than written as false.
        if (used)
            text.SetTextEntriesUsed(Bool(true), SubTableIndex::From(index));
        text.SetTextEntriesLabels(MyString("%s", label), SubTableIndex::From(index));
        text.SetTextEntriesTypes(Configuration::TextFieldType, SubTableIndex::From(index));
        ++index;
    }
    text.Save(true);
}

}  // namespace

void CreateHiddenTableType(const TableId& table, const MyString& name, std::initializer_list<const char*> labels,
                           bool used)
{
    // Both rows in one commit: a first start makes several such tables, each commit a wait on
    // the disk; and no type is left without its definition row.
    InFacadeTransactionIf<ConfigurableWindowTableTypeAccess>(
        !ConfigurableWindowTableTypeAccess::IsInTransaction(), "HiddenTableType",
        [&] { SaveHiddenTableType(table, name, labels, used); }, [] {});
}

void EnsureHiddenTableType(const TableId& table, const MyString& name, std::initializer_list<const char*> labels,
                           const char* className)
{
    const auto types = ConfigurableWindowTableTypeAccess::GetByTableId(table);
    // One existing row is enough to do nothing: its labels are not compared with `labels`, so a
    // label changed in the code does not reach a table that is already stored.
    if (types.GetSize() == 0) {
        CreateHiddenTableType(table, name, labels);
    } else if (types.GetSize() > 1) {
        MyException::Log(className, MyException::ERROR,
                         MyString("CheckAndCreateDbTables : Multiple tables defined ! (%d)",
                                  static_cast<int>(table.Val())));
    }
}

}  // namespace ConfigurableWindow
