#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

// Record accesses behind handles ("DataAccess", module 1). An access a script creates
// (DataAccessInitAccessor) belongs to the list and dies at its reset; one lent by the
// program (PushDataAccessHandler) is never deleted here, and its owner calls Forget before
// deleting it: its handles then raise the list's InvalidParameter ("GetElement", "Invalid id :
// %d (object destroyed)") instead of reaching freed memory.
class DataAccessModule : public LuaManager::Module {
public:
    class Resource : public LuaManager::Ressource {
    public:
        ~Resource() override { Reset(); }
        void Reset() override;
        int32_t Push(ConfigurableWindowDataAccess* access, bool owned);
        ConfigurableWindowDataAccess& Get(int32_t handle);

    private:
        LuaTrackedHandleList<ConfigurableWindowDataAccess> m_accessors;
        MyArray<bool> m_owned = MyArray<bool>(50);
    };

    explicit DataAccessModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static int32_t PushDataAccessHandler(lua_State* state, ConfigurableWindowDataAccess& access);
    // Every handle lent on `access`, in every manager, stops naming it.
    static void Forget(const ConfigurableWindowDataAccess* access)
    {
        LuaTrackedHandleList<ConfigurableWindowDataAccess>::Forget(access);
    }
};

}  // namespace ConfigurableWindow
