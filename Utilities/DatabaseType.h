#pragma once

// The kind of text a value is converted to or read from when it meets a database.
enum DatabaseType_t {
    SQLITE_STATEMENT = 0,      // a literal to embed in an SQLite statement
    POSTGRESQL_STATEMENT = 2,  // a literal to embed in a PostgreSQL statement
    POSTGRESQL_RAW = 3,        // the bare value as PostgreSQL returns or takes it as a parameter
    UNQUOTED_VALUE = 5,        // the bare value, no quoting
};
