// Xlib's macros (Bool, Status, None) stay in this file.
#include "tests/ConfigurableWindow/EndToEnd/KeyLater.h"

#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace e2e {

std::thread KeyLater(const char* keysym, std::chrono::milliseconds delay)
{
    // The name is copied into the thread, which reads it after the delay, when the caller's string
    // may be gone.
    return std::thread([name = std::string(keysym), delay] {
        std::this_thread::sleep_for(delay);
        Display* input = XOpenDisplay(nullptr);
        if (input == nullptr)
            return;
        // A keycode stands for a key without its modifiers: on a usual layout "A" gives the same
        // key as "a", and no Shift is sent here.
        const KeyCode key = XKeysymToKeycode(input, XStringToKeysym(name.c_str()));
        XTestFakeKeyEvent(input, key, True, CurrentTime);
        XTestFakeKeyEvent(input, key, False, CurrentTime);
        XFlush(input);
        XCloseDisplay(input);
    });
}

}  // namespace e2e
