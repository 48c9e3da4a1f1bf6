#include "Utilities/Platform/FolderCleanup.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

constexpr std::string_view kLockSuffix = ".lock";

// Removes the file `name` of the folder open as `dirFd` unless a process holds a flock on it:
// a live lock (another instance's, or this process's own taken before the cleanup ran) must
// keep its name, or the next locker would lock a new file. The test lock is held until the
// name is gone, so nobody locks the file in between.
void RemoveUnlessLocked(int dirFd, const std::string& name)
{
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        return;
    }
    unlinkat(dirFd, name.c_str(), 0);
    if (fd >= 0)
        close(fd);
}

// Empties the folder open as `dirFd` (which this takes over). Everything goes through
// descriptors and *at() calls with AT_SYMLINK_NOFOLLOW / O_NOFOLLOW, so a name replaced by a
// link during the walk is unlinked, not entered.
void EmptyOpenFolder(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return;
    }
    // Names first: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            // A lock file may be open and not yet locked by a start: removing it, or even
            // test-locking it, would let two starts run or refuse one with none running.
            if (!name.ends_with(kLockSuffix))
                RemoveUnlessLocked(dirFd, name);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            unlinkat(dirFd, name.c_str(), 0);
            continue;
        }
        const int child = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        EmptyOpenFolder(child);
        unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
    closedir(dir);
}

}  // namespace

void EmptyFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        EmptyOpenFolder(fd);
}

}  // namespace Platform
