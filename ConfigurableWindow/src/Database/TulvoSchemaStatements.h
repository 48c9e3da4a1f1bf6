#pragma once

#include <string>

// The statements that create the local cache database, in the order they must run: 24 CREATE
// TABLE, 10 CREATE TRIGGER and 72 CREATE INDEX texts, none with a trailing semicolon. The
// column names, their order and the case of the type words are a file format: every
// local-cache class and the synchronisation engine read and write exactly these columns.
// The list ends with an empty text, which is not a statement.
//
// Plain C data, so that the build can write the packaged creation script from it without
// the rest of the program.
extern const char* const TulvoSchemaStatements[];

// One object added to the schema above for speed. It changes no stored value and no column,
// so it is not a new database version: a new cache gets it right after the statements above,
// an existing one when it is opened.
struct TulvoSchemaAddition {
    // "trigger" or "index", as sqlite_master names the kind.
    const char* type;
    const char* name;
    // The table it belongs to.
    const char* table;
    // Its CREATE statement, without a trailing semicolon. A trigger takes the place of the
    // trigger of the same name in the statements above ("DROP TRIGGER" first); an index is
    // created "IF NOT EXISTS".
    const char* statement;
};

// The additions, in the order they are applied: the five phonetic update triggers written to
// fire on their own text column only (the schema's fire on any update, so they set one another
// off, hundreds of key computations per write), and one index per own query of a table class
// that looks rows up by key and has none, its key columns first and then its ORDER BY columns,
// so that the query neither scans the table nor sorts its rows; the synchronisation queries'
// identity lookups included; and one partial index that covers a search's ranged read of the
// records. Ends with a null type.
extern const TulvoSchemaAddition TulvoSchemaAdditions[];

// The head of a creation script of the local cache: the statements above, then the additions as
// the engine applies them to a new cache (a replaced trigger dropped first), each followed by
// ";" and a line end. Rows follow it in the packaged script and in application packages.
std::string TulvoSchemaScriptHead();
