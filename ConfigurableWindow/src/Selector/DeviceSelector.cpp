/*
 * Holds three selections in one blob and picks among them by use: the handler gets the Windows
 * one, the web description the Web-Cloud one. ReadConfiguration and ToBlob are the two directions
 * of the format, and the other methods go through them. The editor shows one control per
 * selection, and a change in a control rewrites the whole blob in the row. The index bound to each
 * control is what links it to its selection.
 */
#include "ConfigurableWindow/src/Selector/DeviceSelector.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "Utilities/Translation.h"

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
    // Filled piece by piece inside the lambda, so a blob cut in the Mac part leaves the Windows
    // selection already set. Returning a fresh Configuration_t when the read fails keeps such a
    // half-read mixture from getting out.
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
    // The order written here must stay that of ReadConfiguration: the blob carries no labels, so
    // swapping two lines would exchange the selections of stored rows.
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

void DeviceSelector::OnSelectionChanged(const SelectorSelection::Data_t& selection, int32_t& device)
{
    // Starts from the row's current blob, not from the copy ShowEditor took when it opened. With
    // that older copy, changing Windows and then Mac would lose the Windows change.
    Configuration_t configuration = ReadConfiguration();
    Buffer& target = device == 0   ? configuration.windowsSelection
                     : device == 1 ? configuration.macSelection
                                   : configuration.webCloudSelection;
    target = selection.Serialise();
    WriteConfiguration(configuration);
}

bool DeviceSelector::CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    return SelectorConfiguration::Create(selectorId, windowId, DEVICE_SELECTOR_ID, [&](const DbId& created) {
        return DeviceSelector(created, windowId).ShowEditor(parent, true);
    });
}

bool DeviceSelector::OnEdit(wxWindow* parent)
{
    return ShowEditor(parent, false);
}

bool DeviceSelector::ShowEditor(wxWindow* parent, bool withCancel)
{
    SelectorEditor editor(parent, "DeviceSelectorEditor", withCancel);
    const Configuration_t configuration = ReadConfiguration();
    wxFlexGridSizer* grid = nullptr;
    // AssignedBox supplies the grid through its argument; the rows below are added to it.
    wxStaticBoxSizer* box = editor.AssignedBox(grid);
    const struct {
        const char* label;
        // Refers into `configuration`, which therefore has to stay alive while the controls are
        // built.
        const Buffer& selection;
    } devices[] = {
        {"Windows", configuration.windowsSelection},
        {"Mac", configuration.macSelection},
        {"Web-Cloud", configuration.webCloudSelection},
    };
    // Counts along with `devices`: the postfix increment binds 0 to Windows, 1 to Mac and 2 to
    // Web-Cloud, the numbers OnSelectionChanged tests. Reordering the array alone would store
    // selections under the wrong device.
    int32_t device = 0;
    for (const auto& d : devices) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, d.label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        grid->Add(new SelectorSelection(box->GetStaticBox(), d.selection, windowId,
                                        Callback<SelectorSelection::Data_t>(this, &DeviceSelector::OnSelectionChanged,
                                                                            device++)),
                  0, wxEXPAND | wxALL, 3);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 1, wxEXPAND | wxALL, 5);
    editor.Finish(sizer);
    return editor.Run();
}

void DeviceSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    // The Mac selection is passed too although CreateHandler does not use it, since the editor can
    // give it a target like the others. The pointers refer to the local configuration, which
    // outlives the call.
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
    // Decodes the row's blob at each call, so an edited Windows selection counts from the next
    // handler on.
    return new SelectorSelection::Handler(ReadConfiguration().windowsSelection);
}

}  // namespace ConfigurableWindow
