#include "Utilities/Platform/NoReplaceMove.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {
std::atomic<bool> g_refuseNoReplace{false};
}  // namespace

int MoveNoReplace(const std::string& from, const std::string& to)
{
    int result = g_refuseNoReplace ? (errno = EINVAL, -1)
                                   : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RefuseNoReplaceForTests(bool refuse)
{
    g_refuseNoReplace = refuse;
}

bool HeldOpen(const std::string& path)
{
    struct stat wanted;
    if (stat(path.c_str(), &wanted) != 0)
        return false;
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return true;  // cannot tell: held, so that nothing in use is removed
    bool held = false;
    while (!held) {
        const dirent* process = readdir(processes);
        if (process == nullptr)
            break;
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        const std::string folder = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = opendir(folder.c_str());
        if (descriptors == nullptr)
            continue;  // gone, or another user's
        while (const dirent* descriptor = readdir(descriptors)) {
            struct stat open;
            if (descriptor->d_name[0] != '.' && stat((folder + "/" + descriptor->d_name).c_str(), &open) == 0 &&
                open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino) {
                held = true;
                break;
            }
        }
        closedir(descriptors);
    }
    closedir(processes);
    return held;
}

}  // namespace Platform
