#pragma once

#include "ConfigurableWindow/src/Lua/Lua.h"

// The modules every interpreter built with the wrapper's default flag receives (plug-ins'
// interpreters): configuration files, the file system and SQLite databases. Global names
// without prefix, no help texts. The configuration and SQLite modules keep what a state's
// scripts opened in process-wide lists keyed by the state, released by Cleanup; GUI thread.

class LuaConfigurationManagerModule : public Lua::Module {
public:
    // Raises MyDictionary's AlreadyExists when `state` initialised the module already.
    void Initialise(lua_State* state) override;
    void Cleanup(lua_State* state) override;
};

class LuaMyFileSystemAccessModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override;
};

class LuaSQLiteDatabaseModule : public Lua::Module {
public:
    void Initialise(lua_State* state) override;
    void Cleanup(lua_State* state) override;
};
