#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

namespace ConfigurableWindow {

void ConfigurableWindow::ReloadAll()
{
    // No configurable window can be open yet: nothing to rebuild.
}

}  // namespace ConfigurableWindow
