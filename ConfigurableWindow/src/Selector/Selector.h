#pragma once

#include <memory>
#include <vector>

#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class wxWindow;

namespace ConfigurableWindow {

class ConfigurableWindow;
class HtmlGeneratorGeneratedData_t;

// What a selector kind's HTML generator describes.
struct HtmlGeneratorSelectorGeneratorData_t {
    // Window 0, the default kind, the new-row id, an empty buffer.
    HtmlGeneratorSelectorGeneratorData_t();
    HtmlGeneratorSelectorGeneratorData_t(const WindowId& windowId, const SelectorType& selectorType,
                                         const DbId& selectorId);

    WindowId windowId;
    SelectorType selectorType;
    DbId selectorId;
    Buffer data;
};

// Decides which view of a window type a configurable window shows. A selector is a row of
// ConfigurableWindowSelector; its kind reads its stored selections and picks one, which names a
// view or a further selector, so selectors form a tree whose leaves are views.
//
// The kinds are registered in a process-wide registry, the built-in ones first; an id that is
// new or invalid, or a kind not registered, gets the default kind. GUI thread only.
class Selector {
public:
    static const SelectorType DEFAULT_SELECTOR_ID;           // 0
    static const SelectorType LOCAL_SELECTOR_ID;             // -1
    static const SelectorType GLOBAL_SELECTOR_ID;            // -2
    static const SelectorType DATE_SELECTOR_ID;              // -3
    static const SelectorType TABLE_SELECTOR_ID;             // -4
    static const SelectorType BOOLEAN_SELECTOR_ID;           // -5
    static const SelectorType CONFIG_PARAMETER_SELECTOR_ID;  // -6
    static const SelectorType DEVICE_SELECTOR_ID;            // -7

    struct SelectorEntry_t {
        SelectorType type;
        MyString name;
    };

    // A new selector of the kind on row `selectorId`, owned by the caller. `window` is null
    // when the selector is made only to be edited or suppressed.
    using Instanciator_t = Selector* (*)(ConfigurableWindow* window, const DbId& selectorId,
                                         const WindowId& windowId);
    // Stores a new selector row of the kind and lets the designer configure it; true with its
    // id in `selectorId` when confirmed, else false with the invalid id and no row left.
    using CreationFunction_t = bool (*)(wxWindow* parent, DbId& selectorId, const WindowId& windowId);
    using HtmlGenerator_t = void (*)(const HtmlGeneratorSelectorGeneratorData_t& data,
                                     HtmlGeneratorGeneratedData_t& generated);

    class Builder;

    Selector(const Selector&) = delete;
    Selector& operator=(const Selector&) = delete;

    // Shows the kind's editor over the selector row, modal; true when the user confirmed.
    virtual bool OnEdit(wxWindow* parent) = 0;
    // Suppresses what the stored selections point at, then removes the selector row.
    virtual void OnSuppress() = 0;
    virtual ~Selector();
    // Whether the kind reads that field, so that its change may change the chosen view.
    virtual bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                                     const DbStorageType& storage, const SubTableId& subTable,
                                     const SubTableIndex& subTableIndex) = 0;
    virtual SelectorType GetSelectorType() const = 0;
    // A new handler (owned by the caller) on the selection that applies now.
    virtual SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) = 0;

    // Registers a kind; the generator may be null. A type already registered raises
    // MyDictionary's AlreadyExists and keeps the first registration. `name` is stored as given
    // (translated by the caller).
    static void RegisterInstanciator(const MyString& name, const SelectorType& type, Instanciator_t instanciator,
                                     CreationFunction_t creationFunction, HtmlGenerator_t htmlGenerator);
    // The built-in kinds in their order, then the others in registration order.
    static MyArray<SelectorEntry_t> GetAvailableSelectors();
    // The first registered name of `type`; the translation of "Defaut" when none.
    static MyString GetSelectorTypeName(const SelectorType& type);
    // A new selector owned by the caller (see the class comment for the kind chosen). The
    // kind's and the facade's errors pass through; an id with neither identity part raises
    // DbId::InvalidData.
    static Selector* Instanciate(ConfigurableWindow* window, const SelectorType& type, const DbId& selectorId,
                                 const WindowId& windowId);
    // The creation function of `type`, or the default kind's; false when the kind has none.
    static bool CreateNew(wxWindow* parent, const SelectorType& type, const WindowId& windowId, DbId& selectorId);
    // Edits selector `selectorId`; a new or invalid id first stores a new default row of the
    // window, whose id `editedId` receives (else it receives `selectorId`). `readOnly` has no
    // effect.
    static void Edit(wxWindow* parent, const DbId& selectorId, const WindowId& windowId, bool readOnly,
                     DbId& editedId);
    // Suppresses selector `selectorId` and, through it, its targets. Nothing for a new or
    // invalid id, nor for a selector already being suppressed further up its own chain.
    static void Suppress(const DbId& selectorId, const WindowId& windowId);
    // Appends the selector's JSON: its kind's generator's, {"type":"unknown-<type>"} for a kind
    // without one, and null where that leaves nothing (a default selector without a row) or
    // where the selector is already being described further up its own chain.
    static void GenerateHtml(const HtmlGeneratorSelectorGeneratorData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // True for an id other than the new-row and the invalid ones: one that names a stored row.
    static bool IsStoredId(const DbId& id) { return id != DbId::NEW_ID && id != DbId::INVALID_ID; }

    // The view to show: replaces the handler by CreateHandler's and asks it, the view's id
    // completed with its synchronised identity. A selector reached again down its own chain of
    // selections selects as the empty selection does, and the loop is logged.
    DbId SelectWindowEntry(ConfigurableWindow& window);
    // The kind's own answer, else the chained selectors' (false before any SelectWindowEntry).
    bool CheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                           const DbStorageType& storage, const SubTableId& subTable,
                           const SubTableIndex& subTableIndex);
    // The read-only state of the selection made by the last SelectWindowEntry (`inherited`
    // before any).
    bool GetReadOnlyStatus(bool inherited) const;
    // Reads what a later SelectWindowEntry needs, so that a field's change that switches the
    // view reads nothing (in remote mode, no round trip): its own row's synchronised identity,
    // the kind's own (Prepare), and the chained selectors its selections name, made, prepared
    // in turn and kept; SelectWindowEntry then keeps every chained selector it makes. For the
    // window's opening and its Reload (again: what was kept is read anew). A chained selector
    // that cannot be made is logged and left to the switch that reaches it; a chain leading
    // back to a selector on it stops there. The facade's errors on the selector's own row pass.
    void PrepareSwitches(ConfigurableWindow& window);

protected:
    explicit Selector(const WindowId& windowId);
    // The kind's part of PrepareSwitches: reads what its handlers would read on a switch and
    // appends every selection it can make. Nothing by default, for a kind whose choice no
    // field of the record makes (its one selection is walked at the window's opening).
    virtual void Prepare(std::vector<Buffer>& selections);

private:
    static Builder& GetInstance();

    std::unique_ptr<SelectorSelection::Handler> handler;
    // The chained selectors kept since PrepareSwitches (keepsChain).
    SelectorSelection::KeptSelectors_t chained;
    bool keepsChain = false;
    WindowId windowId;
    // The row the registry made this selector on (the new-row id otherwise): what the chain
    // guard of SelectWindowEntry compares.
    DbId selectorId;
};

}  // namespace ConfigurableWindow
