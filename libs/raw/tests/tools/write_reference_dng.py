#!/usr/bin/env python3
"""Writes a small CFA DNG with tifffile, an independent TIFF writer, for the
DNG decoder's cross-check: a 16-bit RGGB mosaic of known samples, either
uncompressed or deflate with the horizontal predictor.

usage: write_reference_dng.py <out> <none|deflate> <width> <height>
The samples are (x * 97 + y * 1013) mod 65536."""
import sys

import numpy
import tifffile

out, mode, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
y, x = numpy.mgrid[0:height, 0:width]
data = ((x * 97 + y * 1013) % 65536).astype(numpy.uint16)
extratags = [
    (33421, "H", 2, (2, 2), True),
    (33422, "B", 4, (0, 1, 1, 2), True),
    (50706, "B", 4, (1, 4, 0, 0), True),
    (50721, "2i", 9, (1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1), True),
]
kwargs = {"compression": "zlib", "predictor": True} if mode == "deflate" else {}
tifffile.imwrite(out, data, photometric=32803, rowsperstrip=3, extratags=extratags,
                 metadata=None, **kwargs)
