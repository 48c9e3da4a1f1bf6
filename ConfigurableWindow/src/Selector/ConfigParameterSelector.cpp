#include "ConfigurableWindow/src/Selector/ConfigParameterSelector.h"

#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Base64.h"
#include "Utilities/Callback.h"

namespace ConfigurableWindow {

ConfigParameterSelector::ConfigEntryInfo_t::ConfigEntryInfo_t() : value(0), selection(100u) {}

ConfigParameterSelector::ConfigEntryInfo_t::ConfigEntryInfo_t(int32_t value, const Buffer& selection)
    : value(value), selection(selection)
{
}

void ConfigParameterSelector::ConfigEntryInfo_t::Serialise(Buffer& target) const
{
    target << value;
    SelectorConfiguration::WriteBuffer(target, selection);
}

void ConfigParameterSelector::ConfigEntryInfo_t::Deserialise(const Buffer& source)
{
    source >> value;
    SelectorConfiguration::ReadBuffer(source, selection);
}

ConfigParameterSelector::ConfigParameterSelector(ConfigurableWindow* window, const DbId& selectorId,
                                                 const WindowId& windowId)
    : Selector(windowId), row(selectorId), windowId(windowId), window(window)
{
    const Configuration_t configuration = ReadConfiguration();
    monitor = EmbeddedConfiguration::RegisterCallback(
        configuration.category, configuration.key,
        Callback<int32_t>(this, &ConfigParameterSelector::OnParameterChanged));
}

ConfigParameterSelector::~ConfigParameterSelector()
{
    try {
        EmbeddedConfiguration::UnregisterCallback(monitor);
    } catch (const MyException&) {
        // Logged when raised; a destructor never raises.
    }
}

Selector* ConfigParameterSelector::Instanciate(ConfigurableWindow* window, const DbId& selectorId,
                                               const WindowId& windowId)
{
    return new ConfigParameterSelector(window, selectorId, windowId);
}

void ConfigParameterSelector::HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                                            HtmlGeneratorGeneratedData_t& generated)
{
    const Configuration_t configuration =
        ReadConfiguration(ConfigurableWindowSelectorAccess::GetOnlineData(data.selectorId));
    generated.json.Append("{\"type\":\"config-param-selector\",\"category\":\"%s\",\"key\":\"%s\",\"entries\":[",
                          Base64::EncodeStr(configuration.category).GetCString(),
                          Base64::EncodeStr(configuration.key).GetCString());
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i) {
        const ConfigEntryInfo_t& entry = configuration.entries.GetElement(i);
        if (i > 0)
            generated.json << ",";
        generated.json.Append("{\"entry\":\"%d\",\"target\":", entry.value);
        SelectorSelection::HtmlGeneratorSelect(entry.selection, data.windowId, generated);
        generated.json << "}";
    }
    generated.json << "]}";
}

ConfigParameterSelector::Configuration_t ConfigParameterSelector::ReadConfiguration(const Buffer& blob)
{
    Configuration_t configuration;
    const bool read = SelectorConfiguration::Read(blob, VERSION, [&](const Buffer& in) {
        configuration.category.Deserialise(in);
        configuration.key.Deserialise(in);
        configuration.entries.Deserialise(in);
    });
    return read ? configuration : Configuration_t();
}

Buffer ConfigParameterSelector::ToBlob(const Configuration_t& configuration)
{
    return SelectorConfiguration::Write(VERSION, [&](Buffer& out) {
        configuration.category.Serialise(out);
        configuration.key.Serialise(out);
        configuration.entries.Serialise(out);
    });
}

Buffer ConfigParameterSelector::SelectionOf(const Configuration_t& configuration, int32_t value)
{
    if (!configuration.category.IsEmpty() && !configuration.key.IsEmpty()) {
        for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i) {
            if (configuration.entries.GetElement(i).value == value)
                return configuration.entries.GetElement(i).selection;
        }
    }
    return Buffer(100u);
}

ConfigParameterSelector::Configuration_t ConfigParameterSelector::ReadConfiguration() const
{
    return ReadConfiguration(row.GetOnlineData());
}

void ConfigParameterSelector::WriteConfiguration(const Configuration_t& configuration)
{
    row.SetOnlineData(ToBlob(configuration));
}

bool ConfigParameterSelector::OnEdit(wxWindow*)
{
    return false;
}

void ConfigParameterSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    for (uint32_t i = 0; i < configuration.entries.GetSize(); ++i)
        SelectorSelection::SuppressTarget(configuration.entries.GetElement(i).selection, windowId);
    SelectorConfiguration::Suppress(row, {}, windowId);
}

bool ConfigParameterSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath&, const TableId&,
                                                  const DbStorageType&, const SubTableId&, const SubTableIndex&)
{
    return false;
}

SelectorSelection::Handler* ConfigParameterSelector::CreateHandler(ConfigurableWindow&)
{
    const Configuration_t configuration = ReadConfiguration();
    if (configuration.category.IsEmpty() || configuration.key.IsEmpty())
        return new SelectorSelection::Handler(Buffer(100u));
    const int32_t value = EmbeddedConfiguration::GetValue(configuration.category, configuration.key);
    return new SelectorSelection::Handler(SelectionOf(configuration, value));
}

void ConfigParameterSelector::OnParameterChanged(const int32_t&)
{
    if (window == nullptr)
        return;
    // Deleted with the window's pending events when the window goes first.
    ConfigurableWindow* const target = window;
    target->CallAfter([target] { target->CheckSelectorChange(); });
}

}  // namespace ConfigurableWindow
