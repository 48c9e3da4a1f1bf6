#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A TCP relay on 127.0.0.1 in front of a server, to fail a connection where a test wants it:
// as a stopped server (every connection closed, new ones closed at once), as a server gone
// silent (nothing answered) or right around a COMMIT. Runs its own thread; the relayed bytes
// are not changed.
class LoopbackProxy {
public:
    // What becomes of the next "COMMIT" a client sends; every later one passes again.
    enum class Commit {
        Pass,
        // The connection drops before the server sees it: nothing is stored.
        DropBeforeServer,
        // The server gets it and answers; the answer is thrown away and the connection drops.
        DropAnswer,
        // As DropAnswer, and the proxy is down from then on, as a server that went away.
        DropAnswerThenDown,
        // As DropAnswer, and the proxy is silent from then on (SetSilent).
        DropAnswerThenSilent,
    };

    LoopbackProxy(const char* serverHost, uint32_t serverPort);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    uint32_t Port() const { return m_port; }
    void SetDown(bool down) { m_down = down; }
    // Down, once every relayed connection is closed: a statement the caller sends next meets a
    // closed connection, whatever the relay's thread was doing.
    void GoDown();
    void SetCommit(Commit commit) { m_commit = static_cast<int>(commit); }
    // Silent, as a host that stopped answering while its connections stay open: what clients
    // send still reaches the server, its answers are held back, and new connections are
    // accepted and never answered. Back to relaying, the held answers pass and the
    // unanswered connections are closed. Returns once the relay's thread works so.
    void SetSilent(bool silent);

private:
    void Run();

    int m_listen = -1;
    uint32_t m_port = 0;
    uint32_t m_serverAddress = 0;
    uint32_t m_serverPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_down{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_commit{0};
    // Counts the relay loop's rounds, each counted before it looks at m_down.
    std::atomic<uint64_t> m_rounds{0};
    std::thread m_thread;
};
