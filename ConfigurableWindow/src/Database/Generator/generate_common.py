"""What every layer of the table generator writes alike: C++ string literals, comments, the
line writer and its function shapes, the parts of a class that the layers share (the comment
before it, result records, the per-column and per-bank member declarations, the raw comparator)
and of their test sources (column cases, the pattern-suite instantiation)."""

import re

ID_COLUMN = "entry_id"


class DescriptionError(Exception):
    pass


def unique_locals(text, owner, names):
    """`text` with each of the file-local `names` suffixed with `owner`: the generated sources of
    one library may be compiled together as one unit (unity builds), where two anonymous
    namespaces of the same name would clash."""
    for name in names:
        text = re.sub(r"\b%s\b" % re.escape(name), "%s_%s" % (name, owner), text)
    return text


def lower_first(name):
    return name[0].lower() + name[1:]


def cpp_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def header_line(source):
    return "// Generated from %s by generate_tables.py: edit the description, not this file." % source


def wrap_comment(text, width=96, indent=""):
    words = text.split()
    lines, line = [], indent + "//"
    for word in words:
        if len(line) + 1 + len(word) > width:
            lines.append(line)
            line = indent + "//"
        line += " " + word
    lines.append(line)
    return lines


def write_class_comment(w, summary, text):
    """The comment before a generated class: the table's own summary when its description gives
    one, then `text`, what the layer's class is."""
    if summary:
        for line in wrap_comment(summary):
            w(line)
        w("//")
    for line in wrap_comment(text):
        w(line)


def raw_value_equality(cpp):
    """The comparator of a column whose setter compares the stored numbers (FieldType), so that a
    change of a flag the type's own comparison ignores is a change."""
    return "[](const %s& a, const %s& b) { return a.RawVal() == b.RawVal(); }" % (cpp, cpp)


def synchronised_data_columns(d):
    """The own columns of table description `d` that the remote table has too, in table order:
    neither a local bookkeeping column (they all start with DbSync), nor filled by the database,
    nor cache-only. They are the remote class's own columns and the facade's data columns."""
    return [c for c in d.columns[1:] if not c.name.startswith("DbSync") and c.accessors and not c.cache_only]


def reference_slots(d):
    """The facade layer's references of the table `d` (a bank entry by entry), in the order of
    its description: (stem, target table), the stem naming the columns <stem>_BV, <stem>_CID and
    <stem>_CEID. The remote class reads their local ids with the row, the facade answers from
    them; both number them alike from here."""
    slots = []
    for item in (d.facade or {}).get("references", []):
        target = item.get("target", "")
        table = item.get("targetTable", target[:-len("Access")])
        size = item.get("size")
        stems = [item["name"]] if size is None else ["%s_%d" % (item["name"], k) for k in range(size)]
        slots += [(stem, table) for stem in stems]
    return slots


def reference_columns(key, by_name):
    """A key is a column, or the reference stored in its three _BV, _CID and _CEID columns: the
    columns it stands for, or None."""
    if key in by_name:
        return [by_name[key]]
    parts = [key + suffix for suffix in ("_BV", "_CID", "_CEID")]
    if all(p in by_name for p in parts):
        return [by_name[p] for p in parts]
    return None


class Writer:
    def __init__(self):
        self.lines = []

    def __call__(self, text=""):
        self.lines.append(text)

    def text(self):
        return "\n".join(self.lines) + "\n"

    def function(self, signature, *body):
        """A function definition, its body indented one level, then an empty line."""
        self(signature)
        self("{")
        for line in body:
            self("    " + line if line else "")
        self("}")
        self()

    def column_switch(self, signature, cases, default=None):
        """A function that is one switch over `column`: a case line per column, then `default`."""
        body = ["switch (column) {"] + ["    " + case for case in cases]
        if default:
            body.append("    default: " + default)
        self.function(signature, *(body + ["}"]))


def void_casts(*names):
    """The statements of a generated body that mark parameters it does not use."""
    return ["(void)%s;" % name for name in names]


def write_record(w, name, fields):
    """A query's result record: Id, then one member per returned column."""
    w("    struct %s {" % name)
    w("        DbId Id;")
    for c in fields:
        w("        %s %s;" % (c.cpp, c.name))
    w("    };")


def write_column_declarations(w, columns, db=None):
    """Per column (anything with a name and a C++ type): the getter, the static getter by id
    (on the database named by the parameter `db`, when given), the setter and the default
    setter."""
    database = ", const MyString& %s" % db if db else ""
    for c in columns:
        w("    %s Get%s() const;" % (c.cpp, c.name))
        w("    static %s Get%s(const DbId& id%s);" % (c.cpp, c.name, database))
        w("    void Set%s(const %s& value);" % (c.name, c.cpp))
        w("    void SetDefault%s(const %s& value);" % (c.name, c.cpp))


def write_bank_declarations(w, bank):
    """The members of a bank (a name, a C++ type and a size) by entry index, as a column's, and
    its number of entries."""
    index = "const ConfigurableWindow::SubTableIndex& index"
    w("    %s Get%s(%s) const;" % (bank.cpp, bank.name, index))
    w("    static %s Get%s(const DbId& id, %s);" % (bank.cpp, bank.name, index))
    w("    void Set%s(const %s& value, %s);" % (bank.name, bank.cpp, index))
    w("    void SetDefault%s(const %s& value, %s);" % (bank.name, bank.cpp, index))
    w("    static ConfigurableWindow::SubTableIndex Get%sNbEntries() { return ConfigurableWindow::SubTableIndex::From(%d); }"
      % (bank.name, bank.size))


def write_case_accessors(w, c, db):
    """The lambdas of a column case that reach the column's four members."""
    w("                [](const Class& row) { return row.Get%s(); }," % c.name)
    w("                [](const DbId& id, const MyString& %s) { return Class::Get%s(id, %s); }," % (db, c.name, db))
    w("                [](Class& row, const %s& value) { row.Set%s(value); }," % (c.cpp, c.name))
    w("                [](Class& row, const %s& value) { row.SetDefault%s(value); }," % (c.cpp, c.name))


def write_column_cases_opening(w, source, class_name, table, column_count, cases_header, traits):
    """The opening of a generated column-cases header: the specialisation of the test suite's
    `traits` template for the class, its names and its column count; the caller goes on with
    the members of its layer and closes it."""
    w(header_line(source))
    w("#pragma once")
    w()
    w('#include "ConfigurableWindow/src/Database/Tables/%s.h"' % class_name)
    w('#include "tests/ConfigurableWindow/Database/%s"' % cases_header)
    w()
    w("template <>")
    w("struct %s<%s> {" % (traits, class_name))
    w("    using Class = %s;" % class_name)
    w("    static constexpr const char* kClassName = %s;" % cpp_string(class_name))
    w("    static constexpr const char* kTableName = %s;" % cpp_string(table))
    w("    static constexpr uint32_t kColumnCount = %d;" % column_count)


def pattern_test_source(source, class_name, headers, suite, registrations=()):
    """A test source that runs the shared pattern suite `suite` (declared in one of the test
    `headers`) on the generated class whose column cases are <class_name>Columns.h, then the
    `registrations` lines, in an anonymous namespace."""
    w = Writer()
    w(header_line(source))
    for header in ["%sColumns.h" % class_name] + list(headers):
        w('#include "tests/ConfigurableWindow/Database/%s"' % header)
    w()
    w("namespace {")
    w("INSTANTIATE_TYPED_TEST_SUITE_P(%s, %s, ::testing::Types<%s>);" % (class_name, suite, class_name))
    for line in registrations:
        w(line)
    w("}  // namespace")
    return w.text()
