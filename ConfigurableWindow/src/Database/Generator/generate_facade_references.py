"""The references of the facade layer (generate_facade.py): a row naming a row of another
table by the target's synchronised identity in three columns <name>_BV, <name>_CID, <name>_CEID.

A facade block lists them under "references": `name`, `target` (the facade class that
translates them, e.g. "ConfigurableWindowTableDataAccess") and, for a bank of references,
`size` (the columns <name>_<i>_BV ... for i below size, reached by a SubTableIndex). The
mechanics are hand-written once in Facades/FacadeReference.h; this module writes the members
of each reference, its remembered identities and its part in the notification record:
one change flag per reference (or bank entry), set when any of its three columns changed,
and, when the block's notificationValues name it, the reference as a DbId after its flag.
"""

from generate_common import cpp_string, lower_first, write_bank_declarations, write_column_declarations

SUFFIXES = ("_BV", "_CID", "_CEID")


class ReferenceError(ValueError):
    pass


class Reference:
    def __init__(self, item, by_name):
        self.name = item["name"]
        self.target = item.get("target")
        if not self.target:
            raise ReferenceError("reference %s: no target facade" % self.name)
        if not self.target.endswith("Access"):
            raise ReferenceError("reference %s: the target %s is not a facade class" % (self.name, self.target))
        self.target_table = item.get("targetTable", self.target[:-len("Access")])
        self.size = item.get("size")
        if self.size is not None and (not isinstance(self.size, int) or self.size < 1):
            raise ReferenceError("reference %s: size must be a positive number" % self.name)
        stems = [self.name] if self.size is None else ["%s_%d" % (self.name, k) for k in range(self.size)]
        self.entries = []
        for stem in stems:
            parts = [by_name.get(stem + s) for s in SUFFIXES]
            if None in parts:
                raise ReferenceError("reference %s: no columns %s" % (self.name, ", ".join(stem + s for s in SUFFIXES)))
            if [p.type_name for p in parts] != ["Int64", "Int64", "Int32"]:
                raise ReferenceError("reference %s: its columns are not Int64, Int64, Int32" % stem)
            self.entries.append((stem, parts))
        if self.size is not None and ("%s_%d_BV" % (self.name, self.size)) in by_name:
            raise ReferenceError("reference %s: a column %s_%d_BV lies past its size" % (self.name, self.name, self.size))
        self.cpp = "DbId"

    @property
    def is_bank(self):
        return self.size is not None

    @property
    def columns(self):
        return [p for _, parts in self.entries for p in parts]

    @property
    def constant(self):
        return "k" + self.name

    @property
    def remembered(self):
        return "last" + self.name

    def to_local(self):
        return "&%s::Get%sID" % (self.target, self.target_table)

    def to_db_sync(self):
        return "&%s::Get%sFK" % (self.target, self.target_table)

    def single_parts(self):
        return self.entries[0][1]


class RecordField:
    """One change flag of the notification record, over one or more columns, and maybe the
    value carried after it (a Column, or a single Reference)."""

    def __init__(self, flag, parts, value=None):
        self.flag = flag
        self.parts = parts
        self.value = value


def parse(f, block, by_name):
    """Sets f.references and f.reference_columns (the names of every reference column)."""
    f.references = [Reference(item, by_name) for item in block.get("references", [])]
    f.reference_columns = {c.name for r in f.references for c in r.columns}
    names = [r.name for r in f.references]
    if len(set(names)) != len(names):
        raise ReferenceError("two references named alike")


def notification_value(f, name, by_name):
    """The Column or single Reference named `name` in notificationValues, else None."""
    for r in f.references:
        if r.name == name and not r.is_bank and all(c.payload for c in r.columns):
            return r
    column = by_name.get(name)
    if column is None or not column.payload or column.name in f.reference_columns:
        return None
    return column


def record_fields(f):
    """The notification record's flags in column order."""
    fields = []
    first_parts = {}
    for r in f.references:
        for k, (stem, parts) in enumerate(r.entries):
            first_parts[parts[0].name] = (r, stem, parts)
    for c in f.columns:
        if c.name in first_parts:
            r, stem, parts = first_parts[c.name]
            fields.append(RecordField(stem + "Modified", parts, r if r in f.notification_values else None))
        elif c.name not in f.reference_columns:
            fields.append(RecordField(c.name + "Modified", [c], c if c in f.notification_values else None))
    return fields


def query_arguments(f, arguments):
    """The facade's parameters of a query, and for each argument of the row classes' query the
    expression that fills it: a run <ref>_BV, <ref>_CID, <ref>_CEID of a single reference is one
    `const DbId&`, translated first by the target (the statement that does it comes third)."""
    params, values, translations = [], [], []
    i = 0
    singles = {r.name: r for r in f.references if not r.is_bank}
    while i < len(arguments):
        a = arguments[i]
        ref = None
        for name, r in singles.items():
            fields = [x.field for x in arguments[i:i + 3]]
            if fields == [name + s for s in SUFFIXES]:
                ref = r
        if ref is None:
            params.append("const %s& %s" % (a.cpp, a.parameter))
            values.append(a.parameter)
            i += 1
            continue
        p = lower_first(ref.name)
        params.append("const DbId& %s" % p)
        translations.append("%s::Get%sFK(%s);" % (ref.target, ref.target_table, p))
        values += ["Int64(%s.GetBackupVersion())" % p, "Int64(%s.GetClientID())" % p, "Int32(%s.GetLocalId())" % p]
        i += 3
    return params, values, translations


def write_declarations(w, f):
    """The reference members of the facade class (public part)."""
    if not f.references:
        return
    w()
    w("    // References (see FacadeReference.h). The getter answers the target's identity: the one it")
    w("    // remembered when the stored reference has not changed since (no query), in remote mode the")
    w("    // one the row's last full read found for it (no query either), else translated through")
    w("    // the target; the static getter always translates; the setter marks a local row")
    w("    // first and is heard once for a changed reference, never for an unchanged one; the")
    w("    // default setter marks nothing. Each translates its argument in place.")
    for r in f.references:
        if r.is_bank:
            w("    // The bank %s of %d references to %s rows: an index at or past %d raises" % (r.name, r.size, r.target, r.size))
            w("    // MyException (\"%s::\", the member's name, \"Invalid index\")." % f.exception_class)
            write_bank_declarations(w, r)
        else:
            w("    // %s: a row of %s." % (r.name, r.target))
            write_column_declarations(w, [r])


def write_members(w, f):
    """The remembered identities (private data members of the facade class)."""
    if not f.references:
        return
    w()
    w("private:")
    w("    // The last identity each reference getter answered (DbId::NEW_ID at first); kept")
    w("    // across changes of row.")
    for r in f.references:
        if r.is_bank:
            w("    mutable DbId %s[%d];" % (r.remembered, r.size))
        else:
            w("    mutable DbId %s;" % r.remembered)


def write_source_includes(w, f):
    for target in sorted({r.target for r in f.references} - {f.class_name}):
        w('#include "ConfigurableWindow/src/Database/Facades/%s.h"' % target)
    if f.references:
        w('#include "ConfigurableWindow/src/Database/Facades/FacadeReference.h"')


def write_constants(w, f, members):
    """Inside the source's anonymous namespace: each reference's columns and translations."""
    # The numbers the remote row object gives the references it reads: in order, a bank entry
    # by entry, as generate_common.reference_slots numbers them.
    slots = [r_stem for r in f.references for r_stem, _ in r.entries]
    for r in f.references:
        def entry(stem, parts):
            return "{{%s}, {%s}, {%s}, %s, %s, %du}" % (members(parts[0]), members(parts[1]), members(parts[2]),
                                                       r.to_local(), r.to_db_sync(), slots.index(stem))
        if r.is_bank:
            w("const FacadeReference<Cache, Pg> %s[%d] = {" % (r.constant, r.size))
            for stem, parts in r.entries:
                w("    %s," % entry(stem, parts))
            w("};")
        else:
            w("const FacadeReference<Cache, Pg> %s = %s;" % (r.constant, entry(r.entries[0][0], r.single_parts())))


def entry_call(function, arguments, entry, remembered=None):
    """A FacadeReferences call whose last argument is the lambda that finds the reference's
    entry `entry`, on a line of its own under the first argument; with `remembered`, a last
    lambda giving the instance read's memory of the entry, called once the entry was found."""
    head = "FacadeReferences::%s(" % function
    pad = " " * len(head)
    if remembered is None:
        return [head + arguments + ",", pad + "[&]() -> const auto& { return %s; });" % entry]
    return [head + arguments + ",", pad + "[&]() -> const auto& { return %s; }," % entry,
            pad + "[&]() -> DbId& { return %s; });" % remembered]


def write_definitions(w, f):
    C = f.class_name
    klass = cpp_string(f.exception_class)
    index = "const ConfigurableWindow::SubTableIndex& index"
    for r in f.references:
        k = r.constant
        # The arguments of the writes before the entry: the translation of a bank's first entry
        # serves every entry (one target).
        to_db_sync = k + ("[0].toDbSync" if r.is_bank else ".toDbSync")
        write = "cache.get(), pg.get(), value, temporarily_deactivate_callback, " + to_db_sync
        set_default = "cache.get(), pg.get(), value, " + to_db_sync
        if r.is_bank:
            def at(function, k=k):
                return "FacadeReferences::EntryAt(%s, index, %s, %s)" % (k, klass, cpp_string(function))
            w.function("DbId %s::Get%s(%s) const" % (C, r.name, index),
                       "const auto& entry = %s;" % at("Get" + r.name),
                       "return FacadeReferences::Read(cache.get(), pg.get(), entry, %s[index.Val()]);" % r.remembered)
            w.function("DbId %s::Get%s(const DbId& id, %s)" % (C, r.name, index),
                       "TranslateToLocal(id);",
                       "return FacadeReferences::ReadOf(id, %s);" % at("Get" + r.name))
            w.function("void %s::Set%s(const DbId& value, %s)" % (C, r.name, index),
                       *entry_call("Write", write, at("Set" + r.name), "%s[index.Val()]" % r.remembered))
            w.function("void %s::SetDefault%s(const DbId& value, %s)" % (C, r.name, index),
                       *entry_call("SetDefault", set_default, at("SetDefault" + r.name)))
        else:
            w.function("DbId %s::Get%s() const" % (C, r.name),
                       "return FacadeReferences::Read(cache.get(), pg.get(), %s, %s);" % (k, r.remembered))
            w.function("DbId %s::Get%s(const DbId& id)" % (C, r.name),
                       "TranslateToLocal(id);",
                       "return FacadeReferences::ReadOf(id, %s);" % k)
            w.function("void %s::Set%s(const DbId& value)" % (C, r.name),
                       *entry_call("Write", write, k, r.remembered))
            w.function("void %s::SetDefault%s(const DbId& value)" % (C, r.name),
                       "FacadeReferences::SetDefault(%s, [&]() -> const auto& { return %s; });" % (set_default, k))


def value_from_cache_record(v):
    """The expression of a notification value taken from a local change record `in`."""
    if isinstance(v, Reference):
        bv, cid, ceid = v.single_parts()
        return "FacadeReferences::SyncOnly(in.%s.GetValue(), in.%s.GetValue(), in.%s.GetValue())" % (
            bv.name, cid.name, ceid.name)
    return "in.%s" % v.name


def value_from_pg_record(v, column_constant):
    """The same from a remote change record, which carries only the changed columns' (previous)
    values: the others are read from the row; a new row's record (its own object's) carries
    them all."""
    def part(c, constant):
        return "(in.Kind == 1 && !in.%sModified && in.Id.GetId() >= 0 ? StaticRead(%s, in.Id) : in.%s)" % (
            c.name, constant, c.name)
    if isinstance(v, Reference):
        bv, cid, ceid = v.single_parts()
        return "FacadeReferences::SyncOnly(%s.GetValue(), %s.GetValue(), %s.GetValue())" % (
            part(bv, v.constant + ".bv"), part(cid, v.constant + ".cid"), part(ceid, v.constant + ".ceid"))
    return part(v, column_constant(v))


def value_read_again(v):
    """The expression of a notification value read from the row out.Id (an added row)."""
    if isinstance(v, Reference):
        return "FacadeReferences::ReadForRecord(TranslateToLocal(out.Id), %s)" % v.constant
    return "Get%s(out.Id)" % v.name


# --- queries whose records the facade defines itself ------------------------------------------
# A facade block's "ownResults" lists result records that the facade defines instead of passing
# the row classes' ones on: each returned reference triple becomes one DbId in synchronised form
# only (never translated), the other columns are copied.

def parse_own_results(f, block):
    f.own_results = {}
    for name in block.get("ownResults", []):
        queries = [q for q in f.queries if q.result == name]
        if not queries:
            raise ReferenceError("ownResults %s: no exposed query returns it" % name)
        f.own_results[name] = record_layout(f, queries[0].returns)


def record_layout(f, returns):
    """The fields of an own record after Id: (name, cpp, parts) with parts the columns copied."""
    singles = [r for r in f.references if not r.is_bank]
    names = [c.name for c in returns]
    fields, i = [], 0
    while i < len(returns):
        ref = next((r for r in singles if names[i:i + 3] == [p.name for p in r.single_parts()]), None)
        if ref is not None:
            fields.append((ref.name, "DbId", returns[i:i + 3]))
            i += 3
        else:
            fields.append((returns[i].name, returns[i].cpp, [returns[i]]))
            i += 1
    return fields


def is_own(f, q):
    return q.result in f.own_results


def write_own_records(w, f):
    for name, fields in f.own_results.items():
        w()
        w("    // A row of the queries that return %s: references in synchronised form only." % name)
        w("    struct %s {" % name)
        w("        DbId Id;")
        for field, cpp, _ in fields:
            w("        %s %s;" % (cpp, field))
        w("    };")


def write_own_query_declaration(w, f, q):
    params = ", ".join(query_arguments(f, q.arguments)[0])
    w("    static MyArray<%s> %s(%s);" % (q.result, q.name, params))


def write_own_query_definition(w, f, q):
    C = f.class_name
    params, names, translations = query_arguments(f, q.arguments)
    fields = f.own_results[q.result]
    w("MyArray<%s::%s> %s::%s(%s)" % (C, q.result, C, q.name, ", ".join(params)))
    w("{")
    for t in translations:
        w("    %s" % t)
    w("    auto copy = [](const auto& row, %s& record) {" % q.result)
    for field, cpp, parts in fields:
        if cpp == "DbId" and len(parts) == 3:
            w("        record.%s = FacadeReferences::SyncOnly(row.%s.GetValue(), row.%s.GetValue(), row.%s.GetValue());"
              % (field, parts[0].name, parts[1].name, parts[2].name))
        else:
            w("        record.%s = row.%s;" % (field, parts[0].name))
    w("    };")
    w("    if (!IsRemoteDatabase())")
    w("        return ConvertRows<%s>(Cache::%s(%s), copy);" % (q.result, q.name, ", ".join(["Bool(false)"] + names + ["Cache::DefaultDbPath"])))
    w("    return ConvertRows<%s>(Pg::%s(%s), copy);" % (q.result, q.name, ", ".join(names + ["MyString()"])))
    w("}")
    w()
