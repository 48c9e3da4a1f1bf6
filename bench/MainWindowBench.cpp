// The main window. Needs a display (xvfb-run).
//
// MainWindowBesidePlainFrame: MainWindow::GetInstance made and destroyed around the default
// window (-1) of 1,000 field entries in 10 box sizers, whose view configures a menu bar of 10
// menus of 20 actions (200 items) and a tool bar of 20 actions; beside, in turns in the same
// run, ConfigurableWindow::GetInstance of the same window in a plain frame with the same 200
// items and 20 tools made, bound and realised directly. Target ratio 1.2.

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "bench/BenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace ConfigurableWindow;
using Data = TopLevelWindow::ActionCallbackData_t;

const TableId kTable = TableId::From(5);
// Setting registers the bench's handler under this id and BenchAction writes the same id into each
// stored action; if the two differed, the view's actions would not name the registered handler.
const ActionHandlerId kBenchAction = ActionHandlerId::From(-40);
constexpr int kMenus = 10;
constexpr int kItemsPerMenu = 20;
constexpr int kTools = 20;
constexpr int32_t kSizers = 10;
constexpr int32_t kEntriesPerSizer = 100;

// Reports success without doing anything, so a turn that makes the main window spends no time on a
// synchronisation.
class NoSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow*, bool, bool, bool) override { return DbSync::SYNC_SUCCESS; }
};

// The tag is bound into the callback by BenchActionFactory. The turns make and destroy windows
// without choosing an action, so the body only has to be a valid target.
void RunBenchAction(const Data&, int32_t& tag)
{
    benchmark::DoNotOptimize(tag);
}

// Reads back what BenchAction wrote. The type read here must stay int32_t, as on the writing side,
// or the tag would come out of the buffer wrongly.
Callback<Data> BenchActionFactory(const Buffer& data)
{
    int32_t tag = 0;
    data >> tag;
    return Callback<Data>(&RunBenchAction, tag);
}

// Registered together with the factory, but the bench configures nothing through it: BenchAction
// writes the stored forms directly, and this leaves the buffer untouched.
bool CreateBenchAction(wxWindow*, Buffer&)
{
    return false;
}

// Gives an action in the form a view stores it: the handler's id and a buffer holding the tag.
// Menu items use m * 20 + i, so item 4 of menu 3 has tag 64 and the last item 199; tools use 1000
// to 1019, so no two actions share a tag.
Buffer BenchAction(int32_t tag)
{
    Buffer data(100u);
    data << tag;
    return MenuAndToolBar::ActionHandlerManager::MakeStoredForm(kBenchAction, data);
}

// The view's menus and tools, as a designer configures them.
SelectedEntryWindow::Config_t MenusAndTools()
{
    namespace MT = MenuAndToolBar;
    SelectedEntryWindow::Config_t config;
    for (int m = 0; m < kMenus; ++m) {
        MT::MenuEntry menu;
        menu.SetLabel(MyString("Menu %d", m));
        for (int i = 0; i < kItemsPerMenu; ++i) {
            MT::MenuEntry item;
            item.SetKind(MT::MenuEntry::ActionKind);
            item.SetLabel(MyString("Action %d.%d", m, i));
            item.SetAction(BenchAction(m * kItemsPerMenu + i));
            menu.AppendChild(item);
        }
        // The menu is appended once its 20 items are in it, so the root receives it complete.
        config.menu.AppendChild(menu);
    }
    // The tool bar is held by a shared pointer and has to exist before the loop adds entries
    // through it.
    config.toolbar = std::make_shared<MT::Toolbar>();
    for (int t = 0; t < kTools; ++t) {
        MT::Toolbar::Entry_t tool;
        tool.label = MyString("Outil %d", t);
        tool.action = BenchAction(1000 + t);
        config.toolbar->entries.AddElement(tool);
    }
    return config;
}

// What both turns need, made once: the cache folders, the registered entry type and action
// handler, and the stored default window. The constructor is private, so instances come through
// RunSetting, which is why that specialisation is a friend.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }

    // Kept here because each MainWindowTurn passes it by reference; it has to outlive the window
    // made in the turn.
    NoSynchronisation synchronisation;

private:
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("main-window-bench", true)
    {
        linked_records::CreateNamedRecords(folders, kTable, 10);
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(
            elementbench::kBenchEntry, MyArray<FieldType>(), MyArray<FieldType>(), MyString("Bench"),
            &elementbench::BenchEntry::Instanciate, nullptr);
        MenuAndToolBar::ActionHandlerManager::RegisterActionHandler(kBenchAction, MyString("Bench"),
                                                                    &BenchActionFactory, &CreateBenchAction, nullptr);
        // Stores 10 sizers of 100 entries, 1,000 in all, under the default window's id.
        // MainWindow::GetInstance and PlainTurn both show that window, so the two sides carry the
        // same content.
        const elementbench::BoxedView stored = elementbench::StoreBoxedView(
            ConfigurableWindow::ConfigurableWindow::DEFAULT_WINDOW_ID, kTable, kSizers,
            kEntriesPerSizer, [](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t) {
                row.SetNormalEntryType(elementbench::kBenchEntry);
                row.SetFieldTableId(kTable);
                row.SetFieldSubTableIndex(SubTableIndex::From(0));
                row.SetFieldType(Configuration::TextFieldType);
            });
        // Opens the view just stored and gives it the menus and tools. It needs the entry returned
        // by StoreBoxedView, so it can only follow it, and the change reaches the cache with Save.
        ConfigurableWindowWindowEntryAccess view(stored.entry);
        view.SetDisplayData(viewdef::ViewBlob("view", MenusAndTools()));
        view.Save(true);
    }

    BenchFolders folders;
};

// One turn covers making the main window and destroying it. The turn deletes the window itself, so
// that the next one makes a new window instead of meeting this one.
bool MainWindowTurn()
{
    MainWindow& window = MainWindow::GetInstance(false, Setting::Get().synchronisation);
    // Taken before the delete, since it reads the window's own bars. It checks the 10 menus and
    // the 20 tools; the items inside the menus are not counted.
    const bool ok = window.GetMenuBar() != nullptr && window.GetMenuBar()->GetMenuCount() == kMenus &&
                    window.GetToolBar() != nullptr && window.GetToolBar()->GetToolsCount() == kTools;
    delete &window;
    return ok;
}

// A frame as a hand-written program makes it: the window, the menus and tools bound to one
// handler.
class PlainFrame : public wxFrame {
public:
    PlainFrame() : wxFrame(nullptr, wxID_ANY, "Zorvane", wxDefaultPosition, wxSize(800, 500)) {}
    void OnCommand(wxCommandEvent& event) { benchmark::DoNotOptimize(event.GetId()); }
};

// The counterpart of MainWindowTurn, with the same number of menus, items and tools but no stored
// configuration read for them by this function. The icon comes from the caller, so that making the
// bitmap is not part of the turn.
bool PlainTurn(const wxBitmap& icon)
{
    auto* frame = new PlainFrame;
    ConfigurableWindow::ConfigurableWindow* content = ConfigurableWindow::ConfigurableWindow::GetInstance(
        nullptr, true, frame, ConfigurableWindow::ConfigurableWindow::DEFAULT_WINDOW_ID, nullptr, DbId(DbId::NEW_ID),
        false, DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(),
        ConfigurableWindow::ConfigurableWindow::AddCallback_t(), ConfigurableWindow::ConfigurableWindow::AddCallback_t(),
        nullptr, RelationPath(), MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND | wxALL, 0);
    frame->SetSizer(sizer);
    auto* bar = new wxMenuBar();
    for (int m = 0; m < kMenus; ++m) {
        auto* menu = new wxMenu();
        for (int i = 0; i < kItemsPerMenu; ++i) {
            wxMenuItem* item = menu->Append(wxID_ANY, wxString::Format("Action %d.%d", m, i));
            // wxID_ANY lets wxWidgets choose the id, so the binding has to ask the item for it
            // after Append.
            frame->Bind(wxEVT_MENU, &PlainFrame::OnCommand, frame, item->GetId());
        }
        bar->Append(menu, wxString::Format("Menu %d", m));
    }
    wxToolBar* tools = frame->CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
    for (int t = 0; t < kTools; ++t) {
        const wxString label = wxString::Format("Outil %d", t);
        wxToolBarToolBase* tool = tools->AddTool(wxID_ANY, "tool", icon, icon, wxITEM_NORMAL, label, label);
        // wxWidgets sends a tool's click as the same event type as a menu command, so tools and
        // items share one handler.
        frame->Bind(wxEVT_MENU, &PlainFrame::OnCommand, frame, tool->GetId());
    }
    // Realize has to follow the last AddTool: tools added to a tool bar take effect only once it
    // is called.
    tools->Realize();
    frame->SetMenuBar(bar);
    // The frame is not shown here, so the layout is asked for explicitly to give the content its
    // place.
    frame->Layout();
    const bool ok = content->GetSelectedEntryWindow() != nullptr;
    // Destroys the content, the menu bar, the tool bar and the sizer too, since wxWidgets windows
    // own them; ok is therefore read beforehand.
    delete frame;
    return ok;
}

void MainWindowBesidePlainFrame(benchmark::State& state)
{
    // Makes the cache and the registrations before the first turn, which would otherwise include
    // them.
    Setting::Get();
    const wxBitmap icon(24, 24);
    inturns::RunInTurns(state, MainWindowTurn, [&] { return PlainTurn(icon); });
}
BENCHMARK(MainWindowBesidePlainFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
