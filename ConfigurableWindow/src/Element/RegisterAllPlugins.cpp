#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"

namespace ConfigurableWindow {

void PluginManager::RegisterAllPlugins()
{
    EmbeddedConfiguration::Register();
    // The default action handlers and the CSV generator register here, in this order.
    IconManager::Initialise();
}

}  // namespace ConfigurableWindow
