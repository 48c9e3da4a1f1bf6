#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/Serialisable.h"

namespace ConfigurableWindow {

// Chooses the selection of the first entry whose value equals the integer value of one
// embedded-configuration parameter (category, key). While it exists the selector watches that
// parameter, as stored when it was made: a change makes the window it was made for choose its
// view again, posted to the window's event queue (a re-check run from inside the
// configuration's notification could destroy this very selector while it is being notified).
//
// OnlineData (little-endian): 0x00212A48, the category and the key in MyString form, then the
// entries as an array (version 1, count, each its value on 4 bytes then its selection in
// Buffer form). The first word is the table kind's: the row's SelectorType tells them apart.
class ConfigParameterSelector : public Selector {
public:
    static constexpr uint32_t VERSION = 0x00212A48;

    class ConfigEntryInfo_t : public Serialisable {
    public:
        ConfigEntryInfo_t();
        ConfigEntryInfo_t(int32_t value, const Buffer& selection);
        void Serialise(Buffer& target) const override;
        void Deserialise(const Buffer& source) override;

        int32_t value;
        Buffer selection;
    };

    struct Configuration_t {
        MyString category;
        MyString key;
        MyArray<ConfigEntryInfo_t> entries;
    };

    // Opens (never creates) row `selectorId` and starts watching its parameter; `window` (may
    // be null, not owned) is the window notified of its changes and must outlive the selector.
    ConfigParameterSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    // Stops watching.
    ~ConfigParameterSelector() override;

    static Selector* Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    // {"type":"config-param-selector","category":<Base64>,"key":<Base64>,"entries":[…]}.
    static void HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);

    // A blob of 4 bytes or fewer, of another version, cut short or whose array is of another
    // version gives an empty category and key and no entries.
    static Configuration_t ReadConfiguration(const Buffer& blob);
    static Buffer ToBlob(const Configuration_t& configuration);
    // The selection of the first entry valued `value`; the empty selection when none is, or
    // when the category or the key is empty.
    static Buffer SelectionOf(const Configuration_t& configuration, int32_t value);

    Configuration_t ReadConfiguration() const;
    // Replaces the row's OnlineData; the facade writes the row later.
    void WriteConfiguration(const Configuration_t& configuration);

    // The creation function: a new row, kept when its editor ends with OK.
    static bool CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK. "Ajouter" and each selection are written at
    // once; the category, the key and the entries' values only on OK.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    // Always false: the parameter is watched, not a field.
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override { return CONFIG_PARAMETER_SELECTOR_ID; }
    // The embedded configuration's errors pass.
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

private:
    bool ShowEditor(wxWindow* parent, bool withCancel);
    void OnSelectionChanged(const SelectorSelection::Data_t& selection, uint32_t& entry);
    void OnParameterChanged(const int32_t& value);

    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
    ConfigurableWindow* window;
    EmbeddedConfiguration::CallbackId_t monitor;
};

}  // namespace ConfigurableWindow
