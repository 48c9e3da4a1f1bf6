#include "Utilities/wxWidgets/Widgets/TransientFor.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace TransientFor {

void KeepAbove(wxTopLevelWindow& window, wxWindow* opener)
{
    wxWindow* const over = opener != nullptr ? wxGetTopLevelParent(opener) : nullptr;
    if (over == nullptr || over == &window)
        return;
#ifdef __WXGTK3__
    // The toolkit sets this only for dialogs and frames of a style word that also changes what
    // the frame is; the handles are its documented native windows.
    auto* const own = static_cast<GtkWidget*>(window.GetHandle());
    auto* const parent = static_cast<GtkWidget*>(over->GetHandle());
    if (own != nullptr && parent != nullptr && GTK_IS_WINDOW(own) && GTK_IS_WINDOW(parent))
        gtk_window_set_transient_for(GTK_WINDOW(own), GTK_WINDOW(parent));
#endif
}

}  // namespace TransientFor
