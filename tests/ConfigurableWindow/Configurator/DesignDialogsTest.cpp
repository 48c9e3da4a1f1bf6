// The design dialogs' start-up call and the entry points it fills.

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;

TEST(ConfiguratorDialogsInstall, FillsItsEntryPointsKeepsTheOthersAndIsIdempotent)
{
    bool configured = false;
    DesignDialogs_t others;
    others.configureSets = [&configured](wxWindow*) { configured = true; };
    const DesignDialogs_t former = DesignDialogs::Register(others);

    ConfiguratorDialogs::Install();
    ConfiguratorDialogs::Install();
    EXPECT_TRUE(DesignDialogs::GetRegistered().editAssociatedValues);
    EXPECT_TRUE(DesignDialogs::GetRegistered().createView);
    EXPECT_TRUE(DesignDialogs::GetRegistered().copyView);
    EXPECT_TRUE(DesignDialogs::GetRegistered().editView);
    DesignDialogs::GetRegistered().configureSets(nullptr);
    EXPECT_TRUE(configured);

    DesignDialogs::Register(former);
}

}  // namespace
