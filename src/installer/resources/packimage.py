#!/usr/bin/env python3
"""Packs a file for the program's resources: its length (4 bytes, little-endian), then one zlib stream.

usage: packimage.py INPUT OUTPUT [--smallest]
--smallest: the stream is made by zopfli (a slower deflate search, some 4 % smaller, read by any
inflater), for the release; without zopfli installed it falls back to zlib's best level.
"""
import shutil
import struct
import subprocess
import sys
import zlib


def main() -> None:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        image = f.read()
    packed = None
    if "--smallest" in sys.argv[3:]:
        if shutil.which("zopfli"):
            packed = subprocess.run(["zopfli", "--zlib", "--i50", "-c", source], check=True,
                                    capture_output=True).stdout
        else:
            print("packimage.py: zopfli is not installed; packing with zlib", file=sys.stderr)
    if packed is None:
        packed = zlib.compress(image, 9)
    if zlib.decompress(packed) != image:
        sys.exit("packimage.py: the packed image does not unpack to the original")
    with open(target, "wb") as f:
        f.write(struct.pack("<I", len(image)))
        f.write(packed)


if __name__ == "__main__":
    main()
