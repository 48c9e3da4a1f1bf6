#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// The application's main window. So far only its menu categories: the commands that the
// program's subsystems and the plug-ins contribute to its menu bar, kept in five process-wide
// lists that exist before the window does. GUI thread only; nothing is locked.
class MainWindow {
public:
    // One contributed command or sub-menu.
    struct MenuEntry {
        // 0 a command; 1 a sub-menu of `subEntries` (any other non-zero value is shown as a
        // sub-menu too, but only 1 is merged by label).
        uint32_t subMenu = 0;
        // Sort key within its list; entries in different hundreds are separated in a menu.
        uint32_t orderNumber = 0;
        // Shown only in a menu built with a mode at least this high.
        int32_t minimumMenuMode = 0;
        MyString label;
        MyString helpText;
        // What a command runs; may be empty.
        Callback<TopLevelWindow::ActionCallbackData_t> callback;
        MyArray<MenuEntry> subEntries;
    };

    // Where a contributed list goes.
    enum MenuCategory_t : uint32_t {
        ConfigMenuCategory = 0,      // the "Configuration" menu
        MainPluginMenuCategory = 1,  // the "Modules" menu
        PluginsMenuCategory = 2,     // the "Modules" sub-menu at the end of "Modules"
        HelpMenuCategory = 3,        // the "Aide" menu
        RootMenuCategory = 4,        // and above: each top-level entry is a menu of its own
    };

    // The mode the menu bar is built with: 0 for a user, 2 in administrator mode.
    using MenuMode_t = int32_t;

    // Merges `entries` into the list of `category` (any value above 4 means 4): an entry
    // whose label equals that of a sub-menu (flag 1) already in the list merges its
    // sub-entries into that sub-menu, whatever its own flag; any other entry is inserted
    // before the first entry of a greater order number, or of the same order number and a
    // greater label (byte-wise), else appended. Callable before the main window exists.
    static void AppendMenuCategory(MenuCategory_t category, const MyArray<MenuEntry>& entries);

    // The list of `category` as it stands (any value above 4 means 4).
    static const MyArray<MenuEntry>& GetMenuCategory(MenuCategory_t category);

    // Empties the five lists; tests only, since nothing registers its entries twice.
    static void ResetMenuCategories();

private:
    static MyArray<MenuEntry>& CategoryList(MenuCategory_t category);
    static void AppendMenus(MyArray<MenuEntry>& target, const MyArray<MenuEntry>& source);

    static MyArray<MenuEntry> config_menu_entries;
    static MyArray<MenuEntry> main_plugin_menu_entries;
    static MyArray<MenuEntry> plugins_menu_entries;
    static MyArray<MenuEntry> help_menu_entries;
    static MyArray<MenuEntry> root_menu_entries;
};

}  // namespace ConfigurableWindow
