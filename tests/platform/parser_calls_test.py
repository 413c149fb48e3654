#!/usr/bin/env python3
"""Every XML and JSON text from outside goes through the guarded entry in platform/TextInput:
no source outside platform/ calls the framework's XML or JSON parser itself. The framework's
parsers loop for ever on a processing instruction inside an element, overflow the stack on deep
nesting and overflow ints on long numbers; only the guarded entry checks a text first.
Usage: parser_calls_test.py path/to/source-tree"""

import os
import re
import sys

# The framework's parsers, however they are called.
CALLS = re.compile(r"\b(parseXML(IfTagMatches)?\s*\(|XmlDocument\b|JSON\s*::\s*(parse|fromString)\b"
                   r"|getXmlFromBinary\b|readEntireXmlStream\b)")
# Folders of the program's own code that are not readers: the guarded entry itself, the tests,
# the benchmarks and build trees.
SKIPPED = {"platform", "tests", "bench", "cmake", "scripts", "docs"}


def code_only(text):
    """The text with comments and string literals blanked, line breaks kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def main():
    root = sys.argv[1]
    found = []
    scanned = 0
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top in SKIPPED or top.startswith(".") or top.startswith("build"):
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if not name.endswith((".cpp", ".h", ".mm")):
                    continue
                scanned += 1
                file = os.path.join(folder, name)
                with open(file, encoding="utf-8", errors="replace") as f:
                    code = code_only(f.read())
                for number, line in enumerate(code.split("\n"), 1):
                    if CALLS.search(line):
                        found.append(f"{os.path.relpath(file, root)}:{number}: {line.strip()}")
    if scanned < 50:
        print(f"only {scanned} sources found under {root}")
        return 1
    if found:
        print("the framework's parser called outside platform/ (use zplat::parseXmlText, parseXmlFile, "
              "parseXmlState or parseJsonText):")
        print("\n".join(found))
        return 1
    print(f"{scanned} sources, no direct parser call")
    return 0


if __name__ == "__main__":
    sys.exit(main())
