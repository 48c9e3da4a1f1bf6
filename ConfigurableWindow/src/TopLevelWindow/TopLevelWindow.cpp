/*
 * Gives a pure virtual method a body, which overriding hosts can call by its qualified name to
 * collect hosted and nested windows.
 */
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"

#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

namespace ConfigurableWindow {

MyArray<ConfigurableWindow*> TopLevelWindow::GetAllConfigurableWindows()
{
    MyArray<ConfigurableWindow*> windows(50u);
    if (ConfigurableWindow* root = GetConfigurableWindow())
        root->AppendExistingConfigurableWindows(windows);
    return windows;
}

}  // namespace ConfigurableWindow
