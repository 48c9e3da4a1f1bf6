#pragma once

#include <functional>

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"

class wxCloseEvent;
class wxCommandEvent;
class wxMenu;

namespace Application {
class SynchronisationManager;
}

namespace ConfigurableWindow {

// The application's main frame, one per process: it hosts the default configured window
// (DEFAULT_WINDOW_ID) over the whole client area, builds its menu bar from that window's
// configured menus and the menu categories, its tool bar from the window's configured tool
// bar, runs each item's callback and asks before the program closes. The menu categories are
// the commands that the program's subsystems and the plug-ins contribute, kept in five
// process-wide lists that exist before the window does. GUI thread only; nothing is locked.
class MainWindow : public RegisteringFrame, public TopLevelWindow {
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

    // Empties the five lists; tests only, since nothing registers its entries twice. The next
    // instance files the built-in configuration commands again.
    static void ResetMenuCategories();

    // Creates the instance on the first call (menus built in mode 2 when `administratorMode`,
    // else 0, after the built-in configuration commands were filed, once per process) and returns it; later calls ignore their arguments. `manager` must outlive the
    // window. Errors of the hosted window or of its configured menus and tool bar pass through
    // and leave no instance.
    static MainWindow& GetInstance(bool administratorMode, Application::SynchronisationManager& manager);
    // The existing instance; raises MyException ("Invalid usage") while there is none, also
    // once the frame is destroyed.
    static MainWindow& GetInstance();

    ~MainWindow() override;

    // Shows the record `entry` in the hosted window.
    void ChangeEntry(const DbId& entry);
    // What a close of the program asks before it may go on, one question at a time: first a
    // text some window shows and refuses is reported (its window's own box, the focus put on it),
    // then every window of the program (this one and every other top-level host) is saved;
    // when one could not be, "Certains changements n'ont pas pu etre sauves ..." is asked over
    // it (No the default). Yes: every window forgets what could not be saved and true comes
    // back; No: its window is brought up to be mended and false comes back. `askFirst`, when
    // not null, is asked after the texts and before the saves (the close question), over the
    // window whose text was refused (so that it stays in front of this one), else over this
    // one: false from it ends with false as well. GUI thread.
    bool SavesEveryRecordOrIsLetGo(const std::function<bool(wxWindow* over)>& askFirst = {});
    // Where nobody may be asked (the exit path, the display lost): every window of the program
    // is saved quietly, but a record held by a text its window refuses is given up whole (its
    // window's end writes nothing of it either); each record stored (at INFO), held or lost (at
    // ERROR) is reported in the log by its table and id, never its values. Shows nothing and
    // closes no window. GUI thread.
    void StoreWhatPassesTheGates();
    // The same lines for every record with changes, none of them saved, each ending with `why`:
    // where nothing may be written any more. GUI thread.
    void LogEveryUnsavedRecord(const char* why);
    Application::SynchronisationManager& GetSynchronisationManager() { return synchronisationManager; }

    using RegisteringFrame::SetIcon;
    using RegisteringFrame::SetTitle;
    // Raises MyDictionary::AlreadyExists for an id already connected.
    void ConnectMenuItemToCallback(wxMenuItem* item, const Callback<ActionCallbackData_t>& callback) override;
    void ConnectToolBarItemToCallback(wxToolBarToolBase* tool, const Callback<ActionCallbackData_t>& callback) override;
    void SetIcon(const wxBitmap& icon) override;
    // An empty text keeps the title.
    void SetTitle(const MyString& title) override;
    ConfigurableWindow* GetConfigurableWindow() override { return contentWindow; }
    void HandleId(int) override {}
    MyArray<ConfigurableWindow*> GetAllConfigurableWindows() override;

private:
    explicit MainWindow(Application::SynchronisationManager& manager);

    void ConstructMenu(MenuMode_t mode);
    // Null when no entry of `entries` is shown in `mode`.
    wxMenu* ConstructMenuCategory(MenuMode_t mode, const MyArray<MenuEntry>& entries);
    void ConnectId(int id, const Callback<ActionCallbackData_t>& callback);
    void OnClose(wxCloseEvent& event);
    void OnMenuSelected(wxCommandEvent& event);

    static MainWindow* instance;
    // Whether the built-in configuration commands are in the configuration list.
    static bool defaultMenuFiled;

    ConfigurableWindow* contentWindow = nullptr;
    MyDictionary<int, Callback<ActionCallbackData_t>> actions;
    Application::SynchronisationManager& synchronisationManager;

    static MyArray<MenuEntry>& CategoryList(MenuCategory_t category);
    static void AppendMenus(MyArray<MenuEntry>& target, const MyArray<MenuEntry>& source);

    static MyArray<MenuEntry> config_menu_entries;
    static MyArray<MenuEntry> main_plugin_menu_entries;
    static MyArray<MenuEntry> plugins_menu_entries;
    static MyArray<MenuEntry> help_menu_entries;
    static MyArray<MenuEntry> root_menu_entries;
};

}  // namespace ConfigurableWindow
