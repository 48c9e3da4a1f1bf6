/*
 * Runs the program's main frame: it hosts the root configurable window, builds the menu bar and
 * tool bar, and decides what happens to unsaved records at the close. A single instance is reached
 * through GetInstance; its constructor makes the content and tool bar, and the menus follow once
 * the instance is set. Menu and tool clicks all pass through one handler that looks the action up
 * by id. A close either asks the user, saving or discarding across every open host, or, when
 * nobody may be asked, stores what it can and logs the rest.
 */
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/app.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/TopLevelWindow/Menus.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace ConfigurableWindow {

MainWindow* MainWindow::instance = nullptr;
// Kept apart from the instance: the default entries are filed once per process, and a main window
// made after the first has gone finds them still there.
bool MainWindow::defaultMenuFiled = false;

MainWindow& MainWindow::GetInstance(bool administratorMode, Application::SynchronisationManager& manager)
{
    // With a window already open both arguments are ignored, so a different mode has no effect on
    // its menus.
    if (instance != nullptr)
        return *instance;
    auto* window = new MainWindow(manager);
    // Set before the menus are built, so code reached from there can already use the GetInstance
    // without arguments. During the constructor it is still null and that call raises.
    instance = window;
    try {
        if (!defaultMenuFiled) {
            Menus::SetDefaultMenu();
            // Set after the call has succeeded, so a failure leaves the entries to be filed at the
            // next attempt.
            defaultMenuFiled = true;
        }
        // An administrator sees entries with a minimum mode up to 2, other users those with 0.
        window->ConstructMenu(administratorMode ? 2 : 0);
    } catch (...) {
        // The destructor also clears the instance, so the next call starts afresh instead of
        // returning a dead window.
        delete window;
        throw;
    }
    return *window;
}

MainWindow& MainWindow::GetInstance()
{
    if (instance == nullptr)
        throw MyException("MainWindow", "GetInstance", "Invalid usage");
    return *instance;
}

MainWindow::MainWindow(Application::SynchronisationManager& manager)
    : RegisteringFrame("Zorvane", "MainWindow", nullptr, wxDEFAULT_FRAME_STYLE), TopLevelWindow(false),
      synchronisationManager(manager)
{
    Fit(800, 500);
    // Before the content window: its configured menus and buttons hold these types' actions.
    MenuAndToolBar::RegisterBuiltInActionTypes();
    const MyArray<TableRelation::LinkedTableInfo_t> noLinks;
    const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t> noDefaults;
    contentWindow = ConfigurableWindow::GetInstance(
        this, true, this, ConfigurableWindow::DEFAULT_WINDOW_ID, nullptr, DbId(DbId::NEW_ID), false,
        DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), noLinks, ConfigurableWindow::AddCallback_t(),
        ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(), noDefaults, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(contentWindow, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);

    SelectedEntryWindow* root = contentWindow->GetSelectedEntryWindow();
    if (root != nullptr) {
        root->OnTopLevelWindowInitialised();
        const std::shared_ptr<MenuAndToolBar::Toolbar> configured = root->GetToolBar();
        // Without configured entries no tool bar is created, as an empty one would still take room
        // in the frame.
        if (configured != nullptr && configured->entries.GetSize() > 0) {
            const MenuAndToolBar::Toolbar tools = *configured;
            wxToolBar* toolBar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
            tools.ConstructToolbar(this, toolBar);
            // The tools show up once the bar is realised, so this follows the last one added.
            toolBar->Realize();
            StaleTooltips::KeepOffDialogs(*toolBar);
        }
    }
    // The tool bar came after the sizer and reduces the client area, so the content is laid out
    // again.
    Layout();
    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
}

MainWindow::~MainWindow()
{
    // Users reach the window only through the instance: it goes with the frame.
    if (instance == this)
        instance = nullptr;
}

// The root window's configured menus come first, then the registered root menus, the modules, the
// configuration and the help. A category with nothing visible gives a null menu and is left out.
// The bar belongs to this method until SetMenuBar hands it to the frame, hence the delete on each
// other way out.
void MainWindow::ConstructMenu(MenuMode_t mode)
{
    auto* menuBar = new wxMenuBar();
    try {
        if (contentWindow != nullptr) {
            if (SelectedEntryWindow* root = contentWindow->GetSelectedEntryWindow()) {
                const MenuAndToolBar::MenuEntry configured = root->GetMenu();
                configured.ConstructMenu(this, menuBar);
            }
        }
        for (uint32_t i = 0; i < root_menu_entries.GetSize(); ++i) {
            const MenuEntry& entry = root_menu_entries.GetElement(i);
            if (wxMenu* menu = ConstructMenuCategory(mode, entry.subEntries))
                menuBar->Append(menu, wxString(entry.label));
        }
        const wxString modules(TranslatedString("Modules"));
        wxMenu* mainPlugins = ConstructMenuCategory(mode, main_plugin_menu_entries);
        wxMenu* plugins = ConstructMenuCategory(mode, plugins_menu_entries);
        // When both lists have visible entries, the plug-ins become a submenu at the end of the
        // main modules' menu, after a separator. With one list alone, that menu takes the
        // "Modules" title itself, which avoids a menu with a single submenu.
        if (mainPlugins != nullptr && plugins != nullptr) {
            mainPlugins->AppendSeparator();
            mainPlugins->Append(wxID_ANY, modules, plugins, modules);
            menuBar->Append(mainPlugins, modules);
        } else if (mainPlugins != nullptr) {
            menuBar->Append(mainPlugins, modules);
        } else if (plugins != nullptr) {
            menuBar->Append(plugins, modules);
        }
        if (wxMenu* menu = ConstructMenuCategory(mode, config_menu_entries))
            menuBar->Append(menu, wxString(TranslatedString("Configuration")));
        if (wxMenu* menu = ConstructMenuCategory(mode, help_menu_entries))
            menuBar->Append(menu, wxString(TranslatedString("Aide")));
    } catch (...) {
        delete menuBar;
        throw;
    }
    if (menuBar->GetMenuCount() > 0)
        SetMenuBar(menuBar);
    else
        delete menuBar;
}

// Returns a menu the caller must attach or delete, or null when the mode hides every entry.
// Submenus are built by recursion under the same rule.
wxMenu* MainWindow::ConstructMenuCategory(MenuMode_t mode, const MyArray<MenuEntry>& entries)
{
    auto* menu = new wxMenu();
    std::optional<uint32_t> lastOrder;
    // Entries in different hundreds are separated; hidden entries count for nothing.
    auto separate = [&](uint32_t order) {
        // Orders 110, 150 and 210 give one separator, before the third: 110 / 100 and 150 / 100
        // are both 1, 210 / 100 is 2. The first visible entry has no predecessor and gets none.
        if (lastOrder.has_value() && *lastOrder / 100 != order / 100)
            menu->AppendSeparator();
        lastOrder = order;
    };
    try {
        for (uint32_t i = 0; i < entries.GetSize(); ++i) {
            const MenuEntry& entry = entries.GetElement(i);
            if (entry.minimumMenuMode > mode)
                continue;
            if (entry.subMenu != 0) {
                wxMenu* subMenu = ConstructMenuCategory(mode, entry.subEntries);
                // Skipped before separate is called, so an empty submenu leaves neither a stray
                // separator nor a changed last order.
                if (subMenu == nullptr)
                    continue;
                separate(entry.orderNumber);
                menu->Append(wxID_ANY, wxString(entry.label), subMenu, wxString(entry.helpText));
            } else {
                separate(entry.orderNumber);
                // wxID_ANY makes the toolkit choose a fresh id, which is then read back from the
                // item to register its callback.
                wxMenuItem* item = menu->Append(wxID_ANY, wxString(entry.label), wxString(entry.helpText));
                ConnectMenuItemToCallback(item, entry.callback);
            }
        }
    } catch (...) {
        // Submenus already appended are owned by this menu and go with it.
        delete menu;
        throw;
    }
    if (menu->GetMenuItemCount() == 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void MainWindow::ConnectId(int id, const Callback<ActionCallbackData_t>& callback)
{
    // The callback is stored before the event is bound, and the id is the key OnMenuSelected uses
    // to find it again.
    actions.Insert(id, callback);
    Bind(wxEVT_MENU, &MainWindow::OnMenuSelected, this, id);
}

void MainWindow::ConnectMenuItemToCallback(wxMenuItem* item, const Callback<ActionCallbackData_t>& callback)
{
    ConnectId(item->GetId(), callback);
}

void MainWindow::ConnectToolBarItemToCallback(wxToolBarToolBase* tool, const Callback<ActionCallbackData_t>& callback)
{
    // Tool clicks arrive as menu events.
    ConnectId(tool->GetId(), callback);
}

void MainWindow::OnMenuSelected(wxCommandEvent& event)
{
    const Callback<ActionCallbackData_t>& callback = actions.Get(event.GetId());
    // An entry may have been registered without an action; choosing it does nothing.
    if (callback.IsEmpty())
        return;
    // A click here concerns no particular record, so fixed identities are passed: INVALID_ID for
    // the element and NEW_ID for the relation.
    callback(ActionCallbackData_t(nullptr, this, this, DbId(DbId::INVALID_ID), DbId(DbId::NEW_ID)));
}

namespace {

// The windows of the program that host records: the main window first, then every other
// top-level host still open, in the toolkit's order.
std::vector<std::pair<wxTopLevelWindow*, TopLevelWindow*>> RecordHosts(MainWindow& main)
{
    // The same object is given twice because the pair holds its two bases, the toolkit window and
    // the record host.
    std::vector<std::pair<wxTopLevelWindow*, TopLevelWindow*>> hosts{{&main, &main}};
    for (wxWindow* window : wxTopLevelWindows) {
        // A destroyed top-level window stays in the toolkit's list until it is really deleted, so
        // those on their way out are passed over.
        if (window == &main || window->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(window))
            continue;
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        auto* host = dynamic_cast<TopLevelWindow*>(window);
        // Plain dialogs and other windows that are no TopLevelWindow hold no records and drop out
        // here.
        if (top != nullptr && host != nullptr)
            hosts.emplace_back(top, host);
    }
    return hosts;
}

// `window` brought up, the keyboard given back to what it last focused (where a refused text
// put it).
void BringToMend(wxTopLevelWindow* window)
{
    if (window != nullptr && !window->IsBeingDeleted())
        window->Raise();
}

// A line per window that could not be saved, for a close nobody may be asked about; `why`
// follows the window's title.
void LogUnsaved(const MyArray<ConfigurableWindow*>& windows, const char* why)
{
    for (uint32_t i = 0; i < windows.GetSize(); ++i) {
        ConfigurableWindow* window = windows.GetElement(i);
        // The wording used if the window has no data handler or its record can't be read.
        MyString record("a record");
        try {
            const ConfigurableWindowDataHandler* handler = window->GetDataHandler();
            if (handler != nullptr) {
                const DbId id = handler->GetDataAccessor(RelationPath(), handler->GetMainTableId()).GetConfigurableWindowData();
                const MyString& table = TableRelation::GetTableName(handler->GetMainTableId());
                // A negative id marks a record not stored yet: -3 gives "a new record of table X",
                // 12 gives "the record 12 of table X".
                record = id.GetId() < 0 ? MyString("a new record of table %s", table.GetCString())
                                        : MyString("the record %d of table %s", id.GetId(), table.GetCString());
            }
        } catch (const MyException&) {
            // The line below still says that something was not saved.
        }
        const auto* top = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(window));
        const MyString title("%s", top != nullptr ? top->GetTitle().utf8_string().c_str() : "");
        MyException::Log("MainWindow", MyException::ERROR,
                         MyString("The program closed without saving %s shown in \"%s\": %s", record.GetCString(),
                                  title.GetCString(), why));
    }
}

}  // namespace

// Returns true when the caller may go on to close, either because everything was saved or because
// the user agreed to lose the rest. False means the user refused, and the window needing attention
// has been raised. Saves made before a refusal are not undone.
bool MainWindow::SavesEveryRecordOrIsLetGo(const std::function<bool(wxWindow* over)>& askFirst)
{
    std::vector<std::pair<wxTopLevelWindow*, TopLevelWindow*>> hosts = RecordHosts(*this);
    // One question at a time: a refused text is reported before anything else is asked.
    wxTopLevelWindow* toMend = nullptr;
    // Stops at the first host whose shown texts aren't confirmed, so the user gets one report and
    // the question below opens over that window.
    for (const auto& [top, host] : hosts)
        if (!TargetWindow::ConfirmsShownTexts(*host)) {
            toMend = top;
            break;
        }
    // An empty function means no question at all. Agreeing here doesn't excuse a refused text: its
    // host is still put to the save below.
    if (askFirst && !askFirst(toMend != nullptr ? static_cast<wxWindow*>(toMend) : this)) {
        BringToMend(toMend);
        return false;
    }
    // The question may have let other windows close meanwhile.
    hosts = RecordHosts(*this);
    wxTopLevelWindow* unsaved = nullptr;
    MyArray<MyString> stored;
    for (const auto& [top, host] : hosts) {
        // Every host is tried even after a failure, so that one bad record doesn't keep the others
        // from being saved. The first failing host is the one the user is asked about, with the
        // list of what it did store.
        MyArray<MyString> storedHere;
        // Quiet: a refused text was reported above; a failure is reported here, the user being there.
        if (!TargetWindow::SaveAll(*host, false, true, nullptr, &storedHere, true) && unsaved == nullptr) {
            unsaved = top;
            stored = storedHere;
        }
    }
    if (unsaved == nullptr)
        return true;
    if (!ConfigurableWindow::AskToLoseUnsavedChanges(unsaved, stored)) {
        BringToMend(unsaved);
        return false;
    }
    // Discards across all hosts and not just the failing one, from a fresh list because windows
    // may have closed while the question was open.
    for (const auto& [top, host] : RecordHosts(*this))
        TargetWindow::DiscardAll(*host);
    return true;
}

// The unattended counterpart of the method above: no question is asked, so each record ends up
// stored, held back or given up, and the log tells which. For each host the records are sorted
// first, then saved, then compared with the failures reported.
void MainWindow::StoreWhatPassesTheGates()
{
    MyArray<ConfigurableWindow*> failed;
    MyArray<ConfigurableWindow*> heldWindows;
    for (const auto& [top, host] : RecordHosts(*this)) {
        std::vector<ConfigurableWindowDataHandler*> modified;
        std::vector<ConfigurableWindowDataHandler*> held;
        const MyArray<ConfigurableWindow*> windows = host->GetAllConfigurableWindows();
        for (uint32_t i = 0; i < windows.GetSize(); ++i) {
            ConfigurableWindow* window = windows.GetElement(i);
            ConfigurableWindowDataHandler* handler = window->GetDataHandler();
            // Several windows can show the same handler, so one already sorted is passed over and
            // gets a single log line.
            if (handler == nullptr || !window->CanStoreData() ||
                std::find(held.begin(), held.end(), handler) != held.end() ||
                std::find(modified.begin(), modified.end(), handler) != modified.end())
                continue;
            // Read before HoldRefused, so that it tells whether there were changes at the time the
            // record was held.
            const bool changed = handler->HasModifications();
            if (handler->HoldRefused(false)) {
                held.push_back(handler);
                // A held record without changes loses nothing and isn't logged, but it stays in
                // the held list so that a failure to save it is ignored further down.
                if (changed)
                    heldWindows.AddElement(window);
            } else if (changed) {
                modified.push_back(handler);
            }
        }
        MyArray<ConfigurableWindow*> failedHere;
        TargetWindow::SaveAll(*host, false, true, &failedHere);
        // Compared by handler rather than by window, since the failure may be reported for another
        // window on the same record.
        const auto failedHandler = [&](const ConfigurableWindowDataHandler* handler) {
            for (uint32_t i = 0; i < failedHere.GetSize(); ++i)
                if (failedHere.GetElement(i)->GetDataHandler() == handler)
                    return true;
            return false;
        };
        // A record counts as stored when it had changes, wasn't held and isn't among the failures,
        // so this must come after SaveAll.
        for (ConfigurableWindowDataHandler* handler : modified)
            if (!failedHandler(handler))
                // A note of the exit, as its other notes: what was stored is no error.
                MyException::Log("MainWindow", MyException::INFO,
                                 MyString("%s was stored as the program closed", handler->RecordForLog().GetCString()));
        // A held record was logged as such: it is not lost to a failure. A failed one is
        // given up, as the log says: the window's end would save it again, and a record
        // removed elsewhere (new by then) would be made again unasked.
        for (uint32_t i = 0; i < failedHere.GetSize(); ++i) {
            ConfigurableWindowDataHandler* handler = failedHere.GetElement(i)->GetDataHandler();
            if (std::find(held.begin(), held.end(), handler) != held.end())
                continue;
            failed.AddElement(failedHere.GetElement(i));
            if (handler != nullptr)
                handler->GiveUpAtTheEnd();
        }
    }
    // The two groups are logged with their own reasons once all hosts are done: held records
    // showed a refused text, failed ones were tried and not saved.
    LogUnsaved(heldWindows, "held, as it shows a text it refused; its changes are given up");
    LogUnsaved(failed, "what it shows that was not saved is lost");
}

// Reports without saving or discarding anything; `why` ends each line written.
void MainWindow::LogEveryUnsavedRecord(const char* why)
{
    MyArray<ConfigurableWindow*> unsaved;
    // Kept across all hosts, so a record shown in two top-level windows is reported once, under
    // the first.
    std::vector<ConfigurableWindowDataHandler*> seen;
    for (const auto& [top, host] : RecordHosts(*this)) {
        const MyArray<ConfigurableWindow*> windows = host->GetAllConfigurableWindows();
        for (uint32_t i = 0; i < windows.GetSize(); ++i) {
            ConfigurableWindow* window = windows.GetElement(i);
            ConfigurableWindowDataHandler* handler = window->GetDataHandler();
            if (handler == nullptr || !window->CanStoreData() ||
                std::find(seen.begin(), seen.end(), handler) != seen.end())
                continue;
            seen.push_back(handler);
            try {
                if (handler->HasModifications())
                    unsaved.AddElement(window);
            } catch (const MyException&) {
                // Unreadable: reported as unsaved rather than left out.
                unsaved.AddElement(window);
            }
        }
    }
    LogUnsaved(unsaved, why);
}

void MainWindow::OnClose(wxCloseEvent& event)
{
    // A close that can be vetoed comes with a user to ask. Saying no to the question, or to losing
    // changes, vetoes it and the frame stays open.
    if (event.CanVeto()) {
        const bool letGo = SavesEveryRecordOrIsLetGo([](wxWindow* over) {
            return wxMessageBox(wxString(TranslatedString("Voulez-vous vraiment fermer le logiciel Zorvane ?")),
                                wxString(TranslatedString("Fermeture du programme")), wxYES_NO | wxICON_QUESTION,
                                over) == wxYES;
        });
        if (!letGo) {
            event.Veto();
            return;
        }
    } else {
        // Nobody may be asked (a signal, the exit path).
        StoreWhatPassesTheGates();
    }
    // The toolkit deletes a frame later, once its pending events are handled, which lets this
    // handler return on a live object. Deleting it here directly would not.
    Destroy();
}

void MainWindow::ChangeEntry(const DbId& entry)
{
    // Does nothing without a content window; the entry is changed with an empty list of linked
    // tables.
    if (contentWindow != nullptr)
        contentWindow->ChangeEntry(entry, MyArray<TableRelation::LinkedTableInfo_t>());
}

void MainWindow::SetIcon(const wxBitmap& icon)
{
    wxIcon converted;
    converted.CopyFromBitmap(icon);
    // The frame takes a wxIcon, hence the conversion. The call names the base class because the
    // unqualified name finds this bitmap version.
    RegisteringFrame::SetIcon(converted);
}

void MainWindow::SetTitle(const MyString& title)
{
    // An empty title is ignored and the current one stays.
    if (title.IsEmpty())
        return;
    RegisteringFrame::SetTitle(wxString(title));
}

MyArray<ConfigurableWindow*> MainWindow::GetAllConfigurableWindows()
{
    return TopLevelWindow::GetAllConfigurableWindows();
}

}  // namespace ConfigurableWindow
