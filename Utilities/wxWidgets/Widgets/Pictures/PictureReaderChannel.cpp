#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace picturereader {
namespace {

// Waits for `events` on `socket` until `deadline`.
bool Ready(int socket, short events, int64_t deadline, bool& late)
{
    for (;;) {
        const int64_t left = deadline < 0 ? -1 : deadline - Now();
        if (deadline >= 0 && left <= 0) {
            late = true;
            return false;
        }
        struct pollfd watch = {socket, events, 0};
        const int result = ::poll(&watch, 1, static_cast<int>(left));
        if (result > 0)
            return true;
        if (result < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Send(int socket, const void* data, size_t size, int64_t deadline, bool& late)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        if (!Ready(socket, POLLOUT, deadline, late))
            return false;
        const ssize_t sent = ::send(socket, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool Receive(int socket, void* data, size_t size, int64_t deadline, bool& late)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        if (!Ready(socket, POLLIN, deadline, late))
            return false;
        const ssize_t received = ::recv(socket, at, size, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (received <= 0)
            return false;
        at += received;
        size -= static_cast<size_t>(received);
    }
    return true;
}

}  // namespace picturereader
