#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

// A host that keeps the callbacks connected to it and runs them on demand.
class RecordingHost : public ConfigurableWindow::TopLevelWindow {
public:
    using Data = ActionCallbackData_t;

    RecordingHost() : TopLevelWindow(false) {}
    void ConnectMenuItemToCallback(wxMenuItem* item, const Callback<Data>& callback) override
    {
        menuItems.push_back(item);
        menuCallbacks.push_back(callback);
    }
    void ConnectToolBarItemToCallback(wxToolBarToolBase* tool, const Callback<Data>& callback) override
    {
        tools.push_back(tool);
        toolCallbacks.push_back(callback);
    }
    void SetIcon(const wxBitmap&) override {}
    void SetTitle(const MyString&) override {}
    ConfigurableWindow::ConfigurableWindow* GetConfigurableWindow() override { return nullptr; }
    void HandleId(int) override {}
    MyArray<ConfigurableWindow::ConfigurableWindow*> GetAllConfigurableWindows() override { return {}; }

    // Runs callback `index` of the menu items as a click on it would.
    void RunMenuItem(size_t index) { menuCallbacks.at(index)(Data(nullptr, nullptr, this, DbId())); }

    std::vector<wxMenuItem*> menuItems;
    std::vector<Callback<Data>> menuCallbacks;
    std::vector<wxToolBarToolBase*> tools;
    std::vector<Callback<Data>> toolCallbacks;
};

namespace toplevelwindowtest {

// A host as the program's frames are: a toolkit frame first, the host interface second. It
// runs connected actions from their menu or tool command and records what it is handed.
class RecordingFrame : public wxFrame, public ConfigurableWindow::TopLevelWindow {
public:
    explicit RecordingFrame(bool parentIsReadOnly)
        : wxFrame(nullptr, wxID_ANY, "Hote"), TopLevelWindow(parentIsReadOnly)
    {
    }

    // Both the toolkit's forms and the host's are called on frames.
    using wxFrame::SetIcon;
    using wxFrame::SetTitle;

    void ConnectMenuItemToCallback(wxMenuItem* item, const Callback<ActionCallbackData_t>& callback) override
    {
        Connect(item->GetId(), callback);
    }
    void ConnectToolBarItemToCallback(wxToolBarToolBase* tool, const Callback<ActionCallbackData_t>& callback) override
    {
        Connect(tool->GetId(), callback);
    }
    void SetIcon(const wxBitmap& icon) override
    {
        icons.push_back(icon.GetSize());
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon);
        wxFrame::SetIcon(frameIcon);
    }
    void SetTitle(const MyString& title) override
    {
        titles.emplace_back(title.GetCString());
        wxFrame::SetTitle(title);
    }
    ConfigurableWindow::ConfigurableWindow* GetConfigurableWindow() override { return root; }
    void HandleId(int id) override { ids.push_back(id); }
    MyArray<ConfigurableWindow::ConfigurableWindow*> GetAllConfigurableWindows() override
    {
        return TopLevelWindow::GetAllConfigurableWindows();
    }

    ConfigurableWindow::ConfigurableWindow* root = nullptr;
    std::vector<std::string> titles;
    std::vector<wxSize> icons;
    std::vector<int> ids;

private:
    void Connect(int id, const Callback<ActionCallbackData_t>& callback)
    {
        actions[id] = callback;
        Bind(wxEVT_MENU, [this, id](wxCommandEvent&) {
            actions.at(id)(ActionCallbackData_t(root, this, this, DbId(DbId::NEW_ID)));
        }, id);
    }

    std::map<int, Callback<ActionCallbackData_t>> actions;
};

}  // namespace toplevelwindowtest

// Test action types: each records its runs by its own number; its handler data is one 32-bit
// tag, which its callback factory reads (so cut data raises inside the factory).
namespace testactions {

// Tags of the runs so far.
std::vector<int32_t>& Runs();
// What the next creation writes as tag, and whether it accepts.
struct Creation_t {
    bool accept = true;
    int32_t tag = 0;
    int calls = 0;
};
Creation_t& NextCreation();
// Registers type `id` named `name`, with an editing function when `editable` (it adds 1000 to
// the tag).
void Register(int32_t id, const std::string& name, bool editable);
// The stored form of an action of type `id` with `tag`.
Buffer Action(int32_t id, int32_t tag);

}  // namespace testactions

// Every test starts on a fresh registry, so no type is registered twice across tests.
class TopLevelWindowTest : public FacadeTest {
protected:
    void SetUp() override;
};
