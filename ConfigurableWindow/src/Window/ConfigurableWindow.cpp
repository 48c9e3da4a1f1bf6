#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "Utilities/MyDictionary.h"

namespace ConfigurableWindow {

ConfigurableWindow::~ConfigurableWindow()
{
    // Scripts may still hold a handle on this window: it must resolve to nothing from now on.
    ConfigurableWindowModule::Forget(this);
    RemoveRootWindow(this);
}

void ConfigurableWindow::RegisterMonitoredFields(const RelationPath&, TableId, DbStorageType, SubTableId) {}

ConfigurableWindowDataAccess& ConfigurableWindow::GetDataAccessor(const RelationPath&, TableId)
{
    throw MyDictionary<int32_t, int32_t>::NotFound("Get", "MyDictionary::Get : element does not exist");
}

void ConfigurableWindow::Reload() {}

MyArray<RelationPath> ConfigurableWindow::GetPossibleRelationPaths(TableId)
{
    return MyArray<RelationPath>();
}

void ConfigurableWindow::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    windows.AddElement(this);
}

}  // namespace ConfigurableWindow
