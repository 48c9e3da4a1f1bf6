/*
 * Gathers the set-up calls of the element plug-ins in one place, in a fixed order; a further
 * plug-in needs its own call here to be set up with them.
 */
#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/CsvGenerator.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/DefaultActionHandlers.h"

namespace ConfigurableWindow {

void PluginManager::RegisterAllPlugins()
{
    EmbeddedConfiguration::Register();
    DefaultActionHandlers::Register();
    CsvGenerator::Register();
    IconManager::Initialise();
}

}  // namespace ConfigurableWindow
