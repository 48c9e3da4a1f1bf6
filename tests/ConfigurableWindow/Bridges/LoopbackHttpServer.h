#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace bridgestest {

// One request as received: the request line and header lines (without their ends), the body.
struct Request_t {
    std::string requestLine;
    std::vector<std::string> headers;
    std::string body;
    // The value of the first header of that name (compared without case), empty if absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// One part of a multipart body: its header lines and its data.
struct FormPart_t {
    std::vector<std::string> headers;
    std::string data;
};
// The parts of a multipart/form-data body, by the boundary its Content-Type names; false when
// the body does not have that form.
bool ParseMultipart(const Request_t& request, std::vector<FormPart_t>& parts);

// An HTTP server on 127.0.0.1 and an ephemeral port, plain or TLS, serving one connection at
// a time on its own thread: each request is read whole (Content-Length), recorded, answered
// and the connection closed. The answer is the next scripted one, else 200 with the body "ok".
// Every wait is bounded. Non-copyable.
class LoopbackHttpServer {
public:
    // TLS with the given PEM files when both are non-empty.
    explicit LoopbackHttpServer(const std::string& certificateFile = "", const std::string& keyFile = "");
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" or "https://127.0.0.1:<port><path>".
    std::string Url(const std::string& path = "/form") const;

    // The raw bytes of the next answer (status line, headers, body).
    void ScriptRaw(const std::string& bytes);
    // A status and a body with a correct Content-Length.
    void ScriptReply(int status, const std::string& reason, const std::string& body,
                     const std::string& extraHeaders = "");
    // The next request is read and never answered until the peer closes or the server ends.
    void ScriptSilence();

    std::vector<Request_t> Requests() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;
    // Connections whose handling ended (the peer closed, or the answer was sent).
    size_t ClosedConnections() const;

private:
    void Serve();
    void HandleConnection(int socket);

    int m_listener = -1;
    uint16_t m_port = 0;
    ssl_ctx_st* m_tls = nullptr;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<std::string> m_scripts;  // "" stands for silence
    std::vector<Request_t> m_requests;
    size_t m_closed = 0;
    std::thread m_thread;
};

// A CA and a server certificate it signed for 127.0.0.1, made once per program with the
// openssl command in a folder that lives as long as the program; and a second, unrelated CA.
struct TestCertificates {
    std::string caFile;
    std::string otherCaFile;
    std::string serverCertificate;
    std::string serverKey;
};
const TestCertificates& Certificates();

// A loopback port on which nothing listens (connections are refused).
uint16_t RefusedPort();

}  // namespace bridgestest
