#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The numeric addresses of the PostgreSQL server's host name, for the engine's connections and
// the server watch's questions. Owns the lookup under way and the last addresses found.
//
// The client library's own lookup is bounded by nothing; this one runs on a thread of its own,
// and its caller waits as long as the resolver itself is configured to wait (its name servers
// times its timeout times its attempts, from the configuration the C library reads, in the
// caller's own view of the files), or until the caller's `ended` holds. A lookup that outlasts
// its caller's wait goes on alone: its answer, once it comes, is what the next call starts
// from. A lookup that ends without an address (no name server answered, the name unknown for
// now) gives the last addresses found, so that a name service gone for a while does not keep a
// server that answers out of reach.
//
// Called by the engine's connecting thread (with the engine's lock held) and by the server
// watch's thread, at the same time if need be: the state has a lock of its own, never held
// while the name service is asked. Raises nothing.
class PostgresqlHostLookup {
public:
    // `host` as the settings give it.
    explicit PostgresqlHostLookup(std::string host);
    // The process's lookup of `host`, made on the first request: a connection refused for a
    // lookup that outlasted its wait leaves the late answer to the next connection's.
    static std::shared_ptr<PostgresqlHostLookup> Of(const std::string& host);
    PostgresqlHostLookup(const PostgresqlHostLookup&) = delete;
    PostgresqlHostLookup& operator=(const PostgresqlHostLookup&) = delete;

    // Whether the host is a name to look up: not empty, not a socket folder (a leading '/'),
    // not a numeric address and not a list of hosts (left to the client library as given).
    bool IsName() const { return m_isName; }
    const std::string& Host() const { return m_host; }

    struct Found {
        // The lookup ended within the wait, with an address or without.
        bool answered = false;
        // The addresses to go to, in the order the name service gave them, at most four: the
        // ones just found, else the last ones found (none: never found).
        std::vector<std::string> addresses;
    };
    // Looks the name up now (or takes the answer of a lookup that outlasted an earlier wait),
    // as the class says. For a host that is no name: answered, no addresses.
    Found Look(const std::function<bool()>& ended = {});
    // The client library's "host" and "hostaddr" values for `addresses`: the name once for each
    // address (for the server's certificate and the password file); no addresses: the host alone.
    struct Lists {
        std::string hosts;
        std::string addresses;
    };
    Lists ListsFor(const std::vector<std::string>& addresses) const;
    // The last addresses found, without asking anything.
    std::vector<std::string> Last() const;

    // How long the resolver is configured to wait for a name: its servers x timeout x
    // attempts, read now on the calling thread.
    static std::chrono::milliseconds ResolverWait();

private:
    struct Lookup;
    const std::string m_host;
    const bool m_isName;
    mutable std::mutex m_lock;
    // The lookup whose answer has not been taken yet (null: none).
    std::shared_ptr<Lookup> m_underWay;
    std::vector<std::string> m_last;
};
