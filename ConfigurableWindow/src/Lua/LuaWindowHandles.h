#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

namespace ConfigurableWindow {

// The handle lists of configurable windows (module 0, "ConfigurableWindow") and elements
// (module 13, "Element"). This layer only keeps the lists; the GUI library fills the
// modules' places (LuaManager::SetModuleFactory) with derivations that export the script
// functions. The objects are not owned: a window or element calls Forget when it is
// destroyed, after which its handles raise the list's InvalidParameter.
class ConfigurableWindowModule : public LuaManager::Module {
public:
    using Resource = LuaTrackedHandleList<ConfigurableWindow>;

    explicit ConfigurableWindowModule(LuaManager& manager);

    // Appends `window` and returns its handle; pushes nothing on the stack.
    static int32_t PushConfigurableWindow(lua_State* state, ConfigurableWindow* window);
    // The window of `handle` (no rule for negative handles: out of range).
    static ConfigurableWindow* GetConfigurableWindow(lua_State* state, int32_t handle);
    // What the script functions resolve: a negative handle names the run's window.
    static ConfigurableWindow* ResolveConfigurableWindow(lua_State* state, int32_t handle);
    static void Forget(const ConfigurableWindow* window) { Resource::Forget(window); }
};

class ElementModule : public LuaManager::Module {
public:
    using Resource = LuaTrackedHandleList<Element>;

    explicit ElementModule(LuaManager& manager);

    static int32_t PushElement(lua_State* state, Element* element);
    static Element* GetElement(lua_State* state, int32_t handle);
    static void Forget(const Element* element) { Resource::Forget(element); }
};

}  // namespace ConfigurableWindow
