#include "Utilities/wxWidgets/Widgets/ListRows.h"

#include <wx/listbox.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace {

// Room for the border where the toolkit tells nothing better.
constexpr int kBorder = 2 * 2;

}  // namespace

int ListHeightForRows(wxListBox& list, unsigned rows)
{
    const unsigned count = list.GetCount();
#ifdef __WXGTK3__
    // The list box is a tree view inside a scrolled window. The tree view's natural height is
    // that of all its rows; the scrolled window's, while it takes its child's natural height,
    // adds its frame.
    GtkWidget* scrolled = list.GetHandle();
    GtkWidget* view = scrolled != nullptr && GTK_IS_SCROLLED_WINDOW(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled))
                                                                              : nullptr;
    if (count > 0 && view != nullptr && GTK_IS_TREE_VIEW(view)) {
        int minimum = 0;
        int allRows = 0;
        gtk_widget_get_preferred_height(view, &minimum, &allRows);
        GtkScrolledWindow* window = GTK_SCROLLED_WINDOW(scrolled);
        const gboolean propagated = gtk_scrolled_window_get_propagate_natural_height(window);
        gtk_scrolled_window_set_propagate_natural_height(window, TRUE);
        int outer = 0;
        gtk_widget_get_preferred_height(scrolled, &minimum, &outer);
        gtk_scrolled_window_set_propagate_natural_height(window, propagated);
        const int border = outer > allRows ? outer - allRows : kBorder;
        const int row = allRows / static_cast<int>(count);
        if (row > 0)
            return static_cast<int>(rows) * row + border;
    }
#endif
    return static_cast<int>(rows) * (list.GetCharHeight() + 8) + kBorder;
}
