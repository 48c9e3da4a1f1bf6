#include "Utilities/Platform/ProcessTree.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace Platform {

namespace {

// The kernel's record of getdents64.
struct DirectoryEntry {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Appends `text` to the path being built at `at` (ending before `end`); answers the new end.
char* Append(char* at, char* end, const char* text) noexcept
{
    while (*text != '\0' && at + 1 < end)
        *at++ = *text++;
    *at = '\0';
    return at;
}

// "/proc/<pid>/<rest>", built without the C library's formatting, which a signal's handler may
// not call.
void ProcPath(char* path, size_t size, pid_t pid, const char* rest) noexcept
{
    char digits[16];
    char* first = digits + sizeof digits - 1;
    *first = '\0';
    unsigned long value = static_cast<unsigned long>(pid);
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char* at = Append(path, path + size, "/proc/");
    at = Append(at, path + size, first);
    at = Append(at, path + size, "/");
    Append(at, path + size, rest);
}

// Reads the whole `path` in pieces, handing each to `take`; false when it cannot be opened.
template <typename Take>
bool ReadPieces(const char* path, Take&& take) noexcept
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char piece[1024];
    for (;;) {
        const ssize_t got = read(file, piece, sizeof piece);
        if (got <= 0)
            break;
        take(piece, static_cast<size_t>(got));
    }
    close(file);
    return true;
}

}  // namespace

int ChildrenOf(pid_t pid, pid_t* children, int capacity) noexcept
{
    char path[96];
    ProcPath(path, sizeof path, pid, "task");
    const int tasks = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return 0;
    int found = 0;
    alignas(8) char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, tasks, entries, sizeof entries);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(entries + at);
            at += entry->length;
            if (entry->name[0] < '0' || entry->name[0] > '9')
                continue;
            char file[160];
            char* end = Append(file, file + sizeof file, path);
            end = Append(end, file + sizeof file, "/");
            end = Append(end, file + sizeof file, entry->name);
            Append(end, file + sizeof file, "/children");
            // Space-separated numbers, one piece of text after another: a number may span two.
            long number = 0;
            bool inNumber = false;
            ReadPieces(file, [&](const char* text, size_t length) {
                for (size_t i = 0; i < length; ++i) {
                    if (text[i] >= '0' && text[i] <= '9') {
                        number = number * 10 + (text[i] - '0');
                        inNumber = true;
                        continue;
                    }
                    if (inNumber) {
                        if (found < capacity)
                            children[found] = static_cast<pid_t>(number);
                        ++found;
                    }
                    number = 0;
                    inNumber = false;
                }
            });
            if (inNumber) {
                if (found < capacity)
                    children[found] = static_cast<pid_t>(number);
                ++found;
            }
        }
    }
    close(tasks);
    return found;
}

namespace {

// The state letter of `pid`; false when it cannot be read.
bool ReadState(pid_t pid, char& state) noexcept
{
    char path[64];
    ProcPath(path, sizeof path, pid, "stat");
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[1024];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0)
        return false;
    text[length] = '\0';
    // "pid (name) state ...": the name may hold anything, the last ')' ends it.
    const char* at = std::strrchr(text, ')');
    if (at == nullptr || at[1] != ' ')
        return false;
    state = at[2];
    return true;
}

}  // namespace

std::vector<pid_t> ProcessesBelow(pid_t root, bool withEnded)
{
    std::vector<pid_t> below{root};
    std::vector<pid_t> children(64);
    for (size_t next = 0; next < below.size(); ++next) {
        int found = 0;
        while ((found = ChildrenOf(below[next], children.data(), static_cast<int>(children.size()))) >
               static_cast<int>(children.size()))
            children.resize(static_cast<size_t>(found) * 2);
        below.insert(below.end(), children.begin(), children.begin() + found);
    }
    below.erase(below.begin());
    if (!withEnded) {
        std::vector<pid_t> running;
        for (const pid_t pid : below) {
            char state = 0;
            if (ReadState(pid, state) && state != 'Z' && state != 'X')
                running.push_back(pid);
        }
        below.swap(running);
    }
    return below;
}

}  // namespace Platform
