#pragma once

#include <cstdint>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"

namespace ConfigurableWindow {

// Chooses the "Oui" or the "Non" selection by a boolean field of the window's record.
//
// OnlineData (little-endian): 0x01463833, the field's form, then the two selections in Buffer
// form (count, bytes).
class BooleanSelector : public Selector {
public:
    static constexpr uint32_t VERSION = 0x01463833;

    struct Configuration_t {
        Configuration::FieldEntry_t field;
        Buffer trueSelection{100u};
        Buffer falseSelection{100u};
    };

    // Opens (never creates) row `selectorId`; `window` (may be null, not owned) is where the
    // field is registered as monitored.
    BooleanSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    ~BooleanSelector() override;

    static Selector* Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);

    // A blob of 4 bytes or fewer, of another version or cut short gives an invalid field (its
    // other members keep what was read) and two empty selections.
    static Configuration_t ReadConfiguration(const Buffer& blob);
    static Buffer ToBlob(const Configuration_t& configuration);

    Configuration_t ReadConfiguration() const;
    // Replaces the row's OnlineData; the facade writes the row later.
    void WriteConfiguration(const Configuration_t& configuration);

    // The creation function: a new row, kept when its editor ends with OK.
    static bool CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK. Each change is written at once.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    // True for a text-bank change of the valid field.
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override { return BOOLEAN_SELECTOR_ID; }
    // The "Oui" selection when the field is true. A field whose text is neither "0" nor "1"
    // (never written) counts as false; the record access's other errors pass.
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

protected:
    // Appends its two selections.
    void Prepare(std::vector<Buffer>& selections) override;

private:
    bool ShowEditor(wxWindow* parent, bool withCancel);
    void OnSelectionChanged(const SelectorSelection::Data_t& selection, bool& yes);

    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
    ConfigurableWindow* window;
};

}  // namespace ConfigurableWindow
