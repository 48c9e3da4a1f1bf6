#include "ConfigurableWindow/src/TopLevelWindow/Timer.h"

#include <limits>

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

void Timer::Expired()
{
    callback(true);
}

}  // namespace ConfigurableWindow
