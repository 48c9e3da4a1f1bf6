#pragma once

#include <chrono>
#include <thread>

namespace e2e {

// The key named `keysym` (an X keysym name: "Escape", "Return") pressed and released with real
// keys, on a display connection of its own, from a thread started now that waits `delay`
// first: sent while the GUI thread is busy, the key waits in the display's queue for whatever
// the program shows next. The caller joins the thread.
std::thread KeyLater(const char* keysym, std::chrono::milliseconds delay);

}  // namespace e2e
