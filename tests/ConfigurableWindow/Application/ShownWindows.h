#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct _XDisplay;

// What the X server shows of another process, read through a connection of its own: the
// top-level windows a program maps, and the close a user asks for with a window's close box.
namespace xtest {

struct Shown_t {
    unsigned long id = 0;
    std::string title;
    int width = 0;
    int height = 0;
};

// A connection to the test command's X server ($DISPLAY). Non-copyable; closed when destroyed.
class Display_t {
public:
    Display_t();
    ~Display_t();
    Display_t(const Display_t&) = delete;
    Display_t& operator=(const Display_t&) = delete;

    // The mapped top-level windows that process `pid` named as its own (_NET_WM_PID).
    std::vector<Shown_t> ShownWindows(pid_t pid);
    // Asks window `id` to close, as its close box does (WM_DELETE_WINDOW).
    void Close(unsigned long id);

private:
    _XDisplay* m_display = nullptr;
};

}  // namespace xtest
