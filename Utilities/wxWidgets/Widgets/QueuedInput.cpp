#include "Utilities/wxWidgets/Widgets/QueuedInput.h"

#include <wx/defs.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace QueuedInput {

void DropWaiting()
{
#ifdef __WXGTK3__
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return;
    // What the display server holds for the program is fetched first, so that keys typed
    // before now are in the queue; the queue is then walked once, as long as it was.
    gdk_display_sync(display);
    GList* waiting = nullptr;
    while (GdkEvent* event = gdk_display_get_event(display))
        waiting = g_list_prepend(waiting, event);
    waiting = g_list_reverse(waiting);
    for (GList* item = waiting; item != nullptr; item = item->next) {
        auto* event = static_cast<GdkEvent*>(item->data);
        switch (event->type) {
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
            break;
        default:
            gdk_display_put_event(display, event);
            break;
        }
        gdk_event_free(event);
    }
    g_list_free(waiting);
#endif
}

}  // namespace QueuedInput
