#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

#include <cstring>

#include <wx/modalhook.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace StaleTooltips {

namespace {

class DialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override
    {
        HideShown();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

DialogHook* hook = nullptr;

}  // namespace

void HideOnModalDialogs()
{
    if (hook != nullptr)
        return;
    // Lives with the process: the toolkit's hook list keeps a pointer to it.
    hook = new DialogHook();
    hook->Register();
}

void HideShown()
{
#ifdef __WXGTK3__
    // The tooltip is one of GTK's own pop-up windows, listed with the others; its style name
    // tells it from a menu's.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_POPUP || !gtk_widget_get_visible(widget))
            continue;
        const char* name = gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(widget));
        if (name != nullptr && std::strcmp(name, "tooltip") == 0)
            gtk_widget_hide(widget);
    }
    g_list_free(windows);
#endif
}

}  // namespace StaleTooltips
