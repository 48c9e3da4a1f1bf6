// The box the script watch shows while the GUI thread runs script code it cannot interrupt
// (LuaWatchdog.h): a program of its own, as that thread cannot show one.
//
// KylScriptBusyBox <title> <text> <wait button> <quit button>, the button labels with "&" before
// their access key. Exit status: 0 to wait (its button, Return, Escape, the close box), 1 to
// quit, 2 when no box can be shown (wrong arguments, no display).

#include <unistd.h>

#include <string>

#include <gtk/gtk.h>

namespace {

enum Answer { kWait = 1, kQuit = 2 };

// "&Quitter" as the toolkit writes it ("_Quitter"); "&&" is a plain "&".
std::string Mnemonic(const char* label)
{
    std::string text;
    for (const char* c = label; *c != '\0'; ++c) {
        if (*c == '&' && c[1] == '&')
            text += *++c;
        else if (*c == '&')
            text += '_';
        else if (*c == '_')
            text += "__";
        else
            text += *c;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    // _exit throughout: nothing of the toolkit's is worth tearing down, and a leak checker of a
    // sanitized build would change the answer.
    if (argc != 5 || !gtk_init_check(nullptr, nullptr))
        _exit(2);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
                                               "%s", argv[2]);
    gtk_window_set_title(GTK_WINDOW(dialog), argv[1]);
    gtk_dialog_add_button(GTK_DIALOG(dialog), Mnemonic(argv[3]).c_str(), kWait);
    gtk_dialog_add_button(GTK_DIALOG(dialog), Mnemonic(argv[4]).c_str(), kQuit);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kWait);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), kWait));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    _exit(answer == kQuit ? 1 : 0);
}
