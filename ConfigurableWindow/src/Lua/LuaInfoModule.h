#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

namespace ConfigurableWindow {

// "Info": the designer's listings of the configuration (tables with their views, relations,
// fields, window types, entry windows, an entry window's element tree, a table field's
// choices and values), written line by line to the run's log; and the associated value of a
// record. The 64-bit parts of synchronised identities are printed whole. No resource; GUI
// thread only.
class InfoModule : public LuaManager::Module {
public:
    explicit InfoModule(LuaManager& manager);
    void Initialise(lua_State* state) override;
};

}  // namespace ConfigurableWindow
