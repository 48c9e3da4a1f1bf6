"""The remote (PostgreSQL) layer of the table generator: one Pg<Table>Access class per
synchronised table, its test cases, and the creation script of the remote tables.

Everything is derived by rule from the table's description (see Tables/README.md): the
remote columns are the own columns less the cache-only and database-filled ones, then the
three DbSyncFK columns; the statements follow the remote classes' spacing; the own queries
come from "keys", "returns" and "orderBy". A query may carry "remoteSql", the exact text
expected from the rule; the build fails when they differ.
"""

from generate_common import (ID_COLUMN, unique_locals, DescriptionError, Writer, cpp_string, header_line, lower_first,
                             pattern_test_source, raw_value_equality, reference_columns, reference_slots,
                             synchronised_data_columns,
                             void_casts, write_case_accessors, write_class_comment, write_column_cases_opening,
                             write_column_declarations, write_record)

# The identity columns every remote table ends with: name, value type.
DBSYNC_COLUMNS = [
    ("DbSyncFKBackupVersion", "Int64"),
    ("DbSyncFKClientUniqueId", "Int64"),
    ("DbSyncFKClientEntryId", "Int32"),
]

# PostgreSQL column types by value type; unsigned 32-bit identifiers need bigint.
SQL_TYPES = {
    "MyString": "text",
    "RelationPath": "text",
    "Buffer": "bytea",
    "Bool": "boolean",
    "Int64": "bigint",
    "SubTableIndex": "bigint",
    "TableValueId": "bigint",
}


def q(name):
    return '"%s"' % name


class RemoteColumn:
    def __init__(self, index, name, type_name, cpp, default, raw_equality):
        self.index = index
        self.name = name
        self.type_name = type_name
        self.cpp = cpp
        self.default = default
        self.raw_equality = raw_equality

    def sql_type(self):
        return SQL_TYPES.get(self.type_name, "integer")

    def sql_default(self):
        """The column's default as an SQL literal, for rows put in by other means than the class."""
        kind = self.sql_type()
        if kind in ("text", "bytea"):
            return "''"
        if kind == "boolean":
            return "true" if self.default in ("1", "'1'") else "false"
        return self.default if self.default else "0"


class RemoteQuery:
    def __init__(self, name, arguments, returns, statement):
        self.name = name
        self.arguments = arguments      # RemoteColumns compared, in placeholder order
        self.returns = returns          # RemoteColumns after entry_id
        self.statement = statement      # with one %s per argument
        self.result = name + "Result_t"


class RemoteTable:
    def __init__(self, d):
        if not d.synchronised:
            raise DescriptionError("%s: only synchronised tables have a remote class" % d.table)
        self.d = d
        self.table = d.table
        self.class_name = "Pg%sAccess" % d.table
        self.source = d.source
        self.summary = d.summary
        # Of the local bookkeeping columns the remote table keeps only the synchronised identity,
        # appended below.
        self.columns = []
        for c in synchronised_data_columns(d):
            self.columns.append(RemoteColumn(len(self.columns), c.name, c.type_name, c.cpp, c.default, c.raw_equality))
        for name, type_name in DBSYNC_COLUMNS:
            cpp = "Int64" if type_name == "Int64" else "Int32"
            self.columns.append(RemoteColumn(len(self.columns), name, type_name, cpp, "-1", False))
        self.by_name = {c.name: c for c in self.columns}
        self.queries = [self.own_query(item) for item in d.query_items]
        # The references whose local ids the full-row read adds: (stem, target table, columns).
        self.references = []
        for stem, target in reference_slots(d):
            parts = [self.column(stem + suffix, "reference " + stem) for suffix in ("_BV", "_CID", "_CEID")]
            self.references.append((stem, target, parts))

    def column(self, name, where):
        if name not in self.by_name:
            raise DescriptionError("%s: the remote table has no column %s" % (where, name))
        return self.by_name[name]

    def key_columns(self, key, where):
        if key == ID_COLUMN:
            return [RemoteColumn(-1, ID_COLUMN, "DbId", "DbId", "-1", False)]
        columns = reference_columns(key, self.by_name)
        if columns is None:
            raise DescriptionError("%s: the remote table has no key column %s" % (where, key))
        return columns

    def own_query(self, item):
        name = item["name"]
        if "keys" not in item:
            raise DescriptionError("query %s: a remote query needs its keys" % name)
        returns = [self.column(c, name) for c in item.get("returns", [])]
        arguments = []
        for key in item["keys"]:
            arguments += self.key_columns(key, name)
        order = [self.column(c, name) for c in item.get("orderBy", [])]
        statement = self.select(returns, arguments, order)
        if "remoteSql" in item and item["remoteSql"] != statement:
            raise DescriptionError("query %s: the given remote text\n  %s\ndiffers from the rule's\n  %s"
                                   % (name, item["remoteSql"], statement))
        return RemoteQuery(name, arguments, returns, statement)

    def select(self, returns, keys, order):
        """The rule of the remote queries: each condition "<key> = %s " joined by " AND ",
        ORDER BY items joined by " , ", nothing after the last of them."""
        text = "SELECT %s FROM %s" % (", ".join([q(ID_COLUMN)] + [q(c.name) for c in returns]), q(self.table))
        if keys:
            text += " WHERE " + " AND ".join("%s = %%s " % q(c.name) for c in keys)
        if order:
            text += " ORDER BY " + " , ".join(q(c.name) for c in order)
        return text

    # The fixed statements of the pattern.
    def reference_name(self, stem):
        return stem + "_LocalId"

    def load(self):
        """The full-row read; a row with references then reads each one's local id by the
        target's lookup of the synchronised identity (as SearchByFKId), NULL unless one row has it."""
        if not self.references:
            return "SELECT %s , %s FROM %s WHERE %s = " % (
                q(ID_COLUMN), ", ".join(q(c.name) for c in self.columns), q(self.table), q(ID_COLUMN))
        items = [q(c.name) for c in self.columns]
        for stem, target, parts in self.references:
            conditions = " AND ".join("t.%s = r.%s" % (q(name), q(c.name)) for (name, _), c in zip(DBSYNC_COLUMNS, parts))
            items.append("(SELECT min(t.%s) FROM %s AS t WHERE %s HAVING count(*) = 1) AS %s" % (
                q(ID_COLUMN), q(target), conditions, q(self.reference_name(stem))))
        return "SELECT %s , %s FROM %s AS r WHERE %s = " % (q(ID_COLUMN), ", ".join(items), q(self.table), q(ID_COLUMN))

    def insert(self):
        return "INSERT INTO %s (%s) VALUES (" % (q(self.table), ", ".join(q(c.name) for c in self.columns))

    def search_by_fk_id(self):
        return self.select([], [self.by_name[n] for n, _ in DBSYNC_COLUMNS], [])

    def search_by_id(self):
        return "SELECT %s, %s FROM %s WHERE %s = %%s " % (
            q(ID_COLUMN), ", ".join(q(n) for n, _ in DBSYNC_COLUMNS), q(self.table), q(ID_COLUMN))


def query_params(query):
    return ["const %s& %s" % (c.cpp, lower_first(c.name)) for c in query.arguments] + ["const MyString& db"]


def write_header(r):
    w = Writer()
    C = r.class_name
    T = r.table
    w(header_line(r.source))
    w("#pragma once")
    w()
    w("#include <cstdint>")
    w()
    w('#include "ConfigurableWindow/src/Database/DataTypes/PgTableAccess.h"')
    w('#include "Utilities/Bool.h"')
    w('#include "Utilities/Buffer.h"')
    w('#include "Utilities/ConfigurationIds.h"')
    w('#include "Utilities/RelationPath.h"')
    w()
    w("// The values of one row of %s, in column order." % T)
    w("struct %sValues_t {" % C)
    w("    static constexpr uint32_t kColumnCount = %d;" % len(r.columns))
    for c in r.columns:
        w("    %s %s;" % (c.cpp, c.name))
    w("};")
    w()
    w("// The change record: Kind (0 inserted, 1 changed by a setter, 2 about to be removed, 3")
    w("// removed, 4 removal vetoed), the row, then per column a modified flag and a value (kind 1:")
    w("// the changed column's previous value; kinds 2 to 4: every value at the removal).")
    w("struct %sCallbackData_t {" % C)
    w("    uint32_t Kind = 0;")
    w("    DbId Id;")
    for c in r.columns:
        w("    bool %sModified = false;" % c.name)
        w("    %s %s;" % (c.cpp, c.name))
    w("};")
    w()
    write_class_comment(
        w, r.summary,
        "Remote-mode access to the table %s on the PostgreSQL database of a name (the empty "
        "name: the default database). A row object holds its own copy of the row; the live "
        "objects of one row are kept identical, and a setter changes memory only: the row is "
        "written by Save, the flush (FlushAll, and before every query), a change of row or the "
        "destruction of the row's last object. See PgTableAccess for the locks and callbacks." % T)
    w("class %s : public PgTableAccess::Row<%s, %sValues_t, %sCallbackData_t> {" % (C, C, C, C))
    w("    using Base = PgTableAccess::Row<%s, %sValues_t, %sCallbackData_t>;" % (C, C, C))
    w("    friend Base;")
    w()
    w("public:")
    w("    using Values_t = %sValues_t;" % C)
    w("    using CallbackData_t = %sCallbackData_t;" % C)
    w()
    for query in r.queries:
        write_record(w, query.result, query.returns)
    w()
    w("    // A row object on row `id` (completed to both identities) of the database `db`, or a new")
    w("    // row object for DbId::NEW_ID. Raises InvalidParameter for DbId::INVALID_ID, InternalError")
    w("    // for a row that does not exist, \"invalid DB ID\" for an identity no row has.")
    w("    explicit %s(const DbId& id = DbId(DbId::NEW_ID), const MyString& db = MyString());" % C)
    w("    ~%s() = default;" % C)
    w()
    w("    // Re-points the object to another row (its pending changes written first); on failure it")
    w("    // is left removed.")
    w("    void Change%s(const DbId& id) { ChangeRow(id); }" % T)
    w("    // The row's id, DbId::INVALID_ID once removed.")
    w("    DbId Get%sID() const { return GetId(); }" % T)
    w("    // The identity translations: a synchronised identity's local id, a local id's")
    w("    // synchronised identity (\"invalid DB ID\" unless exactly one row matches).")
    w("    static void Get%sID(DbId& id, const MyString& db) { TranslateToLocal(id, db); }" % T)
    w("    static void Get%sFK(DbId& id, const MyString& db) { TranslateToDbSync(id, db); }" % T)
    w()
    w("    // Per column: this object's value, a row's value by id (a live object's, else one")
    w("    // single-column statement), the setter, and the default of a new row object.")
    write_column_declarations(w, r.columns, "db")
    w()
    if r.queries:
        w("    // Queries: each flushes the database's pending rows first; a live object of a returned")
        w("    // row supplies the returned columns.")
    for query in r.queries:
        w("    // %s" % query.statement)
        w("    static MyArray<%s> %s(%s);" % (query.result, query.name, ", ".join(query_params(query))))
    w()
    w("    // What the shared mechanics need of the table.")
    w("    static const PgTableAccess::Statements_t& Statements();")
    w("    static const MyString* ColumnNames();")
    w("    static constexpr const char* kDefaultTexts[%d] = {%s};" % (
        len(r.columns), ", ".join(cpp_string(c.default) for c in r.columns)))
    w("    static void AppendColumnText(uint32_t column, const Values_t& values, MyString& text);")
    w("    static void ParseColumn(uint32_t column, const MyString& text, Values_t& values);")
    w("    static void CopyColumn(uint32_t column, const Values_t& from, Values_t& to);")
    w("    static void FillRecordValues(const Values_t& values, CallbackData_t& record);")
    w("    // The stored identity of reference `slot` (Statements_t::referenceNames) in `values`.")
    w("    static DbId ReferenceIdentity(uint32_t slot, const Values_t& values);")
    w("    static DbTableAccess::TableRegistry<Builder>& GetBuilders();")
    w()
    w("private:")
    for query in r.queries:
        w("    static void %s_Parse(const MyString& name, const MyString& text, %s& record);" % (query.name, query.result))
        w("    static void %s_Override(const Values_t& live, %s& record);" % (query.name, query.result))
    w("};")
    return w.text()


def write_source(r):
    w = Writer()
    C = r.class_name
    T = r.table
    w(header_line(r.source))
    w('#include "ConfigurableWindow/src/Database/Tables/%s.h"' % C)
    w()
    w('#include "Utilities/MyStaticInitialisator.h"')
    w()
    w("namespace {")
    w("const uint32_t kBuildersId = MyStaticInitialisator::GetUniqueIdentifier();")
    w('const MyString kBuildersName("%%s", %s);' % cpp_string("Tulvo::%s::Builder" % C))
    w("const char* const kColumnNames[] = {%s};" % ", ".join(cpp_string(c.name) for c in r.columns))
    if r.references:
        w("const char* const kReferenceNames[] = {%s};" % ", ".join(
            cpp_string(r.reference_name(stem)) for stem, _, _ in r.references))
    w("}  // namespace")
    w()
    w("const PgTableAccess::Statements_t& %s::Statements()" % C)
    w("{")
    w("    static const PgTableAccess::Statements_t statements{")
    for label, value in (
            ("className", C), ("tableName", T), ("load", r.load()), ("insert", r.insert()),
            ("updateHead", 'UPDATE %s SET ' % q(T)), ("updateTail", " WHERE entry_id = "),
            ("deleteHead", 'DELETE FROM %s WHERE %s = ' % (q(T), q(ID_COLUMN))),
            ("searchByFKId", r.search_by_fk_id()), ("searchByID", r.search_by_id()),
            ("staticGetterTail", '" FROM %s WHERE %s = ' % (q(T), q(ID_COLUMN))),
            ("changeName", "Change" + T), ("idTranslationName", "Get%sID" % T),
            ("fkTranslationName", "Get%sFK" % T)):
        w("        /* %s */ %s," % (label, cpp_string(value)))
    w("        kColumnNames, %d, %s, %d};" % (len(r.columns), "kReferenceNames" if r.references else "nullptr",
                                             len(r.references)))
    w("    return statements;")
    w("}")
    w()
    w.function("const MyString* %s::ColumnNames()" % C,
               "static const MyString names[] = {%s};" % ", ".join("MyString(%s)" % cpp_string(c.name) for c in r.columns),
               "return names;")
    w.function("DbTableAccess::TableRegistry<%s::Builder>& %s::GetBuilders()" % (C, C),
               "// Built after the lists it registers with, so that they outlive it.",
               "PgTableAccess::BuilderBase::RequireLists();",
               "return MyStaticInitialisator::GetContainer<DbTableAccess::TableRegistry<Builder>>(kBuildersId, kBuildersName);")
    w.column_switch("void %s::AppendColumnText(uint32_t column, const Values_t& values, MyString& text)" % C,
                    ["case %d: text << values.%s.ToDbString(POSTGRESQL_STATEMENT); return;" % (c.index, c.name)
                     for c in r.columns])
    w.column_switch("void %s::ParseColumn(uint32_t column, const MyString& text, Values_t& values)" % C,
                    ["case %d: values.%s.FromDbString(text, POSTGRESQL_STATEMENT); return;" % (c.index, c.name)
                     for c in r.columns])
    w.column_switch("void %s::CopyColumn(uint32_t column, const Values_t& from, Values_t& to)" % C,
                    ["case %d: to.%s = from.%s; return;" % (c.index, c.name, c.name) for c in r.columns])
    w.function("void %s::FillRecordValues(const Values_t& values, CallbackData_t& record)" % C,
               *["record.%s = values.%s;" % (c.name, c.name) for c in r.columns])
    identity = ["switch (slot) {"]
    for k, (stem, _, parts) in enumerate(r.references):
        identity.append("case %d: return DbId(false, DbId::NEW_ID, 0, %s);" % (
            k, ", ".join("values.%s.GetValue()" % c.name for c in parts)))
    identity += ["default: break;", "}"]
    if not r.references:
        identity = ["(void)slot;", "(void)values;"]
    identity.append("return DbId(false, DbId::NEW_ID, 0, 0, 0, 0);")
    w.function("DbId %s::ReferenceIdentity(uint32_t slot, const Values_t& values)" % C, *identity)
    w.function("%s::%s(const DbId& id, const MyString& db) : Base(id, db)" % (C, C))
    for c in r.columns:
        op = "Get" + c.name
        w.function("%s %s::%s() const" % (c.cpp, C, op),
                   "return GetColumn(&Values_t::%s, %s);" % (c.name, cpp_string(op)))
        w.function("%s %s::%s(const DbId& id, const MyString& db)" % (c.cpp, C, op),
                   "return ReadColumn(id, db, %d, &Values_t::%s, %s);" % (c.index, c.name, cpp_string(op)))
        if c.raw_equality:
            equal = raw_value_equality(c.cpp)
        else:
            equal = "[](const %s& a, const %s& b) { return a == b; }" % (c.cpp, c.cpp)
        w.function("void %s::Set%s(const %s& value)" % (C, c.name, c.cpp),
                   "SetColumn(%d, &Values_t::%s, &CallbackData_t::%sModified, &CallbackData_t::%s, value, %s," % (
                       c.index, c.name, c.name, c.name, cpp_string("Set" + c.name)),
                   "          %s);" % equal)
        w.function("void %s::SetDefault%s(const %s& value)" % (C, c.name, c.cpp),
                   "SetDefaultColumn(%d, &Values_t::%s, value, %s);" % (c.index, c.name, cpp_string("SetDefault" + c.name)))
    for query in r.queries:
        write_query(w, r, query)
    return unique_locals(w.text(), C, ["kBuildersId", "kBuildersName", "kColumnNames", "kReferenceNames"])


def write_query(w, r, query):
    C = r.class_name
    pieces = query.statement.split("%s")
    text = ["    MyString text(\"%%s\", %s);" % cpp_string(pieces[0])]
    for c, piece in zip(query.arguments, pieces[1:]):
        text.append("    text << %s.ToDbString(POSTGRESQL_STATEMENT);" % lower_first(c.name))
        if piece:
            text.append("    text << %s;" % cpp_string(piece))
    override = "&%s_Override" % query.name if query.returns else "nullptr"
    w.function("MyArray<%s::%s> %s::%s(%s)" % (C, query.result, C, query.name, ", ".join(query_params(query))),
               "return RunQuery<%s>(%s, db, [&] {" % (query.result, cpp_string(query.name)),
               *text,
               "    return text;",
               "}, &%s_Parse, %s);" % (query.name, override))
    parse = ["static const MyString name%d(%s);" % (i, cpp_string(c.name)) for i, c in enumerate(query.returns)]
    # Called for every cell: the lengths first (case folding keeps them), then the letters.
    for i, c in enumerate(query.returns):
        parse += ["%sif (name.Size() == name%d.Size() && name.Compare(name%d, false) == 0)"
                  % ("" if i == 0 else "else ", i, i),
                  "    record.%s.FromDbString(text, POSTGRESQL_STATEMENT);" % c.name]
    w.function("void %s::%s_Parse(const MyString& name, const MyString& text, %s& record)" % (C, query.name, query.result),
               *(parse or void_casts("name", "text", "record")))
    w.function("void %s::%s_Override(const Values_t& live, %s& record)" % (C, query.name, query.result),
               *(["record.%s = live.%s;" % (c.name, c.name) for c in query.returns] or void_casts("live", "record")))


def write_schema(tables):
    """The creation script of the remote tables: what each remote user runs once with psql -f
    in the schema of the user's name (the tables go to the first schema of the session's
    search_path), as the README's "Remote mode" shows."""
    lines = [
        "-- Generated by generate_tables.py from the table descriptions: the remote tables of remote mode.",
        "-- Run once per user, as that user, into the schema of the user's name (README, \"Remote mode\"):",
        "--   PGOPTIONS='-c search_path=\"NAME\" -c client_min_messages=warning' \\",
        "--     psql -q -h localhost -U NAME -d DATABASE -v ON_ERROR_STOP=1 \\",
        "--     -f TulvoRemote.sql",
        "",
        "-- Phonetic searches compute the program's phonetic keys on the server with the double",
        "-- metaphone of this extension (shipped with PostgreSQL, trusted: a database owner may create it).",
        "CREATE EXTENSION IF NOT EXISTS fuzzystrmatch;",
        "",
        "-- A row inserted with the client entry id -1 (a row this client made) takes its own entry_id,",
        "-- as the local cache's first save gives it.",
        'CREATE FUNCTION "TulvoSetClientEntryId"() RETURNS trigger LANGUAGE plpgsql AS $$',
        "BEGIN",
        '    IF NEW."DbSyncFKClientEntryId" = -1 THEN',
        '        NEW."DbSyncFKClientEntryId" := NEW.entry_id;',
        "    END IF;",
        "    RETURN NEW;",
        "END",
        "$$;",
        "",
    ]
    for r in tables:
        lines.append("CREATE TABLE %s (" % q(r.table))
        items = ['    %s integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY' % q(ID_COLUMN)]
        items += ["    %s %s NOT NULL DEFAULT %s" % (q(c.name), c.sql_type(), c.sql_default()) for c in r.columns]
        lines.append(",\n".join(items))
        lines.append(");")
        lines.append('CREATE TRIGGER %s BEFORE INSERT ON %s FOR EACH ROW EXECUTE FUNCTION "TulvoSetClientEntryId"();'
                     % (q(r.table + "ClientEntryId"), q(r.table)))
        # One index per keyed lookup: the synchronised identity and each own query's keys.
        lookups = [[n for n, _ in DBSYNC_COLUMNS]] + [[c.name for c in query.arguments] for query in r.queries]
        seen = []
        for keys in lookups:
            if not keys or keys in seen:
                continue
            seen.append(keys)
            lines.append("CREATE INDEX %s ON %s (%s);" % (
                q("%s_%d" % (r.table, len(seen))), q(r.table), ", ".join(q(k) for k in keys)))
        lines.append("")
    return "\n".join(lines)


def write_test_columns(r):
    """The remote columns of the class as test cases, for the pattern suite."""
    w = Writer()
    write_column_cases_opening(w, r.source, r.class_name, r.table, len(r.columns), "RemoteColumns.h", "RemoteClass")
    w("    static DbId GetId(const Class& row) { return row.Get%sID(); }" % r.table)
    w("    static void Change(Class& row, const DbId& id) { row.Change%s(id); }" % r.table)
    w("    static std::vector<RemoteColumnCase<Class>> Columns()")
    w("    {")
    w("        return {")
    for c in r.columns:
        w("            MakeRemoteColumnCase<Class, %s>(%s, %d, %s, %s, %s," % (
            c.cpp, cpp_string(c.name), c.index, cpp_string(c.type_name), cpp_string(c.default),
            cpp_string(c.sql_type())))
        write_case_accessors(w, c, "db")
        w("                [](const Class::CallbackData_t& record) { return record.%sModified; }," % c.name)
        w("                [](const Class::CallbackData_t& record) { return record.%s; })," % c.name)
    w("        };")
    w("    }")
    w("    // Each own query run with the keys of a row at sample `k` (no live object of it):")
    w("    // the empty text when the row `id` comes back with every returned column as stored,")
    w("    // else what went wrong.")
    w("    static std::vector<RemoteQueryCase> Queries(int k, const DbId& id)")
    w("    {")
    w("        Class::Values_t v;")
    for c in r.columns:
        w("        MakeSample(k, v.%s);" % c.name)
    w("        std::vector<RemoteQueryCase> queries;")
    w("        (void)id;")
    for query in r.queries:
        args = ", ".join(["DbId(id.GetId())" if c.name == ID_COLUMN else "v." + c.name for c in query.arguments]
                         + ["MyString()"])
        w("        queries.push_back({%s, [v, id] {" % cpp_string(query.name))
        w("            (void)v;")
        w("            const auto found = Class::%s(%s);" % (query.name, args))
        w("            for (uint32_t i = 0; i < found.GetSize(); ++i) {")
        w("                const auto& record = found.GetElement(i);")
        w("                if (record.Id.GetId() != id.GetId())")
        w("                    continue;")
        w("                std::string differ;")
        for c in query.returns:
            w("                if (PgLiteral(record.%s) != PgLiteral(v.%s))" % (c.name, c.name))
            w("                    differ += \" %s\";" % c.name)
        w("                return differ.empty() ? differ : \"differs in\" + differ;")
        w("            }")
        w("            return std::string(\"row not found\");")
        w("        }});")
    w("        return queries;")
    w("    }")
    w("};")
    return w.text()


def write_pattern_test(r):
    """The shared behaviour of the remote classes, instantiated for this class alone, and its
    registration with the whole-layer run."""
    return pattern_test_source(r.source, r.class_name, ["RemoteLayerRow.h", "RemoteTablePattern.h"], "RemotePattern",
                               ["const bool registered%s = RegisterRemoteLayerCase<%s>();" % (r.class_name, r.class_name)])
