"""The ready-made rows of a new remote database, from the local cache's rows file.

The rows file holds one SQLite INSERT per line (TulvoSchemaRows.sql). Each row of a remote
table is written again for PostgreSQL: quoted names, the remote columns only (of the local
bookkeeping columns only the synchronised identity stays), texts decoded from the program's
Windows-1252 bytes into the database's UTF-8, booleans and blocks in PostgreSQL's forms. Rows of
local-only tables (the synchronisation record, the version) are left out. Each table's identity
then starts after its highest given entry_id, so the program's own inserts never collide.
"""

import re

from generate_common import ID_COLUMN, DescriptionError

_INSERT = re.compile(r"^INSERT INTO (\w+) \(([^)]*)\) VALUES \((.*)\);\s*$")
_TOKEN = re.compile(r"\s*(?:(?P<cast>CAST\(X'(?P<casthex>[0-9A-Fa-f]*)' AS TEXT\))"
                    r"|X'(?P<hex>[0-9A-Fa-f]*)'"
                    r"|'(?P<text>(?:[^']|'')*)'"
                    r"|(?P<number>-?\d+(?:\.\d+)?)"
                    r"|(?P<null>NULL))\s*(?:,|$)")


def _values(text, where):
    """The literals of a VALUES list, as ("text", str), ("blob", bytes), ("number", str) or
    ("null", None)."""
    values, position = [], 0
    while position < len(text):
        m = _TOKEN.match(text, position)
        if not m or m.end() == position:
            raise DescriptionError("%s: cannot read the value at %r" % (where, text[position:position + 30]))
        position = m.end()
        if m.group("cast") is not None:
            values.append(("text", bytes.fromhex(m.group("casthex")).decode("cp1252")))
        elif m.group("hex") is not None:
            values.append(("blob", bytes.fromhex(m.group("hex"))))
        elif m.group("text") is not None:
            values.append(("text", m.group("text").replace("''", "'")))
        elif m.group("number") is not None:
            values.append(("number", m.group("number")))
        else:
            values.append(("null", None))
    return values


def _literal(kind, value, sql_type, where):
    if kind == "null":
        return "NULL"
    if sql_type == "boolean":
        return "true" if value not in ("0", "") else "false"
    if sql_type == "bytea":
        data = value if kind == "blob" else value.encode("cp1252")
        return "decode('%s', 'hex')" % data.hex()
    if kind == "text":
        return "'%s'" % value.replace("'", "''")
    if kind == "blob":
        return "'%s'" % value.decode("cp1252").replace("'", "''")
    return value


def write_rows(tables, rows_text):
    """The remote INSERT statements (and identity restarts) for the rows of `rows_text`."""
    by_name = {t.table: t for t in tables}
    lines = ["", "-- The ready-made rows every new database starts with, the same list as the local cache's."]
    touched = []
    for number, line in enumerate(rows_text.splitlines(), 1):
        if not line.startswith("INSERT INTO "):
            continue
        where = "rows line %d" % number
        m = _INSERT.match(line)
        if not m:
            raise DescriptionError("%s: not one INSERT of the expected form" % where)
        table = by_name.get(m.group(1))
        if table is None:
            continue
        columns = [c.strip() for c in m.group(2).split(",")]
        values = _values(m.group(3), where)
        if len(columns) != len(values):
            raise DescriptionError("%s: %d columns, %d values" % (where, len(columns), len(values)))
        names, literals = [], []
        for name, (kind, value) in zip(columns, values):
            if name == ID_COLUMN:
                sql_type = "integer"
            elif name in table.by_name:
                sql_type = table.by_name[name].sql_type()
            else:
                continue
            names.append('"%s"' % name)
            literals.append(_literal(kind, value, sql_type, where))
        lines.append('INSERT INTO "%s" (%s) VALUES (%s);' % (table.table, ", ".join(names), ", ".join(literals)))
        if table.table not in touched:
            touched.append(table.table)
    # PERFORM rather than SELECT: the script's run prints no result table for each.
    for name in touched:
        lines.append("DO $$ BEGIN PERFORM setval(pg_get_serial_sequence('\"%s\"', 'entry_id'), "
                     "(SELECT max(\"entry_id\") FROM \"%s\")); END $$;" % (name, name))
    lines.append("")
    return "\n".join(lines)
