#include "tests/ConfigurableWindow/Application/ShownWindows.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace xtest {

namespace {

// The property `name` of `window` as bytes of 8 or 32-bit items; empty when absent.
std::vector<unsigned char> Property(Display* display, Window window, const char* name, Atom type, int& format,
                                    unsigned long& items)
{
    Atom actualType = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    items = 0;
    format = 0;
    std::vector<unsigned char> bytes;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actualType,
                           &format, &items, &after, &data) == Success &&
        data != nullptr) {
        const size_t size = format == 32 ? items * sizeof(long) : format == 16 ? items * 2 : items;
        bytes.assign(data, data + size);
    }
    if (data != nullptr)
        XFree(data);
    return bytes;
}

// The pid a window names as its owner (_NET_WM_PID); -1 when it names none.
pid_t Owner(Display* display, Window window)
{
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> owner = Property(display, window, "_NET_WM_PID", XA_CARDINAL, format, items);
    if (format != 32 || items != 1)
        return -1;
    return static_cast<pid_t>(*reinterpret_cast<const long*>(owner.data()));
}

// The client windows of `pid` at or below `window` (a window manager's frame holds its client a
// level or two down).
void Clients(Display* display, Window window, pid_t pid, int depth, std::vector<Window>& found)
{
    if (Owner(display, window) == pid) {
        found.push_back(window);
        return;
    }
    if (depth == 0)
        return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        Clients(display, children[i], pid, depth - 1, found);
    if (children != nullptr)
        XFree(children);
}

// Runs `words` with DISPLAY `display` (when not empty) as a child that ends with this process,
// its descriptor 3 being `inherited` when not -1; the child's id, or -1.
pid_t Spawn(std::vector<std::string> words, const std::string& display, int inherited)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Made before the fork: after it only async-signal-safe calls until the exec.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (display.empty() || std::string(*variable).rfind("DISPLAY=", 0) != 0)
            variables.emplace_back(*variable);
    if (!display.empty())
        variables.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);
    if (inherited != -1 && dup2(inherited, 3) == -1)
        _exit(127);
    // Its own messages (a missing menu file) are not the program's.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

void Stop(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

Display_t::Display_t() : m_display(XOpenDisplay(nullptr)) {}

Display_t::Display_t(const std::string& name) : m_display(XOpenDisplay(name.c_str())) {}

void Display_t::Reconnect(const std::string& name)
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
    m_display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
}

bool Display_t::HasWindowManager()
{
    if (m_display == nullptr)
        return false;
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> check =
        Property(m_display, DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, format, items);
    return format == 32 && items == 1;
}

Display_t::~Display_t()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

namespace {

// Calls `each` with every viewable child of the root window and its attributes, in stacking
// order.
void EachViewableTopWindow(Display* display, const std::function<void(Window, const XWindowAttributes&)>& each)
{
    if (display == nullptr)
        return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            each(children[i], attributes);
    }
    if (children != nullptr)
        XFree(children);
}

}  // namespace

std::vector<Shown_t> Display_t::ShownWindows(pid_t pid)
{
    std::vector<Shown_t> shown;
    EachViewableTopWindow(m_display, [&](Window frame, const XWindowAttributes& outer) {
        std::vector<Window> clients;
        Clients(m_display, frame, pid, 2, clients);
        for (const Window client : clients) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, client, &attributes) || attributes.map_state != IsViewable)
                continue;
            int format = 0;
            unsigned long items = 0;
            const std::vector<unsigned char> title = Property(
                m_display, client, "_NET_WM_NAME", XInternAtom(m_display, "UTF8_STRING", False), format, items);
            shown.push_back({client, std::string(title.begin(), title.end()), outer.width, outer.height, outer.x,
                             outer.y});
        }
    });
    return shown;
}

std::vector<Shown_t> Display_t::Popups()
{
    std::vector<Shown_t> shown;
    if (m_display == nullptr)
        return shown;
    const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
    const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    EachViewableTopWindow(m_display, [&](Window window, const XWindowAttributes& attributes) {
        if (!attributes.override_redirect || attributes.c_class != InputOutput)
            return;
        // Toolkits keep small windows of their own mapped off the screen.
        if (attributes.x + attributes.width <= 0 || attributes.y + attributes.height <= 0 ||
            attributes.x >= screenWidth || attributes.y >= screenHeight)
            return;
        shown.push_back({window, std::string(), attributes.width, attributes.height, attributes.x, attributes.y});
    });
    return shown;
}

namespace {

// A client message of `type` about window `id` with its first datum `datum`, sent to `target`.
void SendClientMessage(Display* display, unsigned long id, const char* type, long datum, Window target, long mask)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = datum;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, mask, &event);
    XFlush(display);
}

// A request of `type` about window `id` to the window manager, as a pager sends it to the root.
void AskWindowManager(Display* display, unsigned long id, const char* type, const std::array<long, 4>& data)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

}  // namespace

void Display_t::Close(unsigned long id)
{
    if (m_display == nullptr)
        return;
    SendClientMessage(m_display, id, "WM_PROTOCOLS",
                      static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False)), id, NoEventMask);
}

void Display_t::Move(unsigned long id, int x, int y)
{
    if (m_display == nullptr)
        return;
    // North-west gravity, x and y given, source 2 (the user's own request).
    AskWindowManager(m_display, id, "_NET_MOVERESIZE_WINDOW",
                     {NorthWestGravity | (1L << 8) | (1L << 9) | (2L << 12), x, y, 0});
}

void Display_t::SetMaximised(unsigned long id, bool maximised)
{
    if (m_display == nullptr)
        return;
    // _NET_WM_STATE_ADD (1) or _REMOVE (0) of both states, source 2 (the user's own request).
    AskWindowManager(m_display, id, "_NET_WM_STATE",
                     {maximised ? 1L : 0L, static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                      static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2});
}

void Display_t::PressKey(unsigned long keysym)
{
    if (m_display == nullptr)
        return;
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

unsigned long Display_t::MapWindowOfItsOwn(const std::string& title)
{
    if (m_display == nullptr)
        return 0;
    const Window root = DefaultRootWindow(m_display);
    const Window window = XCreateSimpleWindow(m_display, root, 40, 40, 400, 300, 0, 0,
                                              WhitePixel(m_display, DefaultScreen(m_display)));
    XStoreName(m_display, window, title.c_str());
    XMapRaised(m_display, window);
    XSync(m_display, False);
    return window;
}

bool Display_t::GrabKeyboard()
{
    if (m_display == nullptr)
        return false;
    const int status =
        XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(m_display, False);
    return status == GrabSuccess;
}

void Display_t::UngrabKeyboard()
{
    if (m_display == nullptr)
        return;
    XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
}

void Display_t::Activate(unsigned long id)
{
    if (m_display == nullptr)
        return;
    // Source 2: from a pager, the user's own request.
    SendClientMessage(m_display, id, "_NET_ACTIVE_WINDOW", 2, DefaultRootWindow(m_display),
                      SubstructureRedirectMask | SubstructureNotifyMask);
}

unsigned long Display_t::Active()
{
    if (m_display == nullptr)
        return 0;
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> active =
        Property(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW, format, items);
    return format == 32 && items == 1 ? *reinterpret_cast<const unsigned long*>(active.data()) : 0;
}

std::vector<unsigned long> Display_t::Stacking()
{
    std::vector<unsigned long> stacked;
    if (m_display == nullptr)
        return stacked;
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> list =
        Property(m_display, DefaultRootWindow(m_display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW, format, items);
    if (format == 32)
        for (unsigned long i = 0; i < items; ++i)
            stacked.push_back(reinterpret_cast<const unsigned long*>(list.data())[i]);
    return stacked;
}

WindowManagerDisplay::WindowManagerDisplay(std::chrono::seconds limit)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    m_server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, "", pipe[1]);
    ::close(pipe[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    for (ssize_t n; m_server > 0 && (n = ::read(pipe[0], &c, 1)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || c == '\n')
            break;
        number += c;
    }
    ::close(pipe[0]);
    if (number.empty())
        return;
    const std::string name = ":" + number;
    m_manager = Spawn({"openbox", "--sm-disable"}, name, -1);
    Display_t display(name);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (display.HasWindowManager()) {
            m_name = name;
            return;
        }
        int status;
        if (m_manager <= 0 || waitpid(m_manager, &status, WNOHANG) == m_manager) {
            m_manager = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

WindowManagerDisplay::~WindowManagerDisplay()
{
    Stop(m_manager);
    Stop(m_server);
}

UsingDisplay::UsingDisplay(Display_t& display, const std::string& name) : m_display(display)
{
    if (const char* former = std::getenv("DISPLAY")) {
        m_had = true;
        m_former = former;
    }
    setenv("DISPLAY", name.c_str(), 1);
    m_display.Reconnect(name);
}

UsingDisplay::~UsingDisplay()
{
    if (m_had)
        setenv("DISPLAY", m_former.c_str(), 1);
    else
        unsetenv("DISPLAY");
    m_display.Reconnect(m_had ? m_former : std::string());
}

}  // namespace xtest
