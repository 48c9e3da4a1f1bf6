#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/DecorationsTestSupport.h"
#include "tests/Utilities/wxWidgets/FreshProcess.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// `panel`, a child of `window`, made to fill it.
template <class Window, class Panel>
Panel* Place(Window& window, Panel* panel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    window.SetSizer(sizer);
    return panel;
}

// A panel filling `window`.
template <class Window>
wxPanel* Fill(Window& window)
{
    return Place(window, new wxPanel(&window, wxID_ANY, wxDefaultPosition, wxSize(120, 80)));
}

// A panel filling its window that counts its paints.
struct CountedPanel : wxPanel {
    explicit CountedPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(120, 80))
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            ++paints;
            if (sizes.empty() || sizes.back() != GetSize())
                sizes.push_back(GetSize());
        });
    }
    int paints = 0;
    // The sizes it painted at, each once in a row.
    std::vector<wxSize> sizes;
};

// A counted panel filling `window`.
template <class Window>
CountedPanel* FillCounted(Window& window)
{
    return Place(window, new CountedPanel(&window));
}

// Once the toolkit knows the window manager's decorations (from a window shown before), a window
// shows at the outer size it was given and paints once: sized by its client area while hidden,
// GTK held that size on its content and released it after the first paint, which painted the
// whole window again. A frame and a dialog, each at a size given by Fit.
TEST(ShownGeometry, WithTheDecorationsKnownAWindowShowsAtItsSizeAndPaintsOnce)
{
    ScratchEnvironment env;
    RegisteringFrame first("Premier", "First", nullptr);
    first.ShallRegister(false);
    first.SetSize(40, 40, 200, 150);
    ASSERT_TRUE(guitest::ShowAndWait(first));
    ASSERT_TRUE(guitest::GiveDecorations(first, {1, 1, 20, 5})) << "the toolkit did not take the decorations";

    {
        SCOPED_TRACE("a frame");
        RegisteringFrame frame("Second", "Second", nullptr);
        frame.ShallRegister(false);
        wxPanel* panel = Fill(frame);
        frame.Fit(360, 240);
        EXPECT_EQ(guitest::PaintsOnShowing(frame, *panel), 1);
        EXPECT_EQ(frame.GetSize(), wxSize(360, 240));
        EXPECT_EQ(frame.GetClientSize(), wxSize(358, 215));
    }
    {
        SCOPED_TRACE("a dialog");
        RegisteringDialog dialog(&first, "Dialogue", "Dialog");
        dialog.ShallRegister(false);
        wxPanel* panel = Fill(dialog);
        dialog.Fit(300, 200);
        EXPECT_EQ(guitest::PaintsOnShowing(dialog, *panel), 1);
        EXPECT_EQ(dialog.GetSize(), wxSize(300, 200));
        EXPECT_EQ(dialog.GetClientSize(), wxSize(298, 175));
    }
}

// How long a window manager is given to withdraw a hidden window and to say so.
constexpr std::chrono::milliseconds kWithdrawal{300};

void Settle(std::chrono::milliseconds time)
{
    guitest::WaitUntil([] { return false; }, time);
}

// The decorations the toolkit counted in a window's outer size before it showed, what it
// painted at (each size once in a row) and where it showed.
struct Opened_t {
    wxSize counted;
    std::vector<wxSize> sizes;
    wxRect shown;
};

// Shown, left to settle, hidden and left alive while the window manager withdraws it. Not
// activated: the window manager's focus draws a focused panel again, at the same size; what is
// looked at is the size the window first painted at, kept until it settled.
Opened_t OpenAndHide(wxTopLevelWindow& window, CountedPanel& panel, const wxSize& decorations)
{
    const wxSize counted = window.GetSize() - window.GetClientSize();
    window.ShowWithoutActivating();
    EXPECT_TRUE(guitest::WaitUntil([&] { return panel.paints > 0; })) << "never painted";
    Settle(std::chrono::milliseconds(400));
    const wxRect shown = window.GetRect();
    EXPECT_EQ(window.GetClientSize(), shown.GetSize() - decorations);
    window.Hide();
    Settle(kWithdrawal);
    return {counted, panel.sizes, shown};
}

// The frame shown first on the process's display, which runs a window manager, for the windows
// opened over it; and the decorations that manager gives a window with a title bar.
struct ManagedMain_t {
    RegisteringFrame frame{"Principal", "Main", nullptr};
    wxSize decorations;

    // False when it did not show with decorations.
    bool Show()
    {
        frame.ShallRegister(false);
        frame.SetSize(0, 0, 800, 500);
        if (!guitest::ShowAndWait(frame) ||
            !guitest::WaitUntil([&] { return frame.GetSize() != frame.GetClientSize(); }))
            return false;
        decorations = frame.GetSize() - frame.GetClientSize();
        return true;
    }
};

// Opens the registering frame "Opened" over `main`, then closes it by Destroy once hidden.
Opened_t OpenRegisteredFrame(ManagedMain_t& main)
{
    auto* frame = new RegisteringFrame("Accueil", "Opened", &main.frame);
    CountedPanel* panel = FillCounted(*frame);
    frame->Fit(360, 240);
    Opened_t opened = OpenAndHide(*frame, *panel, main.decorations);
    frame->Destroy();
    guitest::ProcessPendingEvents();
    return opened;
}

// Opens a frame three times (closed by Destroy once hidden) and a dialog after each, on the
// display the process started on, which runs a window manager.
void OpenAndHideWindows()
{
    ScratchEnvironment env;
    ManagedMain_t main;
    ASSERT_TRUE(main.Show()) << "the window manager gave no decorations";
    const wxSize decorations = main.decorations;

    std::optional<wxRect> first;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        const auto [counted, sizes, shown] = OpenRegisteredFrame(main);
        EXPECT_EQ(sizes, std::vector<wxSize>{shown.GetSize() - decorations});
        EXPECT_EQ(shown.GetSize(), wxSize(360, 240));
        if (first)
            EXPECT_EQ(shown, *first);
        else
            first = shown;

        // Resizable, so that the window manager gives it a frame's extents.
        RegisteringDialog dialog(&main.frame, "Dialogue", "Dialog", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        dialog.ShallRegister(false);
        CountedPanel* dialogPanel = FillCounted(dialog);
        dialog.Fit(300, 200);
        const auto [dialogCounted, dialogSizes, dialogShown] = OpenAndHide(dialog, *dialogPanel, decorations);
        EXPECT_EQ(dialogSizes, std::vector<wxSize>{dialogShown.GetSize() - decorations}) << "the dialog";
        EXPECT_EQ(dialogShown.GetSize(), wxSize(300, 200)) << "the dialog";
    }
}

// Shows `dialog` modally and ends it with `answer` once it has settled on screen; it then lives
// on, as a dialog whose caller reads its answer, while the window manager withdraws it.
void ShowModalAndEnd(wxDialog& dialog, int answer = wxID_OK)
{
    wxTheApp->CallAfter([&dialog, answer] {
        EXPECT_TRUE(guitest::WaitUntil([&] { return dialog.IsShownOnScreen(); })) << "never shown";
        Settle(std::chrono::milliseconds(400));
        dialog.EndModal(answer);
    });
    dialog.ShowModal();
    Settle(kWithdrawal);
}

// A kind of top-level window the program shows and hides, shown over the main frame and gone
// again.
struct OtherWindow_t {
    const char* kind;
    void (*showAndGo)(ManagedMain_t& main);
};

// The dialogs are resizable, as the frame is: the window manager gives a window of fixed size
// no bottom edge, and the toolkit keeps one set of decorations for both, so a fixed dialog shown
// teaches the frame a bottom edge too few whether or not it hides. GTK's own dialogs (message
// box, file chooser) are left out: they never pass the property to the toolkit.
const OtherWindow_t kOtherWindows[] = {
    {"a plain dialog, shown and hidden",
     [](ManagedMain_t& main) {
         wxDialog dialog(&main.frame, wxID_ANY, "Simple", wxDefaultPosition, wxSize(300, 200),
                         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
         CountedPanel* panel = FillCounted(dialog);
         OpenAndHide(dialog, *panel, main.decorations);
     }},
    {"a plain modal dialog, ended",
     [](ManagedMain_t& main) {
         wxDialog dialog(&main.frame, wxID_ANY, "Modale", wxDefaultPosition, wxSize(300, 200),
                         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
         Fill(dialog);
         ShowModalAndEnd(dialog);
     }},
    {"the toolkit's text prompt, ended",
     [](ManagedMain_t& main) {
         wxTextEntryDialog prompt(&main.frame, "Nom", "Saisie", "valeur");
         ShowModalAndEnd(prompt);
     }},
    {"the program's choice dialog, ended",
     [](ManagedMain_t& main) {
         const wxString choices[] = {"un", "deux", "trois"};
         ChoiceDialog choice(&main.frame, "Choisir", "Choix", 3, choices);
         ShowModalAndEnd(choice);
     }},
};

// The registering frame opened, a window of another kind shown and gone, the frame opened
// again: at its stored size and place, painted at that size only.
void ReopenAfterOtherWindows()
{
    ScratchEnvironment env;
    ManagedMain_t main;
    ASSERT_TRUE(main.Show()) << "the window manager gave no decorations";
    for (const OtherWindow_t& other : kOtherWindows) {
        SCOPED_TRACE(other.kind);
        const wxRect stored = OpenRegisteredFrame(main).shown;
        other.showAndGo(main);
        const auto [counted, sizes, shown] = OpenRegisteredFrame(main);
        // Read before it shows: whether it then paints once at the wrong size races the window
        // manager's answer.
        EXPECT_EQ(counted, main.decorations) << "the toolkit took the hidden window's cleared decorations";
        EXPECT_EQ(sizes, std::vector<wxSize>{stored.GetSize() - main.decorations});
        EXPECT_EQ(shown, stored);
    }
}

// Runs `run` in a fresh process of this program on an X server of its own under openbox.
void RunUnderAWindowManager(void (*run)())
{
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with a window manager";
    xtest::Display_t display;
    xtest::UsingDisplay onManaged(display, managed.Name());
    KYL_EXPECT_IN_FRESH_PROCESS(run());
}

// Under a window manager (openbox), which clears the frame extents of a window it withdraws and
// puts a withdrawn window where its frame was: a window hidden while its toolkit object lives on
// (a frame hidden before it is destroyed, a dialog ended) must neither leave the toolkit
// believing that windows have no decorations (the next one was mapped with its outer size as
// its client size, then sized back and painted again, and the stored size shrank by the
// decorations at each opening) nor store its place less the decorations (the window crept up by
// a title bar at each opening). Each opening of a frame, at its stored size and place from the
// second on, and of a dialog between them, paints at the size it was given only.
TEST(ShownGeometry, UnderAWindowManagerEveryOpeningPaintsAtItsStoredSizeOnly)
{
    RunUnderAWindowManager(&OpenAndHideWindows);
}

// The same for every kind of top-level window the program shows: a window hidden while its
// toolkit object lives (a dialog ended and still read by its caller) leaves the toolkit
// believing that every window of its kind, the frames included, has no decorations, whatever
// class it is made of.
TEST(ShownGeometry, UnderAWindowManagerAFrameReopensAtItsStoredSizeAfterAnyOtherWindow)
{
    RunUnderAWindowManager(&ReopenAfterOtherWindows);
}

}  // namespace
