#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A TCP relay on 127.0.0.1 (or another loopback address) in front of a server, to fail a connection where a test wants it:
// as a stopped server (every connection closed, new ones closed at once), as a server gone
// silent (nothing answered), right around a COMMIT or another statement, as a slow line
// (answers passed at a given rate, each request delayed). Runs its own thread; the relayed
// bytes are not changed.
class LoopbackProxy {
public:
    // What becomes of the next "COMMIT TRANSACTION" a client sends (the program's COMMIT);
    // every later one passes again. "COMMIT" alone is also met in requests that carry it as
    // data (a record's text searched, written or read).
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
    // Listening at `listenHost` (a loopback IPv4 address) and `listenPort` (0: any free one), as a
    // server would at an address of its own.
    LoopbackProxy(const char* serverHost, uint32_t serverPort, const char* listenHost, uint32_t listenPort);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    uint32_t Port() const { return m_port; }
    void SetDown(bool down) { m_down = down; }
    // Down, once every relayed connection is closed: a statement the caller sends next meets a
    // closed connection, whatever the relay's thread was doing.
    void GoDown();
    void SetCommit(Commit commit) { DropAround(commit, "COMMIT TRANSACTION"); }
    // As SetCommit, for the next request holding `text` rather than "COMMIT TRANSACTION".
    void DropAround(Commit commit, const std::string& text);
    // The request the last SetCommit or DropAround acted on, its bytes outside printable
    // ASCII shown as '.'; empty while none has.
    std::string CutRequest();
    // The server's answers pass at most `bytesPerSecond` (0: as fast as they come).
    void SetRate(uint32_t bytesPerSecond) { m_rate = bytesPerSecond; }
    // Each request waits `delay` before it goes on to the server: a round trip costs it more.
    void SetDelay(std::chrono::milliseconds delay) { m_delayMs = static_cast<int>(delay.count()); }
    // Each chunk read, either way, goes on `latency` after it came, while the relay goes on
    // with everything else: a far line (0: none from then on). A connection made meanwhile
    // costs a round trip more, its handshake's: its first bytes reach the server no sooner
    // than three latencies after it was accepted.
    void SetLatency(std::chrono::milliseconds latency) { m_latencyMs = static_cast<int>(latency.count()); }
    // Each query message a client sends (a statement) reaches the server `hold` later, what
    // follows it on its connection after it, while the relay goes on with everything else (new
    // connections, a cancel request): a statement still on its way. 0: none held from then on.
    void HoldQueries(std::chrono::milliseconds hold) { m_holdMs = static_cast<int>(hold.count()); }
    // While held, a cancel request (a stop a client asks on a connection of its own) stays in
    // the relay, its connection open and unanswered, as a host that takes the connection and
    // never answers; released, the held ones go on to the server, late. Counted either way.
    void HoldCancels(bool hold) { m_holdCancels = hold; }
    uint64_t Cancels() const { return m_cancels; }
    // The requests relayed so far (reads of what clients sent, each a round trip of a client
    // that waits for its answer before sending on).
    uint64_t Requests() const { return m_requests; }
    // Silent, as a host that stopped answering while its connections stay open: what clients
    // send still reaches the server, its answers are held back, and new connections are
    // accepted and never answered. Back to relaying, the held answers pass and the
    // unanswered connections are closed. Returns once the relay's thread works so.
    void SetSilent(bool silent);

private:
    void Run();
    // Whether the request `bytes` holds m_match.
    bool Holds(const char* bytes, size_t count);

    int m_listen = -1;
    uint32_t m_port = 0;
    uint32_t m_serverAddress = 0;
    uint32_t m_serverPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_down{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_commit{0};
    // Guards m_match, the text that the request m_commit acts on holds, and m_cut.
    std::mutex m_matchLock;
    std::string m_match = "COMMIT TRANSACTION";
    std::string m_cut;
    std::atomic<uint32_t> m_rate{0};
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_holdMs{0};
    std::atomic<int> m_latencyMs{0};
    std::atomic<uint64_t> m_requests{0};
    std::atomic<bool> m_holdCancels{false};
    std::atomic<uint64_t> m_cancels{0};
    // Counts the relay loop's rounds, each counted before it looks at m_down.
    std::atomic<uint64_t> m_rounds{0};
    std::thread m_thread;
};
