#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct _XDisplay;

// What the X server shows of another process, read through a connection of its own: the
// top-level windows a program maps, and the close a user asks for with a window's close box.
namespace xtest {

// A window as it shows: the client window's id and title; the outer rectangle on screen (its
// window manager's frame, or the window itself on a bare server).
struct Shown_t {
    unsigned long id = 0;
    std::string title;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// A connection to an X server: the test command's ($DISPLAY) or the one named. Non-copyable;
// closed when destroyed.
class Display_t {
public:
    Display_t();
    explicit Display_t(const std::string& name);
    ~Display_t();
    Display_t(const Display_t&) = delete;
    Display_t& operator=(const Display_t&) = delete;

    // The mapped top-level windows that process `pid` named as its own (_NET_WM_PID).
    std::vector<Shown_t> ShownWindows(pid_t pid);
    // The mapped pop-ups on screen (override-redirect windows that draw, such as a tooltip or a
    // menu), whoever made them.
    std::vector<Shown_t> Popups();
    // Asks window `id` to close, as its close box does (WM_DELETE_WINDOW).
    void Close(unsigned long id);
    // Asks the window manager to move window `id`'s frame to (x, y), as the user's drag of its
    // title bar does (_NET_MOVERESIZE_WINDOW from a pager, north-west gravity).
    void Move(unsigned long id, int x, int y);
    // Asks the window manager to maximise window `id`, or to give it its normal size again, as
    // the user's double click on its title bar does (_NET_WM_STATE from a pager).
    void SetMaximised(unsigned long id, bool maximised);
    // Presses and releases the key of `keysym` (XK_Return, say) on the server's keyboard, as a
    // user types it: the focused window gets it.
    void PressKey(unsigned long keysym);
    // Asks the window manager to activate window `id` as a user's choice in a task bar does
    // (_NET_ACTIVE_WINDOW from a pager): focused and raised.
    void Activate(unsigned long id);
    // The window manager's active window (_NET_ACTIVE_WINDOW); 0 when none.
    unsigned long Active();
    // The managed windows from the bottom of the stack to its top (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> Stacking();
    // A top-level window of this connection, another client than the program: mapped with the
    // title `title` and size, its id; 0 when it could not be made. It goes with the connection.
    unsigned long MapWindowOfItsOwn(const std::string& title);
    // The keyboard taken from every other client, as a window manager takes it while the user
    // moves a window; true when the server gave it. UngrabKeyboard gives it back.
    bool GrabKeyboard();
    void UngrabKeyboard();
    // Connects to the server `name` instead (the test command's when empty).
    void Reconnect(const std::string& name);
    // Whether a window manager runs on the server (it named its check window on the root).
    bool HasWindowManager();

private:
    _XDisplay* m_display = nullptr;
};

// An X server of its own with a window manager (openbox) on it, for the faults that only a window
// manager shows (decorations learned late, placement, title bars); both stopped when destroyed.
// Name() is empty when either did not start within `limit`.
class WindowManagerDisplay {
public:
    explicit WindowManagerDisplay(std::chrono::seconds limit = std::chrono::seconds(30));
    ~WindowManagerDisplay();
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    const std::string& Name() const { return m_name; }
    // The server's process, for a case that kills it as a lost display.
    pid_t ServerProcess() const { return m_server; }

private:
    pid_t m_server = -1;
    pid_t m_manager = -1;
    std::string m_name;
};

// While alive, DISPLAY (what the programs this process starts use) and `display` name the server
// `name`; both are given back when it goes.
class UsingDisplay {
public:
    UsingDisplay(Display_t& display, const std::string& name);
    ~UsingDisplay();
    UsingDisplay(const UsingDisplay&) = delete;
    UsingDisplay& operator=(const UsingDisplay&) = delete;

private:
    Display_t& m_display;
    bool m_had = false;
    std::string m_former;
};

}  // namespace xtest
