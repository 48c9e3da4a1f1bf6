#pragma once

// Temporary folders of the test programs: made under the system's temporary folder (TMPDIR)
// where it can hold them, and removed when the test process that owns them ends, with those
// that its child processes made (a death test's child, a second copy of the program) even when
// such a child ended without cleaning up.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace testfolders {

// What the place of a new folder must allow.
struct Needs {
    // The bytes that the deepest socket bound below the folder adds to the folder's path: a
    // socket's path holds at most 107 bytes, and a library cuts a longer one (GLib's D-Bus
    // server then tries one name, taken, for ever).
    std::size_t socketRoom = 0;
    // Another user reaches it (a server run as another user, a file opened as another user).
    bool otherUsers = false;
};

namespace detail {

constexpr std::size_t kSocketPathLimit = 107;
// The list of the folders of a tree of test processes: the variable names it, the process
// that made it removes them all at its end.
constexpr const char* kListVariable = "KYL_TEST_FOLDER_LIST";

inline bool ReachableByOthers(const std::filesystem::path& folder)
{
    for (std::filesystem::path part = folder;; part = part.parent_path()) {
        struct stat status{};
        if (::stat(part.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
        if (part == part.parent_path())
            return true;
    }
}

struct Owned {
    std::mutex lock;
    pid_t owner = -1;
    std::string list;
};

inline Owned& State()
{
    // Never destroyed: the removal at exit runs after the static destructors of later objects.
    static Owned* const state = new Owned;
    return *state;
}

// Removes every folder the list names, then the list. A folder removed earlier may be there
// again: a helper that outlived that removal (the web view's) made its path anew.
inline void RemoveListed(const std::string& list)
{
    std::ifstream in(list);
    for (std::string path; std::getline(in, path);) {
        struct stat status{};
        if (path.empty() || ::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        std::error_code ignored;
        // Tests may leave read-only folders behind; remove_all never follows links.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ::unlink(list.c_str());
}

inline void RemoveOwned()
{
    Owned& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A process forked from the owner (the GUI test main's child, a death test's) leaves the
    // folders to it: their helpers may still use them.
    if (state.owner == ::getpid())
        RemoveListed(state.list);
}

}  // namespace detail

// The folder to make a temporary folder of `nameLength` bytes in: the system's temporary
// folder, unless it cannot give what `needs` asks; /tmp then.
inline std::filesystem::path Base(std::size_t nameLength, const Needs& needs)
{
    std::error_code error;
    const std::filesystem::path system = std::filesystem::temp_directory_path(error);
    if (error || !system.is_absolute())
        return "/tmp";
    if (needs.socketRoom > 0 &&
        system.native().size() + 1 + nameLength + needs.socketRoom > detail::kSocketPathLimit)
        return "/tmp";
    if (needs.otherUsers && !detail::ReachableByOthers(system))
        return "/tmp";
    return system;
}

// Makes this process the owner of the folders that it and its children make from now on,
// unless a parent test process that still runs already is: they go when it ends (exit, the
// end of main()), never in a process forked from it. Returns false when the list cannot be
// made.
inline bool OwnFolders()
{
    detail::Owned& state = detail::State();
    std::lock_guard<std::mutex> guard(state.lock);
    const char* list = std::getenv(detail::kListVariable);
    if (state.owner == ::getpid() || (list != nullptr && ::access(list, W_OK) == 0))
        return true;
    std::string pattern = (Base(24, {}) / "kyl-test-folders.XXXXXX").string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    state.owner = ::getpid();
    state.list = pattern;
    ::setenv(detail::kListVariable, pattern.c_str(), 1);
    static const bool registered = std::atexit(&detail::RemoveOwned) == 0;
    return registered;
}

// Makes "<Base>/<prefix>.XXXXXX" (mode 0700) and adds it to the owner's list (OwnFolders);
// empty on failure. A caller that removes it earlier may.
inline std::filesystem::path Make(const std::string& prefix, const Needs& needs = {})
{
    if (!OwnFolders())
        return {};
    std::string pattern = (Base(prefix.size() + 7, needs) / (prefix + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    const char* list = std::getenv(detail::kListVariable);
    const int descriptor = list != nullptr ? ::open(list, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    // One write of one line: children of the owner append at the same time.
    const std::string line = pattern + "\n";
    const bool written =
        descriptor >= 0 && ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (descriptor >= 0)
        ::close(descriptor);
    if (!written) {
        ::rmdir(pattern.c_str());
        return {};
    }
    return pattern;
}

}  // namespace testfolders
