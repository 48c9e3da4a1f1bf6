#include "Utilities/wxWidgets/Widgets/ShownNow.h"

#include <wx/defs.h>

#include "Utilities/wxWidgets/Widgets/QueuedInput.h"

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace ShownNow {

void Update()
{
#ifdef __WXGTK3__
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return;
    // The round trip: the server has taken the window off and sent the exposures of what it
    // covered, read in here.
    QueuedInput::ReadIn();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    // What the toolkit's own Update does for one window, for all of them: drawn now.
    gdk_window_process_all_updates();
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_display_flush(display);
#endif
}

}  // namespace ShownNow
