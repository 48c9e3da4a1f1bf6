#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

// Record accesses behind handles ("DataAccess", module 1). An access a script creates
// (DataAccessInitAccessor) belongs to the list and dies at its reset; one lent by the
// program (PushDataAccessHandler) is never deleted here, and its owner calls Forget before
// deleting it: its handles then raise the list's InvalidParameter ("GetElement", "Invalid id :
// %d (object destroyed)") instead of reaching freed memory. DataAccessReleaseAccessor lets
// a script end an access before the reset: its own one is deleted (the last access on a row
// writes the row's pending changes, as at the reset), a lent one only stops being named; the
// handle then raises as a forgotten one does. A script that takes one access per record in a
// loop releases each, so that the rows it holds stay few.
class DataAccessModule : public LuaManager::Module {
public:
    class Resource : public LuaManager::Ressource {
    public:
        ~Resource() override { Reset(); }
        void Reset() override;
        int32_t Push(ConfigurableWindowDataAccess* access, bool owned);
        ConfigurableWindowDataAccess& Get(int32_t handle);
        // Deletes the access of `handle` when the list owns it; the handle names nothing
        // afterwards. Raises what Get raises for a handle that names nothing.
        void Release(int32_t handle);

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
