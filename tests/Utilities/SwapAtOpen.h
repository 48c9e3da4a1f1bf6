#pragma once
// Something done to a file at a chosen one of the process's own opens of it, before that open
// returns: to show that what a check read is what is read after it, or what a walk does with
// a file that changes under it.
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace testfiles {

// While alive, this process's `at`-th open of the file that `file` names waits until `act` has
// run on the watching thread (which reports a failure with the test's macros, never by
// raising); other opens go on at once. Needs fanotify's permission events (CAP_SYS_ADMIN):
// without them Watching() is false and nothing waits.
class RunAtOpen {
public:
    RunAtOpen(const std::filesystem::path& file, std::function<void()> act, int at = 1) : m_act(std::move(act)), m_at(at)
    {
        m_events = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (m_events < 0 || ::pipe2(m_stop, O_CLOEXEC) != 0 ||
            ::fanotify_mark(m_events, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0)
            return;
        m_watcher = std::thread([this] { Answer(); });
    }
    RunAtOpen(const RunAtOpen&) = delete;
    RunAtOpen& operator=(const RunAtOpen&) = delete;
    ~RunAtOpen()
    {
        if (m_watcher.joinable()) {
            const char stop = 0;
            EXPECT_EQ(::write(m_stop[1], &stop, 1), 1);
            m_watcher.join();
        }
        for (int fd : {m_events, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool Watching() const { return m_watcher.joinable(); }
    // Whether the `at`-th open came.
    bool Ran() const { return m_opens >= m_at; }

private:
    void Answer()
    {
        for (;;) {
            pollfd waits[] = {{m_events, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                ADD_FAILURE() << "fanotify wait: " << std::strerror(errno);
                return;
            }
            if (waits[1].revents != 0)
                return;
            alignas(fanotify_event_metadata) char events[4096];
            const ssize_t length = ::read(m_events, events, sizeof events);
            if (length <= 0)
                continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
            for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if ((event->mask & FAN_OPEN_PERM) != 0 && event->pid == ::getpid() && ++m_opens == m_at)
                    m_act();
                const fanotify_response allowed{event->fd, FAN_ALLOW};
                if (::write(m_events, &allowed, sizeof allowed) != static_cast<ssize_t>(sizeof allowed))
                    ADD_FAILURE() << "fanotify answer: " << std::strerror(errno);
                if (event->fd >= 0)
                    ::close(event->fd);
            }
        }
    }

    std::function<void()> m_act;
    int m_at;
    int m_events = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<int> m_opens{0};
    std::thread m_watcher;
};

// Renames `replacement` over `file` at this process's `at`-th open of it: that open and those
// before it get the old file, later opens by name the new one.
class SwapAtOpen : public RunAtOpen {
public:
    SwapAtOpen(const std::filesystem::path& file, const std::filesystem::path& replacement, int at)
        : RunAtOpen(file, [file, replacement] {
              std::error_code failed;
              std::filesystem::rename(replacement, file, failed);
              if (failed)
                  ADD_FAILURE() << "rename over " << file << ": " << failed.message();
          }, at)
    {
    }
};

}  // namespace testfiles
