#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

ConfigurableStringConfiguration::Entry_t::Entry_t() : kind(CONSTANT_TEXT), formula(100) {}

ConfigurableStringConfiguration::Entry_t ConfigurableStringConfiguration::Entry_t::OfText(const MyString& text)
{
    Entry_t entry;
    entry.text = text;
    return entry;
}

ConfigurableStringConfiguration::Entry_t ConfigurableStringConfiguration::Entry_t::OfField(
    const Configuration::FieldEntry_t& field)
{
    Entry_t entry;
    entry.kind = TABLE_FIELD;
    entry.field = field;
    return entry;
}

ConfigurableStringConfiguration::Entry_t ConfigurableStringConfiguration::Entry_t::OfFormula(const Buffer& formula)
{
    Entry_t entry;
    entry.kind = FORMULA;
    entry.formula = formula;
    return entry;
}

void ConfigurableStringConfiguration::Entry_t::Serialise(Buffer& target) const
{
    target << kind;
    field.Serialise(target);
    text.Serialise(target);
    static_cast<const Serialisable&>(formula).Serialise(target);
}

void ConfigurableStringConfiguration::Entry_t::Deserialise(const Buffer& source)
{
    Entry_t read;
    source >> read.kind;
    read.field.Deserialise(source);
    read.text.Deserialise(source);
    static_cast<Serialisable&>(read.formula).Deserialise(source);
    *this = std::move(read);
}

Buffer ConfigurableStringConfiguration::SerialiseConfiguration(const MyArray<Entry_t>& entries)
{
    Buffer target(100);
    SerialiseConfiguration(target, entries);
    return target;
}

void ConfigurableStringConfiguration::SerialiseConfiguration(Buffer& target, const MyArray<Entry_t>& entries)
{
    target << CONFIGURATION_WORD;
    entries.Serialise(target);
}

MyArray<ConfigurableStringConfiguration::Entry_t> ConfigurableStringConfiguration::DeserialiseConfiguration(
    const Buffer& source)
{
    if (source.GetRemainingReadSize() == 0)
        return {};
    try {
        uint32_t word = 0;
        source >> word;
        if (word != CONFIGURATION_WORD)
            return {};
        MyArray<Entry_t> entries;
        entries.Deserialise(source);
        return entries;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    return {};
}

bool ConfigurableStringConfiguration::GetFieldNames(const Configuration::FieldEntry_t& field, MyString& tableName,
                                                    MyString& label)
{
    const auto types = ConfigurableWindowTypeAccess::GetById(field.tableId);
    if (types.GetSize() == 0)
        return false;
    const ConfigurableWindowTypeAccess type(types.GetElement(0).Id);
    label = type.GetEntryLabel(field.type, field.subTableId, field.subTableIndex);
    tableName = TableRelation::GetTableName(field.tableId);
    return true;
}

MyString ConfigurableStringConfiguration::GetPreview(const MyArray<Entry_t>& entries)
{
    MyString preview;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        switch (entry.kind) {
        case Entry_t::TABLE_FIELD: {
            MyString tableName;
            MyString label;
            if (GetFieldNames(entry.field, tableName, label))
                preview.Append("<%s:%s>", tableName.GetCString(), label.GetCString());
            else
                preview << "<invalide>";
            break;
        }
        case Entry_t::FORMULA:
            entry.formula.ResetSeekPosition();
            preview << MathFormula::GetFormulaText(entry.formula);
            break;
        default:
            preview << entry.text;
            break;
        }
    }
    return preview;
}

}  // namespace ConfigurableWindow
