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
    bool created = false;
    DesignDialogs_t others;
    others.createView = [&created](wxWindow*, const WindowId&, DbId&) { return created = true; };
    const DesignDialogs_t former = DesignDialogs::Register(others);

    ConfiguratorDialogs::Install();
    ConfiguratorDialogs::Install();
    EXPECT_TRUE(DesignDialogs::GetRegistered().editAssociatedValues);
    DbId id;
    EXPECT_TRUE(ViewConfigurator::Create(nullptr, WindowId::From(1), id));
    EXPECT_TRUE(created);

    DesignDialogs::Register(former);
}

}  // namespace
