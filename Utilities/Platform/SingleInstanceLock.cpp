/*
 * Takes an exclusive flock on a file per name and keeps it for as long as the descriptor stays
 * open. The constructor checks the name, finds the folder, then repeats open, flock and compare
 * until the locked file is the one the path names. Only then is m_descriptor set, so every earlier
 * return leaves the lock not held.
 */
#include "Utilities/Platform/SingleInstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Utilities/Platform/PrivateTemporaryFolder.h"

namespace Platform {

namespace {
void (*g_openedHook)(const std::string& path) = nullptr;
}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name)
{
    // An embedded NUL would cut the path short at c_str(), losing the ".lock" ending.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        m_error = "Invalid instance name";
        return;
    }
    std::string folder;
    if (!GetPrivateTemporaryFolder("Tulvo-", folder, m_error))
        return;
    const std::string path = folder + "/" + name + ".lock";
    // The name may be replaced between the opening and the flock (by an older program's
    // cleanup, or by hand): the lock counts only on the file the name still gives.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            m_error = "Unable to open " + path + " : " + std::strerror(errno);
            return;
        }
        if (g_openedHook != nullptr)
            g_openedHook(path);
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            close(descriptor);
            if (error == EWOULDBLOCK)
                m_heldElsewhere = true;
            else
                m_error = "Unable to lock " + path + " : " + std::strerror(error);
            return;
        }
        struct stat locked, named;
        // Device and inode together identify a file. If the name now gives another inode, or none,
        // a second process could lock the new file while this one held the old.
        if (fstat(descriptor, &locked) == 0 && lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            m_descriptor = descriptor;
            return;
        }
        close(descriptor);
        if (attempt == kAttempts) {
            m_error = "Unable to lock " + path + " : the file keeps being replaced";
            return;
        }
    }
}

void SingleInstanceLock::SetOpenedHook(void (*hook)(const std::string& path))
{
    g_openedHook = hook;
}

SingleInstanceLock::~SingleInstanceLock()
{
    Release();
}

void SingleInstanceLock::Release()
{
    if (m_descriptor < 0)
        return;
    // Closing drops the flock; the file itself stays. The -1 makes a later Release, the
    // destructor's included, do nothing.
    close(m_descriptor);
    m_descriptor = -1;
}

}  // namespace Platform
