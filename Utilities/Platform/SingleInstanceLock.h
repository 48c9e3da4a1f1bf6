#pragma once

#include <string>

namespace Platform {

// A lock that at most one process of the user holds for a name at a time: an exclusive flock
// on "<name>.lock" in the user's private temporary folder. The kernel drops it with the
// process however the process ends, so a crash never leaves a stale lock. The lock is taken on
// the file the name gives once the flock is held: a file replaced under the name meanwhile is
// let go and the name opened again. The start-up cleanup of that folder never removes a
// ".lock" file (FolderCleanup.h). The descriptor is close-on-exec: programs the holder starts
// do not hold it. Non-copyable; released when the object is destroyed.
class SingleInstanceLock {
public:
    // Tries once, without waiting. `name` must be a plain file name (no '/', not "." or "..",
    // not empty); anything else, or a folder or file that cannot be made, leaves the lock not
    // held with `Error()` telling why.
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool IsHeld() const { return m_descriptor >= 0; }
    // True when the lock is not held because another process holds it.
    bool HeldElsewhere() const { return m_heldElsewhere; }
    // Why the lock is not held (empty when it is, or when another process holds it).
    const std::string& Error() const { return m_error; }
    // Releases the lock now; nothing when not held.
    void Release();

    // Tests only: `hook` (null: none) is called with the lock file's path after each opening,
    // before the flock.
    static void SetOpenedHook(void (*hook)(const std::string& path));

private:
    int m_descriptor = -1;
    bool m_heldElsewhere = false;
    std::string m_error;
};

}  // namespace Platform
