#pragma once

#include "Utilities/MySemaphore.h"

// Takes `semaphore` for the length of a scope and gives it back however the scope is left.
// The semaphore has no owner, so the hold gives back only what it took. `semaphore` must
// outlive the hold.
class SemaphoreHold {
public:
    explicit SemaphoreHold(MySemaphore& semaphore) : m_semaphore(semaphore) { m_semaphore.Get(0); }
    ~SemaphoreHold()
    {
        try {
            m_semaphore.Release();
        } catch (...) {
            // Release fails only above the semaphore's count, which a hold never reaches; nothing
            // may leave a destructor.
        }
    }
    SemaphoreHold(const SemaphoreHold&) = delete;
    SemaphoreHold& operator=(const SemaphoreHold&) = delete;

private:
    MySemaphore& m_semaphore;
};
