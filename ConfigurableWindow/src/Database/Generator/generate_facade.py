"""The facade layer of the table generator: one ConfigurableWindow<Table>Access class per
synchronised table whose description has a "facade" block.

A facade stands for one row and owns a local-cache row object or a remote row object (by
the remote-mode flag); the mechanics are hand-written once (Facades/FacadeAccess.h, the
builder's class-callback half in Facades/FacadeBuilderBase.h). This module writes only what
belongs to the table: its column and bank accessors, its notification record and the
functions that fill it, its exposed queries with the remote-to-local record conversion, its
statics and its nested Builder. See Tables/README.md for the "facade" block.
"""

import re

import generate_facade_references as references
import generate_facade_sync
import generate_remote
from generate_common import (DescriptionError, Writer, cpp_string, header_line, synchronised_data_columns,
                             void_casts, write_bank_declarations, write_class_comment, write_column_declarations)

# The merge rules a column may name; "server" (the server's value wins) is the default.
MERGE_RULES = ("server", "longerLabel", "silent")


class Bank:
    def __init__(self, name, columns):
        self.name = name
        self.columns = columns      # Columns of the description, entry 0 first
        self.cpp = columns[0].cpp

    @property
    def size(self):
        return len(self.columns)


class FacadeQuery:
    def __init__(self, local, remote):
        self.name = local.name
        self.local = local
        self.remote = remote
        # The facade's arguments: the local query's after the locally-deleted flag.
        self.arguments = local.arguments[1:]
        self.result = local.result
        self.returns = local.returns


class FacadeTable:
    def __init__(self, d):
        if not d.synchronised:
            raise DescriptionError("%s: only synchronised tables have a facade" % d.table)
        block = d.facade
        if block is None:
            raise DescriptionError("%s: no facade block" % d.table)
        self.d = d
        self.remote = generate_remote.RemoteTable(d)
        self.table = d.table
        self.source = d.source
        self.summary = d.summary
        self.class_name = block.get("class", "%sAccess" % d.table)
        if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*$", self.class_name):
            raise DescriptionError("facade class %r" % self.class_name)
        # The class text of the facade's own exceptions, when it is not the class name.
        self.exception_class = block.get("exceptionClass", self.class_name)
        if "tableNumber" not in block or not isinstance(block["tableNumber"], int) or not 0 <= block["tableNumber"] < 22:
            raise DescriptionError("facade: tableNumber must be a number from 0 to 21")
        self.table_number = block["tableNumber"]
        self.cache_class = d.class_name
        self.pg_class = self.remote.class_name
        # The data columns, in table order: the own columns the facade reaches on either side.
        self.columns = synchronised_data_columns(d)
        # The local-only columns (the remote table lacks them): accessors on the local row only,
        # never marking it, never announced, never synchronised, yet asked by IsUpToDate.
        self.local_only = [c for c in d.columns[1:] if c.accessors and c.cache_only]
        by_name = {c.name: c for c in self.columns}
        self.banks = []
        in_bank = set()
        for item in block.get("banks", []):
            name, size = item["name"], item["size"]
            members = []
            for k in range(size):
                column = by_name.get("%s_%d" % (name, k))
                if column is None:
                    raise DescriptionError("bank %s: no column %s_%d" % (name, name, k))
                members.append(column)
            if "%s_%d" % (name, size) in by_name:
                raise DescriptionError("bank %s: a column %s_%d lies past its size" % (name, name, size))
            if len({c.type_name for c in members}) != 1:
                raise DescriptionError("bank %s: its columns differ in type" % name)
            self.banks.append(Bank(name, members))
            in_bank.update(c.name for c in members)
        # The references to rows of other tables, by their three-column triple, and the
        # facade that translates them (generate_facade_references.py).
        references.parse(self, block, by_name)
        self.plain_columns = [c for c in self.columns if c.name not in in_bank and c.name not in self.reference_columns]
        # The column (or reference) values the notification record carries after their
        # change flags; they come from the local record's payload.
        self.notification_values = []
        for name in block.get("notificationValues", []):
            value = references.notification_value(self, name, by_name)
            if value is None:
                raise DescriptionError("notification value %s: not a payload column or reference of the table" % name)
            self.notification_values.append(value)
        self.record_fields = references.record_fields(self)
        # The merge rule of each data column (a column, bank or reference name); "server" unless
        # given.
        self.merge = {}
        names = set(by_name) | {b.name for b in self.banks} | {r.name for r in self.references}
        for name, rule in block.get("merge", {}).items():
            if name not in names:
                raise DescriptionError("merge: no column or bank %s" % name)
            if rule not in MERGE_RULES:
                raise DescriptionError("merge %s: unknown rule %s" % (name, rule))
            self.merge[name] = rule
        # The exposed queries: own queries of the description, run locally without the
        # locally deleted rows, remotely by the remote class's query of the same name.
        local_queries = {q.name: q for q in d.queries}
        remote_queries = {q.name: q for q in self.remote.queries}
        self.queries = []
        for name in block.get("queries", []):
            if name not in local_queries or name not in remote_queries:
                raise DescriptionError("facade query %s: not an own query of the table" % name)
            local = local_queries[name]
            if not local.arguments or local.arguments[0].field != "DbSyncLocallyDeleted":
                raise DescriptionError("facade query %s: not a query of the standard form" % name)
            query = FacadeQuery(local, remote_queries[name])
            remote_types = [c.cpp for c in query.remote.arguments]
            if remote_types != [a.cpp for a in query.arguments]:
                raise DescriptionError("facade query %s: the remote arguments differ in type" % name)
            self.queries.append(query)
        references.parse_own_results(self, block)

    def merge_rule(self, column):
        """The merge rule of a data column (by its own name or its bank's)."""
        for bank in self.banks:
            if column in bank.columns:
                return self.merge.get(column.name, self.merge.get(bank.name, "server"))
        for reference in self.references:
            if column in reference.columns:
                return self.merge.get(column.name, self.merge.get(reference.name, "server"))
        return self.merge.get(column.name, "server")


def column_constant(c):
    return "k" + c.name


def write_header(f):
    w = Writer()
    C = f.class_name
    w(header_line(f.source))
    w("#pragma once")
    w()
    w("#include <cstdint>")
    w()
    w('#include "ConfigurableWindow/src/Database/Facades/FacadeAccess.h"')
    for line in generate_facade_sync.header_includes():
        w(line)
    w('#include "ConfigurableWindow/src/Database/Tables/%s.h"' % f.cache_class)
    w('#include "ConfigurableWindow/src/Database/Tables/%s.h"' % f.pg_class)
    w()
    write_class_comment(
        w, f.summary,
        "The data-access facade of the table %s (synchronisation table number %d): one object "
        "stands for one row, on the local cache (%s) or, in remote mode, on the PostgreSQL "
        "database (%s). See FacadeAccess for the pattern." % (f.table, f.table_number, f.cache_class, f.pg_class))
    w("class %s : public FacadeAccess<%s, %s, %s> {" % (C, C, f.cache_class, f.pg_class))
    w("public:")
    w("    using Base = FacadeAccess<%s, %s, %s>;" % (C, f.cache_class, f.pg_class))
    w("    class Builder;")
    generate_facade_sync.write_traits_declaration(w, f)
    w()
    w("    // What the listeners receive: Kind (0 added, 1 modified, 3 deleted), the row's id, one")
    w("    // change flag per data column (kind 1 only)%s." %
      (" and, after its flag, the value of each of %s" % ", ".join(c.name for c in f.notification_values)
       if f.notification_values else ""))
    w("    struct CallbackData_t {")
    w("        uint32_t Kind = 0;")
    w("        DbId Id;")
    for field in f.record_fields:
        w("        bool %s = false;" % field.flag)
        if field.value is not None:
            w("        %s %s;" % (field.value.cpp, field.value.name))
    w("    };")
    w()
    w("    // A facade on row `id` (translated in place), or on a new row for DbId::NEW_ID. A quiet")
    w("    // facade neither relays nor makes notifications of its own changes (local mode).")
    w("    explicit %s(const DbId& id = DbId(DbId::NEW_ID), bool quiet = false);" % C)
    w("    ~%s();" % C)
    w()
    w("    void Change%s(const DbId& id) { ChangeEntry(id); }" % f.table)
    w("    // The row's id, with its synchronised part once stored.")
    w("    DbId Get%sID() const { return InstanceId(); }" % f.table)
    w("    // The identity translations, completing `id` in place (see FacadeAccess).")
    w("    static const DbId& Get%sID(const DbId& id) { return TranslateToLocal(id); }" % f.table)
    w("    static const DbId& Get%sFK(const DbId& id) { return TranslateToDbSync(id); }" % f.table)
    w()
    if f.plain_columns:
        w("    // Per column: the value, a row's value by id (translated in place), the setter (which")
        w("    // marks the local row locally modified first) and the default of new rows.")
    write_column_declarations(w, f.plain_columns)
    if f.local_only:
        w()
        w("    // Local-only columns: the local row's own accessors, in every mode for the static")
        w("    // getter (the local table of the default database, after the id's translation). The")
        w("    // setter marks nothing, and a change of these columns alone is never announced. In")
        w("    // remote mode the members raise DbTableAccess::InvalidUsage (there is no local row).")
    write_column_declarations(w, f.local_only)
    if f.banks:
        w()
        w("    // Per bank, by entry: an index at or past the bank's size raises MyException")
        w("    // (\"%s::\", the member's name, \"Invalid index\"); the setter marks the local row" % f.exception_class)
        w("    // locally modified before it looks at the index.")
    for b in f.banks:
        write_bank_declarations(w, b)
    if f.queries:
        w()
        w("    // Queries: local mode leaves the locally deleted rows out; remote mode gives the same")
        w("    // records, converted from the remote class's.")
    references.write_own_records(w, f)
    for q in f.queries:
        if references.is_own(f, q):
            references.write_own_query_declaration(w, f, q)
            continue
        params = ", ".join(references.query_arguments(f, q.arguments)[0])
        w("    static MyArray<%s::%s> %s(%s);" % (f.cache_class, q.result, q.name, params))
    references.write_declarations(w, f)
    w()
    w("protected:")
    w("    friend Base;")
    w("    friend class FacadeBuilder<%s>;" % C)
    w("    friend class TulvoSynchronize;")
    w()
    w("    static constexpr const char* kClassName = %s;" % cpp_string(f.exception_class))
    w("    static constexpr const char* kIdFunction = %s;" % cpp_string("Get%sID" % f.table))
    w("    static constexpr const char* kFkFunction = %s;" % cpp_string("Get%sFK" % f.table))
    # IsUpToDate asks every column position up to the last data column's, those the database
    # fills (phonetic keys between the entries) included.
    w("    static constexpr uint32_t kDataColumns = %d;" % max([0] + [c.index for c in f.columns + f.local_only]))
    w("    // The synchronisation table number.")
    w("    static const int32_t TableId;")
    w("    // The builder's slot in the singleton registry.")
    w("    static const uint32_t initialisation_id;")
    w("    // While set, the relays pass nothing on.")
    w("    static bool temporarily_deactivate_callback;")
    w()
    w("    static Builder& GetBuilder();")
    w("    static DbId RowIdOf(const Cache& row) { return row.Get%sID(); }" % f.table)
    w("    static void ChangeRowOf(Pg& row, const DbId& id) { row.Change%s(id); }" % f.table)
    w("    static bool CopyChangeFlags(const CacheRecord& in, CallbackData_t& out);")
    w("    static bool CopyChangeFlags(const PgRecord& in, CallbackData_t& out);")
    w("    static void CopyRecordValues(const CacheRecord& in, CallbackData_t& out);")
    w("    static void CopyRecordValues(const PgRecord& in, CallbackData_t& out);")
    w("    static void ReadRecordValues(CallbackData_t& out);")
    references.write_members(w, f)
    w("};")
    w()
    generate_facade_sync.write_traits_definition(w, f)
    w("// The facade's builder: the class listeners and the table's registrations (FacadeBuilder),")
    w("// and the table's synchronisation (FacadeSyncBuilder).")
    w("class %s::Builder : public FacadeBuilder<%s>, %s {" % (C, C, generate_facade_sync.builder_bases(f)))
    w("public:")
    w("    Builder() : FacadeBuilder<%s>(%s::TableId) {}" % (C, C))
    w("};")
    return w.text()


def write_source(f):
    w = Writer()
    C = f.class_name
    w(header_line(f.source))
    w('#include "ConfigurableWindow/src/Database/Facades/%s.h"' % C)
    w()
    w('#include "Utilities/MyStaticInitialisator.h"')
    references.write_source_includes(w, f)
    w()
    w("namespace {")
    w("using Cache = %s;" % f.cache_class)
    w("using Pg = %s;" % f.pg_class)
    w('const MyString kBuilderName("%%s", %s);' % cpp_string("Tulvo::%s::Builder" % C))
    w()

    def members(c):
        return "&Cache::Get%s, &Cache::Get%s, &Cache::Set%s, &Cache::SetMarked%s, &Cache::SetDefault%s, &Pg::Get%s, &Pg::Get%s, &Pg::Set%s, &Pg::SetDefault%s" % (
            (c.name,) * 9)

    for c in f.plain_columns:
        w("const FacadeColumn<Cache, Pg, %s> %s{%s};" % (c.cpp, column_constant(c), members(c)))
    for b in f.banks:
        w("const FacadeColumn<Cache, Pg, %s> k%s[%d] = {" % (b.cpp, b.name, b.size))
        for c in b.columns:
            w("    {%s}," % members(c))
        w("};")
    references.write_constants(w, f, lambda c: members(c))
    w("}  // namespace")
    w()
    w("const int32_t %s::TableId = %d;" % (C, f.table_number))
    w("const uint32_t %s::initialisation_id = MyStaticInitialisator::GetUniqueIdentifier();" % C)
    w("bool %s::temporarily_deactivate_callback = false;" % C)
    w()
    w.function("%s::%s(const DbId& id, bool quiet) : Base(id, quiet)" % (C, C))
    w("%s::~%s() = default;" % (C, C))
    w()
    w.function("%s::Builder& %s::GetBuilder()" % (C, C),
               "return MyStaticInitialisator::GetContainer<Builder>(initialisation_id, kBuilderName);")
    generate_facade_sync.write_traits_source(w, f)
    index = "const ConfigurableWindow::SubTableIndex& index"
    for c in f.plain_columns:
        k = column_constant(c)
        w.function("%s %s::Get%s() const" % (c.cpp, C, c.name),
                   "return Get(%s);" % k)
        w.function("%s %s::Get%s(const DbId& id)" % (c.cpp, C, c.name),
                   "return GetStatic(%s, id);" % k)
        w.function("void %s::Set%s(const %s& value)" % (C, c.name, c.cpp),
                   "Set(%s, value);" % k)
        w.function("void %s::SetDefault%s(const %s& value)" % (C, c.name, c.cpp),
                   "SetDefault(%s, value);" % k)
    for c in f.local_only:
        w.function("%s %s::Get%s() const" % (c.cpp, C, c.name),
                   "return LocalRow(%s).Get%s();" % (cpp_string("Get" + c.name), c.name))
        w.function("%s %s::Get%s(const DbId& id)" % (c.cpp, C, c.name),
                   "TranslateToLocal(id);",
                   "return Cache::Get%s(id, Cache::DefaultDbPath);" % c.name)
        w.function("void %s::Set%s(const %s& value)" % (C, c.name, c.cpp),
                   "LocalRow(%s).Set%s(value);" % (cpp_string("Set" + c.name), c.name))
        w.function("void %s::SetDefault%s(const %s& value)" % (C, c.name, c.cpp),
                   "LocalRow(%s).SetDefault%s(value);" % (cpp_string("SetDefault" + c.name), c.name))
    for b in f.banks:
        k = "k" + b.name
        w.function("%s %s::Get%s(%s) const" % (b.cpp, C, b.name, index),
                   "return Get(BankEntry(%s, index, %s));" % (k, cpp_string("Get" + b.name)))
        w.function("%s %s::Get%s(const DbId& id, %s)" % (b.cpp, C, b.name, index),
                   "TranslateToLocal(id);",
                   "return StaticRead(BankEntry(%s, index, %s), id);" % (k, cpp_string("Get" + b.name)))
        w.function("void %s::Set%s(const %s& value, %s)" % (C, b.name, b.cpp, index),
                   "SetBankEntry(%s, index, %s, value);" % (k, cpp_string("Set" + b.name)))
        w.function("void %s::SetDefault%s(const %s& value, %s)" % (C, b.name, b.cpp, index),
                   "SetDefault(BankEntry(%s, index, %s), value);" % (k, cpp_string("SetDefault" + b.name)))
    references.write_definitions(w, f)
    for q in f.queries:
        if references.is_own(f, q):
            references.write_own_query_definition(w, f, q)
            continue
        params, names, translations = references.query_arguments(f, q.arguments)
        lambda_indent = " " * 30    # the same for every record name
        copies = ["record.%s = row.%s;" % (c.name, c.name) for c in q.returns] or void_casts("row", "record")
        w.function("MyArray<Cache::%s> %s::%s(%s)" % (q.result, C, q.name, ", ".join(params)),
                   *translations,
                   "if (!IsRemoteDatabase())",
                   "    return Cache::%s(%s);" % (q.name, ", ".join(["Bool(false)"] + names + ["Cache::DefaultDbPath"])),
                   "return ConvertRows<Cache::%s>(Pg::%s(%s)," % (q.result, q.name, ", ".join(names + ["MyString()"])),
                   lambda_indent + "[](const Pg::%s& row, Cache::%s& record) {" % (q.remote.result, q.result),
                   *[lambda_indent + "    " + line for line in copies],
                   lambda_indent + "});")
    flags = ["out.%s = %s;" % (field.flag, " || ".join("in.%sModified" % c.name for c in field.parts))
             for field in f.record_fields]
    for record in ("CacheRecord", "PgRecord"):
        w.function("bool %s::CopyChangeFlags(const %s& in, CallbackData_t& out)" % (C, record),
                   *flags, "return %s;" % " || ".join("out.%s" % field.flag for field in f.record_fields))
    values = f.notification_values
    from_cache = ["out.%s = %s;" % (c.name, references.value_from_cache_record(c)) for c in values]
    from_pg = ["out.%s = %s;" % (c.name, references.value_from_pg_record(c, column_constant)) for c in values]
    if values:
        from_pg = ["// A remote change record carries only the changed column's (previous) value: the",
                   "// others are the row's current ones (a new row's record carries them all)."] + from_pg
    read_again = ["out.%s = %s;" % (c.name, references.value_read_again(c)) for c in values]
    w.function("void %s::CopyRecordValues(const CacheRecord& in, CallbackData_t& out)" % C,
               *(from_cache or void_casts("in", "out")))
    w.function("void %s::CopyRecordValues(const PgRecord& in, CallbackData_t& out)" % C,
               *(from_pg or void_casts("in", "out")))
    # The last function of the file: no empty line after it.
    w("void %s::ReadRecordValues(CallbackData_t& out)" % C)
    w("{")
    for line in read_again or void_casts("out"):
        w("    " + line)
    w("}")
    return w.text()


def write_test_cases(f):
    """The facade's facts as test cases, for the shared facade suite."""
    w = Writer()
    C = f.class_name
    w(header_line(f.source))
    w("#pragma once")
    w()
    w("#include <string>")
    w("#include <utility>")
    w("#include <vector>")
    w()
    w('#include "ConfigurableWindow/src/Database/Facades/%s.h"' % C)
    w('#include "tests/ConfigurableWindow/Database/FacadeCases.h"')
    w()
    w("template <>")
    w("struct FacadeClass<%s> {" % C)
    w("    using Class = %s;" % C)
    w("    using Cache = Class::Cache;")
    w("    using Pg = Class::Pg;")
    w("    static constexpr const char* kClassName = %s;" % cpp_string(f.exception_class))
    w("    static constexpr const char* kTableName = %s;" % cpp_string(f.table))
    w("    static constexpr int32_t kTableNumber = %d;" % f.table_number)
    w("    static constexpr uint32_t kDataColumns = %d;" % len(f.columns))
    w("    // The notification record's change flags, and the position of TableId's among them.")
    w("    static constexpr uint32_t kRecordFlags = %d;" % len(f.record_fields))
    flags = [field.flag for field in f.record_fields]
    w("    static constexpr uint32_t kTableIdFlag = %d;" % (flags.index("TableIdModified") if "TableIdModified" in flags else 0))
    w("    static constexpr bool kRecordCarriesTableId = %s;"
      % ("true" if any(c.name == "TableId" for c in f.notification_values) else "false"))
    w("    static DbId GetId(const Class& row) { return row.Get%sID(); }" % f.table)
    w("    static const DbId& ToLocal(const DbId& id) { return Class::Get%sID(id); }" % f.table)
    w("    static const DbId& ToDbSync(const DbId& id) { return Class::Get%sFK(id); }" % f.table)
    w("    static DbId CacheId(const Cache& row) { return row.Get%sID(); }" % f.table)
    w("    // The banks: name and NbEntries.")
    w("    static std::vector<std::pair<std::string, uint32_t>> Banks()")
    w("    {")
    w("        return {%s};" % ", ".join("{%s, Class::Get%sNbEntries().Val()}" % (cpp_string(b.name), b.name) for b in f.banks))
    w("    }")
    labels = [b for b in f.banks if b.cpp == "MyString"]
    if labels:
        b = labels[0]
        w("    // The label bank.")
        w("    static constexpr const char* kLabelBank = %s;" % cpp_string(b.name))
        w("    static MyString GetLabel(const Class& row, const ConfigurableWindow::SubTableIndex& index) { return row.Get%s(index); }" % b.name)
        w("    static MyString GetLabel(const DbId& id, const ConfigurableWindow::SubTableIndex& index) { return Class::Get%s(id, index); }" % b.name)
        w("    static void SetLabel(Class& row, const MyString& value, const ConfigurableWindow::SubTableIndex& index) { row.Set%s(value, index); }" % b.name)
        w("    static void SetDefaultLabel(Class& row, const MyString& value, const ConfigurableWindow::SubTableIndex& index) { row.SetDefault%s(value, index); }" % b.name)
    w("    // The change flags of a record, in column order.")
    w("    static std::vector<bool> Flags(const Class::CallbackData_t& record)")
    w("    {")
    w("        return {%s};" % ", ".join("record.%s" % field.flag for field in f.record_fields))
    w("    }")
    w("};")
    return w.text()
