#!/usr/bin/env python3
"""Writes the seed corpora of the text engine's fuzz targets:
coverage_sinks: squares, shapes past the raster's sides, and hostile
coordinates (NaN, infinities, values beyond 32-bit floats, slopes that
overflow); font_data: the fixture fonts, collections listing a face twice or
pointing nowhere, a huge face count and a truncated file.

    make_corpus.py   (run from this folder)
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "coverage_sinks")
FONTS = os.path.join(HERE, "corpus", "font_data")


def polygon(points):
    segs = []
    for i, a in enumerate(points):
        b = points[(i + 1) % len(points)]
        segs.append((a[0], a[1], b[0], b[1]))
    return segs


def write(name, w, h, segs):
    data = bytes([w - 1, h - 1]) + b"".join(struct.pack("<4d", *s) for s in segs)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("square", 8, 8, polygon([(1, 1), (5, 1), (5, 5), (1, 5)]))
    write("half_pixel", 6, 6, polygon([(1.5, 1.5), (3.5, 1.5), (3.5, 3.5), (1.5, 3.5)]))
    write("past_sides", 5, 4, polygon([(-9, 0.5), (12, 0.5), (12, 3.25), (-9, 3.25)]))
    write("triangle", 16, 16, polygon([(0.3, 15.7), (8.1, -2.0), (15.9, 15.2)]))
    write("hostile", 4, 4, [(math.nan, 0, 1, 2), (0, math.inf, 1, 2), (0, 0, 1e300, 3),
                            (1, 1, 1, 1 + 1e-12), (-1e38, 0, 1e38, 1e-30)])
    write("steep", 16, 3, [(0, 0.25, 16, 0.2500001), (16, 0.2500001, 0, 0.25)])


def ttc(offsets, body):
    head = b"ttcf" + struct.pack(">II", 0x00010000, len(offsets))
    return head + b"".join(struct.pack(">I", o) for o in offsets) + body


def fonts():
    os.makedirs(FONTS, exist_ok=True)
    with open(os.path.join(HERE, "..", "testdata", "squares.ttf"), "rb") as f:
        ttf = f.read()
    with open(os.path.join(HERE, "..", "testdata", "squares.otf"), "rb") as f:
        otf = f.read()
    files = {
        "squares_ttf": ttf,
        "squares_otf": otf,
        "ttc_twice": ttc([20, 20], ttf),
        "ttc_bad_offset": ttc([20, 0xFFFFFF00], ttf),
        "ttc_count_huge": b"ttcf" + struct.pack(">II", 0x00010000, 0xFFFFFFFF),
        "truncated": ttf[:40],
    }
    for name, data in files.items():
        with open(os.path.join(FONTS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
    fonts()
