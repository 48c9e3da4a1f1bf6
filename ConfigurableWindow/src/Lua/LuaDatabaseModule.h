#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

namespace ConfigurableWindow {

// "Database": runs a script's own statement on the application's database (the PostgreSQL
// database in remote mode, else the local cache) and puts its rows into a search result of
// the search-criterion module. Scripts are trusted configuration: the statement is theirs.
class DatabaseModule : public LuaManager::Module {
public:
    explicit DatabaseModule(LuaManager& manager);
    void Initialise(lua_State* state) override;
};

}  // namespace ConfigurableWindow
