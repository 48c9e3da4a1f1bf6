#!/usr/bin/env python3
"""Writes the C++ of the generated table classes from their table descriptions.

One description (JSON, ConfigurableWindow/src/Database/Tables/<table>.json) per table holds
everything a table class has of its own; the shared mechanics are hand-written once in
ConfigurableWindow/src/Database/DataTypes. See Tables/README.md for the description format.

Usage: generate_tables.py --layer cache --description FILE --output-dir DIR
       generate_tables.py --layer cache-test --description FILE --output-dir DIR
       generate_tables.py --layer remote --description FILE --output-dir DIR
       generate_tables.py --layer remote-test --description FILE --output-dir DIR
       generate_tables.py --remote-schema OUTPUT DESCRIPTION... [--remote-rows ROWS_FILE]
       generate_tables.py --layer facade --description FILE --output-dir DIR
       generate_tables.py --layer facade-test --description FILE --output-dir DIR
       generate_tables.py --facade-registry OUTPUT DESCRIPTION...
       generate_tables.py --class-name FILE      (prints the class name, for the build)

The "cache" layer writes <Class>.h and <Class>.cpp, the local-cache access class.
The "cache-test" layer writes <Class>Columns.h, the column list of the class as test cases,
and <Class>PatternTest.cpp, the shared behaviour of the local-cache classes run on this one.
The "remote" layer writes Pg<Table>Access.h and .cpp, the PostgreSQL access class of a
synchronised table (generate_remote.py); "remote-test" its column cases and pattern suite;
--remote-schema the creation script of the remote tables. The "facade" layer writes the
data-access facade of a table whose description has a "facade" block (generate_facade.py).
What the layers write alike (literals, comments, function shapes) is in generate_common.py.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_remote  # noqa: E402
import generate_facade  # noqa: E402
import generate_facade_sync  # noqa: E402
import generate_remote_rows  # noqa: E402
from generate_common import (ID_COLUMN, unique_locals, DescriptionError, Writer, cpp_string, header_line,  # noqa: E402
                             lower_first, pattern_test_source, raw_value_equality, reference_columns,
                             void_casts, write_case_accessors, write_class_comment,
                             write_column_cases_opening, write_column_declarations, write_record)

DEFAULT_DB_PATH = "Tulvo"

# The databases a description may name ("database"): its key is the classes' default database
# path and the first part of their registry names; the schema holder creates a missing file.
DATABASES = {
    "Tulvo": ("TulvoGenerationInfo", "ConfigurableWindow/src/Database/TulvoGenerationInfo.h", "Local-cache"),
    "HistoryManager": ("HistoryManagerGenerationInfo",
                       "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h", "History"),
}

# Value types: C++ type, description type code, default text when the description gives none.
VALUE_TYPES = {
    "MyString": ("MyString", 0, ""),
    "DbId": ("DbId", 3, "-1"),
    "Int32": ("Int32", 4, "0"),
    "Bool": ("Bool", 5, "0"),
    "Buffer": ("Buffer", 6, ""),
    "MyTimestamp": ("MyTimestamp", 7, "2000-01-01 00:00:00:000"),
    "Int64": ("Int64", 8, ""),
    "TableId": ("ConfigurableWindow::TableId", 9, "0"),
    "RelationId": ("ConfigurableWindow::RelationId", 10, "0"),
    "SubTableId": ("ConfigurableWindow::SubTableId", 11, "0"),
    "SubTableIndex": ("ConfigurableWindow::SubTableIndex", 12, "0"),
    "RelationType": ("ConfigurableWindow::RelationType", 13, "0"),
    "SelectorType": ("ConfigurableWindow::SelectorType", 14, "0"),
    "WindowId": ("ConfigurableWindow::WindowId", 15, "0"),
    "SizerType": ("ConfigurableWindow::SizerType", 16, "0"),
    "SpecialEntryType": ("ConfigurableWindow::SpecialEntryType", 17, "0"),
    "NormalEntryType": ("ConfigurableWindow::NormalEntryType", 18, "0"),
    "TableLinkEntryType": ("ConfigurableWindow::TableLinkEntryType", 19, "0"),
    "FieldType": ("ConfigurableWindow::FieldType", 20, "0"),
    "RelationPath": ("ConfigurableWindow::RelationPath", 21, ""),
    "TableValueId": ("ConfigurableWindow::TableValueId", 23, "0"),
}

# Argument types a query may take besides the value types: the C++ type and how its text is
# made, or None for a value bound as a 32-bit integer.
EXTRA_ARGUMENT_TYPES = {"uint32": "uint32_t"}

# The fourteen bookkeeping columns that end every synchronised table.
SYNC_COLUMNS = [
    ("DbSyncID", "Int64"),
    ("DbSyncInsertedBackupVersion", "Int64"),
    ("DbSyncInsertedClientUniqueId", "Int64"),
    ("DbSyncInsertedClientEntryId", "DbId"),
    ("DbSyncDeleted", "Bool"),
    ("DbSyncRemovedFromServer", "Bool"),
    ("DbSyncLastModifiedBackupVersion", "Int64"),
    ("DbSyncLastModifiedTimeStamp", "Int64"),
    ("DbSyncShallDelete", "Bool"),
    ("DbSyncLocallyDeleted", "Bool"),
    ("DbSyncLocallyModified", "Bool"),
    ("DbSyncFKBackupVersion", "Int64"),
    ("DbSyncFKClientUniqueId", "Int64"),
    ("DbSyncFKClientEntryId", "DbId"),
]

# The result records of the seven synchronisation queries (fields after Id).
SYNC_RECORDS = [
    ("ElementsResult_t", ["DbSyncLastModifiedBackupVersion", "DbSyncLastModifiedTimeStamp"]),
    ("ElementsToAddResult_t", ["DbSyncFKBackupVersion", "DbSyncFKClientUniqueId", "DbSyncFKClientEntryId"]),
    ("SearchAllResult_t", ["DbSyncID", "DbSyncInsertedBackupVersion", "DbSyncLastModifiedBackupVersion",
                           "DbSyncLastModifiedTimeStamp", "DbSyncRemovedFromServer"]),
]

# The seven synchronisation queries, in statement order: name, arguments (parameter name,
# column compared, value type), condition, result record.
SYNC_QUERIES = [
    ("SearchEntriesToAdd", [("dbSyncId", "DbSyncID", "Int64")],
     "DbSyncID == ?", "ElementsToAddResult_t"),
    ("SearchEntriesToDelete", [("dbSyncId", "DbSyncID", "Int64"), ("shallDelete", "DbSyncShallDelete", "Bool")],
     "DbSyncID != ? AND DbSyncShallDelete == ?", "ElementsResult_t"),
    ("SearchEntriesToUpdate", [("locallyDeleted", "DbSyncLocallyDeleted", "Bool"),
                               ("locallyModified", "DbSyncLocallyModified", "Bool"),
                               ("dbSyncId", "DbSyncID", "Int64")],
     "DbSyncLocallyDeleted == ? AND DbSyncLocallyModified == ? AND DbSyncID != ?", "ElementsResult_t"),
    ("SearchByRemoteId", [("dbSyncId", "DbSyncID", "Int64"),
                          ("insertedBackupVersion", "DbSyncInsertedBackupVersion", "Int64")],
     "DbSyncID == ? AND DbSyncInsertedBackupVersion == ?", "ElementsResult_t"),
    ("SearchAllEntries", [("dbSyncId", "DbSyncID", "Int64")],
     "DbSyncID != ?", "SearchAllResult_t"),
    ("SearchByID", [("id", "entry_id", "DbId")],
     "entry_id == ?", "ElementsResult_t"),
    ("SearchByFKId", [("fkBackupVersion", "DbSyncFKBackupVersion", "Int64"),
                      ("fkClientUniqueId", "DbSyncFKClientUniqueId", "Int64"),
                      ("fkClientEntryId", "DbSyncFKClientEntryId", "DbId"),
                      ("locallyDeleted", "DbSyncLocallyDeleted", "Bool")],
     "DbSyncFKBackupVersion == ? AND DbSyncFKClientUniqueId == ? AND DbSyncFKClientEntryId == ? "
     "AND DbSyncLocallyDeleted == ?", "ElementsResult_t"),
]


class Column:
    def __init__(self, index, name, type_name, default, blob):
        if type_name not in VALUE_TYPES:
            raise DescriptionError("column %s: unknown type %s" % (name, type_name))
        self.index = index
        self.name = name
        self.type_name = type_name
        self.cpp, self.code, type_default = VALUE_TYPES[type_name]
        self.default = type_default if default is None else default
        self.blob = type_name == "Buffer" if blob is None else blob
        self.payload = False
        self.cache_only = False
        # "nullReadsAsDefault": a stored SQL NULL (read as "NULL" through QUOTE, else as
        # "(null)") takes the column's default instead of failing to convert.
        self.null_as_default = False
        # "filledByDatabase": the schema computes the column (a trigger); the class reads it
        # with the row and writes it only in its INSERT, and has no getter, setter, default
        # setter or modified flag for it, so no UPDATE ever names it.
        self.accessors = True
        # "equality": "raw" (FieldType only): the setter compares the stored numbers, so that
        # a change of the save-history flag alone is a change.
        self.raw_equality = False

    def null_text(self):
        return "NULL" if self.blob else "(null)"

    def select(self):
        return "QUOTE(%s) AS %s" % (self.name, self.name) if self.blob else self.name


class Argument:
    """One "?" of a query: parameter name, C++ type, fill-record field, how it is bound."""

    def __init__(self, parameter, type_name, field, bind):
        self.parameter = parameter
        self.type_name = type_name
        if type_name in VALUE_TYPES:
            self.cpp = VALUE_TYPES[type_name][0]
        elif type_name in EXTRA_ARGUMENT_TYPES:
            self.cpp = EXTRA_ARGUMENT_TYPES[type_name]
        else:
            raise DescriptionError("argument %s: unknown type %s" % (parameter, type_name))
        self.field = field
        if bind not in ("text", "int32"):
            raise DescriptionError("argument %s: unknown binding %s" % (parameter, bind))
        if bind == "int32" and type_name != "uint32":
            raise DescriptionError("argument %s: only uint32 arguments bind as int32" % parameter)
        if bind == "text" and type_name == "uint32":
            raise DescriptionError("argument %s: uint32 arguments bind as int32" % parameter)
        self.bind = bind

    def text_expression(self):
        if self.type_name == "MyString":
            return "%s.ToDbString(UNQUOTED_VALUE)" % self.parameter
        return "%s.ToDbSearchString(UNQUOTED_VALUE)" % self.parameter


class Query:
    def __init__(self, name, arguments, returns, result, sql, keyed=None):
        self.name = name
        # Looks rows up by key: a standard query with keys, or a given text with a condition.
        self.keyed = (" WHERE " in sql) if keyed is None else keyed
        self.arguments = arguments
        self.returns = returns      # Columns after entry_id, in select-list order
        self.result = result
        self.sql = sql
        if sql.count("?") != len(arguments):
            raise DescriptionError("query %s: %d arguments for %d placeholders"
                                   % (name, len(arguments), sql.count("?")))


class TableDescription:
    def __init__(self, data, source):
        self.source = source
        try:
            self.table = data["table"]
        except KeyError:
            raise DescriptionError("no table name")
        self.class_name = data.get("class", "Cache%sAccess" % self.table)
        self.id_getter = data.get("idGetter", "Get%sID" % self.table)
        self.synchronised = bool(data.get("synchronised", False))
        self.summary = data.get("summary", "")
        # The facade layer's facts of the table (generate_facade.py); None: no facade.
        self.facade = data.get("facade")
        self.database = data.get("database", DEFAULT_DB_PATH)
        if self.database not in DATABASES:
            raise DescriptionError("unknown database %s" % self.database)
        if self.synchronised and self.database != DEFAULT_DB_PATH:
            raise DescriptionError("a synchronised table lives in the local cache")
        self.schema_class, self.schema_header, self.layer_word = DATABASES[self.database]
        # "changeFlags": false: the change record carries the kind and the row only.
        self.change_flags = bool(data.get("changeFlags", True))

        self.columns = [Column(0, ID_COLUMN, "DbId", "-1", False)]
        for item in data.get("columns", []):
            self.add_column(item["name"], item["type"], item.get("default"), item.get("blob"))
            self.columns[-1].null_as_default = bool(item.get("nullReadsAsDefault", False))
            self.columns[-1].accessors = not item.get("filledByDatabase", False)
            equality = item.get("equality", "type")
            if equality not in ("type", "raw") or (equality == "raw" and item["type"] != "FieldType"):
                raise DescriptionError("column %s: equality %s" % (item["name"], equality))
            self.columns[-1].raw_equality = equality == "raw"
            # "cacheOnly": the remote table lacks the column (the remote and facade layers
            # leave it out).
            self.columns[-1].cache_only = bool(item.get("cacheOnly", False))
        if self.synchronised:
            for name, type_name in SYNC_COLUMNS:
                self.add_column(name, type_name, None, None)
                # The cache schema lets these columns hold NULL, and rows come from peers and
                # patches: a NULL flag reads as false rather than stopping the row's load.
                self.columns[-1].null_as_default = type_name == "Bool"
        self.by_name = {c.name: c for c in self.columns}

        payload = list(data.get("payload", []))
        if self.synchronised and "DbSyncFKClientEntryId" not in payload:
            payload.append("DbSyncFKClientEntryId")
        for name in payload:
            self.column(name, "payload").payload = True

        self.records = {}           # result record name -> list of Columns after Id
        self.record_order = []
        self.queries = []
        self.query_items = list(data.get("queries", []))
        if self.synchronised:
            for record, fields in SYNC_RECORDS:
                self.add_record(record, [self.column(f, record) for f in fields])
            for name, arguments, condition, record in SYNC_QUERIES:
                returns = self.records[record]
                sql = "SELECT %s FROM %s WHERE %s ORDER BY %s" % (
                    ", ".join([ID_COLUMN] + [c.select() for c in returns]), self.table, condition, ID_COLUMN)
                self.queries.append(Query(name, [Argument(p, t, f, "text") for p, f, t in arguments],
                                          returns, record, sql))
        for item in data.get("queries", []):
            self.queries.append(self.own_query(item))

    def add_column(self, name, type_name, default, blob):
        if any(c.name == name for c in self.columns):
            raise DescriptionError("column %s given twice" % name)
        self.columns.append(Column(len(self.columns), name, type_name, default, blob))

    def column(self, name, where):
        if name not in self.by_name:
            raise DescriptionError("%s: no column %s" % (where, name))
        return self.by_name[name]

    def add_record(self, name, fields):
        if name in self.records:
            if [c.name for c in self.records[name]] != [c.name for c in fields]:
                raise DescriptionError("result record %s is given two field lists" % name)
            return
        self.records[name] = fields
        self.record_order.append(name)

    def key_columns(self, key, query):
        columns = reference_columns(key, self.by_name)
        if columns is None:
            raise DescriptionError("query %s: no key column %s" % (query, key))
        return columns

    def own_query(self, item):
        name = item["name"]
        returns = [self.column(c, name) for c in item.get("returns", [])]
        record = item["result"]
        self.add_record(record, returns)
        if "keys" in item or item.get("form") == "standard":
            # The rule of the synchronised tables' own queries: the locally-deleted flag
            # first, then one equality per key column; ORDER BY ends with entry_id.
            if not self.synchronised:
                raise DescriptionError("query %s: the standard form needs the synchronisation columns" % name)
            columns = [self.by_name["DbSyncLocallyDeleted"]]
            for key in item.get("keys", []):
                columns += self.key_columns(key, name)
            order = [self.column(c, name).name for c in item.get("orderBy", [])] + [ID_COLUMN]
            sql = "SELECT %s FROM %s WHERE %s ORDER BY %s" % (
                ", ".join([ID_COLUMN] + [c.select() for c in returns]), self.table,
                " AND ".join("%s == ?" % c.name for c in columns), ", ".join(order))
            if "sql" in item and item["sql"] != sql:
                raise DescriptionError("query %s: the given text\n  %s\ndiffers from the rule's\n  %s"
                                       % (name, item["sql"], sql))
            parameters = ["locallyDeleted"] + [lower_first(c.name) for c in columns[1:]]
            arguments = [Argument(p, c.type_name, c.name, "text") for p, c in zip(parameters, columns)]
            return Query(name, arguments, returns, record, sql, keyed=bool(item.get("keys")))
        if "sql" not in item:
            raise DescriptionError("query %s: neither keys nor a statement text" % name)
        arguments = [Argument(a["name"], a["type"], a.get("field", a["name"]), a.get("bind", "text"))
                     for a in item.get("arguments", [])]
        return Query(name, arguments, returns, record, item["sql"])

    def setter_columns(self):
        return [c for c in self.columns[1:] if c.accessors]


def marked_columns(d):
    """The data columns of a synchronised table, each with a setter that also marks the row
    locally modified (the facades' setter)."""
    if not d.synchronised:
        return []
    sync = {name for name, _ in SYNC_COLUMNS}
    return [c for c in d.setter_columns() if c.name not in sync]


def write_marked_declarations(w, d):
    if not marked_columns(d):
        return
    w("    // Per data column: DbSyncLocallyModified set to true, then the column set, as the two")
    w("    // setters in turn would, under one lock of the table.")
    for c in marked_columns(d):
        w("    void SetMarked%s(const %s& value);" % (c.name, c.cpp))


# The synchronised identity of a row: the three columns a facade completes an id from.
IDENTITY_COLUMNS = ("DbSyncFKBackupVersion", "DbSyncFKClientUniqueId", "DbSyncFKClientEntryId")


def overwrite_columns(d):
    """The columns a write over a stored row names: the data columns the facade reaches, then
    the locally-modified mark."""
    return [c for c in marked_columns(d) if not c.cache_only] + [d.by_name["DbSyncLocallyModified"]]


def index_list(name, columns):
    """A function-local list of column indices, built once."""
    return "static const std::vector<uint32_t> %s{%s};" % (name, ", ".join(str(c.index) for c in columns))


def row_identity_members(d):
    """The members of a synchronised table that reach a stored row by its synchronised identity,
    each as (contract comment lines, whether static, return type, signature without the class,
    body lines); none for other tables. The header and the source both come from here."""
    if not d.synchronised:
        return []
    identity = [d.by_name[n] for n in IDENTITY_COLUMNS]
    written = overwrite_columns(d)
    match = [d.by_name[n] for n in ("DbSyncLocallyDeleted",) + IDENTITY_COLUMNS]
    flags = ["record.%sModified = true;" % c.name for c in written[:-1] if d.change_flags]
    read = (
        ["The synchronised identity of stored row `id` (its three DbSyncFK columns): a row",
         "object's current values when one holds the row, else one SELECT of those columns.",
         "Raises as a row object on `id` would (see the constructor)."],
        True, "void",
        "ReadDbSyncFK(const DbId& id, const MyString& dbPath, %s)"
        % ", ".join("%s& %s" % (c.cpp, c.name) for c in identity),
        [index_list("columns", identity),
         "GetTable(dbPath).ReadColumns(id, columns, [&](const Values_t& values) {",
         *["    %s = values.%s;" % (c.name, c.name) for c in identity],
         "});"])
    overwrite = (
        ["The new row of this object written over stored row `id` without reading it first: its",
         "data columns and DbSyncLocallyModified, where the row is not locally deleted and holds",
         "this object's DbSyncFK values. False, nothing written, when the row is held by a row",
         "object or has pending changes, or no row matches (go through a row object on `id`",
         "then). A written row sends one kind 1 record, every data column flagged, to the class",
         "callbacks unless suppressed; this object stays on its new row."],
        False, "bool",
        "WriteOverStored(const DbId& id)",
        [index_list("columns", written),
         index_list("match", match),
         "CallbackData_t record;",
         *flags,
         "return table->OverwriteStoredLocked(accessor_id, suppressCallbacks, id, columns, match, record);"])
    return [read, overwrite]


def write_row_identity_declarations(w, d):
    for comment, static, result, signature, _ in row_identity_members(d):
        for line in comment:
            w("    // " + line)
        w("    %s%s %s;" % ("static " if static else "", result, signature))


def write_row_identity_definitions(w, d, C):
    for _, _, result, signature, body in row_identity_members(d):
        w.function("%s %s::%s" % (result, C, signature), *body)


def change_flag(d, c):
    """The member of the change record that flags column `c`, or nullptr for a table whose
    records name no column."""
    return "&CallbackData_t::%sModified" % c.name if d.change_flags else "nullptr"


def set_column_arguments(d, c):
    """The closing arguments of Table::SetColumn and SetColumnMarked that set column `c` to
    `value`, ending the call: one line, and the comparator on a second for a raw-equality column."""
    arguments = "%d, &Values_t::%s, %s, value" % (c.index, c.name, change_flag(d, c))
    if c.raw_equality:
        return [arguments + ",", raw_value_equality(c.cpp) + ");"]
    return [arguments + ");"]


def write_setter_definition(w, d, C, c):
    head = "table->SetColumn("
    first, *rest = set_column_arguments(d, c)
    w.function("void %s::Set%s(const %s& value)" % (C, c.name, c.cpp),
               head + "accessor_id, suppressCallbacks, " + first,
               *[" " * len(head) + line for line in rest])


def write_marked_definitions(w, d, C):
    head = "table->SetColumnMarked("
    mark = d.by_name.get("DbSyncLocallyModified")
    for c in marked_columns(d):
        w.function("void %s::SetMarked%s(const %s& value)" % (C, c.name, c.cpp),
                   head + "accessor_id, suppressCallbacks, %d, &Values_t::DbSyncLocallyModified, %s, Bool(true),"
                   % (mark.index, change_flag(d, mark)),
                   *[" " * len(head) + line for line in set_column_arguments(d, c)])


def write_header(d):
    w = Writer()
    w(header_line(d.source))
    w("#pragma once")
    w()
    w("#include <cstdint>")
    w("#include <vector>")
    w()
    w('#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccessTable.h"')
    w()
    C = d.class_name
    write_class_comment(
        w, d.summary,
        "%s access to the table %s: a row object is a handle on one row of the database "
        "named by its key; the row's values live once in the class's Table of that database. "
        "Setters change the cached row only; it is written by Save, FlushAll, before every query "
        "of the class and when its last row object goes away. Every member takes the Table's "
        "recursive mutex for its run; change callbacks run with it held." % (d.layer_word, d.table))
    w("class %s : public DbTableAccess {" % C)
    w("public:")
    w("    using Arg_t = SQLiteDataBase::PreparedStatement::Arg_t;")
    w("    using RowResult = SQLiteDataBase::PreparedStatement::RowResult;")
    w()
    w("    // One member per column, in column order.")
    w("    struct Values_t {")
    for c in d.columns:
        w("        %s %s;" % (c.cpp, c.name))
    w("    };")
    w()
    w("    // The change record handed to class and instance callbacks: AbortRemoval (set by a")
    w("    // kind 2 callback to refuse the removal), Kind (0 inserted, 1 modified, 2 before removal,")
    if not d.change_flags:
        w("    // 3 removed, 4 removal aborted) and the row.")
    else:
        w("    // 3 removed, 4 removal aborted), the row, one modified flag per column")
        if any(c.payload for c in d.columns):
            w("    // (kind 1 only) and, after the flag of each payload column, its value.")
        else:
            w("    // (kind 1 only).")
    w("    struct CallbackData_t {")
    w("        bool AbortRemoval = false;")
    w("        uint32_t Kind = 0;")
    w("        DbId Id;")
    for c in d.setter_columns():
        if d.change_flags:
            w("        bool %sModified = false;" % c.name)
        if c.payload:
            w("        %s %s;" % (c.cpp, c.name))
    w("    };")
    w()
    for record in d.record_order:
        write_record(w, record, d.records[record])
    for q in d.queries:
        w("    struct %s_FillCallbackData_t {" % q.name)
        for a in q.arguments:
            if a.bind == "text":
                w("        MyString %s;" % a.field)
            else:
                w("        uint32_t %s;" % a.field)
        w("    };")
        w("    struct %s_ResultCallbackData_t {" % q.name)
        w("        MyArray<%s>* result;" % q.result)
        w("    };")
    w()
    w("    class Table;")
    w("    using TablesHashTable_t = MyHashTable<MyString, Table*, &MyString::Hash>;")
    w()
    w("    // The key of the class's default database, %s." % cpp_string(d.database))
    w("    static const MyString DefaultDbPath;")
    w()
    w("    // A row object on row `id` of the database `dbPath`, or on a new row of its own for")
    w("    // DbId::NEW_ID. Raises InvalidUsage (\"RegisterAccess\", \"Trying to insert an invalid element\")")
    w("    // for DbId::INVALID_ID and (\"LoadFromDb\", \"Invalid id\") for a row that does not exist.")
    w("    explicit %s(const DbId& id = DbId(DbId::NEW_ID), const MyString& dbPath = GetDefaultDbPath()," % C)
    w("                 bool suppressCallbacks = false);")
    w("    // The last row object of a changed row writes it; a failed write is logged and stays")
    w("    // pending for the next flush.")
    w("    ~%s() override;" % C)
    w("    %s(const %s&) = delete;" % (C, C))
    w("    %s& operator=(const %s&) = delete;" % (C, C))
    w()
    w("    // The row this object addresses: DbId::NEW_ID before its first save, DbId::INVALID_ID")
    w("    // once removed.")
    w("    DbId %s() const;" % d.id_getter)
    w("    // Binds the object to another row (or a new one), keeping its callbacks and defaults.")
    w("    void ChangeEntry(const DbId& id);")
    w("    bool IsUpToDate(uint32_t column) const;")
    w("    bool IsUpToDate() const;")
    w("    void ResetModificationFlags();")
    w("    // Forgets the changes not written: a stored row takes its database values again, a new")
    w("    // one its defaults; every column is then up to date. Writes nothing.")
    w("    void DiscardChanges();")
    w()
    w("    // Per column: the current value (unsaved changes included), the value of any row by")
    w("    // id, the setter and this object's default for new rows.")
    write_column_declarations(w, d.setter_columns(), "dbPath")
    write_marked_declarations(w, d)
    write_row_identity_declarations(w, d)
    w()
    w("    // Inserts a new row when `insertNew` (a new row stays new otherwise); writes the changed")
    w("    // columns of a stored row.")
    w("    void Save(bool insertNew);")
    w("    // Deletes the row at once unless a callback refuses (DeletionAborted).")
    w("    void Remove();")
    w()
    w("    // The one transaction of the database, shared by every table class on it. A rollback")
    w("    // also brings every cached row of the database back in step with it.")
    w("    static void BeginTransaction(const MyString& dbPath);")
    w("    static void CommitTransaction(const MyString& dbPath);")
    w("    static void RollbackTransaction(const MyString& dbPath);")
    w("    static bool IsInTransaction(const MyString& dbPath);")
    w("    // Writes the changed columns of every cached row.")
    w("    static void FlushAll(const MyString& dbPath);")
    w("    // Appends the number (RowObjectNumber) of each row object on a row with a column to write")
    w("    // (Table::pendingRows), as many times as the object's rows are listed: one pass over those")
    w("    // rows alone.")
    w("    static void PendingRowObjects(std::vector<uint32_t>& out, const MyString& dbPath);")
    w("    // Appends the number of each row object on stored row `id` (none when no row object holds it).")
    w("    static void RowObjectsOn(const DbId& id, std::vector<uint32_t>& out, const MyString& dbPath);")
    w("    // Appends the number of each row object on a row that changed since the last call")
    w("    // (Table::TakeChangedAccessorsLocked: one caller per class); false when every row counts")
    w("    // as changed.")
    w("    static bool ChangedRowObjects(std::vector<uint32_t>& out, const MyString& dbPath);")
    w("    // This object's number in its Table, fixed for its life and unique among the Table's live")
    w("    // row objects.")
    w("    uint32_t RowObjectNumber() const { return accessor_id; }")
    w("    // No row object and no cached row on that database.")
    w("    static bool ReferencesAreClean(const MyString& dbPath);")
    w()
    w("    // Queries: each writes the pending changes first, then reads the database only.")
    for q in d.queries:
        w("    static MyArray<%s> %s(%s);" % (q.result, q.name, ", ".join(query_params(q))))
    w()
    w("    static uint32_t RegisterClassCallback(void (*function)(void*, void*), void* userData, const MyString& dbPath);")
    w("    static void UnregisterClassCallback(uint32_t number, const MyString& dbPath);")
    w("    uint32_t RegisterInstanceCallback(void (*function)(void*, void*), void* userData);")
    w("    void UnregisterInstanceCallback(uint32_t number);")
    w()
    w("    // The Table of `dbPath`, built on first use (which opens the database).")
    w("    static Table& GetTable(const MyString& dbPath);")
    w("    static TablesHashTable_t& GetTablesHashTable();")
    w("    static const DbTableAccess::Description<CallbackData_t>& GetTableDescription(const MyString& dbPath);")
    w("    static const MyString& GetDefaultDbPath();")
    w()
    w("private:")
    for q in d.queries:
        w("    static void %s_FillCallback(const MyArray<Arg_t>& arguments, const %s_FillCallbackData_t& data);"
          % (q.name, q.name))
        w("    static void %s_ResultCallback(const RowResult& row, const %s_ResultCallbackData_t& data);"
          % (q.name, q.name))
    w()
    w("    Table* table;")
    w("    uint32_t accessor_id;")
    w("};")
    w()
    w("class %s::Table : public DbTableAccess::Table<%s::Values_t, %s::CallbackData_t> {" % (C, C, C))
    w("public:")
    w("    class Description;")
    w()
    w("    // Opens the database of `dbPath` (created from %s when missing) and" % d.schema_class)
    w("    // prepares the queries in statement order.")
    w("    explicit Table(const MyString& dbPath);")
    w()
    w("    MyString GetDbValue(uint32_t column, const Values_t& values) const override;")
    w("    void SetDbValue(uint32_t column, const MyString& text, Values_t& values) const override;")
    w("    DbId GetDbIdFromDbString(const MyString& text) const override;")
    w("    void GetInsertedCallbackData(const DbId& id, CallbackData_t& record) override;")
    w("    void GetBeforeRemovalCallbackData(const DbId& id, CallbackData_t& record) override;")
    w("    void GetRemovalAbortedCallbackData(const DbId& id, CallbackData_t& record) override;")
    w("    void GetRemovedCallbackData(const DbId& id, CallbackData_t& record) override;")
    w("    void CopyPayload(const Values_t& values, CallbackData_t& record) const override;")
    w("    void GetDbArgument(uint32_t column, const Values_t& values, const Arg_t& argument,")
    w("                       ArgumentStorage_t& storage) const override;")
    w()
    w("    // The prepared statements, in creation order.")
    for q in d.queries:
        w("    uint32_t %s_StatementId;" % q.name)
    w("};")
    w()
    w("class %s::Table::Description : public DbTableAccess::Description<%s::CallbackData_t> {" % (C, C))
    w("public:")
    w("    Description();")
    w("};")
    return w.text()


def write_source(d):
    w = Writer()
    C = d.class_name
    w(header_line(d.source))
    w('#include "ConfigurableWindow/src/Database/Tables/%s.h"' % C)
    w()
    w('#include "ConfigurableWindow/src/Database/DataTypes/IntegerCells.h"')
    w('#include "%s"' % d.schema_header)
    w('#include "Utilities/MyStaticInitialisator.h"')
    w()
    w("namespace {")
    w("const uint32_t kDescriptionId = MyStaticInitialisator::GetUniqueIdentifier();")
    w("const uint32_t kTablesId = MyStaticInitialisator::GetUniqueIdentifier();")
    w("// The registry names, made once rather than on every lookup of a Table.")
    w('const MyString kDescriptionName("%%s", %s);' % cpp_string("%s::%s::Table::Description" % (d.database, C)))
    w('const MyString kTablesName("%%s", %s);' % cpp_string("%s::%s::Table" % (d.database, C)))
    w("}  // namespace")
    w()
    w('const MyString %s::DefaultDbPath("%%s", %s);' % (C, cpp_string(d.database)))
    w()
    w("%s::Table::Description::Description()" % C)
    w("    : DbTableAccess::Description<CallbackData_t>(%s, {" % cpp_string(d.table))
    for c in d.columns:
        w("          {MyString(%s), %d, MyString(%s), %s}," % (
            cpp_string(c.name), c.code, cpp_string(c.default), "true" if c.blob else "false"))
    w("      })")
    w("{")
    w("}")
    w()
    w("%s::Table::Table(const MyString& dbPath)" % C)
    w("    : DbTableAccess::Table<Values_t, CallbackData_t>(")
    w("          MyStaticInitialisator::GetContainer<Description>(kDescriptionId, kDescriptionName),")
    w("          SQLiteDataBase::GetInstance(dbPath, %s::GetGenerationinfo(), SQLiteDataBase::AttachingInfo())," % d.schema_class)
    w('          MyString(%s))' % cpp_string(ID_COLUMN))
    w("{")
    for q in d.queries:
        w("    %s_StatementId = database->DeferPreparedStatement(MyString(\"%%s\", %s));" % (q.name, cpp_string(q.sql)))
    w("}")
    w()
    # Column-indexed operations.
    invalid = "throw DbTableAccess::InvalidUsage(\"GetDbValue\", \"invalid parameter_id parameter\");"
    w.column_switch("MyString %s::Table::GetDbValue(uint32_t column, const Values_t& values) const" % C,
                    ["case %d: return values.%s.ToDbString(SQLITE_STATEMENT);" % (c.index, c.name) for c in d.columns],
                    invalid)
    read = []
    for c in d.columns:
        text = "text == %s ? MyString(%s) : text" % (cpp_string(c.null_text()), cpp_string(c.default)) \
            if c.null_as_default else "text"
        read.append("case %d: values.%s.FromDbString(%s, SQLITE_STATEMENT); return;" % (c.index, c.name, text))
    w.column_switch("void %s::Table::SetDbValue(uint32_t column, const MyString& text, Values_t& values) const" % C,
                    read, invalid)
    w.function("DbId %s::Table::GetDbIdFromDbString(const MyString& text) const" % C,
               "DbId id(DbId::NEW_ID);",
               "id.FromDbString(text, SQLITE_STATEMENT);",
               "return id;")
    for slot, kind in (("GetInsertedCallbackData", 0), ("GetBeforeRemovalCallbackData", 2),
                       ("GetRemovalAbortedCallbackData", 4), ("GetRemovedCallbackData", 3)):
        w.function("void %s::Table::%s(const DbId& id, CallbackData_t& record)" % (C, slot),
                   "FillRecord(%d, id, record);" % kind)
    payload = [c for c in d.columns if c.payload]
    w.function("void %s::Table::CopyPayload(const Values_t& values, CallbackData_t& record) const" % C,
               *(["record.%s = values.%s;" % (c.name, c.name) for c in payload] or ["(void)values;", "(void)record;"]))
    w.column_switch("void %s::Table::GetDbArgument(uint32_t column, const Values_t& values, const Arg_t& argument,\n"
                    "                              ArgumentStorage_t& storage) const" % C,
                    ["case %d: DbTableAccessArguments::BindValue(argument, storage, values.%s); return;" % (c.index, c.name)
                     for c in d.columns], invalid)
    # Statics.
    w.function("const MyString& %s::GetDefaultDbPath()" % C,
               "return DefaultDbPath;")
    w.function("%s::TablesHashTable_t& %s::GetTablesHashTable()" % (C, C),
               "// Built in this order, so that each outlives what is built after it.",
               "TableBase::RequireTableList();",
               "MyStaticInitialisator::GetContainer<Table::Description>(kDescriptionId, kDescriptionName);",
               "return MyStaticInitialisator::GetContainer<DbTableAccess::TableRegistry<Table>>(kTablesId, kTablesName).tables;")
    w.function("%s::Table& %s::GetTable(const MyString& dbPath)" % (C, C),
               "GetTablesHashTable();",
               "return MyStaticInitialisator::GetContainer<DbTableAccess::TableRegistry<Table>>(kTablesId, kTablesName).Get(dbPath);")
    w.function("const DbTableAccess::Description<%s::CallbackData_t>& %s::GetTableDescription(const MyString& dbPath)" % (C, C),
               "return *GetTable(dbPath).description;")
    # Row object.
    w.function("%s::%s(const DbId& id, const MyString& dbPath, bool suppressCallbacks)\n"
               "    : DbTableAccess(suppressCallbacks), table(&GetTable(dbPath)), accessor_id(table->CreateAccess(id))" % (C, C))
    w.function("%s::~%s()" % (C, C),
               "table->DestroyAccess(accessor_id);")
    w.function("DbId %s::%s() const" % (C, d.id_getter),
               "return table->GetHandledEntryLocked(accessor_id);")
    w.function("void %s::ChangeEntry(const DbId& id)" % C,
               "table->ChangeEntryLocked(accessor_id, id);")
    w.function("bool %s::IsUpToDate(uint32_t column) const" % C,
               "return table->IsUpToDateLocked(accessor_id, column);")
    w.function("bool %s::IsUpToDate() const" % C,
               "return table->IsUpToDateLocked(accessor_id);")
    w.function("void %s::ResetModificationFlags()" % C,
               "table->ResetModificationFlagsLocked(accessor_id);")
    w.function("void %s::DiscardChanges()" % C,
               "table->DiscardChangesLocked(accessor_id);")
    for c in d.setter_columns():
        w.function("%s %s::Get%s() const" % (c.cpp, C, c.name),
                   "return table->GetColumn(accessor_id, &Values_t::%s);" % c.name)
        w.function("%s %s::Get%s(const DbId& id, const MyString& dbPath)" % (c.cpp, C, c.name),
                   "return GetTable(dbPath).ReadColumn(id, %d, &Values_t::%s, %s);"
                   % (c.index, c.name, cpp_string("Get" + c.name)))
        write_setter_definition(w, d, C, c)
        w.function("void %s::SetDefault%s(const %s& value)" % (C, c.name, c.cpp),
                   "table->SetDefaultColumn(accessor_id, &Values_t::%s, value);" % c.name)
    write_marked_definitions(w, d, C)
    write_row_identity_definitions(w, d, C)
    w.function("void %s::Save(bool insertNew)" % C,
               "table->SaveLocked(accessor_id, suppressCallbacks, insertNew);")
    w.function("void %s::Remove()" % C,
               "table->RemoveLocked(accessor_id, suppressCallbacks);")
    for op, ret in (("BeginTransaction", "void"), ("CommitTransaction", "void"),
                    ("RollbackTransaction", "void"), ("IsInTransaction", "bool")):
        w.function("%s %s::%s(const MyString& dbPath)" % (ret, C, op),
                   "%sGetTable(dbPath).%sLocked();" % ("return " if ret != "void" else "", op))
    w.function("void %s::FlushAll(const MyString& dbPath)" % C,
               "GetTable(dbPath).FlushLocked();")
    w.function("void %s::PendingRowObjects(std::vector<uint32_t>& out, const MyString& dbPath)" % C,
               "GetTable(dbPath).PendingAccessorsLocked(out);")
    w.function("void %s::RowObjectsOn(const DbId& id, std::vector<uint32_t>& out, const MyString& dbPath)" % C,
               "GetTable(dbPath).AccessorsOnLocked(id, out);")
    w.function("bool %s::ChangedRowObjects(std::vector<uint32_t>& out, const MyString& dbPath)" % C,
               "return GetTable(dbPath).TakeChangedAccessorsLocked(out);")
    w.function("bool %s::ReferencesAreClean(const MyString& dbPath)" % C,
               "return GetTable(dbPath).ReferencesAreClean();")
    w.function("uint32_t %s::RegisterClassCallback(void (*function)(void*, void*), void* userData, const MyString& dbPath)" % C,
               "return GetTable(dbPath).RegisterClassCallbackLocked(function, userData);")
    w.function("void %s::UnregisterClassCallback(uint32_t number, const MyString& dbPath)" % C,
               "GetTable(dbPath).UnregisterClassCallbackLocked(number);")
    w.function("uint32_t %s::RegisterInstanceCallback(void (*function)(void*, void*), void* userData)" % C,
               "return table->RegisterAccessorCallbackLocked(accessor_id, function, userData);")
    w.function("void %s::UnregisterInstanceCallback(uint32_t number)" % C,
               "table->UnregisterAccessorCallbackLocked(accessor_id, number);")
    for q in d.queries:
        write_query(w, d, q)
    return unique_locals(w.text(), C, ["kDescriptionId", "kTablesId", "kDescriptionName", "kTablesName"])


def query_params(q):
    return ["const %s& %s" % (a.cpp, a.parameter) for a in q.arguments] + ["const MyString& dbPath"]


def write_query(w, d, q):
    C = d.class_name
    if q.arguments:
        fill_data = (["const %s_FillCallbackData_t fillData{" % q.name]
                     + ["    %s," % (a.text_expression() if a.bind == "text" else a.parameter) for a in q.arguments]
                     + ["};"])
    else:
        fill_data = ["const %s_FillCallbackData_t fillData{};" % q.name]
    w("// %s" % q.sql)
    w.function("MyArray<%s::%s> %s::%s(%s)" % (C, q.result, C, q.name, ", ".join(query_params(q))),
               "MyArray<%s> result(50);" % q.result,
               "Table& table = GetTable(dbPath);",
               "MyMutexAutoLock lock(table.mutex, true);",
               "GetTable(dbPath).FlushForQuery();",
               "const Callback<RowResult> resultCallback(&%s_ResultCallback, %s_ResultCallbackData_t{&result});"
               % (q.name, q.name),
               *fill_data,
               "const Callback<MyArray<Arg_t>> fillCallback(&%s_FillCallback, fillData);" % q.name,
               "table.database->ExecutePreparedStatement(table.%s_StatementId, fillCallback, resultCallback);" % q.name,
               "return result;")
    fill = ["Table::%s(arguments, %d, data.%s);" % ("SetTextArgument" if a.bind == "text" else "SetInt32Argument", i, a.field)
            for i, a in enumerate(q.arguments)]
    w.function("void %s::%s_FillCallback(const MyArray<Arg_t>& arguments, const %s_FillCallbackData_t& data)"
               % (C, q.name, q.name),
               *(fill or void_casts("arguments", "data")))
    # An integer cell of a type with a direct form skips its text form (IntegerCells.h).
    read = []
    for i, field in enumerate(["Id"] + [c.name for c in q.returns]):
        column = d.by_name.get(field)
        if column is not None and column.null_as_default:
            # The cell's text as a load reads it, so that a NULL is distinguished from a text
            # (a BLOB comes quoted: its NULL is "NULL").
            read += ["if (!IntegerCells::Read(row, %d, record.%s)) {" % (i, field),
                     "    row.%s(%d, text);" % ("GetTextArg" if column.blob else "GetCellText", i),
                     "    record.%s.FromDbString(text == %s ? MyString(%s) : text, UNQUOTED_VALUE);"
                     % (field, cpp_string(column.null_text()), cpp_string(column.default)),
                     "}"]
            continue
        read += ["if (!IntegerCells::Read(row, %d, record.%s)) {" % (i, field),
                 "    row.GetTextArg(%d, text);" % i,
                 "    record.%s.FromDbString(text, UNQUOTED_VALUE);" % field,
                 "}"]
    w.function("void %s::%s_ResultCallback(const RowResult& row, const %s_ResultCallbackData_t& data)" % (C, q.name, q.name),
               "%s& record = data.result->AddElement(%s());" % (q.result, q.result),
               "MyString text;",
               *read)


def write_test_columns(d):
    """The columns of the class as test cases: name, index, type, default text, BLOB flag and
    the class's named members of the column, so that one test can run over every column."""
    w = Writer()
    write_column_cases_opening(w, d.source, d.class_name, d.table, len(d.columns), "GeneratedColumns.h", "GeneratedClass")
    w("    static constexpr bool kSynchronised = %s;" % ("true" if d.synchronised else "false"))
    w("    // Whether kind 1 records name the changed column.")
    w("    static constexpr bool kChangeFlags = %s;" % ("true" if d.change_flags else "false"))
    w("    static DbId GetId(const Class& row) { return row.%s(); }" % d.id_getter)
    w("    static std::vector<ColumnCase<Class>> Columns()")
    w("    {")
    w("        return {")
    for c in d.setter_columns():
        w("            MakeColumnCase<Class, %s>(%s, %d, %s, %s, %s," % (
            c.cpp, cpp_string(c.name), c.index, cpp_string(c.type_name), cpp_string(c.default),
            "true" if c.blob else "false"))
        write_case_accessors(w, c, "key")
        if d.change_flags:
            w("                [](const Class::CallbackData_t& record) { return record.%sModified; })," % c.name)
        else:
            w("                [](const Class::CallbackData_t&) { return false; }),")
    w("        };")
    w("    }")
    w("    // The queries that look rows up by key: name and statement text. Of the synchronisation")
    w("    // queries, those whose every condition is an equality (an identity lookup).")
    w("    static std::vector<std::pair<std::string, std::string>> KeyedQueries()")
    w("    {")
    w("        return {")
    for position, q in enumerate(d.queries):
        sync = d.synchronised and position < len(SYNC_QUERIES)
        if q.keyed and not (sync and "!=" in q.sql):
            w("            {%s, %s}," % (cpp_string(q.name), cpp_string(q.sql)))
    w("        };")
    w("    }")
    w("};")
    return w.text()


def write_pattern_test(d):
    """The shared behaviour of the local-cache classes, instantiated for this class alone."""
    return pattern_test_source(d.source, d.class_name, ["CacheTablePattern.h"], "CachePattern")


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    source = path.replace(os.sep, "/")
    marker = "ConfigurableWindow/src/Database/Tables/"
    if marker in source:
        source = marker + source.split(marker, 1)[1]
    return TableDescription(data, source)


def write_file(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layer", choices=["cache", "cache-test", "remote", "remote-test", "facade", "facade-test"])
    parser.add_argument("--remote-schema", nargs="+", metavar=("OUTPUT", "DESCRIPTION"))
    parser.add_argument("--remote-rows", metavar="ROWS_FILE")
    parser.add_argument("--facade-registry", nargs="+", metavar=("OUTPUT", "DESCRIPTION"))
    parser.add_argument("--remote-class-name", metavar="DESCRIPTION")
    parser.add_argument("--description")
    parser.add_argument("--output-dir")
    parser.add_argument("--class-name", metavar="DESCRIPTION")
    args = parser.parse_args()
    try:
        if args.class_name:
            print(load(args.class_name).class_name, end="")
            return 0
        if args.remote_class_name:
            print(generate_remote.RemoteTable(load(args.remote_class_name)).class_name, end="")
            return 0
        if args.remote_schema:
            tables = [generate_remote.RemoteTable(load(path)) for path in args.remote_schema[1:]]
            script = generate_remote.write_schema(tables)
            if args.remote_rows:
                # The rows file is the program's 8-bit text (Windows-1252).
                with open(args.remote_rows, "rb") as rows:
                    script += generate_remote_rows.write_rows(tables, rows.read().decode("cp1252"))
            write_file(args.remote_schema[0], script)
            return 0
        if args.facade_registry:
            facades = [generate_facade.FacadeTable(load(path)) for path in args.facade_registry[1:]]
            write_file(args.facade_registry[0], generate_facade_sync.write_builder_registry(facades))
            return 0
        if not (args.layer and args.description and args.output_dir):
            parser.error("--layer, --description and --output-dir are needed")
        d = load(args.description)
        os.makedirs(args.output_dir, exist_ok=True)
        # Per layer: the class of that layer, then each file's name ending and writer.
        if args.layer in ("facade", "facade-test"):
            table = generate_facade.FacadeTable(d)
        elif args.layer in ("remote", "remote-test"):
            table = generate_remote.RemoteTable(d)
        else:
            table = d
        files = {
            "facade": [(".h", generate_facade.write_header), (".cpp", generate_facade.write_source)],
            "facade-test": [("Cases.h", generate_facade.write_test_cases)],
            "remote": [(".h", generate_remote.write_header), (".cpp", generate_remote.write_source)],
            "remote-test": [("Columns.h", generate_remote.write_test_columns),
                            ("PatternTest.cpp", generate_remote.write_pattern_test)],
            "cache": [(".h", write_header), (".cpp", write_source)],
            "cache-test": [("Columns.h", write_test_columns), ("PatternTest.cpp", write_pattern_test)],
        }[args.layer]
        for ending, writer in files:
            write_file(os.path.join(args.output_dir, table.class_name + ending), writer(table))
    except (DescriptionError, KeyError, ValueError) as e:
        print("%s: %s" % (args.description or args.class_name or args.remote_class_name or args.remote_schema, e),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
