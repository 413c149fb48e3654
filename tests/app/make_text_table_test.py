#!/usr/bin/env python3
"""The text-table generator refuses every table that would make a lookup inexact, and writes
the texts byte for byte. Usage: make_text_table_test.py path/to/make_text_table.py"""

import os
import subprocess
import sys
import tempfile

HEADER = "nl\ten\tde\tit\tfr\tes\n"
GOOD = [
    " sporen\t tracks\t Spuren\t tracce\t pistes\t pistas",
    "A\\\\B\\nC\tA\\\\B\\nC en\tA\\\\B\\nC de\tA\\\\B\\nC it\tA\\\\B\\nC fr\tA\\\\B\\nC es",
    "Taal\tLanguage\tSprache\tLingua\tLangue\tIdioma",
    "UIT\tOFF\tAUS\tOFF\tOFF\tOFF",
    "Uit\tOff\tAus\tOff\tOff\tOff",
    "é\té en\té de\té it\té fr\té es",
]

# Each broken table and a word its error must name.
BROKEN = {
    "byte order": [GOOD[2], GOOD[0]],
    "twice": [GOOD[3], GOOD[3]],
    "empty en cell": ["UIT\t\tAUS\tOFF\tOFF\tOFF"],
    "cells instead of 6": ["UIT\tOFF\tAUS\tOFF\tOFF"],
    "outer blanks": [" sporen\ttracks\t Spuren\t tracce\t pistes\t pistas"],
    "unknown escape": ["A\\x\tB\tC\tD\tE\tF"],
    "carriage return": ["UIT\tOFF\tAUS\tOFF\tOFF\tOFF\r"],
    "header": None,
}


def run(generator, rows, header=HEADER):
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "texts.tsv")
        out = os.path.join(folder, "out.cpp")
        with open(table, "w", encoding="utf-8", newline="\n") as f:
            f.write(header + "\n".join(rows) + "\n")
        result = subprocess.run([sys.executable, generator, table, out], capture_output=True, text=True)
        text = open(out, encoding="utf-8").read() if os.path.exists(out) else None
        return result.returncode, result.stderr, text


def main():
    generator = sys.argv[1]
    failures = 0

    code, err, text = run(generator, GOOD)
    if code != 0 or text is None:
        print("FAIL: a good table was refused:", err)
        failures += 1
    else:
        expected = ['"A\\\\B\\012C"', '"\\303\\251 en"', '" sporen", " tracks"', "rowCount = 6"]
        for piece in expected:
            if piece not in text:
                print("FAIL: generated source lacks", piece)
                failures += 1

    for word, rows in BROKEN.items():
        if rows is None:
            code, err, text = run(generator, GOOD, header="nl\ten\tde\n")
        else:
            code, err, text = run(generator, rows)
        if code == 0 or word not in err or text is not None:
            print(f"FAIL: a table with '{word}' was not refused ({code}, {err.strip()})")
            failures += 1

    cases = 1 + len(BROKEN)
    print(f"{cases - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
