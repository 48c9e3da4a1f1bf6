#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Plugins/PluginManager.h"

namespace {

using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;

int entryPoint = 0;

void* Symbols(uint32_t number)
{
    return number == 1 ? &entryPoint : nullptr;
}

TEST(PluginManagerTest, EntryPointsOfRunningPluginsOnly)
{
    const PluginId users = PluginId::From(-1);
    const PluginId silent = PluginId::From(-4);
    EXPECT_FALSE(PluginManager::IsPluginRunning(users));
    EXPECT_EQ(PluginManager::GetPluginSymbol(users, 1), nullptr);

    PluginManager::RegisterRunningPlugin(users, &Symbols);
    PluginManager::RegisterRunningPlugin(silent, nullptr);
    EXPECT_TRUE(PluginManager::IsPluginRunning(users));
    EXPECT_EQ(PluginManager::GetPluginSymbol(users, 1), &entryPoint);
    EXPECT_EQ(PluginManager::GetPluginSymbol(users, 3), nullptr) << "a number the plug-in does not offer";
    EXPECT_TRUE(PluginManager::IsPluginRunning(silent));
    EXPECT_EQ(PluginManager::GetPluginSymbol(silent, 1), nullptr) << "running without a symbol getter";
    EXPECT_FALSE(PluginManager::IsPluginRunning(PluginId::From(7)));

    PluginManager::UnregisterRunningPlugin(users);
    EXPECT_FALSE(PluginManager::IsPluginRunning(users));
    EXPECT_EQ(PluginManager::GetPluginSymbol(users, 1), nullptr);
    PluginManager::UnregisterRunningPlugin(users);
    EXPECT_TRUE(PluginManager::IsPluginRunning(silent));
}

}  // namespace
