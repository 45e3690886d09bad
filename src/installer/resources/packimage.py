#!/usr/bin/env python3
"""Packs a file for the program's resources: its length (4 bytes, little-endian), then one zlib stream.

usage: packimage.py INPUT OUTPUT
"""
import struct
import sys
import zlib


def main() -> None:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        image = f.read()
    with open(target, "wb") as f:
        f.write(struct.pack("<I", len(image)))
        f.write(zlib.compress(image, 9))


if __name__ == "__main__":
    main()
