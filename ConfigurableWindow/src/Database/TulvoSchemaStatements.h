#pragma once

// The statements that create the local cache database, in the order they must run: 24 CREATE
// TABLE, 10 CREATE TRIGGER and 72 CREATE INDEX texts, none with a trailing semicolon. The
// column names, their order and the case of the type words are a file format: every
// local-cache class and the synchronisation engine read and write exactly these columns.
// The list ends with an empty text, which is not a statement.
//
// Plain C data, so that the build can write the packaged creation script from it without
// the rest of the program.
extern const char* const TulvoSchemaStatements[];
