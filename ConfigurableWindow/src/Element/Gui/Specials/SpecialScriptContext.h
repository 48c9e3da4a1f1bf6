#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"

namespace ConfigurableWindow {

// The handles under which a special element's script sees its context in `state`: the holding
// configurable window, the element and the element's toolkit window, each pushed once. Valid in
// that interpreter only, until it goes back to the pool.
struct SpecialScriptContext_t {
    int32_t window = -1;
    int32_t element = -1;
    int32_t view = -1;

    static SpecialScriptContext_t Push(lua_State* state, ConfigurableWindow* owner, Element* element, wxWindow* view)
    {
        SpecialScriptContext_t ids;
        ids.view = wxWindowModule::PushwxWindow(state, view);
        ids.element = ElementModule::PushElement(state, element);
        ids.window = ConfigurableWindowModule::PushConfigurableWindow(state, owner);
        return ids;
    }
};

}  // namespace ConfigurableWindow
