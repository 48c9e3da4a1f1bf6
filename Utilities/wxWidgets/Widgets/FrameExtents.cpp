#include "Utilities/wxWidgets/Widgets/FrameExtents.h"

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace FrameExtents {

namespace {

#ifdef __WXGTK3__
// The handle is the toolkit's documented native window; GDK filters the property notifications
// by its event mask when it translates them, so a change already queued is held back as well.
void SetWatched(wxTopLevelWindow& window, bool watched)
{
    auto* const widget = static_cast<GtkWidget*>(window.GetHandle());
    GdkWindow* const gdk = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (gdk == nullptr)
        return;
    const GdkEventMask events = gdk_window_get_events(gdk);
    const GdkEventMask wanted =
        watched ? GdkEventMask(events | GDK_PROPERTY_CHANGE_MASK) : GdkEventMask(events & ~GDK_PROPERTY_CHANGE_MASK);
    if (wanted != events)
        gdk_window_set_events(gdk, wanted);
}
#else
void SetWatched(wxTopLevelWindow&, bool) {}
#endif

}  // namespace

void IgnoreWhileHidden(wxTopLevelWindow& window)
{
    SetWatched(window, false);
}

void WatchWhileShown(wxTopLevelWindow& window)
{
    SetWatched(window, true);
}

}  // namespace FrameExtents
