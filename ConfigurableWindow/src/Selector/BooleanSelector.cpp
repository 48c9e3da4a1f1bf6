#include "ConfigurableWindow/src/Selector/BooleanSelector.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "Utilities/Bool.h"

namespace ConfigurableWindow {

BooleanSelector::BooleanSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
    : Selector(windowId), row(selectorId), windowId(windowId), window(window)
{
}

BooleanSelector::~BooleanSelector() = default;

Selector* BooleanSelector::Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
{
    return new BooleanSelector(window, selectorId, windowId);
}

BooleanSelector::Configuration_t BooleanSelector::ReadConfiguration(const Buffer& blob)
{
    Configuration_t configuration;
    const bool read = SelectorConfiguration::Read(blob, VERSION, [&](const Buffer& in) {
        configuration.field.Deserialise(in);
        SelectorConfiguration::ReadBuffer(in, configuration.trueSelection);
        SelectorConfiguration::ReadBuffer(in, configuration.falseSelection);
    });
    if (!read) {
        configuration.field.valid = false;
        configuration.trueSelection = Buffer(100u);
        configuration.falseSelection = Buffer(100u);
    }
    return configuration;
}

Buffer BooleanSelector::ToBlob(const Configuration_t& configuration)
{
    return SelectorConfiguration::Write(VERSION, [&](Buffer& out) {
        configuration.field.Serialise(out);
        SelectorConfiguration::WriteBuffer(out, configuration.trueSelection);
        SelectorConfiguration::WriteBuffer(out, configuration.falseSelection);
    });
}

BooleanSelector::Configuration_t BooleanSelector::ReadConfiguration() const
{
    return ReadConfiguration(row.GetOnlineData());
}

void BooleanSelector::WriteConfiguration(const Configuration_t& configuration)
{
    row.SetOnlineData(ToBlob(configuration));
}

bool BooleanSelector::OnEdit(wxWindow*)
{
    return false;
}

void BooleanSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    SelectorConfiguration::Suppress(row, {&configuration.trueSelection, &configuration.falseSelection}, windowId);
}

bool BooleanSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath& path, const TableId& table,
                                          const DbStorageType& storage, const SubTableId& subTable,
                                          const SubTableIndex& subTableIndex)
{
    if (storage != Configuration::TextStorageType)
        return false;
    const Configuration_t configuration = ReadConfiguration();
    return configuration.field.valid &&
           SelectorConfiguration::SameField(configuration.field, path, table, subTable, subTableIndex);
}

SelectorSelection::Handler* BooleanSelector::CreateHandler(ConfigurableWindow& on)
{
    const Configuration_t configuration = ReadConfiguration();
    if (!configuration.field.valid)
        return new SelectorSelection::Handler(Buffer(100u));
    const ConfigurableWindowDataAccess& record =
        SelectorConfiguration::FieldRecord(window, on, configuration.field, Configuration::TextStorageType);
    bool value = false;
    try {
        value = record.GetBooleanEntries(configuration.field.subTableId, configuration.field.subTableIndex).GetValue();
    } catch (const Bool::InvalidFormat&) {
        // A field never written holds no boolean: it is not true, and the window still opens.
    }
    return new SelectorSelection::Handler(value ? configuration.trueSelection : configuration.falseSelection);
}

}  // namespace ConfigurableWindow
