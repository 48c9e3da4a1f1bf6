#!/usr/bin/env python3
# Writes the Kexi 3.2 project of the opening benchmark: a SQLite file holding Kexi's own
# system tables, laid out as Kexi itself writes them for a new project with one table
# designed in its GUI (table "patient", caption "Patient": an autonumbered integer key, Nom,
# Prenom, Naissance as a date, Notes), and the rows of patients.py's CSV in file order
# (ids from 1; dates stored as Kexi stores them, yyyy-mm-dd).
#
#   python3 bench/opening/kexi-project.py [patients.csv] [OUT.kexi]
#   (defaults: /work/wt/rig/patients.csv, /work/wt/rig/p.kexi)
import csv
import os
import sqlite3
import sys

SYSTEM_TABLES = """
CREATE TABLE [kexi__fields] ([t_id] Integer UNSIGNED, [f_type] Byte UNSIGNED, [f_name] Text,
  [f_length] Integer, [f_precision] Integer, [f_constraints] Integer, [f_options] Integer,
  [f_default] Text, [f_order] Integer, [f_caption] Text, [f_help] CLOB);
CREATE TABLE [kexi__db] ([db_property] Text(32), [db_value] CLOB);
CREATE TABLE [kexi__objectdata] ([o_id] Integer UNSIGNED NOT NULL, [o_data] CLOB, [o_sub_id] Text);
CREATE TABLE [kexi__objects] ([o_id] INTEGER PRIMARY KEY, [o_type] Byte UNSIGNED, [o_name] Text,
  [o_caption] Text, [o_desc] CLOB);
CREATE TABLE [kexi__blobs] ([o_id] INTEGER PRIMARY KEY, [o_data] BLOB, [o_name] Text,
  [o_caption] Text, [o_mime] Text NOT NULL, [o_folder_id] Integer UNSIGNED);
CREATE TABLE [kexi__parts] ([p_id] INTEGER PRIMARY KEY, [p_name] Text, [p_mime] Text, [p_url] Text);
CREATE TABLE [kexi__userdata] ([d_user] Text NOT NULL, [o_id] Integer UNSIGNED NOT NULL,
  [d_sub_id] Text NOT NULL, [d_data] CLOB);
"""

DB_PROPERTIES = [
    ("kexidb_major_ver", "3"),
    ("kexidb_minor_ver", "2"),
    ("kexiproject_major_ver", "0"),
    (" kexiproject_major_ver", "Project major version"),
    ("kexiproject_minor_ver", "1"),
    (" kexiproject_minor_ver", "Project minor version"),
    ("project_caption", "p"),
    (" project_caption", "Project caption"),
    ("project_desc", ""),
    (" project_desc", "Project description"),
]

PARTS = [
    (1, "Tables", "kexi/table", "org.kexi-project.table"),
    (2, "Queries", "kexi/query", "org.kexi-project.query"),
    (3, "Forms", "kexi/form", "org.kexi-project.form"),
    (4, "Reports", "kexi/report", "org.kexi-project.report"),
    (5, "Scripts", "kexi/script", "org.kexi-project.script"),
    (6, "Web pages", "kexi/web", "org.kexi-project.web"),
    (7, "Macros", "kexi/macro", "org.kexi-project.macro"),
]

TABLE_ID = 1
# Kexi's field types: 4 integer, 6 date, 11 text. Constraints 119 and option 1 are what Kexi
# writes for the key it adds itself (primary, unique, not null, autonumber, indexed; unsigned).
FIELDS = [
    (TABLE_ID, 4, "id", 0, 0, 119, 1, None, 0, "Id", None),
    (TABLE_ID, 11, "nom", 0, 0, 0, 0, None, 1, "Nom", None),
    (TABLE_ID, 11, "prenom", 0, 0, 0, 0, None, 2, "Prenom", None),
    (TABLE_ID, 6, "naissance", 0, 0, 0, 0, None, 3, "Naissance", None),
    (TABLE_ID, 11, "notes", 0, 0, 0, 0, None, 4, "Notes", None),
]


def extended_schema(text_fields):
    parts = ['<!DOCTYPE EXTENDED_TABLE_SCHEMA>\n<EXTENDED_TABLE_SCHEMA version="2">\n']
    for name in text_fields:
        parts.append(' <field name="%s">\n  <property name="maxLengthIsDefault">\n'
                     '   <bool>true</bool>\n  </property>\n </field>\n' % name)
    parts.append("</EXTENDED_TABLE_SCHEMA>\n")
    return "".join(parts)


def iso_date(text):
    day, month, year = text.split("/")
    if not (len(day) == 2 and len(month) == 2 and len(year) == 4):
        raise ValueError("date not jj/mm/aaaa: %r" % text)
    return "%s-%s-%s" % (year, month, day)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "/work/wt/rig/patients.csv"
    out = sys.argv[2] if len(sys.argv) > 2 else "/work/wt/rig/p.kexi"
    temp = out + ".part"
    if os.path.exists(temp):
        os.remove(temp)
    db = sqlite3.connect(temp)
    with open(source, encoding="utf-8", newline="") as f:
        reader = csv.reader(f, delimiter=";", quoting=csv.QUOTE_NONE)
        if next(reader) != ["Nom", "Prenom", "Naissance", "Notes"]:
            sys.exit("%s: header is not Nom;Prenom;Naissance;Notes" % source)
        rows = []
        for number, row in enumerate(reader, start=2):
            if len(row) != 4:
                sys.exit("%s:%d: %d values, 4 expected" % (source, number, len(row)))
            rows.append((row[0], row[1], iso_date(row[2]), row[3]))
    with db:
        db.executescript(SYSTEM_TABLES)
        db.executemany("INSERT INTO kexi__db VALUES (?, ?)", DB_PROPERTIES)
        db.executemany("INSERT INTO kexi__parts VALUES (?, ?, ?, ?)", PARTS)
        db.execute("INSERT INTO kexi__objects VALUES (?, 1, 'patient', 'Patient', NULL)",
                   (TABLE_ID,))
        db.executemany("INSERT INTO kexi__fields VALUES (?,?,?,?,?,?,?,?,?,?,?)", FIELDS)
        db.execute("INSERT INTO kexi__objectdata VALUES (?, ?, 'extended_schema')",
                   (TABLE_ID, extended_schema(["nom", "prenom", "notes"])))
        db.execute("CREATE TABLE [patient] ([id] INTEGER PRIMARY KEY, [nom] Text, "
                   "[prenom] Text, [naissance] Date, [notes] Text)")
        db.executemany("INSERT INTO patient (nom, prenom, naissance, notes) VALUES (?,?,?,?)",
                       rows)
    db.close()
    os.replace(temp, out)
    print("%s: %d patients" % (out, len(rows)))


if __name__ == "__main__":
    main()
