#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// A counter shared by every process of the user that opens the same name in the same
// folder; it stands in for a system-wide named semaphore whose count is never waited on.
//
// Two files in `folder` carry it, both hidden (their names start with '.'):
//  - "." name ".lock": every holder keeps a shared flock on it while the object lives. A
//    process that obtains an exclusive lock on it at opening is the only holder, so no other
//    process of the program runs. The kernel drops the lock with the process, however the
//    process ends, so a crash never leaves a stale holder (as a POSIX named semaphore would).
//  - "." name ".count": the count as decimal text, read and rewritten under an exclusive
//    flock on that file. The same lock serialises openings, so the first holder's set-up
//    (see the constructor) is over before any other process opens or increases the counter.
//
// Both descriptors are close-on-exec: programs that the process starts do not hold the
// counter. Non-copyable; the lock is released when the object is destroyed.
class NamedCounter {
public:
    static constexpr uint32_t MAXIMUM_COUNT = 2147483647;

    // Opens the counter. When this is the first holder, the count is set to 0 and
    // `firstHolder` (when given) runs before any other process can open or increase the
    // counter; it must not open this counter itself. Failure to open leaves the object
    // closed (`IsOpen` false); nothing is raised.
    NamedCounter(const std::string& folder, const std::string& name,
                 const std::function<void()>& firstHolder = {});
    ~NamedCounter();
    NamedCounter(const NamedCounter&) = delete;
    NamedCounter& operator=(const NamedCounter&) = delete;

    bool IsOpen() const { return m_lockFd >= 0 && m_countFd >= 0; }
    // True when another holder had the counter open at opening (a second handle in this
    // process counts too); the count was then left as it was.
    bool AlreadyExisted() const { return m_alreadyExisted; }
    const std::string& GetFolder() const { return m_folder; }

    // Adds 1 to the count and puts the value it had before into `previous`. False, and the
    // count unchanged, when the counter is closed, at MAXIMUM_COUNT, or its file cannot be
    // read or written.
    bool Increase(uint32_t& previous);

private:
    void Close();

    std::string m_folder;
    int m_lockFd = -1;
    int m_countFd = -1;
    bool m_alreadyExisted = false;
};

}  // namespace Platform
