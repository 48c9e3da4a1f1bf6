#include "ConfigurableWindow/src/Selector/DeviceSelector.h"

#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"

namespace ConfigurableWindow {

DeviceSelector::DeviceSelector(const DbId& selectorId, const WindowId& windowId)
    : Selector(windowId), row(selectorId), windowId(windowId)
{
}

DeviceSelector::~DeviceSelector() = default;

Selector* DeviceSelector::Instanciate(ConfigurableWindow*, const DbId& selectorId, const WindowId& windowId)
{
    return new DeviceSelector(selectorId, windowId);
}

void DeviceSelector::HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                                   HtmlGeneratorGeneratedData_t& generated)
{
    const Configuration_t configuration =
        ReadConfiguration(ConfigurableWindowSelectorAccess::GetOnlineData(data.selectorId));
    SelectorSelection::HtmlGeneratorSelect(configuration.webCloudSelection, data.windowId, generated);
}

DeviceSelector::Configuration_t DeviceSelector::ReadConfiguration(const Buffer& blob)
{
    Configuration_t configuration;
    const bool read = SelectorConfiguration::Read(blob, VERSION, [&](const Buffer& in) {
        SelectorConfiguration::ReadBuffer(in, configuration.windowsSelection);
        SelectorConfiguration::ReadBuffer(in, configuration.macSelection);
        SelectorConfiguration::ReadBuffer(in, configuration.webCloudSelection);
    });
    return read ? configuration : Configuration_t();
}

Buffer DeviceSelector::ToBlob(const Configuration_t& configuration)
{
    return SelectorConfiguration::Write(VERSION, [&](Buffer& out) {
        SelectorConfiguration::WriteBuffer(out, configuration.windowsSelection);
        SelectorConfiguration::WriteBuffer(out, configuration.macSelection);
        SelectorConfiguration::WriteBuffer(out, configuration.webCloudSelection);
    });
}

DeviceSelector::Configuration_t DeviceSelector::ReadConfiguration() const
{
    return ReadConfiguration(row.GetOnlineData());
}

void DeviceSelector::WriteConfiguration(const Configuration_t& configuration)
{
    row.SetOnlineData(ToBlob(configuration));
}

void DeviceSelector::OnSelectionChanged(const SelectorSelection::Data_t& selection, int32_t device)
{
    Configuration_t configuration = ReadConfiguration();
    Buffer& target = device == 0   ? configuration.windowsSelection
                     : device == 1 ? configuration.macSelection
                                   : configuration.webCloudSelection;
    target = selection.Serialise();
    WriteConfiguration(configuration);
}

bool DeviceSelector::OnEdit(wxWindow*)
{
    return false;
}

void DeviceSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    SelectorConfiguration::Suppress(
        row, {&configuration.windowsSelection, &configuration.macSelection, &configuration.webCloudSelection},
        windowId);
}

bool DeviceSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath&, const TableId&,
                                         const DbStorageType&, const SubTableId&, const SubTableIndex&)
{
    return false;
}

SelectorSelection::Handler* DeviceSelector::CreateHandler(ConfigurableWindow&)
{
    return new SelectorSelection::Handler(ReadConfiguration().windowsSelection);
}

}  // namespace ConfigurableWindow
