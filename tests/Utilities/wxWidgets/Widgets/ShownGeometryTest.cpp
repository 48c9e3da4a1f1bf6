#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>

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

// Opens a frame three times (closed by Destroy once hidden) and a dialog after each, on the
// display the process started on, which runs a window manager.
void OpenAndHideWindows()
{
    ScratchEnvironment env;
    RegisteringFrame main("Principal", "Main", nullptr);
    main.ShallRegister(false);
    main.SetSize(0, 0, 800, 500);
    ASSERT_TRUE(guitest::ShowAndWait(main));
    ASSERT_TRUE(guitest::WaitUntil([&] { return main.GetSize() != main.GetClientSize(); }))
        << "the window manager gave no decorations";
    const wxSize decorations = main.GetSize() - main.GetClientSize();

    // Shown, left to settle, hidden and left alive while the window manager withdraws it. Not
    // activated: the window manager's focus draws a focused panel again, at the same size; what
    // is looked at is the size the window first painted at, kept until it settled.
    const auto open = [&](wxTopLevelWindow& window, CountedPanel* panel) {
        window.ShowWithoutActivating();
        EXPECT_TRUE(guitest::WaitUntil([&] { return panel->paints > 0; })) << "never painted";
        guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(400));
        const wxRect shown = window.GetRect();
        EXPECT_EQ(window.GetClientSize(), shown.GetSize() - decorations);
        window.Hide();
        guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
        return std::make_pair(panel->sizes, shown);
    };
    std::optional<wxRect> first;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        auto* frame = new RegisteringFrame("Accueil", "Opened", &main);
        CountedPanel* panel = FillCounted(*frame);
        frame->Fit(360, 240);
        const auto [sizes, shown] = open(*frame, panel);
        EXPECT_EQ(sizes, std::vector<wxSize>{shown.GetSize() - decorations});
        EXPECT_EQ(shown.GetSize(), wxSize(360, 240));
        if (first)
            EXPECT_EQ(shown, *first);
        else
            first = shown;
        frame->Destroy();
        guitest::ProcessPendingEvents();

        // Resizable, so that the window manager gives it a frame's extents.
        RegisteringDialog dialog(&main, "Dialogue", "Dialog", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        dialog.ShallRegister(false);
        CountedPanel* dialogPanel = FillCounted(dialog);
        dialog.Fit(300, 200);
        const auto [dialogSizes, dialogShown] = open(dialog, dialogPanel);
        EXPECT_EQ(dialogSizes, std::vector<wxSize>{dialogShown.GetSize() - decorations}) << "the dialog";
        EXPECT_EQ(dialogShown.GetSize(), wxSize(300, 200)) << "the dialog";
    }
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
    xtest::WindowManagerDisplay managed;
    ASSERT_FALSE(managed.Name().empty()) << "no X server with a window manager";
    xtest::Display_t display;
    xtest::UsingDisplay onManaged(display, managed.Name());
    KYL_EXPECT_IN_FRESH_PROCESS(OpenAndHideWindows());
}

}  // namespace
