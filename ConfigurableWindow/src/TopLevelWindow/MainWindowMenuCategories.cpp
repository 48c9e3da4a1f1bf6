/*
 * Holds the contributed menu entries, one list per category, and merges new ones in. Registration
 * and lookup both go through the same category-to-list mapping, and AppendMenus does the merging,
 * calling itself for sub-menus with equal labels. The lists are static and shared by the whole
 * process, so a registration stays until the lists are reset.
 */
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"

namespace ConfigurableWindow {

MyArray<MainWindow::MenuEntry> MainWindow::config_menu_entries(50);
MyArray<MainWindow::MenuEntry> MainWindow::main_plugin_menu_entries(50);
MyArray<MainWindow::MenuEntry> MainWindow::plugins_menu_entries(50);
MyArray<MainWindow::MenuEntry> MainWindow::help_menu_entries(50);
MyArray<MainWindow::MenuEntry> MainWindow::root_menu_entries(50);

MyArray<MainWindow::MenuEntry>& MainWindow::CategoryList(MenuCategory_t category)
{
    switch (category) {
    case ConfigMenuCategory:
        return config_menu_entries;
    case MainPluginMenuCategory:
        return main_plugin_menu_entries;
    case PluginsMenuCategory:
        return plugins_menu_entries;
    case HelpMenuCategory:
        return help_menu_entries;
    default:
        return root_menu_entries;
    }
}

void MainWindow::AppendMenuCategory(MenuCategory_t category, const MyArray<MenuEntry>& entries)
{
    AppendMenus(CategoryList(category), entries);
}

const MyArray<MainWindow::MenuEntry>& MainWindow::GetMenuCategory(MenuCategory_t category)
{
    // The reference is to the live list, so entries appended later show through it.
    return CategoryList(category);
}

void MainWindow::ResetMenuCategories()
{
    for (MenuCategory_t category : {ConfigMenuCategory, MainPluginMenuCategory, PluginsMenuCategory,
                                    HelpMenuCategory, RootMenuCategory})
        CategoryList(category).Clear();
    // Cleared together with the lists: left true, it would claim built-in commands that are no
    // longer there.
    defaultMenuFiled = false;
}

void MainWindow::AppendMenus(MyArray<MenuEntry>& target, const MyArray<MenuEntry>& source)
{
    for (uint32_t s = 0; s < source.GetSize(); ++s) {
        const MenuEntry& entry = source.GetElement(s);
        bool merged = false;
        for (uint32_t t = 0; t < target.GetSize() && !merged; ++t) {
            const MenuEntry& existing = target.GetElement(t);
            // On a match only the sub-entries are taken over; the order number, help text and
            // callback already in the list stay.
            if (existing.subMenu == 1 && existing.label == entry.label) {
                AppendMenus(target.GetElement(t).subEntries, entry.subEntries);
                merged = true;
            }
        }
        if (merged)
            continue;
        // With 100 "A" and 200 "B" in the list, a new 100 "C" passes "A", stops at 200 and goes in
        // at position 1. An entry equal in both number and label lands after the existing one.
        uint32_t position = 0;
        while (position < target.GetSize()) {
            const MenuEntry& existing = target.GetElement(position);
            if (existing.orderNumber > entry.orderNumber ||
                (existing.orderNumber == entry.orderNumber && existing.label > entry.label))
                break;
            ++position;
        }
        if (position < target.GetSize())
            target.InsertElement(entry, position);
        else
            target.AddElement(entry);
    }
}

}  // namespace ConfigurableWindow
