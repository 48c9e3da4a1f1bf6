#include "ConfigurableWindow/src/TopLevelWindow/Timer.h"

#include <limits>

#include <wx/app.h>

namespace ConfigurableWindow {

Timer::Timer(const Callback<bool>& callback) : callback(callback) {}

Timer::~Timer()
{
    // No expiry may reach the callback while it goes.
    wxTimer::Stop();
    callback = Callback<bool>();
}

bool Timer::Start(uint32_t milliseconds, bool repeat)
{
    // The toolkit takes an int; longer periods are held at its largest.
    const uint32_t limit = static_cast<uint32_t>(std::numeric_limits<int>::max());
    const int period = static_cast<int>(milliseconds < limit ? milliseconds : limit);
    return wxTimer::Start(period, !repeat);
}

void Timer::Stop()
{
    wxTimer::Stop();
}

void Timer::Notify()
{
    // Run from the toolkit's native callback, past every handler's catching: an error is
    // handed to the application as the event loop's own are, and the program goes on.
    try {
        callback(true);
    } catch (...) {
        if (wxTheApp == nullptr || !wxTheApp->OnExceptionInMainLoop())
            throw;
    }
}

}  // namespace ConfigurableWindow
