#!/usr/bin/env python3
"""Draws the pictures that lie beside the program: the hand pointer HAND-M.CUR (a cursor file
with its hot spot on the index fingertip, 32-bit bitmap inside), the drag pointer drag.ico (an
icon file, PNG inside) and the application icon lettrova.png (256 x 256, an "Aa" mark).

Usage: make_cursors.py OUTPUT_FOLDER. Standard library only; the output is the same on every run.
"""

import math
import os
import struct
import sys
import zlib

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)


# Shapes are signed distance functions: negative inside, positive outside, in pixels.
def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def distance(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - r

    return distance


def polygon(*rings):
    """Even-odd filled rings (a ring inside another is a hole)."""
    edges = [(ring[i], ring[(i + 1) % len(ring)]) for ring in rings for i in range(len(ring))]

    def distance(x, y):
        inside = False
        nearest = float("inf")
        for (x1, y1), (x2, y2) in edges:
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
            dx, dy = x2 - x1, y2 - y1
            t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
            nearest = min(nearest, math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)))
        return -nearest if inside else nearest

    return distance


def ring(cx, cy, outer, inner):
    def distance(x, y):
        d = math.hypot(x - cx, y - cy)
        return max(d - outer, inner - d)

    return distance


def rounded_square(left, top, right, bottom, radius):
    def distance(x, y):
        qx = max(left + radius - x, x - (right - radius), 0.0)
        qy = max(top + radius - y, y - (bottom - radius), 0.0)
        return math.hypot(qx, qy) - radius

    return distance


def union(*shapes):
    return lambda x, y: min(shape(x, y) for shape in shapes)


def render(size, layers, samples):
    """Layers are (distance function, threshold, colour), painted in order; each subsample takes
    the colour of the last layer whose distance is at most its threshold. Returns RGBA rows."""
    rows = []
    step = 1.0 / samples
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    colour = None
                    for shape, threshold, layer_colour in layers:
                        if shape(x, y) <= threshold:
                            colour = layer_colour
                    if colour:
                        alpha = colour[3] / 255.0
                        for i in range(3):
                            acc[i] += colour[i] * alpha
                        acc[3] += alpha
            n = samples * samples
            alpha = acc[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(alpha * 255),))
        rows.append(row)
    return rows


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """A 32-bit bitmap as icon files keep it: double height, rows bottom-up in BGRA, then the
    1-bit AND mask (1 = transparent), each mask row padded to 32 bits."""
    height, width = len(rows), len(rows[0])
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row_bytes = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    return header + colour + bytes(mask)


def icon_file(image, size, kind, hot_spot=(0, 0)):
    """kind 1 is an icon, 2 a cursor; a cursor's entry holds the hot spot where an icon's holds
    its planes and bit count."""
    planes, bits = hot_spot if kind == 2 else (1, 32)
    entry_size = size if size < 256 else 0
    header = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", entry_size, entry_size, 0, 0, planes, bits, len(image), 6 + 16)
    return header + entry + image


def hand():
    fingers = [capsule(12, 4, 12, 19, 2.2), capsule(16.3, 12.5, 16.3, 19, 2.2),
               capsule(20.6, 13.5, 20.6, 19, 2.2), capsule(24.6, 15.5, 24.6, 20, 2.0)]
    palm = capsule(15, 22, 21, 22, 6)
    thumb = capsule(6, 17.5, 11, 23.5, 2.2)
    silhouette = union(*fingers, palm, thumb)
    creases = union(capsule(14.2, 13.5, 14.2, 17, 0.45), capsule(18.5, 14.5, 18.5, 18, 0.45),
                    capsule(22.7, 16.5, 22.7, 19, 0.45))
    return render(32, [(silhouette, 1.2, BLACK), (silhouette, 0, WHITE), (creases, 0, BLACK)], 4)


def page():
    sheet = polygon([(9, 5), (19, 5), (24, 10), (24, 27), (9, 27)])
    fold = polygon([(19, 5), (19, 10), (24, 10)])
    lines = union(*(capsule(12, y, 21, y, 0.5) for y in (13, 16.5, 20, 23.5)))
    return render(32, [(sheet, 1.1, BLACK), (sheet, 0, WHITE), (fold, 0.6, BLACK),
                       (fold, -0.7, WHITE), (lines, 0, GREY)], 4)


def application_icon():
    background = rounded_square(8, 8, 248, 248, 44)
    capital = polygon([(28, 200), (74, 56), (102, 56), (148, 200), (122, 200), (111, 164),
                       (65, 164), (54, 200)], [(72, 140), (104, 140), (88, 88)])
    small = union(ring(183, 163, 38, 21), polygon([(205, 126), (223, 126), (223, 200), (205, 200)]))
    return render(256, [(background, 0, (47, 111, 208, 255)), (capital, 0, WHITE),
                        (small, 0, WHITE)], 2)


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_cursors.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "HAND-M.CUR"), icon_file(dib_bytes(hand()), 32, 2, (12, 1)))
    write(os.path.join(folder, "drag.ico"), icon_file(png_bytes(page()), 32, 1))
    write(os.path.join(folder, "lettrova.png"), png_bytes(application_icon()))


if __name__ == "__main__":
    main()
