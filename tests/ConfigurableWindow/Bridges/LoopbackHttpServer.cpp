/*
 * Runs a small HTTP or HTTPS server on the loopback interface for tests of client code. One
 * background thread takes connections one at a time, reads a single request from each, records it,
 * and sends the next queued script or a default 200 reply before closing. Tests queue scripts and
 * look at the recorded requests from their own thread; one mutex guards the queue, the requests
 * and the count of closed connections, and a condition variable announces changes. A script has to
 * be queued before its request has been read, or the request gets the default reply. Helpers
 * beside the server take multipart bodies apart, make throwaway certificates and find a port that
 * refuses connections.
 */
#include "tests/ConfigurableWindow/Bridges/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/Utilities/SystemTestSupport.h"

namespace bridgestest {

namespace {

// Limits the silence within one Read, not the time for a whole request: each call starts counting
// again.
constexpr int kWaitMs = 10000;
constexpr size_t kMaxRequest = 16 * 1024 * 1024;

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Strips spaces and tabs: " a b\t" has its first other character at 1 and its last at 3, giving "a
// b". A blank text returns early, as there is no such position to cut at.
std::string Trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// A connection, plain or TLS, whose reads wait at most kWaitMs and notice the server ending.
class Connection {
public:
    // Takes over the socket, which the destructor closes even after a failed handshake. A null
    // context means plain HTTP. The stop flag is held by reference and must outlive the
    // connection.
    Connection(int socket, ssl_ctx_st* tls, const std::atomic<bool>& stopping) : m_socket(socket), m_stopping(stopping) {
        if (tls != nullptr) {
            m_ssl = SSL_new(tls);
            SSL_set_fd(m_ssl, socket);
            if (SSL_accept(m_ssl) != 1)
                m_failed = true;
        }
    }
    ~Connection() {
        if (m_ssl != nullptr) {
            // Without a finished handshake there is no TLS session to take leave of.
            if (!m_failed)
                SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        ::close(m_socket);
    }
    bool Failed() const { return m_failed; }

    // Some bytes, or false at the end, on an error or when the server ends.
    bool Read(std::string& into) {
        char chunk[16384];
        // Waits in steps of 50 ms, so 200 empty polls make up the limit and a stopping server is
        // noticed within about one step.
        for (int waited = 0; waited < kWaitMs && !m_stopping.load();) {
            // Bytes OpenSSL has already decrypted no longer make the socket readable, so polling
            // for them would wait in vain.
            if (m_ssl == nullptr || SSL_pending(m_ssl) == 0) {
                pollfd descriptor{m_socket, POLLIN, 0};
                if (::poll(&descriptor, 1, 50) == 0) {
                    waited += 50;
                    continue;
                }
            }
            const int n = m_ssl != nullptr ? SSL_read(m_ssl, chunk, sizeof chunk)
                                           : static_cast<int>(::recv(m_socket, chunk, sizeof chunk, 0));
            // Covers an orderly close as well as an error; callers treat both as the end.
            if (n <= 0)
                return false;
            into.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    }
    void Write(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Either call may take just part of the bytes, hence the loop. MSG_NOSIGNAL keeps a
            // peer that has already closed from ending the test program with SIGPIPE.
            const int n = m_ssl != nullptr ? SSL_write(m_ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                                           : static_cast<int>(::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

private:
    int m_socket;
    const std::atomic<bool>& m_stopping;
    SSL* m_ssl = nullptr;
    bool m_failed = false;
};

}  // namespace

// The first matching line wins, and the name ends at its first colon, so "X: a:b" gives "a:b". An
// absent header and an empty one both give ""; HasHeader tells them apart.
std::string Request_t::Header(const std::string& name) const {
    for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsNoCase(line.substr(0, colon), name))
            return Trim(line.substr(colon + 1));
    }
    return "";
}

bool Request_t::HasHeader(const std::string& name) const {
    for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsNoCase(line.substr(0, colon), name))
            return true;
    }
    return false;
}

// Accepts one strict form of body, so a client's framing is checked along with its content. After
// a false return, parts holds whatever was taken apart before the fault.
bool ParseMultipart(const Request_t& request, std::vector<FormPart_t>& parts) {
    parts.clear();
    const std::string type = request.Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    if (type.compare(0, prefix.size(), prefix) != 0)
        return false;
    // Everything after "boundary=" is taken literally, so quotes or further parameters would count
    // as part of the boundary.
    const std::string delimiter = "--" + type.substr(prefix.size());
    const std::string& body = request.body;
    if (body.compare(0, delimiter.size(), delimiter) != 0)
        return false;
    // At the top of each round, position stands just behind a delimiter. Two dashes there mean the
    // end, and a line break means another part.
    size_t position = delimiter.size();
    for (;;) {
        // After the closing dashes exactly one line break must follow and nothing else.
        if (body.compare(position, 2, "--") == 0)
            return body.compare(position + 2, std::string::npos, "\r\n") == 0;
        if (body.compare(position, 2, "\r\n") != 0)
            return false;
        position += 2;
        const size_t headersEnd = body.find("\r\n\r\n", position);
        const size_t next = body.find("\r\n" + delimiter, position);
        // A blank line found behind the next delimiter belongs to a later part, so this part has
        // no end to its headers.
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next)
            return false;
        FormPart_t part;
        for (size_t line = position; line < headersEnd;) {
            const size_t end = body.find("\r\n", line);
            part.headers.push_back(body.substr(line, std::min(end, headersEnd) - line));
            line = std::min(end, headersEnd) + 2;
        }
        // Skips the four bytes of the blank line and stops before the line break that belongs to
        // the delimiter: with headersEnd 40 and next 50, the data is the 6 bytes from 44.
        part.data = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(part);
        position = next + 2 + delimiter.size();
    }
}

LoopbackHttpServer::LoopbackHttpServer(const std::string& certificateFile, const std::string& keyFile) {
    // TLS needs both files; with either name empty the server speaks plain HTTP.
    if (!certificateFile.empty() && !keyFile.empty()) {
        m_tls = SSL_CTX_new(TLS_server_method());
        if (m_tls == nullptr || SSL_CTX_use_certificate_chain_file(m_tls, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test server: cannot load the certificate");
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the system picks a free one at the bind and getsockname reads it
    // back. The order matters, and the first failure skips the remaining calls.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test server: cannot listen");
    m_port = ntohs(address.sin_port);
    // Started last, since the thread uses the listener and the TLS context right away.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Serve and any Read in progress poll this flag. The join has to come before the listener and
    // the context go, because the thread still uses both.
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
    if (m_tls != nullptr)
        SSL_CTX_free(m_tls);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return std::string(m_tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

// Scripts are used first in, first out, one for each complete request.
void LoopbackHttpServer::ScriptRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.push_back(bytes);
}

// Each line in extraHeaders must bring its own line break, as in "X-A: 1\r\n", because the next
// header follows directly.
void LoopbackHttpServer::ScriptReply(int status, const std::string& reason, const std::string& body,
                                     const std::string& extraHeaders) {
    ScriptRaw("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/html\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body);
}

// An empty script is the sign for silence, so ScriptRaw("") does the same.
void LoopbackHttpServer::ScriptSilence() { ScriptRaw(""); }

// Returns a copy made under the lock, so the caller can go through it while the server records
// more.
std::vector<Request_t> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Counts from the server's start, not from this call, so it returns at once when enough requests
// are already there. False means the limit ran out first.
bool LoopbackHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

size_t LoopbackHttpServer::ClosedConnections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

// While one connection is being handled, the next waits in the listen queue; a silent script
// therefore holds up those behind it.
void LoopbackHttpServer::Serve() {
    while (!m_stopping.load()) {
        pollfd descriptor{m_listener, POLLIN, 0};
        if (::poll(&descriptor, 1, 50) <= 0)
            continue;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // The socket is closed by the time this returns, so the count below covers finished
        // connections, including those that failed the handshake or broke off before a full
        // request.
        HandleConnection(socket);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_closed;
        m_changed.notify_all();
    }
}

void LoopbackHttpServer::HandleConnection(int socket) {
    Connection connection(socket, m_tls, m_stopping);
    if (connection.Failed())
        return;
    std::string bytes;
    size_t headerEnd;
    // Bytes read past the blank line are the start of the body and stay in the buffer for the step
    // below.
    while ((headerEnd = bytes.find("\r\n\r\n")) == std::string::npos)
        if (bytes.size() > kMaxRequest || !connection.Read(bytes))
            return;
    Request_t request;
    for (size_t line = 0; line < headerEnd;) {
        const size_t end = std::min(bytes.find("\r\n", line), headerEnd);
        (line == 0 ? request.requestLine : request.headers.emplace_back()) = bytes.substr(line, end - line);
        line = end + 2;
    }
    // A missing header gives "", which converts to 0, so the body is then empty.
    const size_t length = static_cast<size_t>(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
    while (bytes.size() < headerEnd + 4 + length && length <= kMaxRequest)
        if (!connection.Read(bytes))
            return;
    request.body = bytes.substr(headerEnd + 4, length);
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    {
        // The request is recorded and its script taken under one lock, before anything is sent. A
        // client that has its reply can thus rely on Requests holding its request.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        if (!m_scripts.empty()) {
            answer = m_scripts.front();
            m_scripts.pop_front();
        }
        m_changed.notify_all();
    }
    if (answer.empty()) {
        // Silence: wait for the peer to give up or the server to end.
        std::string ignored;
        // A read also fails after the idle limit, so a peer that stays connected without sending
        // is let go then.
        while (connection.Read(ignored)) {
        }
        return;
    }
    connection.Write(answer);
}

const TestCertificates& Certificates() {
    // Made at the first call and shared from then on. If a command fails, the exception leaves the
    // static unset and the next call tries again.
    static const TestCertificates certificates = [] {
        // Lives as long as the program; the files are small.
        static testsupport::TemporaryFolder folder;
        const std::string d = folder.Path();
        using testsupport::Quoted;
        const std::string config = d + "/server.ext";
        testsupport::WriteBytes(config, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        // Order counts: the last command signs the server's request with the first authority, so
        // key, certificate and request must exist by then. The other authority signs nothing here,
        // so a client trusting that one alone has no reason to accept the server. -nodes leaves
        // the keys without a passphrase, which nobody could type in.
        const std::vector<std::string> commands = {
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Bridges-Test-CA -keyout " + Quoted(d + "/ca.key") +
                " -out " + Quoted(d + "/ca.pem"),
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Other-CA -keyout " + Quoted(d + "/other.key") +
                " -out " + Quoted(d + "/other.pem"),
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout " + Quoted(d + "/server.key") + " -out " +
                Quoted(d + "/server.csr"),
            "openssl x509 -req -days 2 -in " + Quoted(d + "/server.csr") + " -CA " + Quoted(d + "/ca.pem") + " -CAkey " +
                Quoted(d + "/ca.key") + " -CAcreateserial -extfile " + Quoted(config) + " -out " + Quoted(d + "/server.pem"),
        };
        for (const std::string& command : commands) {
            std::string output;
            if (testsupport::RunTool(command, &output) != 0)
                throw std::runtime_error(command + ": " + output);
        }
        return TestCertificates{d + "/ca.pem", d + "/other.pem", d + "/server.pem", d + "/server.key"};
    }();
    return certificates;
}

// The system picks a free port, and the probe is closed without having listened. Connections to it
// are refused as long as no other program takes the port in the meantime.
uint16_t RefusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace bridgestest
