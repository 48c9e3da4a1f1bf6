#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

ConfigurableWindow::~ConfigurableWindow()
{
    // Scripts may still hold a handle on this window: it must resolve to nothing from now on.
    ConfigurableWindowModule::Forget(this);
    RemoveRootWindow(this);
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
