/*
 * Relays TCP connections between a test's clients and a server, and can cut, silence, delay or
 * throttle them on demand. A single thread runs the poll loop in Run, which keeps the links and
 * the queues of waiting bytes as its locals; the methods called from tests only set members that
 * the loop looks at as it goes round. The text to look for and the request that was cut are
 * strings shared by both sides, so m_matchLock guards them. GoDown and SetSilent return only when
 * the loop has taken up the change, which they tell from its count of rounds, so the loop's own
 * thread must not call them.
 */
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Repeats send until all bytes are taken, as one call may accept only a part. After false, some of
// them may already have gone out. MSG_NOSIGNAL turns a peer that has closed into an error return;
// otherwise SIGPIPE would end the test process.
bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count != 0) {
        const ssize_t written = send(fd, bytes, count, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}


}  // namespace

// Port 0 lets the system choose a free port, which the other constructor then reads back into
// m_port.
LoopbackProxy::LoopbackProxy(const char* serverHost, uint32_t serverPort)
    : LoopbackProxy(serverHost, serverPort, "127.0.0.1", 0)
{
}

LoopbackProxy::LoopbackProxy(const char* serverHost, uint32_t serverPort, const char* listenHost, uint32_t listenPort)
    : m_serverPort(serverPort)
{
    if (inet_pton(AF_INET, serverHost, &m_serverAddress) != 1)
        throw std::runtime_error("the proxy needs the server's IPv4 address");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(listenPort));
    if (inet_pton(AF_INET, listenHost, &address.sin_addr) != 1)
        throw std::runtime_error("the proxy listens at an IPv4 address");
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    // A given port is bound again while the last run's connections linger in TIME_WAIT.
    const int reuse = 1;
    if (m_listen >= 0 && listenPort != 0)
        (void)setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    // The calls run in this order and stop at the first failure. getsockname overwrites address,
    // so the port read from it below is the one really bound, also when 0 was asked for.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 16) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Closed by hand, because the destructor does not run for an object whose constructor
        // throws.
        if (m_listen >= 0)
            close(m_listen);
        throw std::runtime_error("the proxy cannot listen");
    }
    m_port = ntohs(address.sin_port);
    // Started last: the loop needs the listening socket at once, and nothing after this can throw
    // and leave a running thread behind.
    m_thread = std::thread([this] { Run(); });
}

LoopbackProxy::~LoopbackProxy()
{
    // The loop sees the flag when it begins its next round. The listening socket is closed only
    // after the join, since the loop polls it until then.
    m_stop = true;
    m_thread.join();
    close(m_listen);
}

void LoopbackProxy::GoDown()
{
    m_down = true;
    // The round after the next one began after m_down was set: it has closed every link.
    const uint64_t seen = m_rounds;
    // With 7 read, round 7 may already be past its look at m_down. Round 8 is sure to see it, and
    // a count of 9 means that round 8 is over.
    while (m_rounds < seen + 2 && !m_stop)
        std::this_thread::yield();
}

// Arms one cut: the first request that holds the text is treated as commit says, and the loop then
// goes back to Pass. An empty text matches any request.
void LoopbackProxy::DropAround(Commit commit, const std::string& text)
{
    std::lock_guard<std::mutex> held(m_matchLock);
    m_match = text;
    m_cut.clear();
    // Set after the text: the loop looks at m_commit first, so once it finds the cut armed, the
    // new text is in place.
    m_commit = static_cast<int>(commit);
}

// Returns a copy made under the lock. It is empty from DropAround until a request has been cut.
std::string LoopbackProxy::CutRequest()
{
    std::lock_guard<std::mutex> held(m_matchLock);
    return m_cut;
}

// While silent, links stay open and clients' bytes still reach the server, but its answers are not
// read. New clients are accepted and left without a server.
void LoopbackProxy::SetSilent(bool silent)
{
    m_silent = silent;
    // As GoDown: the round after the next one began after the change.
    const uint64_t seen = m_rounds;
    while (m_rounds < seen + 2 && !m_stop)
        std::this_thread::yield();
}

bool LoopbackProxy::Holds(const char* bytes, size_t count)
{
    std::lock_guard<std::mutex> held(m_matchLock);
    // Looks through the bytes of one recv. The string is built with their count, so zero bytes
    // within a message do not end the search.
    return std::string(bytes, count).find(m_match) != std::string::npos;
}

void LoopbackProxy::Run()
{
    // Each link: the client's socket, then the server's.
    std::vector<std::pair<int, int>> links;
    // Clients accepted while silent, never answered.
    std::vector<int> unanswered;
    // What clients sent that waits for its time (HoldQueries), in the order it came.
    struct Held {
        // The client's socket identifies the link in each of the three queues, also in late, where
        // the bytes travel towards the client.
        int client, server;
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<Held> held;
    // What the server answered that waits for its time (SetLatency), in the order it came.
    std::vector<Held> late;
    // Cancel requests kept while HoldCancels is on.
    std::vector<Held> cancels;
    // Over a far line (SetLatency) a connection is made a round trip after it is asked, its
    // handshake's: a client's bytes go on no sooner than a latency after that.
    std::map<int, std::chrono::steady_clock::time_point> madeAt;
    // Closes link i and forgets all that waits for it. The system gives a closed socket's number
    // to a later connection, so entries left here would send old bytes to a stranger. Later links
    // move down one place, so a caller must not go on using its indexes.
    const auto drop = [&](size_t i) {
        const int client = links[i].first;
        held.erase(std::remove_if(held.begin(), held.end(), [&](const Held& h) { return h.client == client; }),
                   held.end());
        late.erase(std::remove_if(late.begin(), late.end(), [&](const Held& h) { return h.client == client; }),
                   late.end());
        cancels.erase(std::remove_if(cancels.begin(), cancels.end(), [&](const Held& h) { return h.client == client; }),
                      cancels.end());
        madeAt.erase(client);
        close(client);
        close(links[i].second);
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
    };
    // While a link has bytes waiting, its later ones must queue as well, even if they need no
    // delay themselves, or they would overtake the first.
    const auto holding = [&](int client) {
        return std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.client == client; });
    };
    const auto answering = [&](int client) {
        return std::any_of(late.begin(), late.end(), [&](const Held& h) { return h.client == client; });
    };
    char buffer[65536];
    // What the rate lets pass of the server's answers, in bytes, refilled as time goes.
    double allowance = 0;
    auto refilled = std::chrono::steady_clock::now();
    while (!m_stop) {
        // Counted before m_down and m_silent are read. GoDown and SetSilent rely on this: a round
        // counted after their change also sees it.
        ++m_rounds;
        const uint32_t rate = m_rate;
        const auto now = std::chrono::steady_clock::now();
        // At most a tenth of a second's worth at once, so that the rate holds over any second.
        allowance = std::min(allowance + rate * std::chrono::duration<double>(now - refilled).count(), rate / 10.0);
        refilled = now;
        // Below one byte the server is not read at all: the room for recv would round down to 0,
        // and its result of 0 would look like a closed connection.
        const bool throttled = rate != 0 && allowance < 1;
        if (m_down)
            while (!links.empty())
                drop(0);
        const bool silent = m_silent;
        if (!silent) {
            // These clients never got a link to the server, so when the silence ends they can only
            // be closed and have to connect again.
            for (const int client : unanswered)
                close(client);
            unanswered.clear();
        }
        if (!m_holdCancels) {
            for (const Held& cancel : cancels)
                (void)WriteAll(cancel.server, cancel.bytes.data(), cancel.bytes.size());
            cancels.clear();
        }
        // Held bytes whose time came go on; a connection's later bytes wait for its earlier ones.
        std::vector<int> waiting;
        // Suppose A waits, B is due and a second piece of A is due too: B goes out, but A's second
        // piece stays behind its first. After an erase h is not advanced, as the next entry has
        // moved into its place.
        for (size_t h = 0; h < held.size();) {
            const bool behind = std::find(waiting.begin(), waiting.end(), held[h].client) != waiting.end();
            if (behind || held[h].due > now) {
                waiting.push_back(held[h].client);
                ++h;
                continue;
            }
            (void)WriteAll(held[h].server, held[h].bytes.data(), held[h].bytes.size());
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(h));
        }
        std::vector<int> behindAnswers;
        for (size_t h = 0; h < late.size();) {
            const bool behind =
                std::find(behindAnswers.begin(), behindAnswers.end(), late[h].client) != behindAnswers.end();
            if (behind || late[h].due > now) {
                behindAnswers.push_back(late[h].client);
                ++h;
                continue;
            }
            (void)WriteAll(late[h].client, late[h].bytes.data(), late[h].bytes.size());
            late.erase(late.begin() + static_cast<std::ptrdiff_t>(h));
        }
        // Entry 0 is the listener; link i has its client at 1 + 2i and its server at 2 + 2i. The
        // reading loop below depends on this layout.
        std::vector<pollfd> watched{{m_listen, POLLIN, 0}};
        for (const auto& link : links) {
            watched.push_back({link.first, POLLIN, 0});
            // Silent: the server's answers stay in its socket.
            watched.push_back({link.second, static_cast<short>(silent || throttled ? 0 : POLLIN), 0});
        }
        // Only sockets wake poll, not flags or due times, so the timeout bounds how late these are
        // noticed: 5 ms while something waits for its time, otherwise 20. Without an event the
        // next round starts at once and looks at them again.
        if (poll(watched.data(), watched.size(), throttled || !held.empty() || !late.empty() ? 5 : 20) <= 0)
            continue;
        if (watched[0].revents != 0) {
            const int client = accept(m_listen, nullptr, nullptr);
            if (client >= 0 && silent) {
                unanswered.push_back(client);
            } else if (client >= 0) {
                // While down there is no server socket, so the client is accepted and closed
                // straight away.
                const int server = m_down ? -1 : socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = m_serverAddress;
                address.sin_port = htons(static_cast<uint16_t>(m_serverPort));
                if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    links.emplace_back(client, server);
                    // With a latency of 50 ms the connection counts as made after 100, and the
                    // client's first bytes go on after 150 at the earliest.
                    if (const int latency = m_latencyMs; latency > 0)
                        madeAt[client] = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * latency);
                } else {
                    if (server >= 0)
                        close(server);
                    close(client);
                }
            }
        }
        // The links polled (not one accepted just now); one that drops ends this round.
        const size_t polled = (watched.size() - 1) / 2;
        for (size_t i = 0; i < polled; ++i) {
            const pollfd& fromClient = watched[1 + 2 * i];
            const pollfd& fromServer = watched[2 + 2 * i];
            // The silence is tested again because poll reports an error or a hang-up even where no
            // event was asked for.
            if (!silent && fromServer.revents != 0) {
                const size_t room = rate == 0 ? sizeof buffer : std::min(sizeof buffer, static_cast<size_t>(allowance));
                const ssize_t count = recv(links[i].second, buffer, room, 0);
                const int latency = m_latencyMs;
                // Answers queue behind earlier ones even if the latency has since been set to 0,
                // so that their order holds.
                if (count > 0 && (latency > 0 || answering(links[i].first))) {
                    late.push_back({links[i].first, links[i].second,
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(latency),
                                    std::string(buffer, static_cast<size_t>(count))});
                } else if (count <= 0 || !WriteAll(links[i].first, buffer, static_cast<size_t>(count))) {
                    // The erase has shifted the links against the entries of watched, so the pass
                    // ends here. What was ready on the others is reported again by the next poll.
                    drop(i);
                    break;
                }
                allowance -= static_cast<double>(count);
            }
            if (fromClient.revents != 0) {
                const ssize_t count = recv(links[i].first, buffer, sizeof buffer, 0);
                if (count <= 0) {
                    drop(i);
                    break;
                }
                // Counts pieces received, not messages: one recv can bring several messages or a
                // part of one.
                ++m_requests;
                // A cancel request: its length (16) and code (80877102), as the protocol has them.
                static const unsigned char kCancelRequest[] = {0, 0, 0, 16, 0x04, 0xD2, 0x16, 0x2E};
                // The length is tested first, since a shorter piece would be compared with bytes
                // left in the buffer by an earlier read.
                if (count >= 16 && std::memcmp(buffer, kCancelRequest, sizeof kCancelRequest) == 0) {
                    ++m_cancels;
                    if (m_holdCancels) {
                        // Kept until HoldCancels is turned off, then sent at the start of a round.
                        // If its client closes before that, drop discards it.
                        cancels.push_back({links[i].first, links[i].second, std::chrono::steady_clock::now(),
                                           std::string(buffer, static_cast<size_t>(count))});
                        continue;
                    }
                }
                // Sleeps on the only thread, so this delay holds up all links, whereas bytes put
                // into held delay only their own.
                if (const int delay = m_delayMs; delay > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                const auto commit = static_cast<Commit>(m_commit.load());
                if (commit != Commit::Pass && Holds(buffer, static_cast<size_t>(count))) {
                    // Disarmed before anything else, so that the same text in a later request,
                    // such as a repeated attempt, passes.
                    m_commit = static_cast<int>(Commit::Pass);
                    {
                        std::string cut(buffer, static_cast<size_t>(count));
                        // Protocol messages contain zero bytes, which would end the logged text
                        // early. Whatever is not printable ASCII becomes a dot.
                        for (char& c : cut)
                            if (c < 32 || c > 126)
                                c = '.';
                        // Logged, so that a case's output shows which request it cut.
                        std::fprintf(stderr, "LoopbackProxy: the request cut: %s\n", cut.c_str());
                        // Held only for this assignment: the wait for the server below can take
                        // seconds, and CutRequest must not be blocked that long.
                        std::lock_guard<std::mutex> held(m_matchLock);
                        m_cut = std::move(cut);
                    }
                    // With DropBeforeServer the server never sees the request. Otherwise it gets
                    // the request and up to 5 seconds to answer, so the client loses the link
                    // after the server has replied.
                    if (commit != Commit::DropBeforeServer && WriteAll(links[i].second, buffer, static_cast<size_t>(count))) {
                        // The server's answer is read and thrown away.
                        pollfd answer{links[i].second, POLLIN, 0};
                        if (poll(&answer, 1, 5000) > 0)
                            (void)recv(links[i].second, buffer, sizeof buffer, 0);
                    }
                    // Sets the flag directly. GoDown would wait here for rounds that only this
                    // thread can make, and would never return.
                    if (commit == Commit::DropAnswerThenDown)
                        m_down = true;
                    if (commit == Commit::DropAnswerThenSilent)
                        m_silent = true;
                    drop(i);
                    break;
                }
                const int hold = m_holdMs;
                const int latency = m_latencyMs;
                // Only a piece that begins with a Q message is held for m_holdMs; others are
                // delayed by the latency or by bytes already waiting on their link.
                const bool query = hold > 0 && buffer[0] == 'Q';
                if (query || latency > 0 || holding(links[i].first)) {
                    // The longer of the two waits counts, not their sum: a hold of 200 ms with a
                    // latency of 50 makes 200.
                    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(query ? hold : 0, latency));
                    if (const auto made = madeAt.find(links[i].first); made != madeAt.end())
                        due = std::max(due, made->second + std::chrono::milliseconds(latency));
                    held.push_back({links[i].first, links[i].second, due, std::string(buffer, static_cast<size_t>(count))});
                    continue;
                }
                if (!WriteAll(links[i].second, buffer, static_cast<size_t>(count))) {
                    drop(i);
                    break;
                }
            }
        }
    }
    // Bytes still queued are not sent any more. The listening socket is left to the destructor,
    // which closes it after the join.
    while (!links.empty())
        drop(0);
    for (const int client : unanswered)
        close(client);
}
