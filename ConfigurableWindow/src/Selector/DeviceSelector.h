#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"

namespace ConfigurableWindow {

// One selection per kind of device: this desktop program, on every platform, always takes the
// "Windows" one; the web description takes "Web-Cloud"; "Mac" is stored but never chosen.
//
// OnlineData (little-endian): 0x006C657F, then the three selections in Buffer form (count,
// bytes), "Windows", "Mac", "Web-Cloud".
class DeviceSelector : public Selector {
public:
    static constexpr uint32_t VERSION = 0x006C657F;

    struct Configuration_t {
        Buffer windowsSelection{100u};
        Buffer macSelection{100u};
        Buffer webCloudSelection{100u};
    };

    // Opens (never creates) row `selectorId`.
    DeviceSelector(const DbId& selectorId, const WindowId& windowId);
    ~DeviceSelector() override;

    // The window is not kept.
    static Selector* Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    // The "Web-Cloud" selection's description alone.
    static void HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);

    // A blob of 4 bytes or fewer, of another version or cut short gives three empty selections.
    static Configuration_t ReadConfiguration(const Buffer& blob);
    static Buffer ToBlob(const Configuration_t& configuration);

    Configuration_t ReadConfiguration() const;
    // Replaces the row's OnlineData; the facade writes the row later.
    void WriteConfiguration(const Configuration_t& configuration);
    // Stores `selection` as device 0 ("Windows"), 1 ("Mac") or any other ("Web-Cloud").
    void OnSelectionChanged(const SelectorSelection::Data_t& selection, int32_t& device);

    // The creation function: a new row, kept when its editor ends with OK.
    static bool CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    // Always false: the kind reads no field.
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override { return DEVICE_SELECTOR_ID; }
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

private:
    bool ShowEditor(wxWindow* parent, bool withCancel);

    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
};

}  // namespace ConfigurableWindow
