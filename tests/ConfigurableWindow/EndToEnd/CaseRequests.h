#pragma once

// What a start asks of its case over a local socket, one line in and one line out: work that
// must not run inside the start (a server started there would be one of the start's processes,
// which the start's own end waits for) runs in the case's process instead.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace e2e::requests {

// Answers the requests sent to the socket at `path` on a thread of its own while alive, one
// connection at a time: each one's line (without its new line) goes to `answer`, whose line goes
// back. The line must come within a few seconds of the connection.
class Server {
public:
    Server(std::string path, std::function<std::string(const std::string&)> answer);
    // Stops taking connections, after the one being answered, and removes the socket.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Empty while it listens; else why it does not.
    const std::string& Error() const { return m_error; }

private:
    void Serve();

    std::string m_path;
    std::function<std::string(const std::string&)> m_answer;
    std::string m_error;
    int m_listener = -1;
    std::atomic<bool> m_ending{false};
    std::thread m_thread;
};

// Sends `request` to the server at `path` and waits up to `limit` for its answer: the answer's
// line, else why none came (prefixed so that no answer reads as one).
std::string Ask(const std::string& path, const std::string& request, std::chrono::milliseconds limit);

}  // namespace e2e::requests
