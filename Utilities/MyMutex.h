#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"

// A mutex that knows its owner thread. Each Get says whether the same thread may take the
// mutex again while that Get is held; a further Get by the owner is refused (RecursiveGet)
// unless its latest unreleased Get allowed it. Only the owner can release; the mutex is free
// again after as many Releases as Gets. Get and Release are const, so that const operations
// of a guarded class can lock.
class MyMutex {
public:
    class RecursiveGet : public MyException {
    public:
        RecursiveGet(const MyString& functionName, const MyString& description)
            : MyException("My_Mutex", functionName, description) {}
    };
    class DoesNotOwnMutex : public MyException {
    public:
        DoesNotOwnMutex(const MyString& functionName, const MyString& description)
            : MyException("My_Mutex", functionName, description) {}
    };

    MyMutex();
    // Must not be destroyed while another thread waits in Get.
    ~MyMutex() = default;
    MyMutex(const MyMutex&) = delete;
    MyMutex& operator=(const MyMutex&) = delete;

    // Takes the mutex, waiting while another thread owns it, or takes it once more when the
    // calling thread owns it and its latest unreleased Get allowed nesting; otherwise raises
    // RecursiveGet and nothing changes. `allowNesting`: whether a further Get by this thread
    // is allowed while this one is held.
    void Get(bool allowNesting) const;
    // Gives back the owner's latest Get; raises DoesNotOwnMutex when the calling thread does
    // not own the mutex, and nothing changes.
    void Release() const;
    // True when the owner holds more than one Get.
    bool IsInRecursion() const;

private:
    static int32_t GetCurrentThread();
    static bool ThreadsAreEqual(int32_t first, int32_t second);

    // Guards the fields below for the length of each operation; a waiting Get gives it up
    // while it waits, so a waiting thread never blocks the owner's Release.
    mutable std::mutex m_stateGuard;
    // Signalled when the owner's last Release frees the mutex.
    mutable std::condition_variable m_freed;
    // Meaningful only while the stack is not empty.
    mutable int32_t m_owner = 0;
    // One entry per unreleased Get of the owner: the nesting flag it was given.
    mutable MyArray<bool> m_nesting;
};

// Holds a MyMutex for the length of a scope. An exception from the final Release ends the
// program (a destructor lets none out).
class MyMutexAutoLock {
public:
    MyMutexAutoLock(const MyMutex& mutex, bool allowNesting) : m_mutex(mutex)
    {
        m_mutex.Get(allowNesting);
    }
    ~MyMutexAutoLock();
    MyMutexAutoLock(const MyMutexAutoLock&) = delete;
    MyMutexAutoLock& operator=(const MyMutexAutoLock&) = delete;

private:
    const MyMutex& m_mutex;
};
