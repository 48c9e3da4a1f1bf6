// The box shown while the GUI thread is busy where it cannot show one (HelperBox.h): the script
// watch's while script code runs that it cannot interrupt (LuaWatchdog.h), the server wait's
// while a statement waits for its answer (ServerWaitBox.h). A program of its own, as that
// thread cannot show a box.
//
// KylScriptBusyBox <parent pid> <title> <text> <wait button> <quit button>, the button labels
// with "&" before their access key, started with its answer's socket on descriptor 3. It answers
// one byte there: 'w' to wait (its button, Return, Escape, the close box), 'q' to quit, 'n' when
// no box can be shown (no display; exit status 2). Any other end (wrong arguments, its display's
// connection lost, a signal, a crash) writes nothing: it is no answer, whatever its status, so that only the
// person's answer can end the program. It goes with its parent: the kernel ends it when the
// thread that started it ends (the watch's, which lasts as long as the process), and it ends at
// once when that parent is not `parent pid` any more (gone before the tie was made).

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

namespace {

enum Answer { kWait = 1, kQuit = 2 };
const int kAnswerSocket = 3;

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

[[noreturn]] void AnswerAndEnd(char answer, int status)
{
    while (write(kAnswerSocket, &answer, 1) < 0 && errno == EINTR) {
    }
    _exit(status);
}

}  // namespace

int main(int argc, char** argv)
{
    // _exit throughout: nothing of the toolkit's is worth tearing down, and a leak checker of a
    // sanitized build would change the status.
    // Wrong arguments, or a parent gone already: no answer.
    if (argc != 6)
        _exit(3);
    char* end = nullptr;
    const long parent = std::strtol(argv[1], &end, 10);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || end == argv[1] || *end != '\0' || getppid() != parent)
        _exit(3);
    if (!gtk_init_check(nullptr, nullptr))
        AnswerAndEnd('n', 2);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
                                               "%s", argv[3]);
    gtk_window_set_title(GTK_WINDOW(dialog), argv[2]);
    gtk_dialog_add_button(GTK_DIALOG(dialog), Mnemonic(argv[4]).c_str(), kWait);
    gtk_dialog_add_button(GTK_DIALOG(dialog), Mnemonic(argv[5]).c_str(), kQuit);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kWait);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), kWait));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    AnswerAndEnd(answer == kQuit ? 'q' : 'w', 0);
}
