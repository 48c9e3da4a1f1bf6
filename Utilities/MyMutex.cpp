#include "Utilities/MyMutex.h"

#include <exception>

#include <unistd.h>

namespace {

// Holds a taken semaphore until the scope ends, whichever way it ends.
class HeldSemaphore {
public:
    explicit HeldSemaphore(MySemaphore& semaphore) : m_semaphore(semaphore)
    {
        m_semaphore.Get(0);
    }
    ~HeldSemaphore()
    {
        try {
            m_semaphore.Release();
        } catch (...) {
            // A semaphore that was taken can always be given back.
        }
    }
    HeldSemaphore(const HeldSemaphore&) = delete;
    HeldSemaphore& operator=(const HeldSemaphore&) = delete;

private:
    MySemaphore& m_semaphore;
};

}  // namespace

MyMutex::MyMutex() : m_stateGuard(1), m_ownership(1), m_nesting(50)
{
}

int32_t MyMutex::GetCurrentThread()
{
    // A thread's id never changes: ask the kernel once per thread, not on every lock.
    thread_local const int32_t self = static_cast<int32_t>(gettid());
    return self;
}

bool MyMutex::ThreadsAreEqual(int32_t first, int32_t second)
{
    return first == second;
}

void MyMutex::Get(bool allowNesting) const
{
    const int32_t self = GetCurrentThread();
    bool refused = false;
    {
        HeldSemaphore guard(m_stateGuard);
        if (m_nesting.GetSize() != 0 && ThreadsAreEqual(m_owner, self)) {
            if (!m_nesting.GetLast()) {
                refused = true;
            } else {
                m_nesting.AddElement(allowNesting);
                return;
            }
        }
    }
    // Raised only once the state guard is given back.
    if (refused)
        throw RecursiveGet("Get", "MyMutex::Get : a thread that has already the mutex tried to take it again");

    m_ownership.Get(0);
    try {
        HeldSemaphore guard(m_stateGuard);
        m_owner = self;
        m_nesting.AddElement(allowNesting);
    } catch (...) {
        m_ownership.Release();
        throw;
    }
}

void MyMutex::Release() const
{
    const int32_t self = GetCurrentThread();
    {
        HeldSemaphore guard(m_stateGuard);
        if (m_nesting.GetSize() != 0 && ThreadsAreEqual(m_owner, self)) {
            m_nesting.RemoveLast();
            if (m_nesting.GetSize() == 0)
                m_ownership.Release();
            return;
        }
    }
    throw DoesNotOwnMutex("Release", "MyMutex::Release : trying to release a mutex that is not owned by the thread");
}

bool MyMutex::IsInRecursion() const
{
    HeldSemaphore guard(m_stateGuard);
    return m_nesting.GetSize() > 1;
}

MyMutexAutoLock::~MyMutexAutoLock()
{
    try {
        m_mutex.Release();
    } catch (...) {
        std::terminate();
    }
}
