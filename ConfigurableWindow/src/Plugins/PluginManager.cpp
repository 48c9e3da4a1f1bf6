#include "ConfigurableWindow/src/Plugins/PluginManager.h"

#include <map>
#include <mutex>

namespace ConfigurableWindow {

namespace {

struct RunningPlugins {
    std::mutex lock;
    std::map<int32_t, PluginManager::SymbolGetter_t> getters;
};

// Built on first use and never destroyed, so that plug-ins stopping late in the process's
// exit still find it.
RunningPlugins& Running()
{
    static RunningPlugins* running = new RunningPlugins;
    return *running;
}

}  // namespace

void PluginManager::RegisterRunningPlugin(const PluginId& id, SymbolGetter_t getter)
{
    RunningPlugins& running = Running();
    std::lock_guard<std::mutex> guard(running.lock);
    running.getters[id.Val()] = getter;
}

void PluginManager::UnregisterRunningPlugin(const PluginId& id)
{
    RunningPlugins& running = Running();
    std::lock_guard<std::mutex> guard(running.lock);
    running.getters.erase(id.Val());
}

bool PluginManager::IsPluginRunning(const PluginId& id)
{
    RunningPlugins& running = Running();
    std::lock_guard<std::mutex> guard(running.lock);
    return running.getters.count(id.Val()) > 0;
}

void* PluginManager::GetPluginSymbol(const PluginId& id, uint32_t number)
{
    SymbolGetter_t getter = nullptr;
    {
        RunningPlugins& running = Running();
        std::lock_guard<std::mutex> guard(running.lock);
        const auto found = running.getters.find(id.Val());
        if (found != running.getters.end()) {
            getter = found->second;
        }
    }
    // Called without the lock: a plug-in's getter may itself ask the manager.
    return getter != nullptr ? getter(number) : nullptr;
}

}  // namespace ConfigurableWindow
