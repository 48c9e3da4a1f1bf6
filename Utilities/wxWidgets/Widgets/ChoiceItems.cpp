/*
 * Fills choice boxes, first switching a long one to GTK's list form through a CSS style property;
 * without GTK 3 only the plain fill remains.
 */
#include "Utilities/wxWidgets/Widgets/ChoiceItems.h"

#include <wx/arrstr.h>
#include <wx/choice.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

void ShowChoiceAsList(wxChoice& choice)
{
#ifdef __WXGTK3__
    GtkWidget* widget = choice.GetHandle();
    if (widget == nullptr || !GTK_IS_COMBO_BOX(widget))
        return;
    static const char kListForm[] = "kyl-list-form";
    // The mark lives on the widget itself, so a repeated call adds no second provider.
    if (g_object_get_data(G_OBJECT(widget), kListForm) != nullptr)
        return;
    // Made on first use, then shared by all the choice boxes switched and kept until the process
    // ends.
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, "combobox { -GtkComboBox-appears-as-list: 1; }", -1, nullptr);
        return made;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data(G_OBJECT(widget), kListForm, const_cast<char*>(kListForm));
    // The combo box takes its new form when notified that its style changed, not before the next frame.
    g_signal_emit_by_name(widget, "style-updated");
#else
    (void)choice;
#endif
}

void SetChoiceItems(wxChoice& choice, const wxArrayString& items)
{
    // Must precede the fill, which is what the menu form slows down: 100 items keep the menu, 101
    // switch.
    if (items.size() > kChoiceMenuItems)
        ShowChoiceAsList(choice);
    choice.Set(items);
}
