#!/usr/bin/env python3
"""Draws module/morvelant.ico: one 32 x 32 image, 16 colours, with its AND mask;
and the same star as PNG pictures of any size, for the desktop's icon theme.

A red seven-pointed star polygon {7/3}, filled by the even-odd rule like the
saver's figures and outlined in black; every other pixel is transparent (mask
bit 1, colour black). Only black and bright red of the standard palette are used.
The PNG pictures scale that star and smooth its edges (alpha from 4 x 4 samples
a pixel); their outline thickens more slowly than the star grows, so it stays a line.

    python3 tools/icon/make_icon.py module/morvelant.ico
    python3 tools/icon/make_icon.py --png SIZE FILE.png
"""
import math
import struct
import sys
import zlib

SIZE = 32
POINTS, STEP = 7, 3     # the star polygon {7/3}
RADIUS = 15.6
OUTLINE = 0.6           # pixels whose centre lies this close to an edge are black

# The standard 16-colour palette, as (blue, green, red, 0) in the file.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, RED = 0, 9


def star(size=SIZE):
    scale = size / SIZE
    centre = size / 2
    vertices = []
    for k in range(POINTS):
        # The first point straight up.
        angle = -math.pi / 2 + 2 * math.pi * STEP * k / POINTS
        vertices.append((centre + scale * RADIUS * math.cos(angle), centre + scale * RADIUS * math.sin(angle)))
    return vertices


def inside_even_odd(x, y, vertices):
    inside = False
    n = len(vertices)
    for i in range(n):
        (x1, y1), (x2, y2) = vertices[i], vertices[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            cross = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if cross > x:
                inside = not inside
    return inside


def distance_to_edges(x, y, vertices):
    best = float("inf")
    n = len(vertices)
    for i in range(n):
        (x1, y1), (x2, y2) = vertices[i], vertices[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)))
    return best


def pixels():
    """Rows top to bottom of (colour index, transparent)."""
    vertices = star()
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            x, y = px + 0.5, py + 0.5
            if distance_to_edges(x, y, vertices) <= OUTLINE:
                row.append((BLACK, False))
            elif inside_even_odd(x, y, vertices):
                row.append((RED, False))
            else:
                row.append((BLACK, True))
        rows.append(row)
    return rows


def icon_file():
    rows = pixels()
    xor_bits = bytearray()
    and_bits = bytearray()
    for row in reversed(rows):  # bottom row first
        for px in range(0, SIZE, 2):
            xor_bits.append((row[px][0] << 4) | row[px + 1][0])
        mask = 0
        for px in range(SIZE):
            mask = (mask << 1) | (1 if row[px][1] else 0)
        and_bits += mask.to_bytes(SIZE // 8, "big")  # rows of 32 bits are already 4-byte aligned
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor_bits) + len(and_bits), 0, 0, 0, 0)
    image = header + palette + bytes(xor_bits) + bytes(and_bits)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


SAMPLES = 4  # per pixel and direction, for the PNG pictures' smooth edges


def png_file(size):
    vertices = star(size)
    outline = OUTLINE * math.sqrt(size / SIZE)
    red = PALETTE[RED]
    raw = bytearray()
    for py in range(size):
        raw.append(0)  # no filter
        for px in range(size):
            black = filled = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
                    if distance_to_edges(x, y, vertices) <= outline:
                        black += 1
                    elif inside_even_odd(x, y, vertices):
                        filled += 1
            covered = black + filled
            if covered == 0:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(round(c * filled / covered) for c in red)
            raw.append(round(255 * covered / (SAMPLES * SAMPLES)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        data = icon_file()
    elif len(sys.argv) == 4 and sys.argv[1] == "--png" and sys.argv[2].isdigit() and 8 <= int(sys.argv[2]) <= 1024:
        data = png_file(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
    with open(sys.argv[-1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
