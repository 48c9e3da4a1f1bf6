#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Lua/LuaManager.h"

namespace ConfigurableWindow {

// The process-wide pool of managers, the singleton "LuaManager::Pool". Created on first use:
// it makes sure the stored default scripts' table exists, hides it from the tables
// configurator and follows its changes (every save or removal of a stored script runs all of
// them again in every pooled manager, in use or not; the first failure is reported with
// LuaManager::ReportFailure, never raised from that Save or Remove, whose record is stored).
// Managers are only deleted with the pool. GUI thread.
class LuaManager::Pool {
public:
    Pool();
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    static Pool& Get();

    // The first free manager unchanged, else a new one: reset, then the plug-in modules in
    // registration order, then every stored default script. A new manager whose preparation
    // raises is reset and free again before the exception passes on.
    LuaManager* GetManagerFromPool();
    // Resets the manager's resources, clears its context and marks it free.
    void FreeManager(LuaManager* manager);
    void AddFactory(ModuleFactory_t factory) { m_factories.AddElement(factory); }

    uint32_t GetNbManagers() const { return m_entries.GetSize(); }
    LuaManager& GetManagerAt(uint32_t index) { return *m_entries.GetElement(index).manager; }

private:
    struct Entry_t {
        LuaManager* manager = nullptr;
        bool inUse = false;
    };
    static void OnDefaultScriptsChanged(void* data, void* userData);

    MyArray<Entry_t> m_entries;
    MyArray<ModuleFactory_t> m_factories;
    uint32_t m_callbackSlot = 0;
};

}  // namespace ConfigurableWindow
