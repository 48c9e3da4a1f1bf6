#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

// Relation paths behind handles ("RelationPath", module 6), copies made when pushed; and the
// deletion of records and relation records with their dependants ("TableRelation").
class RelationPathModule : public LuaManager::Module {
public:
    using Resource = LuaHandleList<RelationPath>;
    explicit RelationPathModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static int32_t PushRelationPath(lua_State* state, const RelationPath& path);
    static RelationPath& GetRelationPath(lua_State* state, int32_t handle);
};

class TableRelationModule : public LuaManager::Module {
public:
    explicit TableRelationModule(LuaManager& manager);
    void Initialise(lua_State* state) override;
};

}  // namespace ConfigurableWindow
