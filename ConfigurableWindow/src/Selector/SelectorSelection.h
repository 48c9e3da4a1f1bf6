#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/panel.h>

#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/RelationPath.h"

class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

namespace ConfigurableWindow {

class ConfigurableWindow;
class HtmlGeneratorGeneratedData_t;
class Selector;

// One outcome of a selector: a view (window-entry row) or another selector, with the read-only
// mode of the window that shows the view. Selectors store their selections as the serialised
// form of Data_t inside their own blobs, and hand them around as such buffers.
//
// The object itself is the control of one selection in the selectors' editors: the target's
// name, the mode choice, a button that changes the target (a view, chosen, created or copied,
// or a new selector of a chosen kind) and one that edits it. Every change is reported whole to
// the callback; the editor owning the control stores it. GUI thread only.
class SelectorSelection : public wxPanel {
public:
    // Stored form, little-endian (41 bytes): version 21734, target kind, target selector type,
    // target id in DbSyncDbId form (only the synchronised identity travels, so a selection
    // names the same row on every client), read-only mode. Version 21733 (37 bytes) has no
    // mode.
    struct Data_t {
        static constexpr uint32_t VERSION = 21734;
        static constexpr uint32_t VERSION_WITHOUT_MODE = 21733;

        static constexpr uint32_t NO_TARGET = 0;
        static constexpr uint32_t VIEW_TARGET = 1;
        static constexpr uint32_t SELECTOR_TARGET = 2;

        static constexpr uint32_t INHERITED_MODE = 0;   // "Herite"
        static constexpr uint32_t READ_WRITE_MODE = 1;  // "Lecture/Ecriture"
        static constexpr uint32_t READ_ONLY_MODE = 2;   // "Lecture seule"

        // No target (the invalid id), inherited mode, the default selector type.
        Data_t();
        // Reads `serialised` from its start. An empty buffer, an unknown version or a form cut
        // short gives the defaults; so does a target id that reads as invalid, whatever mode
        // was stored with it (the type read is kept). A damaged id form raises the id's
        // DeserialiseError.
        explicit Data_t(const Buffer& serialised);

        // The stored form in a new buffer. A view or selector target first gains its
        // synchronised identity from its row (the facade's errors pass through, and an id
        // without one raises DbSyncDbId's "No DbSyncID !").
        Buffer Serialise() const;

        uint32_t readOnlyMode;
        uint32_t targetKind;
        DbSyncDbId targetId;
        SelectorType targetSelectorType;
    };

    // A chained selector a selector made for one of its selections (its type and row id), kept
    // so that a later switch to it reads nothing.
    struct KeptSelector_t {
        SelectorType type;
        DbSyncDbId id;
        std::shared_ptr<Selector> selector;
    };
    using KeptSelectors_t = std::vector<KeptSelector_t>;
    // The kept selector of `type` on row `id` (compared by synchronised identity), or null.
    static std::shared_ptr<Selector> FindKept(const KeptSelectors_t& kept, const SelectorType& type, const DbId& id);

    // Resolves one selection into the view to show, following chained selectors. Shares the
    // chained selector its last GetTarget made or took. GUI thread only.
    class Handler {
    public:
        // Keeps a copy of the serialised selection.
        explicit Handler(const Buffer& data);
        Handler(const Handler&) = delete;
        Handler& operator=(const Handler&) = delete;
        virtual ~Handler();

        // The view of the selection; for a selector target, the view that selector selects
        // (the one in `kept` when there is one, else a new one, added to `kept` when given);
        // for no target, the window type's first view (the one the window kept, else read),
        // or DbId::NEW_ID when it has none.
        DbId GetTarget(ConfigurableWindow& window, const WindowId& windowId, KeptSelectors_t* kept = nullptr);
        // False without a chained selector, else the chained selector's answer.
        bool CheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                               const DbStorageType& storage, const SubTableId& subTable,
                               const SubTableIndex& subTableIndex);
        // `inherited` for the inherited mode, false for read/write, true for any other mode;
        // then passed through the chained selector made by GetTarget, if any, so that the
        // deepest selection that sets a mode wins.
        bool GetReadOnlyStatus(bool inherited) const;

    private:
        std::shared_ptr<Selector> selector;
        Buffer data;
    };

    // The stored mode, unchanged.
    static uint32_t GetReadOnlyStatus(const Buffer& data);
    // True for a selector target, with its id and type; else false, the invalid id and the
    // default type.
    static bool IsLinkedToSelector(const Buffer& data, DbId& id, SelectorType& type);
    // True for a view target, with its id; else false and the invalid id.
    static bool IsLinkedToWindowEntry(const Buffer& data, DbId& id);
    // Suppresses a target selector (and, through it, its own targets); a view stays.
    static void SuppressTarget(const Buffer& data, const WindowId& windowId);
    // Appends the selection's JSON: {"type":"window","target":"<id>"} for a view, the target
    // selector's description for a selector, the default selector's for no target.
    static void HtmlGeneratorSelect(const Buffer& data, const WindowId& windowId,
                                    HtmlGeneratorGeneratedData_t& generated);

    // A control on `data` (read as Data_t) for window type `windowId`; `onChange` is copied.
    SelectorSelection(wxWindow* parent, const Buffer& data, const WindowId& windowId,
                      const Callback<Data_t>& onChange);
    ~SelectorSelection() override;

    // The selection shown.
    const Data_t& GetData() const { return data; }
    // Shows the mode and the target's name: the view's, the target selector's kind (its row's
    // type; "Selecteur par defaut" for a new id), "N/A" without a target; then repaints as the
    // toolkit's Update does.
    void Update() override;
    // Asks for a new target ("Changement de la cible"); a cancelled question changes nothing.
    void OnChange();
    // Edits the target view or selector; without a target, says it must be chosen first.
    void OnEdit();

private:
    void OnReadWriteChanged(wxCommandEvent& event);
    // Sets the target and reports the selection.
    void SetTarget(uint32_t kind, const DbId& target, const SelectorType& type);
    // The view chosen in a list under `message`; false when cancelled.
    bool ChooseView(const char* message, DbId& view);

    Data_t data;
    wxTextCtrl* target;
    wxChoice* mode;
    WindowId windowId;
    Callback<Data_t> onChange;
};

}  // namespace ConfigurableWindow
