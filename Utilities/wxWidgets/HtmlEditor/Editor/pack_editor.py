#!/usr/bin/env python3
"""Packs the HTML editor's page files into one uncompressed zip archive.

Usage: pack_editor.py LIBRARY_DIR OWN_DIR OUTPUT_ZIP

LIBRARY_DIR is the installed CKEditor 4 (Debian's ckeditor package), OWN_DIR this folder:
the program's configuration, its plug-in (appended to ckeditor.js, so it is built in) and
the plug-in's French labels. The plug-in's icons are drawn here. Only what the editor page
loads is packed: the library, its French language file, the moono-lisa skin and the dialogs
that the toolbars open.
"""
import os
import struct
import sys
import zipfile
import zlib

LIBRARY_FILES = [
    "contents.css",
    "lang/fr.js",
    "plugins/icons.png",
    "plugins/colordialog/dialogs/colordialog.js",
    "plugins/colordialog/dialogs/colordialog.css",
    "plugins/table/dialogs/table.js",
    "plugins/tabletools/dialogs/tableCell.js",
    "plugins/specialchar/dialogs/specialchar.js",
    "plugins/specialchar/dialogs/lang/fr.js",
    "plugins/clipboard/dialogs/paste.js",
    "plugins/liststyle/dialogs/liststyle.js",
    "plugins/pagebreak/images/pagebreak.gif",
    "plugins/magicline/images/icon.png",
    "plugins/magicline/images/icon-rtl.png",
    "plugins/tableselection/styles/tableselection.css",
    "plugins/dialog/styles/dialog.css",
]
SKIN = "skins/moono-lisa"

# The five buttons: a coloured square with a white mark each.
ICONS = {
    "kyladdfield": (0x2E, 0x7D, 0x32),
    "kyladdformula": (0x15, 0x65, 0xC0),
    "kyladdifelse": (0xEF, 0x6C, 0x00),
    "kyladditerate": (0x6A, 0x1B, 0x9A),
    "kyleditstyles": (0xC6, 0x28, 0x28),
}


def png(colour, mark):
    rows = []
    for y in range(16):
        row = bytearray([0])
        for x in range(16):
            border = x in (0, 15) or y in (0, 15)
            if border:
                row += bytes((0, 0, 0, 0))
            elif mark(x, y):
                row += bytes((255, 255, 255, 255))
            else:
                row += bytes(colour) + b"\xff"
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


MARKS = {
    "kyladdfield": lambda x, y: (x in (7, 8) and 3 <= y <= 12) or (y in (7, 8) and 3 <= x <= 12),
    "kyladdformula": lambda x, y: y in (5, 6, 9, 10) and 3 <= x <= 12,
    "kyladdifelse": lambda x, y: abs(x - 7.5) + abs(y - 7.5) <= 5.5,
    "kyladditerate": lambda x, y: 3 <= x <= 12 and 3 <= y <= 12 and (x in (3, 12) or y in (3, 12)),
    "kyleditstyles": lambda x, y: x + y in (14, 15, 16) and 3 <= x <= 12,
}


def main():
    library, own, output = sys.argv[1:4]
    entries = []

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    script = read(os.path.join(library, "ckeditor.js"))
    plugin = read(os.path.join(own, "kyladdfield", "plugin.js"))
    entries.append(("ckeditor.js", script + b"\n" + plugin))
    entries.append(("config.js", read(os.path.join(own, "config.js"))))
    for name in LIBRARY_FILES:
        entries.append((name, read(os.path.join(library, name))))
    skin = os.path.join(library, SKIN)
    for folder, _, files in sorted(os.walk(skin)):
        for name in sorted(files):
            if name.endswith(("_ie.css", "_ie8.css", "_iequirks.css")):
                continue
            path = os.path.join(folder, name)
            entries.append((os.path.relpath(path, library), read(path)))
    entries.append(("plugins/kyladdfield/lang/fr.js",
                    read(os.path.join(own, "kyladdfield", "lang", "fr.js"))))
    for name, colour in ICONS.items():
        entries.append(("plugins/kyladdfield/icons/%s.png" % name, png(colour, MARKS[name])))

    temporary = output + ".part"
    with zipfile.ZipFile(temporary, "w", compression=zipfile.ZIP_STORED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
