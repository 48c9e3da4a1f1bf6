#pragma once

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"

namespace ConfigurableWindow {

// One fixed selection chosen by the designer: the global kind keeps it in the row's OnlineData
// (the same on every workstation), the local kind in its OfflineData (this workstation's
// own). The blob is the bare stored form of the selection; an empty blob is the empty
// selection.
//
// Remote mode has no local selector rows: there the local kind reads nothing and gives the
// empty selection, and storing a local selection writes nothing and is logged.
class LocalGlobalSelector : public Selector {
public:
    // Opens (never creates) row `selectorId`.
    LocalGlobalSelector(const DbId& selectorId, const WindowId& windowId, bool isLocal);
    ~LocalGlobalSelector() override;

    // The registry's functions of the two kinds; the window is not kept.
    static Selector* InstanciateLocal(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    static Selector* InstanciateGlobal(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);

    // The stored selection of this kind.
    Buffer GetSelection() const;
    // Writes `selection` to the kind's blob and saves the row at once.
    void StoreSelection(const SelectorSelection::Data_t& selection);

    // The creation functions: a new row of the kind, kept when its editor ends with OK.
    static bool CreateNewLocal(wxWindow* parent, DbId& selectorId, const WindowId& windowId);
    static bool CreateNewGlobal(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    // Always false: the kind reads no field.
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override;
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

private:
    static bool Create(wxWindow* parent, DbId& selectorId, const WindowId& windowId, bool isLocal);
    bool ShowEditor(wxWindow* parent, bool withCancel);
    // The local kind in remote mode, where no row holds its blob.
    bool WithoutLocalRow() const;

    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
    bool isLocal;
};

}  // namespace ConfigurableWindow
