/*
 * Keeps the partner record a relation entry shows and moves it only when the derived class's
 * display accepts the new one. ChangeTargetWindow makes the change alone; Pick wraps it in the
 * save-failure reporting and afterwards tells the derived class through OnTargetWindowChanged.
 * Record changes arrive at ChangeEntry, which passes them on for the target table on the handled
 * path.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryBase.h"

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

ZeroOrOneToXEntryBase::ZeroOrOneToXEntryBase(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                             SizerElement* parent,
                                             const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                             TableId own, TableId target, TableLinkEntryType type, bool optional,
                                             bool fixed, const DbId& fixedId)
    : TableLinkElement(window, configurator, parent, row.Id, row.FieldRelationPath, row.FieldRelationId, own, type),
      ownerWindow(window), ownTable(own), targetTable(target), relation(row.FieldRelationId),
      currentTarget(DbId::NEW_ID), optionalLink(optional), fixedTarget(fixed), fixedTargetId(fixedId)
{
}

bool ZeroOrOneToXEntryBase::IsStored(const DbId& id)
{
    return !(id == DbId::NEW_ID) && !(id == DbId::INVALID_ID);
}

DbId ZeroOrOneToXEntryBase::ChangeTargetWindow(const DbId& target)
{
    // The comparisons raise DbId::InvalidData for an id of neither form: before anything changes.
    const bool marker = !IsStored(target);
    // Only a marker gives way to the fixed target. With fixed target 7, NEW_ID gives 7 while
    // stored record 9 stays 9.
    const DbId chosen = fixedTarget && marker ? fixedTargetId : target;
    const DbId previous = currentTarget;
    // Set before the display runs, because display code may itself compare with currentTarget.
    currentTarget = chosen;
    try {
        OnChangeTargetWindowDisplay(chosen);
    } catch (...) {
        // The display's read failed (the server away): the previous target stays, whole.
        currentTarget = previous;
        throw;
    }
    // Not `chosen`: the display may have called ChangeTargetWindow again, as the choice form's
    // FallBack does, and left another target current.
    return currentTarget;
}

void ZeroOrOneToXEntryBase::Pick(const DbId& target)
{
    // The display's read failing is reported once, as a save's, with the retry; Annuler
    // leaves the previous target and writes nothing.
    bool shown = false;
    SaveTellingFailures(GetWindowPtrForParent(), [&] {
        ChangeTargetWindow(target);
        shown = true;
        return true;
    });
    // The notification stays outside the retried block, so a retry of the display cannot send it
    // twice, and giving up sends none.
    if (shown)
        OnTargetWindowChanged(currentTarget);
}

void ZeroOrOneToXEntryBase::ConfigureTabOrder(TabOrderTable_t& table)
{
    const uint32_t order = GetTabOrder();
    // Elements with the same order share one list, so an existing list is extended and not
    // replaced.
    if (!table.Exists(order))
        table.Insert(order, MyArray<wxWindow*>());
    if (wxWindow* button = GetButtonPtr())
        table.Get(order).AddElement(button);
}

void ZeroOrOneToXEntryBase::ChangeEntry(const RelationPath& path, TableId table)
{
    if (fixedTarget)
        return;
    TableLinkElement::ChangeEntry(path, table);
    if (table == targetTable && path == GetHandledRelationPath())
        OnChangeTargetTable();
}

MyString ZeroOrOneToXEntryBase::GetDefaultName()
{
    return TableRelation::GetDependencyToName(relation);
}

DbId ZeroOrOneToXEntryBase::CurrentRecord()
{
    if (!HasRecords())
        return DbId(DbId::NEW_ID);
    return ownerWindow->GetDataAccessor(GetHandledRelationPath(), ownTable).GetConfigurableWindowData();
}

bool ZeroOrOneToXEntryBase::HasRecords()
{
    ConfigurableWindow* owner = ownerWindow->GetConfigurableWindow();
    return owner != nullptr && owner->GetDataHandlerHelper() != nullptr;
}

}  // namespace ConfigurableWindow
