/*
 * Builds a complete table type in the database for tests to read back. Store saves the type row
 * with the sub-table counts of the layout, then hands the whole field list to StoreBank once per
 * bank, and StoreBank picks out the fields of that bank while it saves one definition row per
 * sub-table. MixedFields and StoreMixed give a ready-made set on top of Store, the first supplying
 * the fields and the second the layout that has room for them.
 */
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"

namespace ConfiguredTableTypes {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

namespace {

// Stores the definition rows of one bank, with the fields of that bank set through the row's
// used, label and type setters.
template <class Definition>
void StoreBank(int32_t table, const Bank& bank, const ConfigurableWindow::DbStorageType& storage,
               const std::vector<Field>& fields, void (Definition::*setUsed)(const Bool&, const SubTableIndex&),
               void (Definition::*setLabel)(const MyString&, const SubTableIndex&),
               void (Definition::*setType)(const FieldType&, const SubTableIndex&))
{
    // Read-only sub-tables have negative ids and writable ones start at 0, so one loop covers
    // both: a bank of {2, 2} gives -2, -1, 0, 1, and a bank of {0, 0} gives no row.
    for (int32_t subTable = -bank.readOnly; subTable < bank.writable; ++subTable) {
        Definition row;
        row.SetTableId(TableId::From(table));
        row.SetSubTableId(SubTableId::From(subTable));
        for (const Field& field : fields) {
            // A field whose sub-table lies outside the range of its bank matches no row and is
            // dropped without an error, so the layout must cover each field given.
            if (field.bank != storage || field.subTable != subTable)
                continue;
            const SubTableIndex i = SubTableIndex::From(field.index);
            (row.*setUsed)(Bool(field.used), i);
            (row.*setLabel)(MyString("%s", field.label), i);
            (row.*setType)(field.type, i);
        }
        // Saved outside the field loop, so a sub-table without fields still gets its definition
        // row.
        row.Save(true);
    }
}

}  // namespace

// Flags a copy, so the shared type constants of Configuration passed in keep their unflagged
// value.
FieldType WithHistory(const FieldType& type)
{
    FieldType flagged = type;
    flagged.SetSaveHistory(true);
    return flagged;
}

DbId Store(int32_t table, const char* name, const Layout& layout, const std::vector<Field>& fields)
{
    ConfigurableWindowTableTypeAccess type;
    type.SetTableId(TableId::From(table));
    // The name goes in as an argument of "%s", so a percent sign in it is not read as a format.
    type.SetName(MyString("%s", name));
    type.SetNbReadOnlyTextTables(SubTableId::From(layout.text.readOnly));
    type.SetNbWritableTextTables(SubTableId::From(layout.text.writable));
    type.SetNbWReadOnlyPhoneticTextTables(SubTableId::From(layout.phoneticText.readOnly));
    type.SetNbWritablePhoneticTextTables(SubTableId::From(layout.phoneticText.writable));
    type.SetNbReadOnlyTableTables(SubTableId::From(layout.table.readOnly));
    type.SetNbWritableTableTables(SubTableId::From(layout.table.writable));
    type.SetNbReadOnlyBufferTables(SubTableId::From(layout.buffer.readOnly));
    type.SetNbWritableBufferTables(SubTableId::From(layout.buffer.writable));
    type.Save(true);

    using Text = ConfigurableWindowTableTypeTextAccess;
    using PhoneticText = ConfigurableWindowTableTypePhoneticTextAccess;
    using Table = ConfigurableWindowTableTypeTableAccess;
    using Buffer = ConfigurableWindowTableTypeBufferAccess;
    // Each bank has its own facade class with its own setter names, hence the member pointers:
    // StoreBank stays the same while the row class and its three setters change together.
    StoreBank<Text>(table, layout.text, Configuration::TextStorageType, fields, &Text::SetTextEntriesUsed,
                    &Text::SetTextEntriesLabels, &Text::SetTextEntriesTypes);
    StoreBank<PhoneticText>(table, layout.phoneticText, Configuration::PhoneticTextStorageType, fields,
                            &PhoneticText::SetPhoneticTextEntriesUsed, &PhoneticText::SetPhoneticTextEntriesLabels,
                            &PhoneticText::SetPhoneticTextEntriesTypes);
    StoreBank<Table>(table, layout.table, Configuration::TableStorageType, fields, &Table::SetTableEntriesUsed,
                     &Table::SetTableEntriesLabels, &Table::SetTableEntriesTypes);
    StoreBank<Buffer>(table, layout.buffer, Configuration::BufferStorageType, fields, &Buffer::SetBufferEntriesUsed,
                      &Buffer::SetBufferEntriesLabels, &Buffer::SetBufferEntriesTypes);
    return type.GetConfigurableWindowTableTypeID();
}

// The list is not sorted by sub-table, which does no harm because StoreBank scans all of it for
// each row. A slot is identified by bank, sub-table and index together: text index 0 occurs in
// both sub-table -1 and sub-table 0 as two separate slots.
std::vector<Field> MixedFields()
{
    const auto& C = Configuration::TextStorageType;
    const auto& P = Configuration::PhoneticTextStorageType;
    const auto& T = Configuration::TableStorageType;
    const auto& B = Configuration::BufferStorageType;
    return {
        {C, 1, 4, "Prenom", Configuration::TextFieldType},
        {C, -1, 0, "Nom", WithHistory(Configuration::TextFieldType)},
        {C, 0, 2, "Courriel", Configuration::EMailFieldType},
        {C, -2, 9, "Naissance", Configuration::DateFieldType},
        {C, 0, 0, "Libre", Configuration::TextFieldType, false},
        {C, 0, 5, "Egare", Configuration::ImageFieldType},
        {P, -1, 4, "Nom phonetique", WithHistory(Configuration::PhoneticTextFieldType)},
        {P, 1, 0, "Ville", Configuration::PhoneticTextFieldType},
        {T, -2, 1, "Sexe", Configuration::TableFieldType},
        {T, 0, 3, "Mutuelle", WithHistory(Configuration::TableFieldType)},
        {B, -1, 0, "Photo", Configuration::ImageFieldType},
        {B, 1, 0, "Scan", WithHistory(Configuration::ImageFieldType)},
    };
}

DbId StoreMixed(int32_t table)
{
    // Sub-tables -2 to 1 in each of the four banks make sixteen definition rows. MixedFields uses
    // no sub-table outside that range; a smaller layout would lose some of its fields.
    const Bank two{2, 2};
    return Store(table, "Patients", Layout{two, two, two, two}, MixedFields());
}

}  // namespace ConfiguredTableTypes
