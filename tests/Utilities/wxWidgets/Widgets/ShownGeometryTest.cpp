#include <chrono>

#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/DecorationsTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// A panel filling `window`.
template <class Window>
wxPanel* Fill(Window& window)
{
    auto* panel = new wxPanel(&window, wxID_ANY, wxDefaultPosition, wxSize(120, 80));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    window.SetSizer(sizer);
    return panel;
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

}  // namespace
