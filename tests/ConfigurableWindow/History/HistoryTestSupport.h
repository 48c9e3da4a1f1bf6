#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "Utilities/DbId.h"

// The toolkit's base library for the whole program (the history cache's timer), registered
// with ::testing::AddGlobalTestEnvironment; the toolkit counts its initialisations, so two
// sources of one program may each register one.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { toolkit = std::make_unique<wxInitializer>(); }
    void TearDown() override { toolkit.reset(); }

private:
    std::unique_ptr<wxInitializer> toolkit;
};

// The online user the history records, as the running plug-in -1 gives it.
inline DbId PluginUser()
{
    return DbId(true, 77, 0, 3, 5, 9);
}
// Plug-in -1's symbols for PluginManager::RegisterRunningPlugin: symbol 1 is PluginUser.
inline void* UserSymbols(uint32_t number)
{
    return number == 1 ? reinterpret_cast<void*>(&PluginUser) : nullptr;
}
