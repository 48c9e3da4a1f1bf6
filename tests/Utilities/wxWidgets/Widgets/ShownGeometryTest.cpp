#include <chrono>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// The test display runs no window manager: the decorations a window manager gives (left, right,
// top, bottom) are set on a shown window as one would, so that the toolkit learns them.
void GiveDecorations(wxTopLevelWindow& window)
{
    GdkWindow* gdk = gtk_widget_get_window(window.GetHandle());
    ASSERT_NE(gdk, nullptr);
    const long extents[4] = {1, 1, 20, 5};
    gdk_property_change(gdk, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"), gdk_atom_intern_static_string("CARDINAL"),
                        32, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(extents), 4);
    ASSERT_TRUE(guitest::WaitUntil([&] { return window.GetSize() - window.GetClientSize() == wxSize(2, 25); }))
        << "the toolkit did not take the decorations";
}

// A panel filling its window that counts its paints.
struct CountedPanel : wxPanel {
    explicit CountedPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(120, 80))
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            ++paints;
        });
    }
    int paints = 0;
};

template <class Window>
CountedPanel* Fill(Window& window)
{
    auto* panel = new CountedPanel(&window);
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
    GiveDecorations(first);

    const auto paintsOf = [](wxTopLevelWindow& window, CountedPanel* panel) {
        window.Show();
        EXPECT_TRUE(guitest::WaitUntil([&] { return panel->paints > 0; })) << "never painted";
        // The release came at the first idle of low priority after the first paint.
        guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(400));
        return panel->paints;
    };
    {
        SCOPED_TRACE("a frame");
        RegisteringFrame frame("Second", "Second", nullptr);
        frame.ShallRegister(false);
        CountedPanel* panel = Fill(frame);
        frame.Fit(360, 240);
        EXPECT_EQ(paintsOf(frame, panel), 1);
        EXPECT_EQ(frame.GetSize(), wxSize(360, 240));
        EXPECT_EQ(frame.GetClientSize(), wxSize(358, 215));
    }
    {
        SCOPED_TRACE("a dialog");
        RegisteringDialog dialog(&first, "Dialogue", "Dialog");
        dialog.ShallRegister(false);
        CountedPanel* panel = Fill(dialog);
        dialog.Fit(300, 200);
        EXPECT_EQ(paintsOf(dialog, panel), 1);
        EXPECT_EQ(dialog.GetSize(), wxSize(300, 200));
        EXPECT_EQ(dialog.GetClientSize(), wxSize(298, 175));
    }
}

}  // namespace
