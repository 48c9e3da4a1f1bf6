#include "ConfigurableWindow/src/Configurator/FieldSelector.h"

namespace ConfigurableWindow {

FieldSelector::AdditionalTableInfo_t::AdditionalTableInfo_t() : table(Configuration::INVALID_TABLE_ID) {}

FieldSelector::AdditionalTableInfo_t::AdditionalTableInfo_t(const MyString& label, const TableId& table)
    : label(label), table(table)
{
}

bool FieldSelector::AdditionalTableInfo_t::operator!=(const AdditionalTableInfo_t& other) const
{
    return label != other.label || table != other.table;
}

void FieldSelector::AdditionalTableInfo_t::Serialise(Buffer& target) const
{
    label.Serialise(target);
    table.Serialise(target);
}

void FieldSelector::AdditionalTableInfo_t::Deserialise(const Buffer& source)
{
    MyString readLabel;
    readLabel.Deserialise(source);
    TableId readTable = Configuration::INVALID_TABLE_ID;
    readTable.Deserialise(source);
    label = readLabel;
    table = readTable;
}

}  // namespace ConfigurableWindow
