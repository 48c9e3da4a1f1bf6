#pragma once

#include <cstdint>
#include <memory>

#include "Utilities/MyException.h"

// A counting semaphore with a wait that can time out. Copies are further handles of the same
// semaphore: they share one count, and the semaphore lives while any handle does. Safe for
// any number of threads.
//
// A new semaphore holds `initialCount` and never more than MAXIMUM_COUNT. One that could not
// be created (an initial count above the maximum, or no memory) is invalid; that shows only
// at the first Get, TryGet or Release, which raise MySemaphoreError.
class MySemaphore {
public:
    static constexpr uint32_t MAXIMUM_COUNT = 0x0FFFFFFF;

    class MySemaphoreError : public MyException {
    public:
        MySemaphoreError(const MyString& functionName, const MyString& description)
            : MyException("MySemaphore", functionName, description) {}
    };

    MySemaphore() : MySemaphore(1) {}
    explicit MySemaphore(uint32_t initialCount);
    // A second handle of the same semaphore; a copy of an invalid semaphore is invalid.
    MySemaphore(const MySemaphore& other) = default;
    // Closes this handle, then becomes a handle of `other`'s semaphore.
    MySemaphore& operator=(const MySemaphore& other) = default;
    ~MySemaphore() = default;

    // Takes one unit: true when taken, false when `timeoutMilliseconds` passed first. A
    // time-out of 0 waits without end.
    bool Get(uint32_t timeoutMilliseconds = 0);
    // Takes one unit only if one is there at once.
    bool TryGet();
    // Gives one unit back; raises MySemaphoreError when the count is at the maximum.
    void Release();

private:
    struct State;
    std::shared_ptr<State> m_state;  // null when invalid
};
