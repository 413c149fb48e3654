#!/usr/bin/env python3
"""Turns the interface text table (texts.tsv) into the C++ source of zdaw::rows.

texts.tsv: a header line, then one row per Dutch key with six tab-separated cells (Dutch, English,
German, Italian, French, Spanish). Inside a cell \\n is a line break, \\t a tab and \\\\ a
backslash; every other character stands for itself, blanks included. The build stops when a row
is out of byte order, a key appears twice, a cell is missing or empty, or a translation does not keep the
outer blanks and line breaks of its key.

Usage: make_text_table.py texts.tsv out.cpp
"""

import sys

HEADER = ["nl", "en", "de", "it", "fr", "es"]
OUTER = " \n"


def unescape(cell, where):
    out = []
    i = 0
    while i < len(cell):
        c = cell[i]
        if c == "\\":
            nxt = cell[i + 1] if i + 1 < len(cell) else ""
            if nxt == "n":
                out.append("\n")
            elif nxt == "t":
                out.append("\t")
            elif nxt == "\\":
                out.append("\\")
            else:
                raise ValueError(f"{where}: unknown escape '\\{nxt}'")
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def outer(text):
    body = text.strip(OUTER)
    if not body:
        return (text, "")
    start = text.index(body)
    return (text[:start], text[start + len(body):])


def read_table(path):
    with open(path, encoding="utf-8", newline="\n") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0].split("\t") != HEADER:
        raise ValueError(f"{path}:1: the first line must be the header " + "\\t".join(HEADER))
    rows = []
    previous = None
    for number, line in enumerate(lines[1:], start=2):
        where = f"{path}:{number}"
        if line.endswith("\r"):
            raise ValueError(f"{where}: carriage return at the end of the line")
        cells = line.split("\t")
        if len(cells) != len(HEADER):
            raise ValueError(f"{where}: {len(cells)} cells instead of {len(HEADER)}")
        cells = [unescape(c, where) for c in cells]
        key = cells[0].encode("utf-8")
        if not key:
            raise ValueError(f"{where}: empty key")
        if previous is not None and not previous < key:
            what = "appears twice" if previous == key else "is out of byte order"
            raise ValueError(f"{where}: key {cells[0]!r} {what}")
        previous = key
        for lang, cell in zip(HEADER[1:], cells[1:]):
            if not cell:
                raise ValueError(f"{where}: empty {lang} cell for {cells[0]!r}")
            if outer(cell) != outer(cells[0]):
                raise ValueError(f"{where}: the {lang} cell does not keep the outer blanks of {cells[0]!r}")
        rows.append(cells)
    return rows


def literal(text):
    out = ['"']
    for b in text.encode("utf-8"):
        if b == 0x22:
            out.append('\\"')
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def main():
    args = sys.argv[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    try:
        rows = read_table(args[0])
    except (ValueError, UnicodeDecodeError) as e:
        sys.exit(f"error: {e}")

    body = [
        "// Generated from app/core/texts.tsv by app/core/make_text_table.py: edit the table, not this file.",
        '#include "app/core/LangRows.h"',
        "",
        "namespace zdaw",
        "{",
        "    const LangRow rows[] = {",
    ]
    for cells in rows:
        body.append("        { { " + ", ".join(literal(c) for c in cells) + " } },")
    body += [
        "    };",
        "",
        f"    const int rowCount = {len(rows)};",
        "}",
        "",
    ]
    with open(args[1], "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(body))


if __name__ == "__main__":
    main()
