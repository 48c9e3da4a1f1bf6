#include "Utilities/Platform/ProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Platform {

std::vector<pid_t> ProcessesBelow(pid_t root, bool withEnded)
{
    std::vector<std::pair<pid_t, pid_t>> parents;
    if (DIR* folder = opendir("/proc")) {
        while (const dirent* entry = readdir(folder)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0')
                continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
            const int file = open(path, O_RDONLY | O_CLOEXEC);
            if (file < 0)
                continue;
            char text[1024];
            const ssize_t length = read(file, text, sizeof text - 1);
            close(file);
            if (length <= 0)
                continue;
            text[length] = '\0';
            // "pid (name) state parent ...": the name may hold anything, the last ')' ends it.
            const char* after = std::strrchr(text, ')');
            int parent = 0;
            char state = 0;
            if (after != nullptr && std::sscanf(after + 1, " %c %d", &state, &parent) == 2 &&
                (withEnded || state != 'Z'))
                parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
        }
        closedir(folder);
    }
    std::vector<pid_t> below{root};
    for (bool grown = true; grown;) {
        grown = false;
        for (auto& [pid, parent] : parents) {
            if (pid <= 0)
                continue;
            for (const pid_t known : below) {
                if (parent == known) {
                    below.push_back(pid);
                    pid = 0;
                    grown = true;
                    break;
                }
            }
        }
    }
    below.erase(below.begin());
    return below;
}

}  // namespace Platform
