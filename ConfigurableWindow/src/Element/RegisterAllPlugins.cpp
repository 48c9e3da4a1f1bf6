#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/CsvGenerator.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"

namespace ConfigurableWindow {

void PluginManager::RegisterAllPlugins()
{
    EmbeddedConfiguration::Register();
    // The default action handlers register here, before the CSV generator.
    CsvGenerator::Register();
    IconManager::Initialise();
}

}  // namespace ConfigurableWindow
