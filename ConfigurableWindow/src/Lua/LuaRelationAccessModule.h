#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

class ConfigurableWindowRelationDataAccess;

namespace ConfigurableWindow {

// Relation records behind accessor handles ("RelationAccess", module 5). The list owns the
// accessors: they die, unsaved changes lost, at its reset.
class RelationAccessModule : public LuaManager::Module {
public:
    class Resource : public LuaManager::Ressource {
    public:
        void Reset() override;
        MyArray<ConfigurableWindowRelationDataAccess*> accessors = MyArray<ConfigurableWindowRelationDataAccess*>(50);
    };

    explicit RelationAccessModule(LuaManager& manager);
    void Initialise(lua_State* state) override;
};

}  // namespace ConfigurableWindow
