/*
 * Resolves a host name to numeric addresses on a detached thread and gives the caller a bounded
 * wait for the result. Look starts a lookup or joins the one in m_underWay, waits on its condition
 * variable, and keeps a non-empty answer in m_last. ListsFor then turns such addresses into the
 * paired lists a connection takes. Where two locks are held together, m_lock is taken before the
 * Lookup's own lock, and m_lock is released during the wait.
 */
#include "ConfigurableWindow/src/Database/PostgresqlHostLookup.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

namespace {

bool IsNumeric(const std::string& host)
{
    // Sized for the larger IPv6 form, so it holds either result; the bytes themselves are not
    // used.
    unsigned char probe[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), probe) == 1 || inet_pton(AF_INET6, host.c_str(), probe) == 1;
}

}  // namespace

// Shared by the caller and the lookup's thread, which outlives every caller that stops waiting.
struct PostgresqlHostLookup::Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> addresses;
};

// m_isName is computed from m_host, not from the moved-from parameter, so m_host must stay
// declared first in the class.
PostgresqlHostLookup::PostgresqlHostLookup(std::string host)
    : m_host(std::move(host)),
      m_isName(!m_host.empty() && m_host[0] != '/' && m_host.find(',') == std::string::npos && !IsNumeric(m_host))
{
}

std::shared_ptr<PostgresqlHostLookup> PostgresqlHostLookup::Of(const std::string& host)
{
    // A handful of names per process at most; never freed before the process ends, as the
    // lookup threads may outlive any caller.
    static std::mutex& lock = *new std::mutex;
    static auto& lookups = *new std::map<std::string, std::shared_ptr<PostgresqlHostLookup>>;
    std::lock_guard<std::mutex> held(lock);
    // A new name gets a null slot here, filled below under the same lock, so concurrent callers
    // share one object.
    std::shared_ptr<PostgresqlHostLookup>& lookup = lookups[host];
    if (!lookup)
        lookup = std::make_shared<PostgresqlHostLookup>(host);
    return lookup;
}

std::chrono::milliseconds PostgresqlHostLookup::ResolverWait()
{
    // The C library's defaults when its configuration cannot be read: one server, 5 s, 2 tries.
    int servers = 1;
    int timeout = RES_TIMEOUT;
    int attempts = 2;
    struct __res_state state {};
    if (res_ninit(&state) == 0) {
        // The floors of 1 keep a zero setting from making the whole wait zero.
        servers = std::max(state.nscount, 1);
        timeout = std::max(state.retrans, 1);
        attempts = std::max(state.retry, 1);
    }
    res_nclose(&state);
    // For example, 2 servers, 5 s and 2 attempts give 1000 * 2 * 5 * 2 = 20000 ms.
    return std::chrono::milliseconds(int64_t{1000} * servers * timeout * attempts);
}

PostgresqlHostLookup::Lists PostgresqlHostLookup::ListsFor(const std::vector<std::string>& addresses) const
{
    Lists lists;
    if (addresses.empty())
        lists.hosts = m_host;
    for (const std::string& address : addresses) {
        const char* separator = lists.addresses.empty() ? "" : ",";
        lists.addresses += separator + address;
        lists.hosts += separator + m_host;
    }
    return lists;
}

std::vector<std::string> PostgresqlHostLookup::Last() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_last;
}

PostgresqlHostLookup::Found PostgresqlHostLookup::Look(const std::function<bool()>& ended)
{
    if (!m_isName)
        return {true, {}};
    // Read before the wait starts, in the caller's view of the resolver's files.
    const auto deadline = std::chrono::steady_clock::now() + ResolverWait();
    std::shared_ptr<Lookup> lookup;
    {
        std::lock_guard<std::mutex> held(m_lock);
        if (m_underWay) {
            std::lock_guard<std::mutex> answer(m_underWay->lock);
            // An answer that came after its caller stopped waiting: as fresh as a new one.
            if (m_underWay->finished && !m_underWay->addresses.empty()) {
                m_last = m_underWay->addresses;
                m_underWay.reset();
                return {true, m_last};
            }
            // Finished without an address: dropped, so that a new lookup starts below. An
            // unfinished one is joined instead.
            if (m_underWay->finished)
                m_underWay.reset();
        }
        if (!m_underWay) {
            auto started = std::make_shared<Lookup>();
            try {
                // Captures the shared Lookup and a copy of the name, not `this`, so the thread
                // doesn't depend on this object's lifetime.
                std::thread([started, host = m_host] {
                    addrinfo hints{};
                    // One socket type, otherwise each address would be listed once per type.
                    hints.ai_socktype = SOCK_STREAM;
                    addrinfo* found = nullptr;
                    std::vector<std::string> addresses;
                    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
                        for (const addrinfo* entry = found; entry != nullptr && addresses.size() < 4;
                             entry = entry->ai_next) {
                            char text[NI_MAXHOST];
                            if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                                            NI_NUMERICHOST) == 0 &&
                                std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                                addresses.emplace_back(text);
                        }
                        freeaddrinfo(found);
                    }
                    // Locked only after the name service has answered; a waiter that sees
                    // `finished` also sees the addresses.
                    std::lock_guard<std::mutex> done(started->lock);
                    started->addresses = std::move(addresses);
                    started->finished = true;
                    started->done.notify_all();
                }).detach();
            } catch (const std::system_error&) {
                // m_underWay is still null, so the next call tries again. m_last is read directly
                // because Last() would lock m_lock a second time.
                return {false, m_last};
            }
            m_underWay = started;
        }
        lookup = m_underWay;
    }
    {
        std::unique_lock<std::mutex> held(lookup->lock);
        while (!lookup->finished && std::chrono::steady_clock::now() < deadline) {
            // Sleeps in slices of at most 50 ms so that `ended` is polled. It is called with the
            // Lookup's lock held, so it must not call back into this object.
            lookup->done.wait_until(held, std::min(deadline, std::chrono::steady_clock::now() +
                                                                 std::chrono::milliseconds(50)));
            if (!lookup->finished && ended && ended())
                break;
        }
        if (!lookup->finished) {
            // Left under way: its answer is the next call's.
            held.unlock();
            // The Lookup's lock is released first because Last() takes m_lock, which comes first
            // in the lock order.
            return {false, Last()};
        }
    }
    std::lock_guard<std::mutex> held(m_lock);
    // Another caller of the same lookup may have cleared it already and a newer one begun; that
    // one must stay.
    if (m_underWay == lookup)
        m_underWay.reset();
    std::lock_guard<std::mutex> answer(lookup->lock);
    if (!lookup->addresses.empty())
        m_last = lookup->addresses;
    return {true, m_last};
}
