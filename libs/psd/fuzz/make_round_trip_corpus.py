#!/usr/bin/env python3
"""Writes the seed corpus of the plane round-trip fuzz target: a 7-byte
layout (method code, depth selector, width u16, height, planes, row-count
width flag) and the samples, one seed per method and depth, with runs,
literals, pairs and a row too long for 2-byte counts."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "plane_round_trip")


def seed(code, depth_index, width, height, planes, long_counts, samples):
    return struct.pack(">BBHBBB", code, depth_index, width, height, planes, long_counts) + samples


MIXED = b"AAAB" + bytes(range(40)) + b"CC" + b"D" * 130 + b"EEEF"
SEEDS = {}
for code in range(4):
    for depth_index, depth in enumerate((1, 8, 16, 32)):
        SEEDS[f"m{code}_d{depth}"] = seed(code, depth_index, 23, 5, 2, code & 1, MIXED)
SEEDS["rle_long_row_psd"] = seed(1, 3, 20000, 1, 1, 0, bytes(range(256)))
SEEDS["rle_long_row_psb"] = seed(1, 3, 20000, 1, 1, 1, bytes(range(256)))
SEEDS["zero_planes"] = seed(1, 1, 9, 9, 0, 0, b"x")
SEEDS["no_samples"] = seed(3, 2, 4, 4, 1, 0, b"")

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
