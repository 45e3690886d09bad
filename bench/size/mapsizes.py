#!/usr/bin/env python3
"""Bytes each library (archive) or object file puts into a PE image, from a GNU ld map (-Wl,-Map).

usage: mapsizes.py MAP [COUNT]
Counts the input sections placed in output sections that occupy the file (.text, .data, .rdata,
.eh_frame, .rsrc, ...; not .bss or debug sections); discarded sections are skipped.
"""
import collections
import os
import re
import sys

# An input section line: " .name  0xADDRESS  0xSIZE  FILE", the name alone on its line when it is long.
SECTION = re.compile(r"^ (\.\S+|COMMON)?\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)\s")
NO_FILE_BYTES = (".bss", ".tls$", ".debug", ".stab", "/")


def owner(path: str) -> str:
    """The archive for an archive member, otherwise the object file."""
    path = path.strip()
    member = re.match(r"^(.*\.a)\((.*)\)$", path)
    return os.path.basename(member.group(1) if member else path)


def sizes(map_path: str) -> collections.Counter:
    totals = collections.Counter()
    in_map = False
    output = None
    for line in open(map_path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if not in_map:
            in_map = line.startswith("Linker script and memory map")
            continue
        top = OUTPUT.match(line)
        if top:
            output = top.group(1)
            continue
        found = SECTION.match(line)
        if not found or output is None or output.startswith(NO_FILE_BYTES):
            continue
        name, size, path = found.group(1), int(found.group(3), 16), found.group(4)
        if size == 0 or path.startswith("load address") or (name or "").startswith(NO_FILE_BYTES):
            continue
        if not re.search(r"\.(a\(.*\)|o|obj|res)$", path.strip()):
            continue
        totals[owner(path)] += size
    return totals


def main() -> None:
    map_path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    totals = sizes(map_path)
    print(f"{'bytes':>10}  library or object")
    for name, size in totals.most_common(count):
        print(f"{size:>10,}  {name}")
    print(f"{sum(totals.values()):>10,}  all {len(totals)} (sections before file alignment)")


if __name__ == "__main__":
    main()
