/*
 * Turns a stored selection into the view a window shows. Data_t converts between the serialised
 * buffer and its fields, and the static helpers and Handler parse that buffer afresh on each call.
 * Handler::GetTarget resolves the target and remembers the chained selector it went through;
 * CheckChangeTarget and Handler's GetReadOnlyStatus then rely on that selector, so GetTarget has
 * to run first for a chained selection. A buffer that cannot be read becomes a selection without a
 * target, which leads to the window type's first view.
 */
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

SelectorSelection::Data_t::Data_t()
    : readOnlyMode(INHERITED_MODE), targetKind(NO_TARGET), targetId(DbId::INVALID_ID),
      targetSelectorType(Selector::DEFAULT_SELECTOR_ID)
{
}

// Delegating to the default constructor first means that each early return leaves a complete,
// valid object.
SelectorSelection::Data_t::Data_t(const Buffer& serialised) : Data_t()
{
    // The read position is part of the buffer and moves even through a const reference, so a
    // buffer that was read before must be rewound.
    serialised.ResetSeekPosition();
    uint32_t version = 0;
    if (serialised.GetSize() < sizeof version)
        return;
    serialised >> version;
    if (version != VERSION && version != VERSION_WITHOUT_MODE)
        return;
    try {
        serialised >> targetKind;
        targetSelectorType.Deserialise(serialised);
        targetId.Deserialise(serialised);
        // The older form ends after the id, so the mode keeps the inherited value set by the
        // default constructor.
        if (version == VERSION)
            serialised >> readOnlyMode;
    } catch (const Buffer::InvalidIndex&) {
        // Cut short: nothing of it is kept.
        *this = Data_t();
        return;
    }
    // For example, kind 1 with mode 2 and an invalid id becomes kind 0 with mode 0, so a forced
    // mode cannot outlive its target.
    if (targetId == DbId::INVALID_ID) {
        readOnlyMode = INHERITED_MODE;
        targetKind = NO_TARGET;
        targetId = DbSyncDbId(DbId::INVALID_ID);
    }
}

Buffer SelectorSelection::Data_t::Serialise() const
{
    // Called for their effect on targetId, not for a result: the identity has to be there before
    // targetId.Serialise below.
    if (targetKind == VIEW_TARGET)
        ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(targetId);
    else if (targetKind == SELECTOR_TARGET)
        ConfigurableWindowSelectorAccess::GetConfigurableWindowSelectorFK(targetId);
    Buffer target(100u);
    // The order of writing must match the order of reading in the constructor: version, kind,
    // type, id, mode.
    target << VERSION << targetKind;
    targetSelectorType.Serialise(target);
    targetId.Serialise(target);
    target << readOnlyMode;
    return target;
}

SelectorSelection::Handler::Handler(const Buffer& data) : data(data) {}

SelectorSelection::Handler::~Handler() = default;

std::shared_ptr<Selector> SelectorSelection::FindKept(const KeptSelectors_t& kept, const SelectorType& type, const DbId& id)
{
    // Without a synchronised identity there is nothing to compare, so the caller has to make a new
    // selector.
    if (!id.HasDbSyncFK())
        return nullptr;
    for (const KeptSelector_t& one : kept)
        if (one.type == type && one.id.GetBackupVersion() == id.GetBackupVersion() &&
            one.id.GetClientID() == id.GetClientID() && one.id.GetLocalId() == id.GetLocalId())
            return one.selector;
    return nullptr;
}

DbId SelectorSelection::Handler::GetTarget(ConfigurableWindow& window, const WindowId& windowId,
                                           KeptSelectors_t* kept)
{
    // Drops the selector of an earlier call, so that the mode and change checks answer for this
    // resolution only.
    selector.reset();
    const Data_t selection(data);
    if (selection.targetKind == Data_t::VIEW_TARGET)
        return selection.targetId;
    if (selection.targetKind == Data_t::SELECTOR_TARGET) {
        if (kept != nullptr)
            selector = FindKept(*kept, selection.targetSelectorType, selection.targetId);
        if (selector == nullptr) {
            selector.reset(Selector::Instanciate(&window, selection.targetSelectorType, selection.targetId, windowId));
            // FindKept never matches an id without a synchronised identity, so keeping such a
            // selector would only add an entry on each call.
            if (kept != nullptr && selection.targetId.HasDbSyncFK()) {
                // Read once, here, what its own switches need.
                selector->PrepareSwitches(window);
                kept->push_back(KeptSelector_t{selection.targetSelectorType, selection.targetId, selector});
            }
        }
        // The chained selector may be a kept one, but its choice is made again on each call.
        return selector->SelectWindowEntry(window);
    }
    DbId first(DbId::NEW_ID);
    if (window.KeptFirstView(windowId, first))
        return first;
    const auto views = ConfigurableWindowWindowEntryAccess::GetByWindowId(windowId);
    return views.GetSize() > 0 ? views.GetElement(0).Id : DbId(DbId::NEW_ID);
}

bool SelectorSelection::Handler::CheckChangeTarget(ConfigurableWindow& window, const RelationPath& path,
                                                   const TableId& table, const DbStorageType& storage,
                                                   const SubTableId& subTable, const SubTableIndex& subTableIndex)
{
    return selector != nullptr && selector->CheckChangeTarget(window, path, table, storage, subTable, subTableIndex);
}

bool SelectorSelection::Handler::GetReadOnlyStatus(bool inherited) const
{
    const Data_t selection(data);
    // Starting from true makes mode 2, and any unknown value, read-only.
    bool readOnly = true;
    if (selection.readOnlyMode == Data_t::INHERITED_MODE)
        readOnly = inherited;
    else if (selection.readOnlyMode == Data_t::READ_WRITE_MODE)
        readOnly = false;
    // The mode found here becomes the inherited one of the chained selector: with read/write here,
    // the chain receives false whatever `inherited` was.
    if (selection.targetKind == Data_t::SELECTOR_TARGET && selector != nullptr)
        return selector->GetReadOnlyStatus(readOnly);
    return readOnly;
}

uint32_t SelectorSelection::GetReadOnlyStatus(const Buffer& data)
{
    return Data_t(data).readOnlyMode;
}

bool SelectorSelection::IsLinkedToSelector(const Buffer& data, DbId& id, SelectorType& type)
{
    const Data_t selection(data);
    if (selection.targetKind == Data_t::SELECTOR_TARGET) {
        id = selection.targetId;
        type = selection.targetSelectorType;
        return true;
    }
    id = DbId(DbId::INVALID_ID);
    type = Selector::DEFAULT_SELECTOR_ID;
    return false;
}

bool SelectorSelection::IsLinkedToWindowEntry(const Buffer& data, DbId& id)
{
    const Data_t selection(data);
    if (selection.targetKind == Data_t::VIEW_TARGET) {
        id = selection.targetId;
        return true;
    }
    id = DbId(DbId::INVALID_ID);
    return false;
}

void SelectorSelection::SuppressTarget(const Buffer& data, const WindowId& windowId)
{
    DbId id;
    SelectorType type;
    if (IsLinkedToSelector(data, id, type))
        Selector::Suppress(id, windowId);
}

void SelectorSelection::HtmlGeneratorSelect(const Buffer& data, const WindowId& windowId,
                                            HtmlGeneratorGeneratedData_t& generated)
{
    const Data_t selection(data);
    if (selection.targetKind == Data_t::VIEW_TARGET) {
        generated.json.Append("{\"type\":\"window\",\"target\":\"%s\"}",
                              HtmlGeneratorExportId(selection.targetId).GetCString());
    } else if (selection.targetKind == Data_t::SELECTOR_TARGET) {
        Selector::GenerateHtml(
            HtmlGeneratorSelectorGeneratorData_t(windowId, selection.targetSelectorType, selection.targetId),
            generated);
    } else {
        // No target still writes a description, because callers such as
        // TableSelector::HtmlGenerator have already written the key that needs a value.
        Selector::GenerateHtml(
            HtmlGeneratorSelectorGeneratorData_t(windowId, Selector::DEFAULT_SELECTOR_ID, DbId(DbId::NEW_ID)),
            generated);
    }
}

}  // namespace ConfigurableWindow
