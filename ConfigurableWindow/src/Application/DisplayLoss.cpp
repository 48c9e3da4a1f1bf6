#include "ConfigurableWindow/src/Application/DisplayLoss.h"

#include <gdk/gdk.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <wx/thread.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/Platform/ChildGroup.h"

namespace Application {

namespace {

std::atomic<void (*)(const char*)> g_onLoss{nullptr};
// Set once the loss is being answered, on whichever thread found it first.
std::atomic<bool> g_answering{false};

[[noreturn]] void EndNow()
{
    // No exit handler: the toolkit's and the C++ statics' would talk to the lost display. What
    // the scripts started goes with the program.
    Platform::EndChildGroup();
    _exit(1);
}

int OnInputOutputError(Display* display)
{
    // Only reads the name Xlib keeps: no request.
    const char* const name = display != nullptr ? XDisplayString(display) : "";
    if (g_answering.exchange(true)) {
        MyException::Log("Application", MyException::ERROR,
                         MyString("Application : the display %s was lost again while the program ended without it: "
                                  "it ends now (status 1)",
                                  name));
        EndNow();
    }
    void (*const onLoss)(const char*) = g_onLoss.load();
    if (onLoss == nullptr || !wxThread::IsMain()) {
        MyException::Log("Application", MyException::ERROR,
                         MyString("Application : the connection to the display %s was lost: the program ends "
                                  "(status 1), nothing saved",
                                  name));
        EndNow();
    }
    try {
        onLoss(name);
    } catch (const MyException&) {
        // Logged as it was made.
    } catch (...) {
        MyException::Log("Application", MyException::ERROR,
                         MyString("%s", "Application : the end without the display failed"));
    }
    EndNow();
}

// Waits for the hangup of the display's connection (`connection`, a copy of Xlib's descriptor
// that no close of the display reuses) and then ends the scripts' commands, which may hold the GUI
// thread away from the toolkit, where the loss is answered. Reads nothing of the connection.
void WatchForHangup(int connection, std::string name)
{
    struct pollfd watch = {connection, POLLRDHUP, 0};
    while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
    }
    if ((watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0)
        return;
    if (!g_answering.load())
        MyException::Log("Application", MyException::ERROR,
                         MyString("Application : the display %s hung up: the scripts' commands end", name.c_str()));
    Platform::EndChildGroup();
}

}  // namespace

void FollowDisplayLoss(void (*onLoss)(const char* display))
{
    g_onLoss.store(onLoss);
    static bool installed = false;
    GdkDisplay* const display = gdk_display_get_default();
    if (installed || display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    installed = true;
    // Xlib's handler is one for the process: the toolkit's, set as it opened its display, is
    // replaced, not called (it ends the process itself).
    XSetIOErrorHandler(&OnInputOutputError);
    Display* const xDisplay = gdk_x11_display_get_xdisplay(display);
    const int connection = fcntl(ConnectionNumber(xDisplay), F_DUPFD_CLOEXEC, 3);
    if (connection >= 0)
        std::thread(&WatchForHangup, connection, std::string(XDisplayString(xDisplay))).detach();
}

}  // namespace Application
