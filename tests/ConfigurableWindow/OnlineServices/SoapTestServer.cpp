/*
 * Runs an HTTP or HTTPS server on the loopback interface that takes one request per connection,
 * records it, and answers with the next scripted reply or, when none is queued, with the result of
 * the generated SOAP service code. The constructor opens the listeners and starts an accept
 * thread, which gives each connection its own worker thread running Serve. Workers and test code
 * share the script queue, the request list and the closed count under m_mutex, and m_changed wakes
 * the waiting methods. A script must be queued before the call it is meant for. Destruction sets
 * m_stopping, then joins the accept thread and the workers.
 */
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"

#include "ConfigurableWindow/src/OnlineServices/SoapSettings.h"

#include "kyladminH.h"
#include "kylclientH.h"
#include "kylpublicH.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <strings.h>
#include <sstream>
#include <stdexcept>

namespace SoapTest {

namespace {

// Checked before each read, so the buffer can pass this limit by up to one 16 KiB chunk.
constexpr size_t MAX_HEADER_BYTES = 64 * 1024;
constexpr size_t MAX_BODY_BYTES = 64 * 1024 * 1024;
// Applies to each wait for data, not to the whole request; a peer that keeps sending small pieces
// can take longer in total.
constexpr int IO_TIMEOUT_MS = 5000;
constexpr int SILENCE_LIMIT_MS = 10000;

// One accepted connection, plain or TLS; every read waits at most IO_TIMEOUT_MS.
class Connection {
public:
    // Takes over the socket, which the destructor closes. With a null tls the connection stays
    // plain; otherwise the handshake runs here, and Failed() must be checked before any read or
    // write.
    Connection(int socket, ssl_ctx_st* tls) : m_socket(socket)
    {
        if (tls != nullptr) {
            m_ssl = SSL_new(tls);
            SSL_set_fd(m_ssl, socket);
            if (SSL_accept(m_ssl) != 1) {
                SSL_free(m_ssl);
                // Cleared so that the destructor does not shut down and free the session a second
                // time.
                m_ssl = nullptr;
                m_failed = true;
            }
        }
    }
    ~Connection()
    {
        if (m_ssl != nullptr) {
            // Sends the TLS close notice while the socket is still open. SSL_set_fd leaves the
            // descriptor with the caller, so it is closed separately afterwards.
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        ::close(m_socket);
    }
    bool Failed() const { return m_failed; }

    // Some bytes, or 0 at the end of the stream, a time-out or an error.
    size_t Read(char* data, size_t size)
    {
        // OpenSSL may already hold decrypted bytes from an earlier record. The socket does not
        // become readable for those, so polling first could wait out the whole time limit with
        // data at hand.
        if (m_ssl == nullptr || SSL_pending(m_ssl) == 0) {
            pollfd wait{m_socket, POLLIN, 0};
            if (::poll(&wait, 1, IO_TIMEOUT_MS) <= 0)
                return 0;
        }
        if (m_ssl != nullptr) {
            const int got = SSL_read(m_ssl, data, static_cast<int>(size));
            return got > 0 ? static_cast<size_t>(got) : 0;
        }
        const ssize_t got = ::recv(m_socket, data, size, 0);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    void Write(const std::string& bytes)
    {
        size_t done = 0;
        // One send may accept only part of the bytes, so the loop goes on from where it stopped.
        // An error drops the rest silently, since a test client may hang up early.
        while (done < bytes.size()) {
            const size_t left = bytes.size() - done;
            ssize_t sent = m_ssl != nullptr ? SSL_write(m_ssl, bytes.data() + done, static_cast<int>(left))
                                            : ::send(m_socket, bytes.data() + done, left, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            done += static_cast<size_t>(sent);
        }
    }
    // Waits until the peer closes, at most SILENCE_LIMIT_MS, or until `stopping` is set.
    void WaitForPeer(const std::atomic<bool>& stopping)
    {
        char sink[512];
        // Each round counts as 100 ms even if poll returns sooner, so the limit is at most 100
        // rounds. The short steps let a stop request be noticed quickly. Incoming bytes are read
        // and thrown away, because otherwise the close behind them would not be seen.
        for (int waited = 0; waited < SILENCE_LIMIT_MS && !stopping.load(); waited += 100) {
            pollfd wait{m_socket, POLLIN, 0};
            const int ready = ::poll(&wait, 1, 100);
            if (ready < 0)
                return;
            if (ready > 0 && ::recv(m_socket, sink, sizeof(sink), 0) <= 0)
                return;
        }
    }

private:
    int m_socket;
    SSL* m_ssl = nullptr;
    bool m_failed = false;
};

// Gives the value of the first header with this name, ignoring case. "content-length:  12" yields
// "12" for "Content-Length". A missing header and an empty value both give an empty string.
std::string HeaderValue(const std::string& header, const std::string& name)
{
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The length test makes the index of the colon valid, and the colon test rejects longer
        // names that merely begin with this one.
        if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
            line[name.size()] == ':') {
            const size_t start = line.find_first_not_of(' ', name.size() + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

// Reads one HTTP request; false when it is incomplete or too large.
bool ReadRequest(Connection& connection, Request_t& request)
{
    std::string data;
    char chunk[16 * 1024];
    size_t headerEnd = std::string::npos;
    // Searches the whole buffer again after each read, because the four end bytes may be split
    // between two chunks.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > MAX_HEADER_BYTES)
            return false;
        const size_t got = connection.Read(chunk, sizeof(chunk));
        if (got == 0)
            return false;
        data.append(chunk, got);
    }
    // Keeps the line break of the last header line, so the search for "\r\n" below succeeds even
    // without any header fields. "POST /x HTTP/1.1" followed by the blank line gives headerEnd 16
    // and a header of 18 characters.
    const std::string header = data.substr(0, headerEnd + 2);
    std::istringstream requestLine(header.substr(0, header.find("\r\n")));
    requestLine >> request.method >> request.path;
    request.soapAction = HeaderValue(header, "SOAPAction");
    request.contentLength = HeaderValue(header, "Content-Length");
    // Without a Content-Length the body is just what arrived together with the header.
    const size_t length = request.contentLength.empty() ? 0 : std::stoul(request.contentLength);
    if (length > MAX_BODY_BYTES)
        return false;
    // The last header read may already contain the start of the body, so the loop below fetches
    // only what is still lacking.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        const size_t got = connection.Read(chunk, sizeof(chunk));
        if (got == 0)
            return false;
        request.body.append(chunk, got);
    }
    return true;
}

const char* StatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Stands in for the runtime's routine that writes the HTTP response header. It writes nothing and
// reports success, so the runtime goes on to the envelope.
int NoHttpHeader(struct soap*, int, ULONG64)
{
    return SOAP_OK;
}

}  // namespace

// Runs a request through the generated service code in memory, without a socket. The path selects
// the service and its namespace table; an unknown path gives 404 and an empty body. httpStatus is
// set on each return.
std::string AnswerRequest(const std::string& path, const std::string& body, int& httpStatus)
{
    KylSoap::Service_t service;
    int (*serve)(struct soap*) = nullptr;
    if (path == "/soap/client/index.php") {
        service = KylSoap::Service_t::Client;
        serve = kylclient::soap_serve;
    } else if (path == "/soap/public/index.php") {
        service = KylSoap::Service_t::Public;
        serve = kylpublic::soap_serve;
    } else if (path == "/soap/admin/index.php") {
        service = KylSoap::Service_t::Admin;
        serve = kyladmin::soap_serve;
    } else {
        httpStatus = 404;
        return "";
    }
    // A context for each request, so parallel workers share none.
    struct soap* soap = soap_new();
    soap_set_namespaces(soap, KylSoap::GetNamespaceTable(service));
    std::istringstream in(body);
    std::ostringstream out;
    // With both streams set, the runtime reads the envelope from the string and writes its answer
    // to the other one.
    soap->is = &in;
    soap->os = &out;
    // The HTTP framing is the server's own; the binding writes the envelope alone.
    soap->fresponse = NoHttpHeader;
    const int result = serve(soap);
    // Any result other than SOAP_OK is sent as 500, the HTTP status that SOAP uses for faults.
    httpStatus = result == SOAP_OK ? 200 : 500;
    // The order matters: first the C++ objects the context manages, then its remaining data, and
    // the context itself last.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return out.str();
}

SoapTestServer::SoapTestServer(const std::string& certificateFile, const std::string& keyFile)
{
    // A TLS write to a peer that refused the handshake must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    // TLS needs both files; if either name is empty the server speaks plain HTTP.
    if (!certificateFile.empty() && !keyFile.empty()) {
        m_tls = SSL_CTX_new(TLS_server_method());
        if (m_tls == nullptr || SSL_CTX_use_certificate_chain_file(m_tls, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            // The destructor does not run when a constructor throws, so each failure path releases
            // by hand what was acquired so far.
            SSL_CTX_free(m_tls);
            throw std::runtime_error("test server: TLS set-up failed");
        }
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one and getsockname reports which. Servers in
    // parallel test runs therefore do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        SSL_CTX_free(m_tls);
        throw std::runtime_error("test server: cannot listen");
    }
    m_port = ntohs(address.sin_port);
    // "localhost" may resolve to ::1 first: the same port there too, when the system has IPv6.
    m_listener6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address6.sin6_port = htons(m_port);
    const int only6 = 1;
    if (m_listener6 >= 0 && (::setsockopt(m_listener6, IPPROTO_IPV6, IPV6_V6ONLY, &only6, sizeof(only6)) != 0 ||
                             ::bind(m_listener6, reinterpret_cast<sockaddr*>(&address6), sizeof(address6)) != 0 ||
                             ::listen(m_listener6, 64) != 0)) {
        ::close(m_listener6);
        // IPv6 is optional: on any failure the server carries on with the IPv4 listener alone, and
        // -1 marks the other as absent.
        m_listener6 = -1;
    }
    // Started last, because the thread uses the listeners and the TLS context at once.
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

SoapTestServer::~SoapTestServer()
{
    // The accept thread is joined first, since it alone changes m_connections while it runs. The
    // workers follow, and only then can the TLS context they use be released.
    m_stopping = true;
    m_acceptor.join();
    for (Worker_t& connection : m_connections)
        connection.thread.join();
    ::close(m_listener);
    if (m_listener6 >= 0)
        ::close(m_listener6);
    SSL_CTX_free(m_tls);
}

std::string SoapTestServer::Url(const std::string& path) const
{
    return (m_tls != nullptr ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

void SoapTestServer::ScriptRaw(std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Scripts are used in the order they were queued, one per request.
    m_scripts.push_back({false, std::move(bytes)});
}

void SoapTestServer::ScriptTrickle(std::string bytes, size_t piece, std::chrono::milliseconds pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A piece of 0 would make Serve send all the bytes at once.
    m_scripts.push_back({false, std::move(bytes), piece, pause});
}

void SoapTestServer::ScriptReply(int status, const std::string& body)
{
    ScriptRaw("HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
              "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body);
}

void SoapTestServer::ScriptSilence()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.push_back({true, {}});
}

std::vector<Request_t> SoapTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy made under the lock, so the caller can walk through it while workers add
    // requests.
    return m_requests;
}

bool SoapTestServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is a total since construction. The result is true at once if it has been reached
    // already, and false if the time runs out first.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

bool SoapTestServer::WaitForClosedConnections(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Also counts connections that never delivered a request, such as those with a failed
    // handshake.
    return m_changed.wait_for(lock, timeout, [&] { return m_closed >= count; });
}

void SoapTestServer::AcceptLoop()
{
    // Bounded: no test or benchmark opens more connections than this.
    constexpr size_t MAX_CONNECTIONS = 10'000'000;
    while (!m_stopping.load() && m_accepted.load() < MAX_CONNECTIONS) {
        // Joins workers that have finished, so threads do not pile up over many calls. The flag is
        // set as a worker's last step, so the join hardly waits.
        std::erase_if(m_connections, [](Worker_t& connection) {
            if (!connection.done->load())
                return false;
            connection.thread.join();
            return true;
        });
        pollfd wait[2] = {{m_listener, POLLIN, 0}, {m_listener6, POLLIN, 0}};
        // The 50 ms limit lets the loop notice a stop request and collect finished workers even
        // when nobody connects.
        if (::poll(wait, m_listener6 >= 0 ? 2 : 1, 50) <= 0)
            continue;
        // If both listeners are ready, IPv4 goes first; the IPv6 connection stays pending and is
        // found by the next poll.
        const int listener = (wait[0].revents & POLLIN) != 0 ? m_listener : m_listener6;
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++m_accepted;
        // Shared by the worker and its list entry, so the flag stays valid for whichever of them
        // lasts longer.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_connections.push_back({std::thread([this, socket, done] {
                                     Serve(socket);
                                     done->store(true);
                                 }),
                                 done});
    }
}

void SoapTestServer::Serve(int socket)
{
    {
        // Lives in an inner block so that the socket is closed before the connection is counted as
        // closed below.
        Connection connection(socket, m_tls);
        Request_t request;
        if (!connection.Failed() && ReadRequest(connection, request)) {
            std::optional<Script_t> script;
            {
                // Recording the request and taking its script under one lock keeps both in step:
                // with parallel calls, the first recorded request gets the first script.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
                if (!m_scripts.empty()) {
                    script = std::move(m_scripts.front());
                    m_scripts.pop_front();
                }
            }
            // Announced before the answer is written, so WaitForRequests can return while a silent
            // or slow reply is still in progress.
            m_changed.notify_all();
            if (script && script->silence) {
                connection.WaitForPeer(m_stopping);
            } else if (script && script->piece > 0) {
                // Ten bytes with a piece of 4 go out as 4, 4 and 2, with a pause before the second
                // and third. A stop request ends the sequence early.
                for (size_t done = 0; done < script->bytes.size() && !m_stopping.load(); done += script->piece) {
                    if (done > 0)
                        std::this_thread::sleep_for(script->pause);
                    connection.Write(script->bytes.substr(done, script->piece));
                }
            } else if (script) {
                connection.Write(script->bytes);
            } else {
                int status = 200;
                const std::string answer = AnswerRequest(request.path, request.body, status);
                connection.Write("HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                                 "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                 std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
            }
        }
    }
    {
        // Reached after failed handshakes and incomplete requests too, so a waiting test is not
        // left hanging by them.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_closed;
    }
    m_changed.notify_all();
}

}  // namespace SoapTest
