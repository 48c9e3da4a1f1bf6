#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The processes a script's commands left, found by an argument of theirs (a sleep's length that
// no other test uses).
namespace scriptprocesses {

// The processes that have `text` as one of their arguments.
inline std::vector<pid_t> WithArgument(const std::string& text)
{
    std::vector<pid_t> found;
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return found;
    while (const dirent* entry = readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
        std::string argument;
        while (std::getline(in, argument, '\0')) {
            if (argument == text) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    closedir(processes);
    return found;
}

// The arguments of `arguments` that a process still has once `limit` passed (none as soon as
// no process has any); those processes are killed, so that a failure leaves nothing behind.
inline std::vector<std::string> LeftAfter(const std::vector<std::string>& arguments, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> left;
    for (;;) {
        left.clear();
        for (const std::string& argument : arguments)
            if (!WithArgument(argument).empty())
                left.push_back(argument);
        if (left.empty() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const std::string& argument : left)
        for (const pid_t pid : WithArgument(argument))
            kill(pid, SIGKILL);
    return left;
}

}  // namespace scriptprocesses
