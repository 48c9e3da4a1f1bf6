#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

// Record accesses behind handles ("DataAccess", module 1). An access a script creates
// (DataAccessInitAccessor) belongs to the list and dies at its reset; one lent by the
// program (PushDataAccessHandler) is never deleted here.
class DataAccessModule : public LuaManager::Module {
public:
    class Resource : public LuaManager::Ressource {
    public:
        ~Resource() override = default;
        void Reset() override;
        int32_t Push(ConfigurableWindowDataAccess* access, bool owned);
        ConfigurableWindowDataAccess& Get(int32_t handle);

    private:
        MyArray<ConfigurableWindowDataAccess*> m_accessors = MyArray<ConfigurableWindowDataAccess*>(50);
        MyArray<bool> m_owned = MyArray<bool>(50);
    };

    explicit DataAccessModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static int32_t PushDataAccessHandler(lua_State* state, ConfigurableWindowDataAccess& access);
};

}  // namespace ConfigurableWindow
