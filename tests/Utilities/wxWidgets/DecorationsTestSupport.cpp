/*
 * Stands in for a window manager by writing frame extents onto a window's GDK window, and counts
 * how often a window paints while it is being shown. LearnDecorations puts GiveDecorations to work
 * on a short-lived frame, and the waits run the event loop through WaitUntil, so the toolkit can
 * react meanwhile.
 */
#include "tests/Utilities/wxWidgets/DecorationsTestSupport.h"

#include <chrono>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/event.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace guitest {

bool GiveDecorations(wxTopLevelWindow& window, const Extents_t& extents, std::chrono::milliseconds limit)
{
    GdkWindow* gdk = gtk_widget_get_window(window.GetHandle());
    if (gdk == nullptr)
        return false;
    // GDK reads 32-bit format data as an array of C long, whatever the width of long, and the
    // count passed is 4 elements, not bytes.
    const long values[4] = {extents.left, extents.right, extents.top, extents.bottom};
    gdk_property_change(gdk, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"), gdk_atom_intern_static_string("CARDINAL"),
                        32, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(values), 4);
    const wxSize sides(static_cast<int>(extents.left + extents.right), static_cast<int>(extents.top + extents.bottom));
    // Extents of 5, 5, 30 and 5 give sides of 10 by 35, the exact difference awaited between outer
    // and client size.
    return WaitUntil([&] { return window.GetSize() - window.GetClientSize() == sides; }, limit);
}

bool LearnDecorations(long style, const Extents_t& extents)
{
    // The toolkit may take none on the first window a process shows: another is shown then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        wxFrame first(nullptr, wxID_ANY, "Premier", wxPoint(40, 40), wxSize(200, 150), style);
        const bool taken = ShowAndWait(first) && GiveDecorations(first, extents, std::chrono::seconds(2));
        first.Hide();
        if (taken)
            return true;
    }
    return false;
}

int PaintsOnShowing(wxTopLevelWindow& window, wxWindow& painted)
{
    int paints = 0;
    const auto count = [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    };
    painted.Bind(wxEVT_PAINT, count);
    window.Show();
    EXPECT_TRUE(WaitUntil([&] { return paints > 0; })) << "never painted";
    // The condition never holds, so the loop runs the full 400 ms and later paints are counted
    // too.
    WaitUntil([] { return false; }, std::chrono::milliseconds(400));
    painted.Unbind(wxEVT_PAINT, count);
    return paints;
}

}  // namespace guitest
