#pragma once

#include <cstdint>

#include "Utilities/Callback.h"
#include "Utilities/EventGuard.h"

namespace ConfigurableWindow {

// A toolkit timer that runs a callback at each expiry, for plug-ins. The boolean handed to
// the callback carries no meaning: callbacks must not depend on it. GUI thread only; the
// toolkit's event loop must run for the timer to fire.
class Timer : public GuardedTimer {
public:
    // Keeps its own copy of `callback`; an empty one makes expiries do nothing.
    explicit Timer(const Callback<bool>& callback);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts (or restarts) the timer with a period of `milliseconds`: every period while
    // `repeat`, once otherwise. False when the toolkit could not start it.
    bool Start(uint32_t milliseconds, bool repeat);
    void Stop() override;

protected:
    // At each expiry, through EventGuard: an error is handled as the event loop's own are.
    void Expired() override;

private:
    Callback<bool> callback;
};

}  // namespace ConfigurableWindow
