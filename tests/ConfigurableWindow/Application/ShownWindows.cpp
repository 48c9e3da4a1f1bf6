#include "tests/ConfigurableWindow/Application/ShownWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

}  // namespace

Display_t::Display_t() : m_display(XOpenDisplay(nullptr)) {}

Display_t::~Display_t()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

std::vector<Shown_t> Display_t::ShownWindows(pid_t pid)
{
    std::vector<Shown_t> shown;
    if (m_display == nullptr)
        return shown;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        int format = 0;
        unsigned long items = 0;
        const std::vector<unsigned char> owner = Property(m_display, children[i], "_NET_WM_PID", XA_CARDINAL, format, items);
        if (format != 32 || items != 1 || static_cast<pid_t>(*reinterpret_cast<const long*>(owner.data())) != pid)
            continue;
        const std::vector<unsigned char> title = Property(m_display, children[i], "_NET_WM_NAME",
                                                          XInternAtom(m_display, "UTF8_STRING", False), format, items);
        shown.push_back({children[i], std::string(title.begin(), title.end()), attributes.width, attributes.height});
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

void Display_t::Close(unsigned long id)
{
    if (m_display == nullptr)
        return;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, id, False, NoEventMask, &event);
    XFlush(m_display);
}

}  // namespace xtest
