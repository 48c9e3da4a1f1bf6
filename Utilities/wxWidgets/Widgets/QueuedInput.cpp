#include "Utilities/wxWidgets/Widgets/QueuedInput.h"

#include <wx/defs.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace QueuedInput {

namespace {

#ifdef __WXGTK3__
bool IsInput(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        return true;
    default:
        return false;
    }
}

// What the display server holds for the program is fetched first, so that what it sent before
// now is in the queue; the queue is then walked once, as long as it was, each event put back
// in its order unless `dropped` says so.
void Walk(bool (*dropped)(const GdkEvent*))
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return;
    gdk_display_sync(display);
    GList* waiting = nullptr;
    while (GdkEvent* event = gdk_display_get_event(display))
        waiting = g_list_prepend(waiting, event);
    waiting = g_list_reverse(waiting);
    for (GList* item = waiting; item != nullptr; item = item->next) {
        auto* event = static_cast<GdkEvent*>(item->data);
        if (dropped == nullptr || !dropped(event))
            gdk_display_put_event(display, event);
        gdk_event_free(event);
    }
    g_list_free(waiting);
}
#endif

}  // namespace

void DropWaiting()
{
#ifdef __WXGTK3__
    Walk(&IsInput);
#endif
}

void ReadIn()
{
#ifdef __WXGTK3__
    Walk(nullptr);
#endif
}

}  // namespace QueuedInput
