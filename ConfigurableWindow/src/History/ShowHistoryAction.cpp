/*
 * Provides the built-in menu and toolbar action that opens the history viewer for the main record
 * of a configurable window. Registration, callback and parameter creation go through
 * BuiltInActionType, which is given the action's identifier, label and run function by a traits
 * struct; running it ends in ShowHistoryAction.
 */
#include "ConfigurableWindow/src/History/ShowHistoryAction.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/History/HistoryViewer.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

// Static functions suffice, as the action keeps no state: what it needs arrives in the callback
// data.
struct ShowHistoryTraits {
    static const ActionHandlerId& Id() { return MenuAndToolBar::ActionHandlerManager::ShowHistoryActionHandlerId; }
    static MyString Label() { return MyString("%s", "Historique"); }
    static void Run(const TopLevelWindow::ActionCallbackData_t& data) { ShowHistoryAction(data); }
};

using ShowHistoryActionType = MenuAndToolBar::BuiltInActionType<ShowHistoryTraits>;

}  // namespace

void RegisterShowHistoryAction()
{
    ShowHistoryActionType::Register();
}

Callback<TopLevelWindow::ActionCallbackData_t> GetShowHistoryCallback(const Buffer& parameters)
{
    return ShowHistoryActionType::GetCallback(parameters);
}

bool CreateShowHistoryParameters(wxWindow* parent, Buffer& parameters)
{
    return ShowHistoryActionType::OnCreate(parent, parameters);
}

void ShowHistoryAction(const TopLevelWindow::ActionCallbackData_t& data)
{
    ConfigurableWindow* window = data.configurableWindow;
    // The handler is fetched only from an existing window, so one null test below covers both
    // cases, and the log message tells them apart.
    ConfigurableWindowDataHandler* handler = window != nullptr ? window->GetDataHandler() : nullptr;
    if (handler == nullptr) {
        MyException::Log("ShowHistoryAction", MyException::INFO,
                         MyString("%s", window == nullptr ? "No configurable window: no history shown"
                                                          : "The window has no data handler: no history shown"));
        return;
    }
    const TableId table = window->GetMainTableId();
    ConfigurableWindowDataAccess& record = handler->GetDataAccessor(RelationPath(), table);
    // Held as a value of its own while the modal viewer runs.
    const DbId identity = record.GetAccessor().GetConfigurableWindowTableDataID();
    // Returns once the viewer is closed. The parent window given here is also the key under which
    // the viewer is kept for the next view.
    HistoryViewer::ViewHistory(data.parentWindow, table, identity);
}

}  // namespace ConfigurableWindow
