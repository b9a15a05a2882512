#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets. Header: PSD and PSB headers,
damaged headers, and headers followed by Pascal strings, UTF-16 strings
with hostile counts, rectangles and lengths. Planes: one stored plane set
per method, depth and row-count width, and hostile sizes."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "header")


def header(version=1, channels=3, height=4, width=5, depth=8, mode=3, sig=b"8BPS"):
    return sig + struct.pack(">H6sHIIHH", version, b"\0" * 6, channels, height, width, depth, mode)


SEEDS = {
    "psd_rgb8": header(),
    "psb_lab32": header(version=2, channels=56, height=300000, width=300000, depth=32, mode=9),
    "psd_unknown_mode": header(mode=5, depth=1),
    "bad_signature": header(sig=b"II*\0"),
    "version_3": header(version=3),
    "zero_width": header(width=0, height=0xFFFFFFFF),
    "depth_4": header(depth=4),
    "three_bytes": b"8BP",
    "cut_in_width": header()[:20],
    "records": header()
    + bytes([3]) + b"abc"              # Pascal string
    + struct.pack(">I", 2) + "\u00e9\ud83d".encode("utf-16-be", "surrogatepass")
    + struct.pack(">iiii", 10, 0, 5, 300001)
    + struct.pack(">Q", 2**63)
    + struct.pack(">I", 16) + struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1),
    "hostile_counts": header() + struct.pack(">I", 0xFFFFFFFF) + b"\0A" + bytes([255]) + b"x",
    "latin1_name": bytes([0]) + bytes([4]) + b"Caf\xe9" + bytes(3),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)

# The planes target: code, depth index, width, height, planes, long counts,
# then the stored bytes.
import zlib

PLANES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "planes")


def plane(code, depth_index, width, height, planes, long_counts, stored):
    return struct.pack(">BBIIBB", code, depth_index, width, height, planes, long_counts) + stored


PLANE_SEEDS = {
    "raw_8": plane(0, 1, 4, 2, 1, 0, bytes(range(8))),
    "rle_8": plane(1, 1, 4, 2, 1, 0, struct.pack(">HH", 2, 5) + b"\xfd\x07\x03\x01\x02\x03\x04"),
    "rle_psb": plane(1, 1, 4, 1, 1, 1, struct.pack(">I", 2) + b"\xfd\x05"),
    "zip_16": plane(2, 2, 3, 2, 1, 0, zlib.compress(bytes(12), 6)),
    "zip_predicted_32": plane(
        3, 3, 2, 1, 1, 0, zlib.compress(bytes([0x3F, 1, 0x40, 0x80, 0, 0, 0, 0]))),
    "predicted_depth_4": plane(3, 4, 2, 1, 1, 0, zlib.compress(bytes(2))),
    "depth_1": plane(0, 0, 9, 2, 1, 0, bytes(4)),
    "hostile_size": plane(1, 3, 0xFFFFFFFF, 0xFFFFFFFF, 7, 1, bytes(16)),
    "unknown_code": plane(9, 1, 1, 1, 1, 0, b"x"),
}

os.makedirs(PLANES, exist_ok=True)
for name, data in PLANE_SEEDS.items():
    with open(os.path.join(PLANES, name), "wb") as f:
        f.write(data)
