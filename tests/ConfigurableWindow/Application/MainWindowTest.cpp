// The main frame around a real default window (-1) of a "Tulvo.db3" made by the packaged script,
// under the test command's X server: its menu bar from the configured menus and the menu
// categories, its tool bar, the dispatch of menu events, closing and the single instance.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace mainwindowtest {

using namespace entrytest;
using CW::MainWindow;
using Data = CW::TopLevelWindow::ActionCallbackData_t;

constexpr int32_t kTestAction = -30;

// Answers every run with the status it is given, recording the calls.
class ScriptedSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow* parent, bool reportProblems, bool, bool) override
    {
        calls.push_back({parent, reportProblems});
        return status;
    }
    std::vector<std::pair<wxWindow*, bool>> calls;
    SyncStatus_t status = DbSync::SYNC_SUCCESS;
};

// A category entry: a command (with `callback`) or, with sub-entries, a sub-menu.
MainWindow::MenuEntry Command(const char* label, uint32_t order, int32_t minimumMode = 0,
                              Callback<Data> callback = Callback<Data>())
{
    MainWindow::MenuEntry entry;
    entry.label = MyString("%s", label);
    entry.helpText = MyString("aide %s", label);
    entry.orderNumber = order;
    entry.minimumMenuMode = minimumMode;
    entry.callback = std::move(callback);
    return entry;
}

MainWindow::MenuEntry SubMenu(const char* label, uint32_t order, const std::vector<MainWindow::MenuEntry>& entries,
                              int32_t minimumMode = 0)
{
    MainWindow::MenuEntry entry = Command(label, order, minimumMode);
    entry.subMenu = 1;
    for (const auto& sub : entries)
        entry.subEntries.AddElement(sub);
    return entry;
}

MyArray<MainWindow::MenuEntry> List(const std::vector<MainWindow::MenuEntry>& entries)
{
    MyArray<MainWindow::MenuEntry> list(50u);
    for (const auto& entry : entries)
        list.AddElement(entry);
    return list;
}

// "Label", "---" for a separator, "Label>{...}" for a sub-menu, joined by "|".
std::string Describe(const wxMenu& menu)
{
    std::string text;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (!text.empty())
            text += "|";
        if (item->IsSeparator())
            text += "---";
        else if (item->GetSubMenu() != nullptr)
            text += item->GetItemLabelText().ToStdString() + ">{" + Describe(*item->GetSubMenu()) + "}";
        else
            text += item->GetItemLabelText().ToStdString();
    }
    return text;
}

// Each menu as "Title[items]", in order; "" without a menu bar.
std::string Describe(const wxMenuBar* bar)
{
    if (bar == nullptr)
        return "";
    std::string text;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        text += bar->GetMenuLabelText(i).ToStdString() + "[" + Describe(*bar->GetMenu(i)) + "]";
    return text;
}

// The id of the item labelled `label` anywhere in the menu bar; wxID_NONE when there is none.
int ItemId(const wxMenuBar& bar, const char* label)
{
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
        std::vector<const wxMenu*> pending{bar.GetMenu(i)};
        while (!pending.empty()) {
            const wxMenu* menu = pending.back();
            pending.pop_back();
            for (const wxMenuItem* item : menu->GetMenuItems()) {
                if (item->GetSubMenu() != nullptr)
                    pending.push_back(item->GetSubMenu());
                else if (item->GetItemLabelText() == label)
                    return item->GetId();
            }
        }
    }
    return wxID_NONE;
}

// The built-in configuration commands the main window files, as Describe shows them.
std::string DefaultCommands()
{
    std::string text;
    for (const char* label : {"Configurer les tables", "Configurer les fenetre", "Generer les vues DB",
                              "Generer l'arbre des elements graphiques", "Configurer les jeux de configuration",
                              "Console Lua", "Appliquer un patch"})
        text += (text.empty() ? "" : "|") + wxString(TranslatedString(label)).ToStdString();
    return text;
}

void PostMenu(wxFrame& frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}

// The default window -1 on the card table: its view holds the configured menu and tool bar
// the test gives, and no element.
class MainWindowTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        MainWindow::ResetMenuCategories();
        testactions::Runs().clear();
        testactions::Register(kTestAction, "Essai", false);
    }
    void TearDown() override
    {
        if (Exists())
            delete &MainWindow::GetInstance();
        MainWindow::ResetMenuCategories();
        EntryTest::TearDown();
    }

    static bool Exists()
    {
        try {
            MainWindow::GetInstance();
            return true;
        } catch (const MyException&) {
            return false;
        }
    }

    // Stores the default window with `config`'s menu and tool bar; returns its view.
    static DbId StoreDefaultWindow(const CW::SelectedEntryWindow::Config_t& config)
    {
        const DbId view = viewdef::StoreView(-1, viewdef::ViewBlob("Accueil", config));
        StoreWindowType(CW::ConfigurableWindow::DEFAULT_WINDOW_ID, "Accueil", false, view);
        return view;
    }

    // A configured menu "Fichier" holding the action "Ouvrir" (tag 7), then a spacer and
    // "Fermer" (tag 9), and a tool bar of one tool (tag 8).
    static CW::SelectedEntryWindow::Config_t ConfiguredMenuAndTools()
    {
        namespace MT = CW::MenuAndToolBar;
        CW::SelectedEntryWindow::Config_t config;
        MT::MenuEntry file;
        file.SetLabel(MyString("Fichier"));
        const auto action = [](const char* label, int32_t tag) {
            MT::MenuEntry entry;
            entry.SetKind(MT::MenuEntry::ActionKind);
            entry.SetLabel(MyString("%s", label));
            entry.SetAction(testactions::Action(kTestAction, tag));
            return entry;
        };
        file.AppendChild(action("Ouvrir", 7));
        MT::MenuEntry spacer;
        spacer.SetKind(MT::MenuEntry::SpacerKind);
        file.AppendChild(spacer);
        file.AppendChild(action("Fermer", 9));
        config.menu.AppendChild(file);
        MT::Toolbar::Entry_t tool;
        tool.label = MyString("Outil");
        tool.action = testactions::Action(kTestAction, 8);
        config.toolbar = std::make_shared<MT::Toolbar>();
        config.toolbar->entries.AddElement(tool);
        return config;
    }

    MainWindow& Create(bool administratorMode = false)
    {
        MainWindow& window = MainWindow::GetInstance(administratorMode, synchronisation);
        window.Show();
        guitest::ProcessPendingEvents();
        return window;
    }

    ScriptedSynchronisation synchronisation;
};

// The menu bar as the categories and the mode make it, on a default window without menus.
TEST_F(MainWindowTest, TheMenuBarFollowsTheCategoriesAndTheMode)
{
    struct Case {
        const char* name;
        std::vector<MainWindow::MenuEntry> config, mainPlugins, plugins, help, root;
        bool administrator;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"only the built-in commands in mode 2", {}, {}, {}, {}, {}, true, "Configuration[" + DefaultCommands() + "]"},
        {"hundreds decide the separators",
         {Command("A", 500), Command("B", 599), Command("C", 600), Command("D", 650)}, {}, {}, {}, {}, false,
         "Configuration[A|B|---|C|D]"},
        {"mode 0 hides administrator commands and their menu",
         {Command("Admin", 100, 2), Command("Autre", 300, 1)}, {}, {}, {Command("Apropos", 100)}, {}, false,
         "Aide[Apropos]"},
        {"mode 2 shows them, and a hidden entry makes no separator",
         {Command("A", 100), Command("Cache", 200, 3), Command("B", 150), Command("Admin", 700, 2)}, {}, {}, {}, {},
         true, "Configuration[A|B|---|" + DefaultCommands() + "|---|Admin]"},
        {"plug-ins alone make one Modules menu", {}, {}, {Command("P1", 100), Command("P2", 100)}, {}, {}, false,
         "Modules[P1|P2]"},
        {"both plug-in lists nest the second", {}, {Command("M1", 100)}, {Command("P1", 100)}, {}, {}, false,
         "Modules[M1|---|Modules>{P1}]"},
        {"main plug-ins alone", {}, {Command("M1", 100)}, {}, {}, {}, false, "Modules[M1]"},
        {"an empty sub-menu is left out and makes no separator",
         {Command("A", 100), SubMenu("Vide", 300, {Command("X", 100, 2)}), Command("B", 120),
          SubMenu("Plein", 400, {Command("Y", 100), Command("Z", 250)})},
         {}, {}, {}, {}, false, "Configuration[A|B|---|Plein>{Y|---|Z}]"},
        {"root entries: own mode ignored, all hidden gives no menu", {}, {}, {}, {},
         {SubMenu("Racine", 100, {Command("R", 100)}, 5), SubMenu("Cachee", 200, {Command("S", 100, 2)})}, false,
         "Racine[R]"},
        {"the order of the menus", {Command("C", 100)}, {Command("M", 100)}, {}, {Command("H", 100)},
         {SubMenu("Racine", 100, {Command("R", 100)})}, false, "Racine[R]Modules[M]Configuration[C]Aide[H]"},
    };
    StoreDefaultWindow(CW::SelectedEntryWindow::Config_t());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow::ResetMenuCategories();
        MainWindow::AppendMenuCategory(MainWindow::ConfigMenuCategory, List(c.config));
        MainWindow::AppendMenuCategory(MainWindow::MainPluginMenuCategory, List(c.mainPlugins));
        MainWindow::AppendMenuCategory(MainWindow::PluginsMenuCategory, List(c.plugins));
        MainWindow::AppendMenuCategory(MainWindow::HelpMenuCategory, List(c.help));
        MainWindow::AppendMenuCategory(MainWindow::RootMenuCategory, List(c.root));
        MainWindow& window = Create(c.administrator);
        EXPECT_EQ(Describe(window.GetMenuBar()), c.expected);
        EXPECT_EQ(window.GetToolBar(), nullptr);
        delete &window;
    }
}

// The configured menus come first and their actions, the tool and the categories' commands
// run from menu events; the nested sub-menu of the plug-ins carries the help text.
TEST_F(MainWindowTest, MenuEventsRunTheirCallbacksWithTheWindowsData)
{
    StoreDefaultWindow(ConfiguredMenuAndTools());
    std::vector<Data> heard;
    Callback<Data> record(
        +[](const Data& data, std::vector<Data>*& sink) { sink->push_back(data); }, &heard);
    MainWindow::AppendMenuCategory(MainWindow::ConfigMenuCategory,
                                   List({Command("Noter", 100, 0, record), Command("Rien", 100)}));
    MainWindow& window = Create();
    ASSERT_NE(window.GetMenuBar(), nullptr);
    EXPECT_EQ(Describe(window.GetMenuBar()), "Fichier[Ouvrir|---|Fermer]Configuration[Noter|Rien]");

    PostMenu(window, ItemId(*window.GetMenuBar(), "Noter"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].configurableWindow, nullptr);
    EXPECT_EQ(heard[0].parentWindow, &window);
    EXPECT_EQ(heard[0].topLevelWindow, static_cast<CW::TopLevelWindow*>(&window));
    EXPECT_EQ(heard[0].elementId, DbId(DbId::INVALID_ID));
    EXPECT_EQ(heard[0].relationId, DbId(DbId::NEW_ID));

    // An empty callback does nothing.
    PostMenu(window, ItemId(*window.GetMenuBar(), "Rien"));
    EXPECT_EQ(heard.size(), 1u);

    PostMenu(window, ItemId(*window.GetMenuBar(), "Fermer"));
    PostMenu(window, ItemId(*window.GetMenuBar(), "Ouvrir"));
    wxToolBar* tools = window.GetToolBar();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->GetToolsCount(), 1u);
    EXPECT_EQ(tools->GetToolByPos(0)->GetShortHelp(), "Outil");
    PostMenu(window, tools->GetToolByPos(0)->GetId());
    EXPECT_EQ(testactions::Runs(), (std::vector<int32_t>{9, 7, 8}));

    // The hosted window fills the client area.
    CW::ConfigurableWindow* content = window.GetConfigurableWindow();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->GetParent(), &window);
    EXPECT_EQ(content->GetSize(), window.GetClientSize());
    guitest::SaveScreenshot(window, window, "MainWindow.png");
}

// One instance: made once, handed out with the manager it was given, gone with its frame.
TEST_F(MainWindowTest, TheInstanceLivesAsLongAsTheFrame)
{
    StoreDefaultWindow(CW::SelectedEntryWindow::Config_t());
    try {
        MainWindow::GetInstance();
        ADD_FAILURE() << "no instance yet";
    } catch (const MyException& e) {
        EXPECT_EQ(std::string(e.GetDescription().GetCString()), "Invalid usage");
    }
    MainWindow& window = Create();
    ScriptedSynchronisation other;
    EXPECT_EQ(&MainWindow::GetInstance(true, other), &window);
    EXPECT_EQ(&MainWindow::GetInstance(), &window);
    EXPECT_EQ(&window.GetSynchronisationManager(), &synchronisation);
    EXPECT_EQ(window.GetSynchronisationManager().Synchronise(&window, true, false, true), DbSync::SYNC_SUCCESS);
    EXPECT_EQ(synchronisation.calls.size(), 1u);
    EXPECT_EQ(window.GetMenuBar(), nullptr);
    EXPECT_EQ(window.GetTitle(), "Zorvane");
    window.SetTitle(MyString());
    EXPECT_EQ(window.GetTitle(), "Zorvane");
    window.SetTitle(MyString("Cabinet"));
    window.SetTitle(MyString());
    EXPECT_EQ(window.GetTitle(), "Cabinet");
    EXPECT_EQ(window.GetWindowStyleFlag() & wxDEFAULT_FRAME_STYLE, static_cast<long>(wxDEFAULT_FRAME_STYLE));

    window.Destroy();
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Exists());
}

// Closing asks; No keeps the program, Yes ends the frame; a close that cannot be refused asks
// nothing. The size is 800 x 500 until one is remembered.
TEST_F(MainWindowTest, ClosingAsksAndTheSizeIsRemembered)
{
    StoreDefaultWindow(CW::SelectedEntryWindow::Config_t());
    MainWindow* window = &Create();
    EXPECT_EQ(window->GetSize(), wxSize(800, 500));
    {
        wxTEST_DIALOG(window->Close(), wxExpectModal<wxMessageDialog>(wxID_NO));
    }
    guitest::ProcessPendingEvents();
    ASSERT_TRUE(Exists());
    window->SetSize(wxSize(700, 450));
    guitest::ProcessPendingEvents();
    {
        wxTEST_DIALOG(window->Close(), wxExpectModal<wxMessageDialog>(wxID_YES));
    }
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Exists());

    window = &Create();
    EXPECT_EQ(window->GetSize(), wxSize(700, 450));
    // Forced: no dialog may show (the test hook fails on any).
    {
        guitest::NoDialog none;
        window->Close(true);
    }
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Exists());
}

// The box saying a failed write: its text holds `words` (the database's own among them).
class FailureSaid : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit FailureSaid(std::vector<std::string> words) : m_words(std::move(words)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        for (const std::string& word : m_words)
            EXPECT_NE(dialog->GetMessage().utf8_string().find(word), std::string::npos) << dialog->GetMessage();
        return wxID_OK;
    }

private:
    std::vector<std::string> m_words;
};

// After its Yes the frame saves the hosted window's record. When the save fails (a trigger
// refuses new records) the failure is reported in the user's words, then the windows' question on
// unsaved changes decides: No keeps the program and the edit, Yes closes losing it. A close
// that cannot be refused asks nothing and logs.
TEST_F(MainWindowTest, AFailedSaveOnClosingAsksBeforeTheEditIsLost)
{
    const DbId view = StoreDefaultWindow(CW::SelectedEntryWindow::Config_t());
    viewdef::StoreEntry(view, viewdef::kTop, CW::NormalGuiElement::TextType, 0, Blob("Nom"),
                        Configuration::TextFieldType);
    const std::string cards = "SELECT COUNT(*) FROM ConfigurableWindowTableData";
    const std::string stored = One(cards);
    const auto edited = [this](const char* name) {
        MainWindow& window = Create();
        const std::vector<CW::TextEntry*> entries = guitest::All<CW::TextEntry>(&window);
        EXPECT_EQ(entries.size(), 1u);
        if (!entries.empty())
            entries.front()->SetValue(name);
        return &window;
    };
    Run("CREATE TRIGGER refuse_card BEFORE INSERT ON ConfigurableWindowTableData BEGIN SELECT RAISE(ABORT, "
        "'disque plein'); END");
    const std::string refused = wxString(TranslatedString("La base de donnees a refuse le changement")).utf8_string();

    struct Case {
        const char* name;
        int loseChanges;
        bool closed;
    };
    for (const Case& c : {Case{"No keeps the program and the edit", wxID_NO, false},
                          Case{"Yes closes, the edit lost", wxID_YES, true}}) {
        SCOPED_TRACE(c.name);
        MainWindow* window = edited("Durand");
        {
            wxTEST_DIALOG(window->Close(), wxExpectModal<wxMessageDialog>(wxID_YES),
                          FailureSaid({refused, "disque plein"}), wxExpectModal<wxMessageDialog>(c.loseChanges));
        }
        guitest::ProcessPendingEvents();
        ASSERT_EQ(Exists(), !c.closed);
        if (!c.closed) {
            EXPECT_EQ(guitest::All<CW::TextEntry>(window).front()->GetValue(), "Durand");
            delete window;
        }
        EXPECT_EQ(One(cards), stored);
    }

    // Forced: nothing asked, the failure logged.
    MainWindow* window = edited("Martin");
    const size_t logged = guitest::LoggedText().size();
    {
        guitest::NoDialog none;
        window->Close(true);
    }
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Exists());
    EXPECT_NE(guitest::LoggedText().find("could not be saved", logged), std::string::npos);
    EXPECT_EQ(One(cards), stored);

    // Once records can be stored again, Yes saves and closes without a second question.
    Run("DROP TRIGGER refuse_card");
    window = edited("Leroy");
    {
        wxTEST_DIALOG(window->Close(), wxExpectModal<wxMessageDialog>(wxID_YES));
    }
    guitest::ProcessPendingEvents();
    EXPECT_FALSE(Exists());
    EXPECT_EQ(One(cards), std::to_string(std::stoi(stored) + 1));
}

// A new application's main window: the ready-made window -1, its view holding its root sizer.
class ReadyMadeMainWindowTest : public MainWindowTest {
protected:
    bool KeepsReadyMadeConfiguration() const override { return true; }
};

TEST_F(ReadyMadeMainWindowTest, ShowsWindowMinusOneWithItsRootSizer)
{
    MainWindow& window = Create();
    CW::SelectedEntryWindow* view = window.GetConfigurableWindow()->GetSelectedEntryWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetNbChildren(), 1u);
    EXPECT_NE(dynamic_cast<CW::SizerElement*>(view->GetChild(0)), nullptr);
    delete &window;
}

}  // namespace mainwindowtest
