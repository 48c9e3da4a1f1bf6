/*
 * Moves an exact number of bytes over a stream socket, giving up on a deadline, an error, a closed
 * peer or a halted one. Send and Receive hand Transfer a non-blocking step; Transfer alternates
 * Ready, which does the waiting, with that step until the count is reached. The deadline overloads
 * wrap their deadline in a Silence_t and take the same path.
 */
#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace picturereader {
namespace {

// Waits for `events` on `socket` until the silence's deadline, or until `halted` says the other
// end cannot answer.
bool Ready(int socket, short events, Silence_t& silence, bool& late, const Halted_t& halted)
{
    for (;;) {
        int64_t left = silence.deadline < 0 ? -1 : silence.deadline - Now();
        if (silence.deadline >= 0 && left <= 0) {
            late = true;
            return false;
        }
        const bool watched = silence.window >= 0 && silence.working;
        // Caps the sleep so both callbacks get asked: 10000 ms left polls for 100, 40 ms left
        // stays 40, and no deadline (-1) becomes 100.
        if ((halted || watched) && (left < 0 || left > HALT_CHECK_MILLISECONDS))
            left = HALT_CHECK_MILLISECONDS;
        struct pollfd watch = {socket, events, 0};
        const int result = ::poll(&watch, 1, static_cast<int>(left));
        // Also true for a hang-up or socket error, which the step that follows then reports.
        if (result > 0)
            return true;
        if (result < 0 && errno != EINTR)
            return false;
        if (halted && halted())
            return false;
        if (watched && silence.working())
            silence.Restart();
    }
}

// Moves `size` bytes by `step` (the bytes done so far: what it moved, or -1 with errno set).
template <typename Step>
bool Transfer(int socket, short events, size_t size, Silence_t& silence, bool& late, const Halted_t& halted, Step step)
{
    // A `size` of 0 succeeds without waiting, even past the deadline.
    for (size_t done = 0; done < size;) {
        if (!Ready(socket, events, silence, late, halted))
            return false;
        const ssize_t moved = step(done);
        // Readiness may be gone by the time of the call; waiting again without Restart() keeps the
        // deadline running.
        if (moved < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (moved <= 0)
            return false;
        done += static_cast<size_t>(moved);
        silence.Restart();
    }
    return true;
}

// With `window` left at -1, Restart() changes nothing, so the deadline covers the whole transfer,
// not each chunk.
Silence_t Until(int64_t deadline)
{
    Silence_t fixed;
    fixed.deadline = deadline;
    return fixed;
}

}  // namespace

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Send(int socket, const void* data, size_t size, Silence_t& silence, bool& late, const Halted_t& halted)
{
    const auto* bytes = static_cast<const char*>(data);
    // Without MSG_DONTWAIT a full socket buffer could block here, beyond the reach of deadline and
    // `halted`.
    return Transfer(socket, POLLOUT, size, silence, late, halted,
                    [&](size_t done) { return ::send(socket, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT); });
}

bool Receive(int socket, void* data, size_t size, Silence_t& silence, bool& late, const Halted_t& halted)
{
    auto* bytes = static_cast<char*>(data);
    return Transfer(socket, POLLIN, size, silence, late, halted,
                    [&](size_t done) { return ::recv(socket, bytes + done, size - done, MSG_DONTWAIT); });
}

bool Send(int socket, const void* data, size_t size, int64_t deadline, bool& late, const Halted_t& halted)
{
    Silence_t fixed = Until(deadline);
    return Send(socket, data, size, fixed, late, halted);
}

bool Receive(int socket, void* data, size_t size, int64_t deadline, bool& late, const Halted_t& halted)
{
    Silence_t fixed = Until(deadline);
    return Receive(socket, data, size, fixed, late, halted);
}

}  // namespace picturereader
