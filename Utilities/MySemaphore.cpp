#include "Utilities/MySemaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>

struct MySemaphore::State {
    std::mutex mutex;
    std::condition_variable available;
    uint32_t count;

    explicit State(uint32_t initialCount) : count(initialCount) {}
};

MySemaphore::MySemaphore(uint32_t initialCount)
{
    if (initialCount > MAXIMUM_COUNT)
        return;
    try {
        m_state = std::make_shared<State>(initialCount);
    } catch (const std::bad_alloc&) {
        // Invalid; reported by the first operation.
    }
}

bool MySemaphore::Get(uint32_t timeoutMilliseconds)
{
    State* const current = m_state.get();
    if (current == nullptr)
        throw MySemaphoreError("Get", "MySemaphore::Get() : The semaphore was not properly initialised");
    // A unit that is there at once is taken without touching the handle's reference count.
    try {
        std::lock_guard<std::mutex> guard(current->mutex);
        if (current->count > 0) {
            --current->count;
            return true;
        }
    } catch (const std::system_error&) {
        throw MySemaphoreError("Get", "MySemaphore::Get() : An error occurred when taking the semaphore ");
    }
    // A local handle keeps the state alive while this thread waits, even if this object's
    // handle is closed meanwhile.
    const std::shared_ptr<State> state = m_state;
    try {
        std::unique_lock<std::mutex> guard(state->mutex);
        const auto hasUnit = [&state] { return state->count > 0; };
        if (timeoutMilliseconds == 0) {
            state->available.wait(guard, hasUnit);
        } else if (!state->available.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                                               hasUnit)) {
            return false;
        }
        --state->count;
        return true;
    } catch (const std::system_error&) {
        throw MySemaphoreError("Get", "MySemaphore::Get() : An error occurred when taking the semaphore ");
    }
}

bool MySemaphore::TryGet()
{
    State* const state = m_state.get();
    if (state == nullptr)
        throw MySemaphoreError("TryGet", "MySemaphore::TryGet() : The semaphore was not properly initialised");
    try {
        std::lock_guard<std::mutex> guard(state->mutex);
        if (state->count == 0)
            return false;
        --state->count;
        return true;
    } catch (const std::system_error&) {
        throw MySemaphoreError("TryGet", "MySemaphore::TryGet() : An error occurred when taking the semaphore ");
    }
}

void MySemaphore::Release()
{
    State* const state = m_state.get();
    if (state == nullptr)
        throw MySemaphoreError("Release", "MySemaphore::Release() : The semaphore was not properly initialised");
    bool refused = false;
    try {
        // Signalled before the state guard is given back: once it is, a thread that takes the
        // unit may close the last handle, and the state must not be touched any more.
        std::lock_guard<std::mutex> guard(state->mutex);
        if (state->count >= MAXIMUM_COUNT) {
            refused = true;
        } else {
            ++state->count;
            state->available.notify_one();
        }
    } catch (const std::system_error&) {
        refused = true;
    }
    if (refused)
        throw MySemaphoreError("Release", "MySemaphore::Release() : An error occurred when releasing the semaphore ");
}
