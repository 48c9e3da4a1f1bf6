/*
 * Finds the box that a KylScriptBusyBox process shows on this program's X server and answers it
 * with simulated input. Answer waits in Await, which polls Running and looks up the windows of
 * each process found, then gives the box the focus, presses the keys and lets Gone wait for the
 * process to end. CloseConnection instead cuts a client off from the server. The waits poll
 * against a steady-clock deadline, and nothing is kept between calls.
 */
#include "tests/ConfigurableWindow/Lua/BusyBoxAnswer.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "tests/ConfigurableWindow/Application/ShownWindows.h"

namespace busybox {

namespace {

const char kProgram[] = "KylScriptBusyBox";
const auto kPoll = std::chrono::milliseconds(50);

// Still there and not a zombie waiting for the watch to reap it.
bool Alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is sought. In "812 (a) b) S 1" the state, S, is two characters after it.
    const size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z';
}

// Whether process `pid` shows on this process's X server: its DISPLAY is ours (other test
// programs may run their boxes on servers of their own meanwhile).
bool OnOurDisplay(pid_t pid)
{
    const char* ours = std::getenv("DISPLAY");
    std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    // Entries are separated by zero bytes, not line ends.
    while (std::getline(environ, entry, '\0')) {
        if (entry.rfind("DISPLAY=", 0) == 0)
            return ours != nullptr && entry.substr(8) == ours;
    }
    // Without a DISPLAY entry, or with an unreadable file, the process matches only if this
    // program has no DISPLAY either.
    return ours == nullptr;
}

}  // namespace

std::vector<pid_t> Running()
{
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Fails for a process that has just ended or may not be inspected; the error is set anew
        // by each call, so only that entry is skipped.
        const std::filesystem::path program = std::filesystem::read_symlink(entry.path() / "exe", ignored);
        if (!ignored && program.filename() == kProgram && Alive(std::stoi(name)) && OnOurDisplay(std::stoi(name)))
            found.push_back(std::stoi(name));
    }
    return found;
}

Shown Await(std::chrono::seconds limit)
{
    Shown found;
    xtest::Display_t shown;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (found.pid < 0 && std::chrono::steady_clock::now() < deadline) {
        for (const pid_t pid : Running()) {
            // With several windows the last one found is kept. If the limit passes first, the pid
            // stays negative, which callers must check.
            for (const xtest::Shown_t& window : shown.ShownWindows(pid)) {
                found.pid = pid;
                found.window = window;
            }
        }
        if (found.pid < 0)
            std::this_thread::sleep_for(kPoll);
    }
    return found;
}

bool Gone(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Checked before the deadline, so a process already ended counts as gone even with a zero
    // limit.
    while (Alive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

void CloseConnection(unsigned long id)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XKillClient(display, id);
    // Waits until the server has handled the request before this connection closes.
    XSync(display, False);
    XCloseDisplay(display);
}

Answered Answer(const std::vector<std::string>& keys, std::chrono::seconds limit)
{
    Answered answered;
    Display* input = XOpenDisplay(nullptr);
    if (input == nullptr)
        return answered;
    const Shown found = Await(limit);
    answered.pid = found.pid;
    if (answered.pid < 0) {
        XCloseDisplay(input);
        return answered;
    }
    const xtest::Shown_t& box = found.window;
    answered.title = box.title;
    // The pointer over the box, which gets the keyboard as a window manager gives it on a click
    // (the test command's server has none, and the program's own window may hold the focus).
    XTestFakeMotionEvent(input, -1, box.x + box.width / 2, box.y + box.height / 2, CurrentTime);
    XSetInputFocus(input, box.id, RevertToPointerRoot, CurrentTime);
    // The keys are pressed in order and released in reverse, as a chord: Alt_L, o goes down as
    // Alt_L, o and up as o, Alt_L.
    for (const std::string& key : keys)
        XTestFakeKeyEvent(input, XKeysymToKeycode(input, XStringToKeysym(key.c_str())), True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(input, XKeysymToKeycode(input, XStringToKeysym(key->c_str())), False, CurrentTime);
    XFlush(input);
    XCloseDisplay(input);
    // The limit starts afresh here, so a call can last about twice as long.
    answered.gone = Gone(answered.pid, limit);
    return answered;
}

}  // namespace busybox
