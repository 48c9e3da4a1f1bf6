#include "Utilities/wxWidgets/Widgets/ScrollBars.h"

#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

void ShowScrollBarsWhenScrollable(wxWindow& window)
{
#ifdef __WXGTK3__
    // The toolkit's scrolled windows stand on a GtkScrolledWindow as their native widget; the
    // scroll bars keep the policy the toolkit gave them (shown when there is more to see).
    GtkWidget* widget = window.GetHandle();
    if (widget != nullptr && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
#else
    (void)window;
#endif
}
