#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/ConfigurableWindow/Application/ShownWindows.h"

// The script watch's box (KylScriptBusyBox, LuaWatchdog.h) answered as a user does: found on
// the test command's X server among the windows of the helper's process, the pointer moved over
// it and real keys typed there (XTest).
namespace busybox {

// What answering saw: the helper's process, the title its window showed, and whether that
// process was gone (reaped by the watch) within the limit after the keys.
struct Answered {
    pid_t pid = -1;
    std::string title;
    bool gone = false;
};

// A box as it shows: the helper's process and its window; pid -1 when none showed within the
// limit.
struct Shown {
    pid_t pid = -1;
    xtest::Shown_t window;
};
Shown Await(std::chrono::seconds limit);

// Whether process `pid` is gone (or a zombie) within `limit`.
bool Gone(pid_t pid, std::chrono::seconds limit);

// The X connection of the client that made window `id` closed by the server, as a window
// manager's "kill" does (XKillClient).
void CloseConnection(unsigned long id);

// "Return" (Attendre, the default) or {"Alt_L", "q"} (Quitter le logiciel): key names as XTest's
// keysyms, pressed in order and released in the reverse order. Waits up to `limit` for the box;
// pid -1 when none showed.
Answered Answer(const std::vector<std::string>& keys, std::chrono::seconds limit);

// The ids of the running helper processes that show on this process's X server.
std::vector<pid_t> Running();

}  // namespace busybox
