/*
 * Translates between window or element pointers and the integer handles that scripts hold. Each
 * push and lookup finds, through the state, the list kept under the module's id, so a handle has a
 * meaning only in the list that issued it. Only ResolveConfigurableWindow gives negative handles a
 * sense; the other lookups pass them to the list.
 */
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"

namespace ConfigurableWindow {

ConfigurableWindowModule::ConfigurableWindowModule(LuaManager& manager)
    : Module("ConfigurableWindow", manager, LuaManager::ConfigurableWindowModuleId, new Resource)
{
}

int32_t ConfigurableWindowModule::PushConfigurableWindow(lua_State* state, ConfigurableWindow* window)
{
    return static_cast<Resource&>(Resource::Of(LuaManager::ConfigurableWindowModuleId, state)).Push(window);
}

ConfigurableWindow* ConfigurableWindowModule::GetConfigurableWindow(lua_State* state, int32_t handle)
{
    return static_cast<Resource&>(Resource::Of(LuaManager::ConfigurableWindowModuleId, state)).GetLive(handle);
}

ConfigurableWindow* ConfigurableWindowModule::ResolveConfigurableWindow(lua_State* state, int32_t handle)
{
    // Handle -1, as GetParentHandler gives it to scripts, ends here and never reaches the list.
    if (handle < 0)
        return LuaManager::GetManager(state).GetConfigurableWindow();
    return GetConfigurableWindow(state, handle);
}

ElementModule::ElementModule(LuaManager& manager)
    : Module("Element", manager, LuaManager::ElementModuleId, new Resource)
{
}

int32_t ElementModule::PushElement(lua_State* state, Element* element)
{
    return static_cast<Resource&>(Resource::Of(LuaManager::ElementModuleId, state)).Push(element);
}

Element* ElementModule::GetElement(lua_State* state, int32_t handle)
{
    return static_cast<Resource&>(Resource::Of(LuaManager::ElementModuleId, state)).GetLive(handle);
}

}  // namespace ConfigurableWindow
