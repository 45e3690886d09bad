#!/usr/bin/env python3
"""Writes the program's icon group: 48x48 and 32x32 at 32 bits per pixel as PNG images, 16x16 at 8 bits per
pixel. PNG images in an icon are read by Windows since Vista at any size; as uncompressed pixels these two
would be 14 KB of every download.

Drawn from code so the build needs no image tools: a rounded orange square with a white "V".
Usage: makeicon.py OUTPUT.ico
"""
import struct
import sys
import zlib

ORANGE = (40, 140, 242)  # BGR
NAVY = (84, 44, 24)
WHITE = (255, 255, 255)


def shape(size):
    """Colour of each pixel (None = transparent), rows top to bottom."""
    radius = max(2, size // 6)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # Rounded corners.
            cx = min(max(x, radius), size - 1 - radius)
            cy = min(max(y, radius), size - 1 - radius)
            if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
                row.append(None)
                continue
            # A "V": two strokes meeting at the bottom centre.
            u = x / (size - 1)
            v = y / (size - 1)
            stroke = 0.09 + 0.02 * (16 / size)
            left = abs((u - 0.22) - (v - 0.2) * 0.28 / 0.6)
            right = abs((0.78 - u) - (v - 0.2) * 0.28 / 0.6)
            in_v = 0.2 <= v <= 0.8 and min(left, right) < stroke
            row.append(WHITE if in_v else (ORANGE if v > 0.0 else NAVY))
        rows.append(row)
    return rows


def and_mask(rows, size):
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def png32(size):
    """The same pixels as a 32-bit image, as a PNG file (RGBA, rows top to bottom)."""
    raw = bytearray()
    for row in shape(size):
        raw.append(0)  # no filter
        for c in row:
            raw += bytes([0, 0, 0, 0]) if c is None else bytes([c[2], c[1], c[0], 255])

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def dib8(size):
    rows = shape(size)
    # Eight bits per pixel with only the four colours used in the palette (biClrUsed), not all 256.
    palette = [(0, 0, 0), ORANGE, WHITE, NAVY]
    index = {None: 0, ORANGE: 1, WHITE: 2, NAVY: 3}
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, 0, 0, 0, len(palette), 0)
    pal = b''.join(bytes([b, g, r, 0]) for (b, g, r) in palette)
    stride = (size + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(index[c] for c in row)
        line += bytes(stride - len(line))
        pixels += line
    return header + pal + bytes(pixels) + and_mask(rows, size)


def main():
    images = [(48, 32, png32(48)), (32, 32, png32(32)), (16, 8, dib8(16))]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bpp, data in images:
        colours = 0 if bpp >= 8 else 1 << bpp
        out += struct.pack('<BBBBHHII', size, size, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
