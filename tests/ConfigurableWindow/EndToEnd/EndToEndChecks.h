#pragma once

#include <memory>
#include <string>

// The parent's own readings between the starts, apart from the program: the run's cache file
// through SQLite, the run's schema through the client library as the run's user. Each gives
// the first value of `sql`'s first row, "<no row>" when it has none, "(null)" for a null, and
// "<error: ...>" when it fails.
namespace e2e::check {

std::string CacheValue(const std::string& sql);
std::string RemoteValue(const std::string& sql);

// Another program's connection to the run's schema as the run's user, kept open: a
// transaction it begins (and the row locks it takes) stays until it ends it. Run gives what
// RemoteValue gives; its failure fails the running test.
class RemoteSession {
public:
    RemoteSession();
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;
    std::string Run(const std::string& sql);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

// The designed tables, fields, value list and relation as stored (the cache, or the schema when
// `remote`); fails the running test for each row that differs.
void DesignedTables(bool remote);
// The same for the README's first steps: one table, its phonetic name and its date.
void ReadmeTables(bool remote);

}  // namespace e2e::check
