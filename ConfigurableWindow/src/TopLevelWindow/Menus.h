#pragma once

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"

namespace ConfigurableWindow {

// The built-in design commands of the main window's "Configuration" menu: the tables and
// window configurators, the view regeneration, the element-tree dump, the configurable sets,
// the Lua console and the patch from the client service. All of them need menu mode 2.
// Stateless; GUI thread only.
class Menus {
public:
    // Files the seven commands in the main window's configuration category. The main window
    // calls it when its instance is made, before it builds its menu bar; each call files them
    // once more.
    static void SetDefaultMenu();

    Menus() = delete;

private:
    static void OnConfigureTables(const TopLevelWindow::ActionCallbackData_t& data);
    static void OnConfigureViews(const TopLevelWindow::ActionCallbackData_t& data);
    // Regenerates the views, then names in a message how many went into which file and where
    // their description is; in remote mode it says that nothing was written.
    static void OnGenerateViews(const TopLevelWindow::ActionCallbackData_t& data);
    // Logs the element tree at the debug level and shows it in ElementTreeDialog.
    static void OnPrintElementsTree(const TopLevelWindow::ActionCallbackData_t& data);
    static void OnConfigureConfigurableSets(const TopLevelWindow::ActionCallbackData_t& data);
    static void OnLuaConsole(const TopLevelWindow::ActionCallbackData_t& data);
    // Synchronises, fetches the next patch, asks, applies it in one transaction, reloads the
    // windows and the views, and reports. Every failure is shown over the parent window and
    // leaves the database as it was; nothing is raised. Unavailable in remote mode.
    static void OnApplyPatches(const TopLevelWindow::ActionCallbackData_t& data);
};

}  // namespace ConfigurableWindow
