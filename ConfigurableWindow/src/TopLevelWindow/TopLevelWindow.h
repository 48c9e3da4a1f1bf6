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
        ActionCallbackData_t(ConfigurableWindow* configurableWindow, wxWindow* parentWindow,
                             TopLevelWindow* topLevelWindow, const DbId& elementId,
                             const DbId& relationId = DbId(DbId::NEW_ID))
            : configurableWindow(configurableWindow), parentWindow(parentWindow), topLevelWindow(topLevelWindow),
              elementId(elementId), relationId(relationId)
        {
        }

        // Null when the action comes from the main window's own menus.
        ConfigurableWindow* configurableWindow;
        // The parent of the dialogs the action shows.
        wxWindow* parentWindow;
        TopLevelWindow* topLevelWindow;
        // The triggered element's record; the new-row identity when there is none.
        DbId elementId;
        // The triggered relation's record; the new-row identity unless given.
        DbId relationId;
    };

    explicit TopLevelWindow(bool parentIsReadOnly) : m_parentIsReadOnly(parentIsReadOnly) {}
    TopLevelWindow(const TopLevelWindow&) = default;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;
    virtual ~TopLevelWindow() = default;

    bool GetParentIsReadOnly() const { return m_parentIsReadOnly; }

    // Keep a copy of `callback` and run it when `item` (or `tool`) is chosen.
    virtual void ConnectMenuItemToCallback(wxMenuItem* item, const Callback<ActionCallbackData_t>& callback) = 0;
    virtual void ConnectToolBarItemToCallback(wxToolBarToolBase* tool,
                                              const Callback<ActionCallbackData_t>& callback) = 0;
    // A frame deriving from a toolkit frame as well inherits the toolkit's SetIcon and SetTitle
    // too: it names both sets with using-declarations so that calls stay unambiguous.
    virtual void SetIcon(const wxBitmap& icon) = 0;
    virtual void SetTitle(const MyString& title) = 0;
    // The hosted configurable window; null while there is none.
    virtual ConfigurableWindow* GetConfigurableWindow() = 0;
    // Reacts to a standard dialog id (OK, cancel, forward, backward, removed); each host decides
    // what an id means.
    virtual void HandleId(int id) = 0;
    // The hosted window first, then the windows nested in its element tree; empty without a
    // hosted window. Every host answers this way: an implementation calls this definition.
    virtual MyArray<ConfigurableWindow*> GetAllConfigurableWindows() = 0;

private:
    bool m_parentIsReadOnly;
};

}  // namespace ConfigurableWindow
