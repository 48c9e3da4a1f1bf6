#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

ConfigurableWindow::~ConfigurableWindow()
{
    // The views ask this window while they go (their title strings unregister through it): they
    // must go while it is still whole.
    DestroyChildren();
    // Scripts may still hold a handle on this window: it must resolve to nothing from now on.
    ConfigurableWindowModule::Forget(this);
    RemoveRootWindow(this);
}

ConfigurableWindowDataAccess& ConfigurableWindow::GetDataAccessor(const RelationPath& path, const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* helper = GetDataHandlerHelper();
    if (helper == nullptr)
        throw MyException("ConfigurableWindow", "GetDataAccessor", "No data handler !");
    return helper->GetDataAccessor(path, table);
}

ConfigurableWindowTypeAccess& ConfigurableWindow::GetTypeAccessor(const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* helper = GetDataHandlerHelper();
    if (helper == nullptr)
        throw MyException("ConfigurableWindow", "GetTypeAccessor", "No data handler !");
    return helper->GetTypeAccessor(table);
}

void ConfigurableWindow::RegisterConfigurableString(ConfigurableString* string)
{
    if (ConfigurableWindowDataHandlerHelper* helper = GetDataHandlerHelper())
        helper->RegisterConfigurableString(string);
}

void ConfigurableWindow::UnRegisterConfigurableString(ConfigurableString* string)
{
    if (ConfigurableWindowDataHandlerHelper* helper = GetDataHandlerHelper())
        helper->UnRegisterConfigurableString(string);
}

const MyArray<MyArray<MyString>>& ConfigurableWindow::GetLastListResultRefresh() const
{
    static const MyArray<MyArray<MyString>> none;
    return none;
}

void ConfigurableWindow::RegisterMonitoredFields(const RelationPath&, TableId, DbStorageType, SubTableId) {}

void ConfigurableWindow::Reload() {}

MyArray<RelationPath> ConfigurableWindow::GetPossibleRelationPaths(TableId)
{
    return MyArray<RelationPath>();
}

void ConfigurableWindow::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    windows.AddElement(this);
}

TableId ConfigurableWindow::GetMainTableId() const
{
    return Configuration::INVALID_TABLE_ID;
}

WindowId ConfigurableWindow::GetConfigurableWindowTypeID()
{
    return Configuration::INVALID_WINDOW_ID;
}

void ConfigurableWindow::OnCreationPre()
{
    if (SelectedEntryWindow* view = GetSelectedEntryWindow())
        view->CreationPre();
}

void ConfigurableWindow::OnCreationPost()
{
    if (SelectedEntryWindow* view = GetSelectedEntryWindow())
        view->CreationPost();
}

bool ConfigurableWindow::HasSelectorToChange(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex)
{
    return false;
}

void ConfigurableWindow::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                          SubTableId subTable, SubTableIndex index)
{
    if (SelectedEntryWindow* view = GetSelectedEntryWindow())
        view->OnTriggerElementChange(path, table, storage, subTable, index);
}

}  // namespace ConfigurableWindow
