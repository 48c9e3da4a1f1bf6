#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"

namespace ConfigurableWindow {

ConfigurableWindowDataHandlerHelper::ConfigurableWindowDataHandlerHelper(ConfigurableWindowDataHandler& handler,
                                                                         const RelationPath& basePath,
                                                                         const TableId& baseTable, bool ownsHandler)
    : handler(handler), basePath(basePath), baseTable(baseTable), ownsHandler(ownsHandler)
{
}

ConfigurableWindowDataHandlerHelper::~ConfigurableWindowDataHandlerHelper()
{
    if (ownsHandler)
        delete &handler;
}

RelationPath ConfigurableWindowDataHandlerHelper::GetCorrectedRelationPath(const RelationPath& path) const
{
    return basePath + path;
}

ConfigurableWindowDataAccess& ConfigurableWindowDataHandlerHelper::GetDataAccessor(const RelationPath& path,
                                                                                   const TableId& table) const
{
    return handler.GetDataAccessor(GetCorrectedRelationPath(path), table);
}

bool ConfigurableWindowDataHandlerHelper::TableIsHandled(const RelationPath& path, const TableId& table) const
{
    return handler.TableIsHandled(GetCorrectedRelationPath(path), table);
}

bool ConfigurableWindowDataHandlerHelper::TableIsCurrentlyAvailable(const RelationPath& path,
                                                                    const TableId& table) const
{
    return handler.TableIsCurrentlyAvailable(GetCorrectedRelationPath(path), table);
}

bool ConfigurableWindowDataHandlerHelper::EnsuresExists(const RelationPath& path, const TableId& table, bool quiet)
{
    return handler.EnsuresExists(GetCorrectedRelationPath(path), table, quiet);
}

bool ConfigurableWindowDataHandlerHelper::RegisterMonitoredFields(const RelationPath& path, const TableId& table,
                                                                  const DbStorageType& storage,
                                                                  const SubTableId& subTable)
{
    return handler.RegisterMonitoredFields(GetCorrectedRelationPath(path), table, storage, subTable);
}

}  // namespace ConfigurableWindow
