#pragma once

#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"

namespace ConfigurableWindow {

// The script functions of the configurable-window module ("ConfigurableWindow", module 0):
// tables handled by a window, its data accessors, saving and removing its record, finding a
// child element by its synchronised identity and firing its edit callbacks. A negative
// window handle names the run's context window (LuaManager::GetConfigurableWindow raises
// without one); others index the module's handle list. GUI thread only.
class ConfigurableWindowScriptModule : public ConfigurableWindowModule {
public:
    using ConfigurableWindowModule::ConfigurableWindowModule;
    void Initialise(lua_State* state) override;
};

// The script functions of the element module ("Element", module 13): the toolkit windows and
// sizer an element offers, and the date a date entry holds.
class ElementScriptModule : public ElementModule {
public:
    using ElementModule::ElementModule;
    void Initialise(lua_State* state) override;
};

// "ElementHtmlWindow": loads HTML text into an HTML window element through its set-HTML user
// action (HtmlWindowElement::SetHtml); any other element answers false. No resource.
class ElementHtmlWindowModule : public LuaManager::Module {
public:
    explicit ElementHtmlWindowModule(LuaManager& manager);
    void Initialise(lua_State* state) override;
};

}  // namespace ConfigurableWindow
