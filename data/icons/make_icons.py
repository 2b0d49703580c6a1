#!/usr/bin/env python3
"""Draws the application icon for the desktop's icon theme from one description of its shapes:
lettrova.svg (the scalable icon) and lettrova-SIZE.png for each fixed size from 16 to 256.

Usage: make_icons.py OUTPUT_FOLDER. Standard library only; the output is the same on every run.
The pixel renderer is the one that draws the pointers beside the program (ui/look).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "look"))
from make_cursors import (png_bytes, polygon, render, ring, rounded_square, union,  # noqa: E402
                          write)

SIZES = (16, 24, 32, 48, 64, 128, 256)
CANVAS = 256
BLUE = (47, 111, 208, 255)
WHITE = (255, 255, 255, 255)

# On a 256 x 256 canvas: a rounded blue tile, a capital A with its counter, a small a (a bowl
# and a stem).
TILE = (8, 8, 248, 248, 44)
CAPITAL = [[(28, 200), (74, 56), (102, 56), (148, 200), (122, 200), (111, 164), (65, 164), (54, 200)],
           [(72, 140), (104, 140), (88, 88)]]
BOWL = (183, 163, 38, 21)
STEM = [(205, 126), (223, 126), (223, 200), (205, 200)]


def svg_text():
    def path(rings):
        return " ".join("M" + " L".join(f"{x} {y}" for x, y in points) + " Z" for points in rings)

    left, top, right, bottom, radius = TILE
    cx, cy, outer, inner = BOWL

    def circle(r):
        return f"M{cx - r} {cy} A{r} {r} 0 1 0 {cx + r} {cy} A{r} {r} 0 1 0 {cx - r} {cy} Z"

    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{CANVAS}" height="{CANVAS}" '
            f'viewBox="0 0 {CANVAS} {CANVAS}">\n'
            f'  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" '
            f'rx="{radius}" fill="#{BLUE[0]:02x}{BLUE[1]:02x}{BLUE[2]:02x}"/>\n'
            f'  <path fill="#ffffff" fill-rule="evenodd" d="{path(CAPITAL)}"/>\n'
            f'  <path fill="#ffffff" fill-rule="evenodd" d="{circle(outer)} {circle(inner)}"/>\n'
            f'  <path fill="#ffffff" d="{path([STEM])}"/>\n'
            '</svg>\n')


def scaled(shape, size):
    k = CANVAS / size
    return lambda x, y: shape(x * k, y * k) / k


def pixels(size):
    letters = union(polygon(*CAPITAL), ring(*BOWL), polygon(STEM))
    # Small sizes take more subsamples so that their edges stay smooth.
    samples = 2 if size >= 128 else 4
    return render(size, [(scaled(rounded_square(*TILE), size), 0, BLUE),
                         (scaled(letters, size), 0, WHITE)], samples)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icons.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "lettrova.svg"), svg_text().encode())
    for size in SIZES:
        write(os.path.join(folder, f"lettrova-{size}.png"), png_bytes(pixels(size)))


if __name__ == "__main__":
    main()
