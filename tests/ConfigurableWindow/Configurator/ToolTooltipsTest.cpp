// Every tool bar and picture button whose click opens a dialog, as a user meets it: the real
// pointer rests on the tool until the X server shows its tooltip, clicks it, and moves on a
// little over the tool while the dialog the click opened is up (placed beside it, as a window
// manager places it): no tooltip shows on the screen then, nor once the dialog has gone (or the
// click's own work is done) while the pointer rests; the tooltip comes again at the next move.
// The Lua editor's tools show their labels and have no tooltip.

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace {

namespace CW = ConfigurableWindow;
using Ms = std::chrono::milliseconds;

wxString T(const char* text)
{
    return wxString(TranslatedString(text));
}

// Whether the X server shows a tooltip now: a pop-up mapped on the test command's server, where
// only this program maps windows.
bool TooltipShown()
{
    static xtest::Display_t display;
    return !display.Popups().empty();
}

// GTK's calls, found at run time as the test support finds them: whether a dialog (a native
// message box included, which the toolkit runs in GTK's own loop) is on screen, and the end of
// a native box.
bool OnScreen(wxDialog& dialog)
{
    const auto mapped = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    return dialog.IsShownOnScreen() ||
           (mapped != nullptr && dialog.GetHandle() != nullptr && mapped(dialog.GetHandle()));
}

void Cancel(wxDialog& dialog)
{
    const auto respond = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (dynamic_cast<wxMessageDialog*>(&dialog) != nullptr && respond != nullptr)
        respond(dialog.GetHandle(), -6);  // GTK_RESPONSE_CANCEL
    else
        dialog.EndModal(wxID_CANCEL);
}

// How long the X server may stay silent before a step is given up.
constexpr Ms kSilence(60000);

// The dialogs shown modally while it lives, each answered in turn: the next step's `act` runs
// inside the dialog's own loop when `is` accepts the dialog; any other dialog fails the test
// and is not shown.
class ModalSteps : public wxModalDialogHook {
public:
    struct Step {
        std::function<bool(wxDialog&)> is;
        std::function<void(wxDialog&)> act;
    };
    explicit ModalSteps(std::vector<Step> steps) : m_steps(std::move(steps)) { Register(); }
    ~ModalSteps() override { Unregister(); }
    bool Done() const { return m_next == m_steps.size(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (m_next >= m_steps.size() || !m_steps[m_next].is(*dialog)) {
            ADD_FAILURE() << "an unexpected dialog: " << dialog->GetTitle();
            return wxID_CANCEL;
        }
        std::function<void(wxDialog&)> act = m_steps[m_next++].act;
        dialog->CallAfter([dialog, act] {
            // Mapped when the X server has answered, however loaded the machine: the limit is
            // for a server that never does. A dialog left up would hold its modal loop, and
            // the test inside it, until the test command's limit.
            if (guitest::WaitUntil([dialog] { return OnScreen(*dialog); }, kSilence)) {
                act(*dialog);
            } else {
                ADD_FAILURE() << "the dialog " << dialog->GetTitle() << " never showed";
                Cancel(*dialog);
            }
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

// Where the control under `root` whose tooltip is `tooltip` shows on screen, once it stands
// still there (GTK hides a tooltip whose window moves); empty when there is none.
wxRect ToolPlace(wxWindow& root, const wxString& tooltip)
{
    std::function<wxRect()> place;
    for (wxToolBar* bar : guitest::All<wxToolBar>(&root))
        for (size_t i = 0; i < bar->GetToolsCount() && !place; ++i) {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
            if (!tool->IsSeparator() && tool->GetShortHelp() == tooltip)
                place = [bar, id = tool->GetId()] { return realpointer::ToolScreenRect(*bar, id); };
        }
    for (wxBitmapButton* button : guitest::All<wxBitmapButton>(&root))
        if (!place && button->GetToolTipText() == tooltip)
            place = [button] { return button->GetScreenRect(); };
    if (!place)
        return wxRect();
    wxRect at;
    auto since = std::chrono::steady_clock::now();
    guitest::WaitUntil(
        [&] {
            const wxRect now = place();
            if (now != at || now.IsEmpty()) {
                at = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= Ms(300);
        },
        Ms(5000));
    return at;
}

template <class Dialog>
bool Is(wxDialog& dialog)
{
    return dynamic_cast<Dialog*>(&dialog) != nullptr;
}

// An action whose run opens a dialog over the window it runs from, as a configured tool's may.
constexpr int32_t kDialogAction = -41;

void OpenDialog(const CW::TopLevelWindow::ActionCallbackData_t& data, int32_t&)
{
    wxDialog dialog(data.parentWindow, wxID_ANY, "Action", wxDefaultPosition, wxSize(200, 100));
    dialog.ShowModal();
}

Callback<CW::TopLevelWindow::ActionCallbackData_t> DialogFactory(const Buffer&)
{
    return Callback<CW::TopLevelWindow::ActionCallbackData_t>(&OpenDialog, int32_t{0});
}

class NoSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow*, bool, bool, bool) override { return DbSync::SYNC_SUCCESS; }
};

// The main window of a default window whose tool bar holds one tool, "Ouvrir une fiche", running
// the dialog's action; shown.
CW::MainWindow& MainWindowWithATool()
{
    namespace MT = CW::MenuAndToolBar;
    static bool registered = false;
    if (!registered)
        MT::ActionHandlerManager::RegisterActionHandler(CW::ActionHandlerId::From(kDialogAction),
                                                        MyString("Dialogue"), &DialogFactory, nullptr, nullptr);
    registered = true;
    CW::SelectedEntryWindow::Config_t config;
    MT::Toolbar::Entry_t tool;
    tool.label = MyString("Ouvrir une fiche");
    tool.action = MT::ActionHandlerManager::MakeStoredForm(CW::ActionHandlerId::From(kDialogAction), Buffer(100));
    config.toolbar = std::make_shared<MT::Toolbar>();
    config.toolbar->entries.AddElement(tool);
    const DbId view = viewdef::StoreView(-1, viewdef::ViewBlob("Accueil", config));
    entrytest::StoreWindowType(CW::ConfigurableWindow::DEFAULT_WINDOW_ID, "Accueil", false, view);
    static NoSynchronisation synchronisation;
    CW::MainWindow& window = CW::MainWindow::GetInstance(false, synchronisation);
    window.SetSize(wxRect(0, 0, 600, 400));
    window.Show();
    return window;
}

class ToolTooltipsTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        // As the application does at its start.
        StaleTooltips::HideOnModalDialogs();
        CW::ConfiguratorDialogs::Install();
        frame = new wxFrame(nullptr, wxID_ANY, "outils", wxPoint(0, 0), wxSize(300, 200));
        ASSERT_TRUE(guitest::ShowAndWait(*frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::ProcessPendingEvents();
        EntryTest::TearDown();
    }

    wxFrame* frame = nullptr;
};

TEST_F(ToolTooltipsTest, NoToolsTooltipStaysOverTheDialogItsClickOpened)
{
    const struct {
        const char* name;
        // Opens the window holding the tool: modally, returning once it has gone (`isHost`
        // tells it among the dialogs); or, without `isHost`, a frame, which it returns.
        std::function<wxWindow*(wxWindow* parent)> open;
        std::function<bool(wxDialog&)> isHost;
        const char* tooltip;
        // The dialog the click opens; none for a tool whose click does its work at once.
        std::function<bool(wxDialog&)> isOpened;
    } cases[] = {
        {"the string dialog's tool bar",
         [](wxWindow* parent) -> wxWindow* {
             MyArray<CW::ConfigurableStringConfiguration::Entry_t> entries;
             CW::ConfigurableStringDialog::Edit(parent, MyString("Titre"), entries, entrytest::kCards, {});
             return nullptr;
         },
         Is<CW::ConfigurableStringDialog>, "Ajouter un texte", Is<wxTextEntryDialog>},
        {"the menu editor's tool bar",
         [](wxWindow* parent) -> wxWindow* {
             Buffer menu;
             CW::MenuEditor::Edit(parent, menu);
             return nullptr;
         },
         Is<CW::MenuEditor>, "Ajouter un sous-menu", Is<wxTextEntryDialog>},
        {"the tables diagram's tool bar", [](wxWindow* parent) -> wxWindow* {
             CW::TablesConfigurator::Edit(parent);
             return nullptr;
         },
         [](wxDialog& dialog) { return dialog.GetTitle() == T("Configuration des tables"); },
         "Ajouter une relation", Is<wxMessageDialog>},
        {"the tables diagram's new table", [](wxWindow* parent) -> wxWindow* {
             CW::TablesConfigurator::Edit(parent);
             return nullptr;
         },
         [](wxDialog& dialog) { return dialog.GetTitle() == T("Configuration des tables"); },
         "Ajouter une table", {}},
        {"the selection's picture buttons",
         [](wxWindow* parent) -> wxWindow* {
             wxDialog host(parent, wxID_ANY, "Selection", wxDefaultPosition, wxSize(400, 100));
             auto* selection = new CW::SelectorSelection(&host, CW::SelectorSelection::Data_t().Serialise(),
                                                         CW::WindowId::From(9), {});
             auto* sizer = new wxBoxSizer(wxVERTICAL);
             sizer->Add(selection, 0, wxEXPAND);
             host.SetSizer(sizer);
             host.ShowModal();
             return nullptr;
         },
         [](wxDialog& dialog) { return dialog.GetTitle() == "Selection"; }, "Changer la cible", Is<ChoiceDialog>},
        {"the rich text editor's tool bar",
         [](wxWindow* parent) -> wxWindow* {
             auto* text = new RichTextControl(parent);
             text->Edit(MyString("Texte"));
             text->Destroy();
             return nullptr;
         },
         [](wxDialog& dialog) { return dialog.GetTitle() == "Texte"; },
         "Modifier la police", Is<wxFontDialog>},
        {"the main window's configured tool bar", [](wxWindow*) -> wxWindow* { return &MainWindowWithATool(); }, {},
         "Ouvrir une fiche", [](wxDialog& dialog) { return dialog.GetTitle() == "Action"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Away from every window: the tooltip comes from the rest on the tool alone.
        ASSERT_TRUE(realpointer::MoveTo(wxPoint(1000, 900)));
        ASSERT_TRUE(guitest::WaitUntil([] { return !TooltipShown(); }, kSilence));
        bool rested = false, openedUp = false, shownOver = false, shownAtRest = false, again = false;
        wxRect toolAt;
        const auto drive = [&](wxWindow& host) {
            // The rich text's tools act on the text that has the focus.
            for (RichTextControl* text : guitest::All<RichTextControl>(&host))
                text->SetFocus();
            const wxRect tool = ToolPlace(host, T(c.tooltip));
            toolAt = tool;
            // Into the tool and a step on inside it, as a hand moves.
            rested = !tool.IsEmpty() && realpointer::MoveTo(realpointer::Centre(tool) - wxPoint(4, 0)) &&
                     realpointer::MoveTo(realpointer::Centre(tool)) &&
                     guitest::WaitUntil(&TooltipShown, kSilence);
            if (rested) {
                wxUIActionSimulator().MouseClick();
                if (c.isOpened) {
                    guitest::WaitUntil([&] { return openedUp; }, kSilence);
                } else {
                    // GTK hides the tooltip at the press; the click's work follows it.
                    openedUp = guitest::WaitUntil([] { return !TooltipShown(); }, kSilence);
                    guitest::ProcessPendingEvents();
                }
                // The click done, the pointer resting on the tool: nothing shows over what the
                // click opened or made.
                shownAtRest = guitest::WaitUntil(&TooltipShown, Ms(1500));
                // Once the dialog has gone, the tooltip comes again on the next move.
                again = realpointer::MoveTo(realpointer::Centre(tool) + wxPoint(2, 0)) &&
                        guitest::WaitUntil(&TooltipShown, kSilence);
            }
            // The pointer leaves the window before it closes, as a user's does.
            realpointer::MoveTo(wxPoint(1000, 900));
            guitest::WaitUntil([] { return !TooltipShown(); }, kSilence);
        };
        std::vector<ModalSteps::Step> answers;
        if (c.isHost)
            answers.push_back({c.isHost, [&](wxDialog& host) {
                                   drive(host);
                                   host.EndModal(wxID_CANCEL);
                               }});
        if (c.isOpened)
            answers.push_back({c.isOpened, [&](wxDialog& opened) {
                               // Beside the tool, as a window manager places a dialog; then the
                               // hand moves on a little after its click, the pointer still over
                               // the tool: GTK's tooltips follow the pointer over a window a
                               // dialog blocks.
                               opened.Move(500, 400);
                               guitest::WaitUntil([&] { return !opened.GetScreenRect().Intersects(toolAt); });
                               realpointer::MoveTo(realpointer::Centre(toolAt) + wxPoint(3, 1));
                               // Longer than GTK waits to show a tooltip.
                               shownOver = guitest::WaitUntil(&TooltipShown, Ms(1500));
                               openedUp = true;
                               Cancel(opened);
                           }});
        ModalSteps steps(std::move(answers));
        bool closed = false;
        wxTheApp->CallAfter([&] {
            try {
                if (wxWindow* host = c.open(frame)) {
                    if (guitest::WaitUntil([host] { return host->IsShownOnScreen(); }, kSilence))
                        drive(*host);
                    delete host;
                }
            } catch (const MyException& e) {
                ADD_FAILURE() << e.GetDescription().GetCString();
            }
            closed = true;
        });
        ASSERT_TRUE(guitest::WaitUntil([&] { return closed; }, Ms(60000)));
        guitest::ProcessPendingEvents();
        EXPECT_TRUE(rested) << "no tooltip " << c.tooltip << " shown while the pointer rests on its control";
        EXPECT_TRUE(openedUp) << "the click never opened its dialog";
        EXPECT_FALSE(shownOver) << "a tooltip shows over the dialog " << c.tooltip << " opened";
        EXPECT_FALSE(shownAtRest) << "the tooltip " << c.tooltip << " came again over the click's result, the pointer at rest";
        EXPECT_TRUE(again) << "the tooltip " << c.tooltip << " did not come again once its dialog had gone";
    }
}

}  // namespace
