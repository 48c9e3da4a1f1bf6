#pragma once

#include "Utilities/Callback.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxBitmap;
class wxMenuItem;
class wxToolBarToolBase;
class wxWindow;

namespace ConfigurableWindow {

class ConfigurableWindow;

// The base of every window that hosts a configurable window (the main window, target
// windows, the sibling viewer). Menus and tool bars built from a configuration hand their
// items' callbacks to the host through the two connect operations; the host keeps its own
// copy of each callback and runs it when the item or tool is chosen. GUI thread only.
class TopLevelWindow {
public:
    // Where an action was triggered: the argument of every action callback.
    struct ActionCallbackData_t {
        ActionCallbackData_t(ConfigurableWindow* configurableWindow, wxWindow* window,
                             TopLevelWindow* topLevelWindow, const DbId& firstId,
                             const DbId& secondId = DbId(DbId::NEW_ID))
            : configurableWindow(configurableWindow), window(window), topLevelWindow(topLevelWindow),
              firstId(firstId), secondId(secondId)
        {
        }

        // Null when the action comes from the main window's own menus.
        ConfigurableWindow* configurableWindow;
        // The parent of the dialogs the action shows.
        wxWindow* window;
        TopLevelWindow* topLevelWindow;
        // The element's record.
        DbId firstId;
        // The relation's record; the new-row identity unless given.
        DbId secondId;
    };

    explicit TopLevelWindow(bool parentIsReadOnly) : m_parentIsReadOnly(parentIsReadOnly) {}
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;
    virtual ~TopLevelWindow() = default;

    bool GetParentIsReadOnly() const { return m_parentIsReadOnly; }

    // Keep a copy of `callback` and run it when `item` (or `tool`) is chosen.
    virtual void ConnectMenuItemToCallback(wxMenuItem* item, const Callback<ActionCallbackData_t>& callback) = 0;
    virtual void ConnectToolBarItemToCallback(wxToolBarToolBase* tool,
                                              const Callback<ActionCallbackData_t>& callback) = 0;
    virtual void SetIcon(const wxBitmap& icon) = 0;
    virtual void SetTitle(const MyString& title) = 0;
    // The hosted configurable window; null while there is none.
    virtual ConfigurableWindow* GetConfigurableWindow() = 0;
    // Reacts to a standard dialog id (OK, cancel, forward, backward, removed); each host decides
    // what an id means.
    virtual void HandleId(int id) = 0;
    virtual MyArray<ConfigurableWindow*> GetAllConfigurableWindows() = 0;

private:
    bool m_parentIsReadOnly;
};

}  // namespace ConfigurableWindow
