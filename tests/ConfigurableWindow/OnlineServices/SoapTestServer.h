#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace SoapTest {

// One request as the server received it.
struct Request_t {
    std::string method;
    std::string path;
    std::string soapAction;     // the header's value, quotes included
    std::string contentLength;  // the header's value, empty when absent
    std::string body;           // the bytes after the header, as many as Content-Length says
};

// A loopback SOAP server for the tests: 127.0.0.1 and ::1, an ephemeral port, plain or TLS. Each
// connection carries one request and is closed after the answer. By default the answer is
// the normal one, written by the receiving side of the binding that the path names
// ("/soap/client/index.php", "/soap/public/index.php", "/soap/admin/index.php"; any other
// path gets HTTP 404). A scripted answer replaces it for the next connection: raw bytes
// (status line, headers and body as given, then close; none: the answer lost), the same
// bytes a few at a time with pauses (a slow line), or silence (nothing is sent until the peer
// gives up). Connections are served in parallel, each on its own thread; every wait
// is bounded in time and requests and headers in size. Non-copyable.
class SoapTestServer {
public:
    // TLS with the given PEM files when both are non-empty; plain HTTP otherwise.
    explicit SoapTestServer(const std::string& certificateFile = "", const std::string& keyFile = "");
    ~SoapTestServer();
    SoapTestServer(const SoapTestServer&) = delete;
    SoapTestServer& operator=(const SoapTestServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>", or "https://localhost:<port><path>" with TLS.
    std::string Url(const std::string& path) const;

    void ScriptRaw(std::string bytes);
    // `bytes` in pieces of `piece` bytes, `pause` after each but the last.
    void ScriptTrickle(std::string bytes, size_t piece, std::chrono::milliseconds pause);
    // The raw answer for an HTTP status and a text/xml body, with a correct Content-Length.
    void ScriptReply(int status, const std::string& body);
    void ScriptSilence();

    // Every request received so far, in the order their reading ended.
    std::vector<Request_t> Requests() const;
    // Waits until `count` requests were received or `timeout` passed.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    // Connections accepted and connections whose handling ended.
    size_t AcceptedConnections() const { return m_accepted.load(); }
    bool WaitForClosedConnections(size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Script_t {
        bool silence = false;
        std::string bytes;
        size_t piece = 0;  // 0: all at once
        std::chrono::milliseconds pause{0};
    };
    void AcceptLoop();
    void Serve(int socket);

    int m_listener = -1;
    int m_listener6 = -1;  // ::1, same port; -1 without IPv6
    uint16_t m_port = 0;
    ssl_ctx_st* m_tls = nullptr;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_accepted{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Script_t> m_scripts;
    std::vector<Request_t> m_requests;
    size_t m_closed = 0;
    struct Worker_t {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker_t> m_connections;  // the acceptor's own; finished ones are joined as it goes
    std::thread m_acceptor;
};

// The normal answer of a binding to one request envelope: the response envelope, or a SOAP
// fault; `httpStatus` receives 200, 500 for a fault, 404 for an unknown path. Also used by
// the benchmarks.
std::string AnswerRequest(const std::string& path, const std::string& body, int& httpStatus);

}  // namespace SoapTest
