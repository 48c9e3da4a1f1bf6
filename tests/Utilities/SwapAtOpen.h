#pragma once
// A file replaced under its name at a chosen moment of the process's own opens, to show that
// what a check read is what is read after it.
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace testfiles {

// Renames `replacement` over `file` while this process opens the file that `file` names for the
// `at`-th time, before that open returns: that open and those before it get the old file,
// later opens by name the new one. Needs fanotify's permission events (CAP_SYS_ADMIN).
class SwapAtOpen {
public:
    SwapAtOpen(const std::filesystem::path& file, const std::filesystem::path& replacement, int at)
    {
        group = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (group >= 0 && fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
            ::close(group);
            group = -1;
        }
        if (group < 0)
            return;
        watcher = std::thread([this, file, replacement, at] {
            int opens = 0;
            while (!stop) {
                pollfd ready{group, POLLIN, 0};
                if (::poll(&ready, 1, 50) <= 0)
                    continue;
                alignas(fanotify_event_metadata) char events[4096];
                const ssize_t length = ::read(group, events, sizeof events);
                if (length <= 0)
                    continue;
                auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
                for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                    if ((event->mask & FAN_OPEN_PERM) != 0 && event->pid == ::getpid() && ++opens == at)
                        std::filesystem::rename(replacement, file);
                    const fanotify_response allowed{event->fd, FAN_ALLOW};
                    if (::write(group, &allowed, sizeof allowed) < 0)
                        ADD_FAILURE() << "fanotify answer: " << std::strerror(errno);
                    ::close(event->fd);
                }
            }
        });
    }
    SwapAtOpen(const SwapAtOpen&) = delete;
    SwapAtOpen& operator=(const SwapAtOpen&) = delete;
    ~SwapAtOpen()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
        if (group >= 0)
            ::close(group);
    }
    bool Watching() const { return group >= 0; }

private:
    int group = -1;
    std::atomic<bool> stop{false};
    std::thread watcher;
};

}  // namespace testfiles
