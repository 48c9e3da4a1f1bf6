// The handler's side of changes made elsewhere: relation rows re-targeting the dependent
// records, watched field banks reaching the selector, the strings and the elements, and the
// shown main record deleted under the window.

#include <exception>

#include <wx/log.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerInternal.h"

namespace ConfigurableWindow {

namespace {

const char kWindowClass[] = "ConfigurableWindow::ConfigurableWindow";

// Logs what a notification could not do; the writer that triggered it never hears of it.
void LogNotificationFailure(const char* what, const char* detail)
{
    MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s: %s", what, detail));
    wxLogWarning("%s: %s", what, detail);
}

}  // namespace

// --- relation rows --------------------------------------------------------------------------

void ConfigurableWindowDataHandler::RelationChanged(void* data, void* self)
{
    const auto& record = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
    auto& handler = *static_cast<ConfigurableWindowDataHandler*>(self);
    if (record.Kind == 1 && (record.RelationIdModified || record.Table2Modified)) {
        // A row moved to another relation or record: seen from here, a row added there. The
        // record may carry the former values, so the row's own are read.
        DbId row = record.Id;
        handler.TableAssociationChangedCallback(0, ConfigurableWindowRelationDataAccess::GetRelationId(row),
                                                ConfigurableWindowRelationDataAccess::GetTable2(row));
        return;
    }
    handler.TableAssociationChangedCallback(record.Kind, record.RelationId, record.Table2);
}

void ConfigurableWindowDataHandler::TableAssociationChangedCallback(uint32_t kind, const RelationId& relation,
                                                                    const DbId& table2)
{
    if (kind != 0 && kind != 1)
        return;
    if (!graph.EdgeExists(relation))
        return;
    const TableId from = graph.GetFromNode(relation);
    const MyArray<RelationPath> paths = handledAccessors.GetAllKeys();
    for (uint32_t p = 0; p < paths.GetSize(); ++p) {
        const RelationPath& path = paths.GetElement(p);
        if (!HasDataAccessor(path, from))
            continue;
        if (!(GetDataAccessor(path, from).GetConfigurableWindowData() == table2))
            continue;
        graph.ApplyToChildren(
            from,
            Callback<DependencyGraph_t::ChildrenCallback_t>(
                this, &ConfigurableWindowDataHandler::ResetAssociation, path),
            true);
        if (window != nullptr)
            window->UpdateGui();
    }
}

void ConfigurableWindowDataHandler::ResetAssociation(const DependencyGraph_t::ChildrenCallback_t& child,
                                                     const RelationPath& base)
{
    RelationPath path = base;
    for (uint32_t i = 0; i < child.path.GetSize(); ++i)
        path.AddElement(RelationPathStep_t(child.path.GetElement(i), false));
    // A pair that shows a new record in place of its link's (ShowNewRecordAt) keeps it until a
    // save replaces the link: a notice of that link (its removal withdrawn by a rollback) does
    // not take the pair back to the record it replaces.
    for (const ReplacedLink_t& replaced : replacedLinks)
        if (replaced.path == path)
            return;
    RelationPath parentPath = path;
    parentPath.RemoveLast();
    const DbId parent = GetDataAccessor(parentPath, child.parent).GetConfigurableWindowData();
    const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(child.edge, parent);
    if (rows.GetSize() != 0)
        SetOneToManyTarget(path, child.child, rows.GetElement(0).Table1);
}

// --- the shown main record deleted elsewhere ---------------------------------------------

void ConfigurableWindowDataHandler::RecordHeadChanged(void* data, void* self)
{
    const auto& record = *static_cast<const ConfigurableWindowTableDataAccess::CallbackData_t*>(data);
    if (record.Kind != 3)
        return;
    auto* handler = static_cast<ConfigurableWindowDataHandler*>(self);
    const DbId removed = record.Id;
    // Inside a transaction the window waits for its COMMIT: a rolled-back deletion leaves it on
    // the record, which is stored again.
    TransactionEnd::AfterCommit(handler, [handler, removed] {
        try {
            const DbId shown = handler->MainAccessor().GetConfigurableWindowData();
            // The row object of a deleted row stands on DbId::INVALID_ID from the deletion on.
            if (shown == DbId::INVALID_ID || (shown.GetId() >= 0 && shown == removed))
                handler->OnMainRecordDeleted();
        } catch (const MyException&) {
            LogNotificationFailure("The deletion of a record could not be checked", "exception logged");
        }
    });
}

void ConfigurableWindowDataHandler::OnMainRecordDeleted() noexcept
{
    // Nothing of the deleted record is saved and nobody is asked: there is nothing left to
    // keep. The deleter never hears of a failure here.
    try {
        ChangeEntry(DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>());
        if (window != nullptr)
            window->OnMainRecordDeleted();
    } catch (const MyException&) {
        LogNotificationFailure("A window could not leave its deleted record", "exception logged");
    } catch (const std::exception& e) {
        LogNotificationFailure("A window could not leave its deleted record", e.what());
    } catch (...) {
        LogNotificationFailure("A window could not leave its deleted record", "unknown error");
    }
}

// --- monitored fields ---------------------------------------------------------------------

template <class Bank>
void ConfigurableWindowDataHandler::Watch(typename Bank::Facade& row, Registration_t* registration)
{
    row.RegisterInstanceCallback(&BankChanged<Bank>, registration);
}

template <class Bank>
void ConfigurableWindowDataHandler::BankChanged(void* data, void* user)
{
    const auto& record = *static_cast<const typename Bank::Record*>(data);
    const auto& registration = *static_cast<const Registration_t*>(user);
    MyArray<ChangedElement_t> changed;
    if (record.Kind == 1)
        for (uint32_t i = 0; i < Bank::kWidth; ++i)
            if (Bank::Modified(record, i))
                changed.AddElement(ChangedElement_t{registration.user.subTable, SubTableIndex::From(i)});
    registration.handler->OnMonitoringCallback(record.Kind, changed, registration.user);
}

bool ConfigurableWindowDataHandler::RegisterMonitoredFields(const RelationPath& path, const TableId& table,
                                                            const DbStorageType& storage, const SubTableId& subTable)
{
    if (!graph.NodeExists(table))
        return false;
    if (!(storage == Configuration::TextStorageType || storage == Configuration::PhoneticTextStorageType ||
          storage == Configuration::TableStorageType || storage == Configuration::BufferStorageType))
        throw MyException(kWindowClass, "RegisterMonitoredFields", "Invalid storage type");
    // A pair or sub-table the window does not handle is not watched: answered, not raised.
    if (!HasDataAccessor(path, table))
        return false;
    ConfigurableWindowDataAccess& accessor = GetDataAccessor(path, table);
    const bool hasSubTable = storage == Configuration::TextStorageType           ? accessor.TextEntriesIsValid(subTable)
                             : storage == Configuration::PhoneticTextStorageType ? accessor.PhoneticTextEntriesIsValid(subTable)
                             : storage == Configuration::TableStorageType        ? accessor.TableEntriesIsValid(subTable)
                                                                                 : accessor.BufferEntriesIsValid(subTable);
    if (!hasSubTable)
        return false;
    if (!monitoredBanks.Exists(path))
        monitoredBanks.Insert(path, MyDictionary<TableId, MyDictionary<SubTableId, MonitoredCallbacks_t>>());
    auto& tables = monitoredBanks.Get(path);
    if (!tables.Exists(table))
        tables.Insert(table, MyDictionary<SubTableId, MonitoredCallbacks_t>());
    auto& subTables = tables.Get(table);
    if (!subTables.Exists(subTable))
        subTables.Insert(subTable, MonitoredCallbacks_t());
    MonitoredCallbacks_t& flags = subTables.Get(subTable);
    bool& flag = storage == Configuration::TextStorageType           ? flags.text
                 : storage == Configuration::PhoneticTextStorageType ? flags.phoneticText
                 : storage == Configuration::TableStorageType        ? flags.table
                                                                     : flags.buffer;
    if (flag)
        return true;
    auto* registration = new Registration_t{CallbackUserData_t{path, table, storage, subTable}, this};
    monitoringUserData.AddElement(registration);
    if (storage == Configuration::TextStorageType)
        Watch<FieldBanks::Text>(*accessor.GetTextAccess(subTable), registration);
    else if (storage == Configuration::PhoneticTextStorageType)
        Watch<FieldBanks::PhoneticText>(*accessor.GetPhoneticTextAccess(subTable), registration);
    else if (storage == Configuration::TableStorageType)
        Watch<FieldBanks::Table>(*accessor.GetTableAccess(subTable), registration);
    else
        Watch<FieldBanks::Buffer>(*accessor.GetBufferAccess(subTable), registration);
    flag = true;
    return true;
}

void ConfigurableWindowDataHandler::OnMonitoringCallback(uint32_t kind, const MyArray<ChangedElement_t>& changed,
                                                         const CallbackUserData_t& user)
{
    if (kind != 1)
        return;
    const bool ready = window != nullptr && window->GetSelectedEntryWindow() != nullptr && window->HasSelector();
    if (ready && changed.GetSize() != 0) {
        bool selectorToChange = false;
        for (uint32_t i = 0; i < changed.GetSize() && !selectorToChange; ++i)
            selectorToChange = window->HasSelectorToChange(user.path, user.table, user.storage, user.subTable,
                                                           changed.GetElement(i).index);
        if (selectorToChange && window->CheckSelectorChange())
            return;
    }
    for (uint32_t i = 0; i < changed.GetSize(); ++i) {
        const SubTableIndex& index = changed.GetElement(i).index;
        // A string may unregister itself (or another) while notified: walk a shared copy.
        const MyArray<ConfigurableString*> listed = strings;
        for (uint32_t s = 0; s < listed.GetSize(); ++s)
            if (strings.Exists(listed.GetElement(s)))
                listed.GetElement(s)->OnFieldChanged(user.path, user.table, user.storage, user.subTable, index);
        if (ready)
            window->OnElementChanged(user.path, user.table, user.storage, user.subTable, index);
    }
}

// --- strings ----------------------------------------------------------------------------------

void ConfigurableWindowDataHandler::RefreshStrings()
{
    const MyArray<ConfigurableString*> listed = strings;
    for (uint32_t s = 0; s < listed.GetSize(); ++s)
        if (strings.Exists(listed.GetElement(s)))
            listed.GetElement(s)->Update(true, MyArray<ConfigurableString::ParentTableInfo_t>());
}

void ConfigurableWindowDataHandler::OnListResultRefreshed()
{
    const MyArray<ConfigurableString*> listed = strings;
    for (uint32_t s = 0; s < listed.GetSize(); ++s)
        if (strings.Exists(listed.GetElement(s)))
            listed.GetElement(s)->OnListResultRefreshed();
}

}  // namespace ConfigurableWindow
