#!/usr/bin/env python3
"""Writes filters/tetrafold/tetrafold.ico: the Tetrafold plug-in's icon in 16, 32 and 48 pixels.

The picture is an irregular quadrilateral with a handle on each of its four corners,
what the filter's dialog lets the user place. Standard library only: each size is
drawn with 4 x 4 supersampling and stored as a 32-bit image with its mask.

    python3 scripts/make_tetrafold_icon.py [OUTPUT]
"""
import struct
import sys

# Corners A (top left), B (top right), C (bottom right), D (bottom left) in a unit square.
CORNERS = [(0.14, 0.22), (0.86, 0.10), (0.78, 0.88), (0.22, 0.74)]
FILL = (0x3C, 0x8D, 0xD8)      # red, green, blue
EDGE = (0x10, 0x2A, 0x5C)
HANDLE = (0xF2, 0x8C, 0x1C)
SAMPLES = 4


def inside(px, py):
    """Even-odd test against the quadrilateral."""
    hit = False
    for i in range(4):
        (x0, y0), (x1, y1) = CORNERS[i], CORNERS[(i + 1) % 4]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def edge_distance(px, py):
    best = 1e9
    for i in range(4):
        (x0, y0), (x1, y1) = CORNERS[i], CORNERS[(i + 1) % 4]
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
        best = min(best, ((px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2) ** 0.5)
    return best


def shade(px, py, size):
    """Colour and coverage (0 or 1) of one sample point."""
    stroke = max(1.2, size / 24) / size   # edge half-width: at least about a pixel wide
    radius = max(1.5, size / 10) / size   # corner handles
    for cx, cy in CORNERS:
        if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
            return HANDLE, 1
    if edge_distance(px, py) <= stroke:
        return EDGE, 1
    if inside(px, py):
        return FILL, 1
    return (0, 0, 0), 0


def image(size):
    """The size x size picture as rows of (r, g, b, a), top row first."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour, cover = shade((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size, size)
                    r, g, b, a = r + colour[0] * cover, g + colour[1] * cover, b + colour[2] * cover, a + cover
            n = SAMPLES * SAMPLES
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    """One icon image: a bottom-up 32-bit DIB of twice the height, then the AND mask."""
    rows = image(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "filters/tetrafold/tetrafold.ico"
    sizes = [16, 32, 48]
    images = [icon_image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, body in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    with open(output, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main()
