#include "Utilities/wxWidgets/Widgets/Controls/WebViewPress.h"

#include <gtk/gtk.h>

#include <wx/event.h>
#include <wx/window.h>

namespace {

const char* const kForwardedKey = "kyl-press-forwarded";

// Connected before WebKit's own handler (the signal runs its class handler last). As for the
// toolkit's own controls, a handler that takes the press (does not skip it) keeps it from the
// page.
gboolean OnWebKitPress(GtkWidget*, GdkEventButton* press, gpointer data)
{
    if (press->type != GDK_BUTTON_PRESS || press->button != 1)
        return FALSE;
    auto* view = static_cast<wxWindow*>(data);
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.SetEventObject(view);
    event.SetId(view->GetId());
    event.SetPosition(wxPoint(static_cast<int>(press->x), static_cast<int>(press->y)));
    event.SetLeftDown(true);
    event.SetTimestamp(press->time);
    return view->HandleWindowEvent(event) ? TRUE : FALSE;
}

void Connect(GtkWidget* widget, wxWindow* view);

void ConnectChild(GtkWidget* child, gpointer view)
{
    Connect(child, static_cast<wxWindow*>(view));
}

// The WebKit view is the toolkit's widget or one of its descendants.
void Connect(GtkWidget* widget, wxWindow* view)
{
    if (g_strcmp0(G_OBJECT_TYPE_NAME(widget), "WebKitWebView") == 0) {
        if (g_object_get_data(G_OBJECT(widget), kForwardedKey) != nullptr)
            return;
        g_object_set_data(G_OBJECT(widget), kForwardedKey, GINT_TO_POINTER(1));
        g_signal_connect(widget, "button-press-event", G_CALLBACK(OnWebKitPress), view);
        return;
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &ConnectChild, view);
}

}  // namespace

void ForwardWebViewPresses(wxWindow* webView)
{
    if (webView == nullptr || webView->GetHandle() == nullptr)
        return;
    Connect(static_cast<GtkWidget*>(webView->GetHandle()), webView);
}
