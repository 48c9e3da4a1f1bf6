#include "ConfigurableWindow/src/Element/ConfigurableString.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"

namespace ConfigurableWindow {

using Entry_t = ConfigurableStringConfiguration::Entry_t;

ConfigurableString::ConfigurableString(const Buffer& configuration, ConfigurableWindow* window,
                                       ConfigurableWindowDataHandlerHelper* helper, MyArray<TableId> parentTables,
                                       const Callback<MyString>& callback)
    : entries(ConfigurableStringConfiguration::DeserialiseConfiguration(configuration)), window(window),
      helper(helper), parentTables(parentTables), callback(callback)
{
    bool watches = false;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        if (entry.kind == Entry_t::TABLE_FIELD) {
            // Unknown field types end the construction, as the full form's evaluation would.
            Configuration::GetFielTypeInfoById(entry.field.type);
            const bool parent = entry.field.path.GetNbElements() == 0 && parentTables.Exists(entry.field.tableId);
            if (!parent && helper != nullptr)
                watches = Watch(entry.field) || watches;
        } else if (entry.kind == Entry_t::FORMULA && helper != nullptr) {
            Buffer stored(entry.formula);
            stored.SetSeekPosition(0);
            const MathFormula formula(stored);
            const auto& variables = formula.GetVariables();
            for (uint32_t v = 0; v < variables.GetSize(); ++v)
                if (variables.GetElement(v).field.valid)
                    watches = Watch(variables.GetElement(v).field) || watches;
            // A formula follows its window even when it reads no field (list results).
            watches = true;
        }
    }
    if (watches && helper != nullptr) {
        helper->RegisterConfigurableString(this);
        registered = true;
    }
}

ConfigurableString::~ConfigurableString()
{
    if (registered)
        helper->UnRegisterConfigurableString(this);
}

bool ConfigurableString::Watch(const Configuration::FieldEntry_t& field)
{
    const DbStorageType& storage = Configuration::GetFielTypeInfoById(field.type).storageType;
    if (!(storage == Configuration::TextStorageType || storage == Configuration::PhoneticTextStorageType ||
          storage == Configuration::TableStorageType || storage == Configuration::BufferStorageType))
        return false;
    return helper->RegisterMonitoredFields(field.path, field.tableId, storage, field.subTableId);
}

MyString ConfigurableString::GetValue(bool notify, const MyArray<ParentTableInfo_t>& parents)
{
    Update(notify, parents);
    return value;
}

void ConfigurableString::Update(bool notify, const MyArray<ParentTableInfo_t>& parents)
{
    for (uint32_t i = 0; i < parents.GetSize(); ++i)
        if (!parentTables.Exists(parents.GetElement(i).table))
            throw MyException("ConfigurableString", "Update", "Element not found");
    MyArray<MyString> computed(entries.GetSize());
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        computed.AddElement(GetFieldValue(i));
    parts = computed;
    InternalUpdateField(notify);
}

MyString ConfigurableString::GetFieldValue(uint32_t index) const
{
    const Entry_t& entry = entries.GetElement(index);
    if (entry.kind == Entry_t::TABLE_FIELD || entry.kind == Entry_t::FORMULA)
        return MyString();
    return entry.text;
}

void ConfigurableString::InternalUpdateField(bool notify)
{
    MyString joined;
    for (uint32_t i = 0; i < parts.GetSize(); ++i)
        joined << parts.GetElement(i);
    if (hasValue && joined == value)
        return;
    hasValue = true;
    value = joined;
    if (notify)
        callback(value);
}

void ConfigurableString::OnFieldChanged(const RelationPath&, const TableId&, const DbStorageType&, const SubTableId&,
                                        const SubTableIndex&)
{
    // Constant texts do not follow fields; the parts stay as they are.
}

void ConfigurableString::OnListResultRefreshed() {}

}  // namespace ConfigurableWindow
