#include "Utilities/wxWidgets/Widgets/FrameExtents.h"

#include <wx/event.h>
#include <wx/toplevel.h>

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

EveryWindow::EveryWindow()
{
    wxEvtHandler::AddFilter(this);
}

EveryWindow::~EveryWindow()
{
    wxEvtHandler::RemoveFilter(this);
}

// The toolkit sends the show event once GTK has shown or hidden the window and before the event
// loop runs again, so before the window manager's answer is translated. A window's destructor
// hides it too, but then the object is no longer a top-level window and its native window goes
// with it.
int EveryWindow::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_SHOW)
        if (auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject()))
            SetWatched(*window, static_cast<wxShowEvent&>(event).IsShown());
    return Event_Skip;
}

}  // namespace FrameExtents
