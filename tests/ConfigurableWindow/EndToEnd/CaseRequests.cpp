/*
 * Carries one-line requests and answers over a local stream socket. The server's constructor binds
 * and listens, then starts a thread that takes one connection at a time, reads a line, passes it
 * to the callback and writes back what that returns. Ask() is the client's side and makes a new
 * connection for each request. Both sides share one line reader and writer, so a line feed ends
 * every message and cannot occur inside one.
 */
#include "tests/ConfigurableWindow/EndToEnd/CaseRequests.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace e2e::requests {

namespace {

using Clock = std::chrono::steady_clock;

// A path as long as sun_path is refused too, since the copy below includes the terminating null.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// One line from `peer` (its new line dropped) read by `deadline`; false when the peer closed
// first or the deadline passed.
bool ReadLine(int peer, Clock::time_point deadline, std::string& line)
{
    line.clear();
    for (;;) {
        // Worked out again on each turn, so a signal or a line arriving in pieces cannot stretch
        // the wait. Less than a whole millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd readable{peer, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[512];
        const ssize_t count = ::recv(peer, chunk, sizeof chunk, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        line.append(chunk, static_cast<size_t>(count));
        const size_t end = line.find('\n');
        if (end != std::string::npos) {
            // Whatever came after the line feed is dropped: "ab\ncd" gives "ab".
            line.resize(end);
            return true;
        }
    }
}

bool WriteLine(int peer, const std::string& line)
{
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        // send() may take only part of the text, hence the offset. With MSG_NOSIGNAL a closed peer
        // gives an error return where SIGPIPE could end the process.
        const ssize_t count = ::send(peer, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

Server::Server(std::string path, std::function<std::string(const std::string&)> answer)
    : m_path(std::move(path)), m_answer(std::move(answer))
{
    sockaddr_un address;
    if (!FillAddress(m_path, address)) {
        m_error = "the socket's path is too long: " + m_path;
        return;
    }
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0) {
        m_error = "no socket at " + m_path + ": " + std::strerror(errno);
        return;
    }
    // Started last, once the listener is ready; after the early returns above there is no thread
    // to join.
    m_thread = std::thread(&Server::Serve, this);
}

Server::~Server()
{
    // The flag comes first and the listener is closed only after the join, as Serve() goes on
    // polling it until it sees the flag.
    m_ending = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_path.c_str());
    }
}

void Server::Serve()
{
    while (!m_ending) {
        // Woken often enough to end soon after the destructor asks.
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        std::string request;
        // The callback runs on this thread, so a slow answer holds up the connections queued
        // behind it.
        if (ReadLine(peer, Clock::now() + std::chrono::seconds(5), request))
            WriteLine(peer, m_answer(request));
        ::close(peer);
    }
}

std::string Ask(const std::string& path, const std::string& request, std::chrono::milliseconds limit)
{
    // Counted from before connecting, so connecting and sending use up part of the answer's time.
    const Clock::time_point deadline = Clock::now() + limit;
    sockaddr_un address;
    if (!FillAddress(path, address))
        return "no answer: no socket's path in \"" + path + "\"";
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0)
        return std::string("no answer: ") + std::strerror(errno);
    std::string answer;
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        answer = "no answer: " + path + ": " + std::strerror(errno);
    else if (!WriteLine(peer, request))
        answer = "no answer: the request could not be sent";
    else if (!ReadLine(peer, deadline, answer))
        answer = "no answer within " + std::to_string(limit.count()) + " ms";
    ::close(peer);
    return answer;
}

}  // namespace e2e::requests
