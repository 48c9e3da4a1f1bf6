#pragma once

#include <string>

// The parent's own readings between the starts, apart from the program: the run's cache file
// through SQLite, the run's schema through the client library as the run's user. Each gives
// the first value of `sql`'s first row, "<no row>" when it has none, "(null)" for a null, and
// "<error: ...>" when it fails.
namespace e2e::check {

std::string CacheValue(const std::string& sql);
std::string RemoteValue(const std::string& sql);

// The designed tables, fields, value list and relation as stored (the cache, or the schema when
// `remote`); fails the running test for each row that differs.
void DesignedTables(bool remote);
// The same for the README's first steps: one table, its phonetic name and its date.
void ReadmeTables(bool remote);

}  // namespace e2e::check
