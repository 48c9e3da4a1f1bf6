#include "ConfigurableWindow/src/Lua/LuaPool.h"

#include <optional>

#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {

namespace {
const uint32_t kPoolId = MyStaticInitialisator::GetUniqueIdentifier();
}  // namespace

LuaManager::Pool::Pool() : m_entries(50), m_factories(50)
{
    LuaDefaultScripts::CheckAndCreateTables();
    TablesConfigurator::AppendToMaskedTables(LuaDefaultScripts::TABLE_ID);
    m_callbackSlot = ConfigurableWindowDataAccess::RegisterClassCallback(LuaDefaultScripts::TABLE_ID,
                                                                         &OnDefaultScriptsChanged, this);
}

LuaManager::Pool::~Pool()
{
    try {
        ConfigurableWindowDataAccess::UnregisterClassCallback(LuaDefaultScripts::TABLE_ID, m_callbackSlot);
    } catch (const MyException&) {
        // Logged when raised; the managers still go.
    }
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i)
        delete m_entries.GetElement(i).manager;
}

LuaManager::Pool& LuaManager::Pool::Get()
{
    return MyStaticInitialisator::GetContainer<Pool>(kPoolId, "LuaManager::Pool");
}

LuaManager* LuaManager::Pool::GetManagerFromPool()
{
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i) {
        Entry_t& entry = m_entries.GetElement(i);
        if (!entry.inUse) {
            entry.inUse = true;
            return entry.manager;
        }
    }
    LuaManager* manager = new LuaManager;
    m_entries.AddElement(Entry_t{manager, true});
    const uint32_t index = m_entries.GetSize() - 1;
    try {
        manager->ResetResources();
        for (uint32_t i = 0; i < m_factories.GetSize(); ++i)
            manager->RegisterModule(m_factories.GetElement(i)(*manager));
        const MyArray<LuaDefaultScripts::ScriptEntry_t> scripts = LuaDefaultScripts::GetScripts();
        for (uint32_t i = 0; i < scripts.GetSize(); ++i)
            manager->ExecuteDefaultScript(scripts.GetElement(i).name, scripts.GetElement(i).script);
    } catch (...) {
        // Nothing would give this manager back: it goes back to the pool itself.
        manager->ResetResources();
        manager->ClearContext();
        m_entries.GetElement(index).inUse = false;
        throw;
    }
    return manager;
}

void LuaManager::Pool::FreeManager(LuaManager* manager)
{
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i) {
        Entry_t& entry = m_entries.GetElement(i);
        if (entry.manager == manager) {
            manager->ResetResources();
            manager->ClearContext();
            entry.inUse = false;
            return;
        }
    }
}

void LuaManager::Pool::OnDefaultScriptsChanged(void* data, void* userData)
{
    const auto* change = static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data);
    // Added, changed, removed: the stored set is different. Announcements before a removal
    // (2) and of an aborted one (4) leave it as it was.
    if (change != nullptr && (change->kind == 2 || change->kind == 4))
        return;
    Pool& pool = *static_cast<Pool*>(userData);
    // The row is written: every script still runs in every manager, so they all stay alike, and
    // the first failure is reported once instead of raising from the save.
    std::optional<MyException> failure;
    const MyArray<LuaDefaultScripts::ScriptEntry_t> scripts = LuaDefaultScripts::GetScripts();
    for (uint32_t s = 0; s < scripts.GetSize(); ++s)
        for (uint32_t m = 0; m < pool.m_entries.GetSize(); ++m) {
            try {
                pool.m_entries.GetElement(m).manager->ExecuteDefaultScript(scripts.GetElement(s).name,
                                                                           scripts.GetElement(s).script);
            } catch (const MyException& error) {
                if (!failure)
                    failure.emplace(error);
            }
        }
    if (failure)
        ReportFailure(*failure, nullptr);
}

}  // namespace ConfigurableWindow
