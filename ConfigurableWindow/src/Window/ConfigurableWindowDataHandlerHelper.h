#pragma once

#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"

namespace ConfigurableWindow {

// What elements hold of their window's data handler: a view on it from a base relation path,
// through which every path an element names is taken relative to the element's own window
// (the corrected path: the base path followed by the given one). A root window's helper
// owns its handler (base path empty); a nested window's helper shares its parent's. The
// handler must outlive a helper that does not own it. GUI thread only.
class ConfigurableWindowDataHandlerHelper {
public:
    ConfigurableWindowDataHandlerHelper(ConfigurableWindowDataHandler& handler, const RelationPath& basePath,
                                        const TableId& baseTable, bool ownsHandler);
    // Deletes the handler when it owns it.
    ~ConfigurableWindowDataHandlerHelper();
    ConfigurableWindowDataHandlerHelper(const ConfigurableWindowDataHandlerHelper&) = delete;
    ConfigurableWindowDataHandlerHelper& operator=(const ConfigurableWindowDataHandlerHelper&) = delete;

    ConfigurableWindowDataHandler& GetDataHandler() const { return handler; }
    const RelationPath& GetBasePath() const { return basePath; }
    const TableId& GetBaseTable() const { return baseTable; }
    // The base path followed by every step of `path`.
    RelationPath GetCorrectedRelationPath(const RelationPath& path) const;

    // Paths relative to the helper.
    ConfigurableWindowDataAccess& GetDataAccessor(const RelationPath& path, const TableId& table) const;
    bool TableIsHandled(const RelationPath& path, const TableId& table) const;
    bool TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table) const;
    bool EnsuresExists(const RelationPath& path, const TableId& table, bool quiet);
    bool RegisterMonitoredFields(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                 const SubTableId& subTable);

    // Passed through unchanged.
    ConfigurableWindowTypeAccess& GetTypeAccessor(const TableId& table) const { return handler.GetTypeAccessor(table); }
    const MyArray<TableId>& GetHandledTables() const { return handler.GetHandledTables(); }
    const ConfigurableWindowDataHandler::DependencyGraph_t& GetOneToManyDependencyGraph() const
    {
        return handler.GetOneToManyDependencyGraph();
    }
    void ChangeEntry(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links)
    {
        handler.ChangeEntry(entry, links);
    }
    void Remove() { handler.Remove(); }
    void ResetModificationFlagsOfNewEntriesOnly() { handler.ResetModificationFlagsOfNewEntriesOnly(); }
    void RefreshStrings() { handler.RefreshStrings(); }
    void RegisterConfigurableString(ConfigurableString* string) { handler.RegisterConfigurableString(string); }
    void UnRegisterConfigurableString(ConfigurableString* string) { handler.UnRegisterConfigurableString(string); }
    bool RegisterSpawnedConfigurableWindow(const WindowId& window)
    {
        return handler.RegisterSpawnedConfigurableWindow(window);
    }
    void UnregisterSpawnedConfigurableWindow(const WindowId& window)
    {
        handler.UnregisterSpawnedConfigurableWindow(window);
    }
    // The handler's save, not quiet.
    bool Save(bool force) { return handler.Save(force, false); }
    bool has_modifications() { return handler.HasModifications(); }

private:
    ConfigurableWindowDataHandler& handler;
    RelationPath basePath;
    TableId baseTable;
    bool ownsHandler;
};

}  // namespace ConfigurableWindow
