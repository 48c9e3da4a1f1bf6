#include "Utilities/Platform/PrivateTemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

bool IsUsableBase(const char* base)
{
    if (base == nullptr || base[0] != '/')
        return false;
    struct stat info;
    return stat(base, &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `folder` (whose parent exists) a private folder of the user; false with `error`.
bool MakePrivate(const std::string& folder, std::string& error)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "Unable to create the temporary directory " + folder + " : " + std::strerror(errno);
        return false;
    }
    // Checked and fixed through a descriptor of the folder itself, so a link swapped in
    // after the check cannot redirect the fix.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "The temporary directory " + folder + " is not a directory : " + std::strerror(errno);
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (!ok)
        error = "Unable to examine the temporary directory " + folder + " : " + std::strerror(errno);
    else if (info.st_uid != geteuid()) {
        error = "The temporary directory " + folder + " belongs to another user";
        ok = false;
    } else if ((info.st_mode & 077) != 0 && fchmod(fd, info.st_mode & 0700) != 0) {
        error = "Unable to make the temporary directory " + folder + " private : " +
                std::strerror(errno);
        ok = false;
    }
    close(fd);
    return ok;
}

}  // namespace

bool GetPrivateTemporaryFolder(const std::string& prefix, std::string& folder, std::string& error)
{
    std::vector<const char*> bases;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (IsUsableBase(value))
            bases.push_back(value);
    }
    bases.push_back("/tmp");

    const std::string leaf = prefix + std::to_string(static_cast<unsigned long>(geteuid()));
    error.clear();
    for (const char* base : bases) {
        std::string candidate(base);
        while (candidate.size() > 1 && candidate.back() == '/')
            candidate.pop_back();
        candidate += (candidate == "/" ? "" : "/") + leaf;
        std::string reason;
        if (MakePrivate(candidate, reason)) {
            folder = candidate;
            return true;
        }
        if (error.empty())
            error = reason;
    }
    return false;
}

int CreatePrivateFile(const std::string& path)
{
    int fd;
    do {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace Platform
