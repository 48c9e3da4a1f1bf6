#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"

namespace ConfigurableWindow {

// The selector that always chooses its one stored selection; also what the registry gives for
// a new or invalid selector id and for an unregistered kind.
//
// OnlineData (little-endian): magic 0x119B9F3, the byte count n of the selection, then the n
// bytes of the selection's stored form. Any other blob holds the empty selection (no target,
// inherited mode). OfflineData is not used.
class DefaultSelector : public Selector {
public:
    static constexpr uint32_t MAGIC = 0x119B9F3;

    // Opens (never creates) row `selectorId`; a new or invalid id stands on a new, unsaved row.
    DefaultSelector(const DbId& selectorId, const WindowId& windowId);
    ~DefaultSelector() override;

    // The registry's functions of the kind; the window is not used.
    static Selector* Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    // The stored selection's description; nothing for a selector without a row.
    static void HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);

    // The selection held by an OnlineData blob: empty for a blob that is not of this kind's
    // form, or cut short.
    static Buffer ExtractSelection(const Buffer& onlineData);
    // The OnlineData blob holding `selection`.
    static Buffer WrapSelection(const Buffer& selection);

    // The creation function: a new row, kept when its editor ends with OK.
    static bool CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override { return DEFAULT_SELECTOR_ID; }
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

private:
    bool ShowEditor(wxWindow* parent, bool withCancel);
    // The editor's control changed: the selection is stored at once.
    void OnSelectionChanged(const SelectorSelection::Data_t& selection);

    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
};

}  // namespace ConfigurableWindow
