#include "Utilities/MyMutex.h"

#include <exception>

#include <unistd.h>

MyMutex::MyMutex() : m_nesting(50)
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
    {
        std::unique_lock<std::mutex> guard(m_stateGuard);
        if (m_nesting.GetSize() != 0 && ThreadsAreEqual(m_owner, self)) {
            if (m_nesting.GetLast()) {
                m_nesting.AddElement(allowNesting);
                return;
            }
        } else {
            // The mutex is free once the stack is empty; the owner field is stale then.
            m_freed.wait(guard, [this] { return m_nesting.GetSize() == 0; });
            m_nesting.AddElement(allowNesting);
            m_owner = self;
            return;
        }
    }
    // Raised only once the state guard is given back.
    throw RecursiveGet("Get", "MyMutex::Get : a thread that has already the mutex tried to take it again");
}

void MyMutex::Release() const
{
    const int32_t self = GetCurrentThread();
    {
        std::lock_guard<std::mutex> guard(m_stateGuard);
        if (m_nesting.GetSize() != 0 && ThreadsAreEqual(m_owner, self)) {
            m_nesting.RemoveLast();
            if (m_nesting.GetSize() == 0) {
                m_freed.notify_one();
            }
            return;
        }
    }
    throw DoesNotOwnMutex("Release", "MyMutex::Release : trying to release a mutex that is not owned by the thread");
}

bool MyMutex::IsInRecursion() const
{
    std::lock_guard<std::mutex> guard(m_stateGuard);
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
