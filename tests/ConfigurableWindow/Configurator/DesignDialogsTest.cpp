// The design dialogs' start-up call and the entry points it fills.

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;

// Checks that ConfiguratorDialogs::Install fills the entry points of DesignDialogs and that a
// second call leaves them filled.
TEST(ConfiguratorDialogsInstall, FillsEveryEntryPointAndIsIdempotent)
{
    // Starting from an empty structure keeps entry points left by earlier code from satisfying the
    // checks.
    const DesignDialogs_t former = DesignDialogs::Register(DesignDialogs_t());
    ConfiguratorDialogs::Install();
    ConfiguratorDialogs::Install();
    const DesignDialogs_t& installed = DesignDialogs::GetRegistered();
    EXPECT_TRUE(installed.createView);
    EXPECT_TRUE(installed.copyView);
    EXPECT_TRUE(installed.editView);
    EXPECT_TRUE(installed.editTables);
    EXPECT_TRUE(installed.editSelectors);
    EXPECT_TRUE(installed.editAssociatedValues);
    EXPECT_TRUE(installed.configureSets);
    // EXPECT failures do not end the test, so this restore still runs.
    DesignDialogs::Register(former);
}

}  // namespace
