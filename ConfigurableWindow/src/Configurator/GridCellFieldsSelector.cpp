/*
 * Converts field lists, icon ids and table ids between their values and stored text, and runs the
 * choosers that supply a new field or table. A field list has two forms sharing one content
 * layout: a binary one led by a version word and a Base64 text without it. The binary reader
 * answers unusable data with the reset value, whereas the strict text reader raises and its
 * OrReset companion catches. The choosers report success by their result and hand the choice back
 * through a reference.
 */
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"

#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "Utilities/Base64.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// ---- the stored value ------------------------------------------------------------------

GridCellFieldsSelector::DatabaseValue_t::DatabaseValue_t() : DatabaseValue_t(Configuration::INVALID_TABLE_ID) {}

GridCellFieldsSelector::DatabaseValue_t::DatabaseValue_t(const TableId& table)
    : table(table), additionalTables(50), fields(50), names(50)
{
}

void GridCellFieldsSelector::DatabaseValue_t::Reset()
{
    table = Configuration::INVALID_TABLE_ID;
    additionalTables.Clear();
    fields.Clear();
    names.Clear();
}

// The order here must match DeserialiseContent exactly. Both the binary and the text form go
// through it, and the text carries no version word ahead of it, so a changed layout would also
// affect texts already stored.
void GridCellFieldsSelector::DatabaseValue_t::SerialiseContent(Buffer& target) const
{
    table.Serialise(target);
    additionalTables.Serialise(target);
    fields.Serialise(target);
    names.Serialise(target);
}

// Reads straight into the members, so an error midway leaves some of them filled. The callers deal
// with that: Deserialise resets the value, and FromStringToDbValue loses its local one.
void GridCellFieldsSelector::DatabaseValue_t::DeserialiseContent(const Buffer& source)
{
    table.Deserialise(source);
    additionalTables.Deserialise(source);
    fields.Deserialise(source);
    names.Deserialise(source);
}

void GridCellFieldsSelector::DatabaseValue_t::Serialise(Buffer& target) const
{
    const uint32_t version = SERIALISATION_VERSION;
    PushData(sizeof version, &version, target);
    SerialiseContent(target);
}

void GridCellFieldsSelector::DatabaseValue_t::Deserialise(const Buffer& source)
{
    // Resetting first means that each early return below already leaves the promised empty value.
    Reset();
    // With fewer than 4 bytes left there is no whole version word, so nothing is read.
    if (source.GetRemainingReadSize() < sizeof(uint32_t))
        return;
    uint32_t version = 0;
    PopData(sizeof version, &version, source);
    if (version != SERIALISATION_VERSION)
        return;
    // The version word matched, but the content may still be cut or hold a wrong array version;
    // the handlers drop whatever was read before the error. Other exception types pass to the
    // caller.
    try {
        DeserialiseContent(source);
    } catch (const Buffer::InvalidIndex&) {
        Reset();
    } catch (const DeserialiseError&) {
        Reset();
    }
}

// ---- text forms ------------------------------------------------------------------------

MyString GridCellFieldsSelector::FromDbValueToString(const DatabaseValue_t& value)
{
    Buffer bytes(100);
    value.SerialiseContent(bytes);
    return Base64::Encode(bytes);
}

GridCellFieldsSelector::DatabaseValue_t GridCellFieldsSelector::FromStringToDbValue(const MyString& text)
{
    const Buffer bytes = Base64::Decode(text);
    DatabaseValue_t value(Configuration::INVALID_TABLE_ID);
    value.DeserialiseContent(bytes);
    return value;
}

GridCellFieldsSelector::DatabaseValue_t GridCellFieldsSelector::FromStringToDbValueOrReset(const MyString& text)
{
    try {
        // The strict reader builds its own value, so after an error no half-read list can reach
        // the display; a fresh empty one is returned instead.
        return FromStringToDbValue(text);
    } catch (const MyException& error) {
        // The exception's own line is already in the log; this one says what became of it.
        error.AddDebugInformation(MyString("%s", "GridCellFieldsSelector: an unreadable field list is shown empty"));
    }
    return DatabaseValue_t(Configuration::INVALID_TABLE_ID);
}

MyString GridCellIconSelector::FromDbValueToString(const int32_t& iconId)
{
    return IdentifierForms::Format(iconId);
}

int32_t GridCellIconSelector::FromStringToDbValue(const MyString& text)
{
    return text.IsLong() ? text.GetLong() : -1;
}

MyString DbTableSelector::FromDbValueToString(const TableId& table)
{
    return IdentifierForms::Format(table.Val());
}

TableId DbTableSelector::FromStringToDbValue(const MyString& text)
{
    return TableId::From(text.GetLong());
}

}  // namespace ConfigurableWindow

// ---- choosers ----------------------------------------------------------------------------

namespace ConfigurableWindow {

bool GridCellFieldsSelector::SelectNewEntry(wxWindow* parent, const DatabaseValue_t& context,
                                            Configuration::FieldEntry_t& field)
{
    // The empty type list allows every type. Only the table and the additional tables of the
    // context are used; its fields and names stay as they are, so adding the chosen field to the
    // list is up to the caller.
    field = FieldSelector::Select(parent, context.table, MyArray<FieldType>(), context.additionalTables);
    return field.valid;
}

bool DbTableSelector::SelectNewEntry(wxWindow* parent, TableId& table)
{
    const auto tables = ConfigurableWindowTableTypeAccess::GetAll();
    const int row = Choosers::ChooseRow(parent, TranslatedString("Veuillez choisir la table :"),
                                        TranslatedString("Selection d'une table"),
                                        Choosers::TextsOf(tables, [](const auto& table) { return table.Name; }));
    // A cancel overwrites the caller's table, so a caller that wants to keep the earlier choice
    // must pass a copy.
    if (row < 0) {
        table = Configuration::INVALID_TABLE_ID;
        return false;
    }
    // The texts were built from this same array in its order, so the row number is also the index
    // of the table's row.
    table = tables.GetElement(static_cast<uint32_t>(row)).TableId;
    return true;
}

}  // namespace ConfigurableWindow
