#!/usr/bin/env python3
"""Writes the seed corpus of the header fuzz target: PSD and PSB headers,
damaged headers, and headers followed by Pascal strings, UTF-16 strings
with hostile counts, rectangles and lengths. Run from this folder."""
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
