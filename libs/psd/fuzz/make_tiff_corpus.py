#!/usr/bin/env python3
"""Writes the seed corpora of the layered-TIFF fuzz targets from the fixtures
of testdata/tiff (run its make_fixtures.py first): the image source data and
resource fixtures whole, the block lists without their header, and damaged
forms (cut short, hostile lengths, unknown byte-order marks, deep nesting)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "testdata", "tiff")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


le = fixture("image_source_le.bin")
be = fixture("image_source_be.bin")
unknown = fixture("image_source_unknown_le.bin")
res_le = fixture("resources_le.bin")
res_be = fixture("resources_be.bin")
header = le[:36]
large_header = b"Adobe Photoshop Document Data V0002\0"


def nested_layers(levels):
    """Little-endian "Layr" blocks each holding one record whose blocks hold
    the next level."""
    inner = b"MIB8" + b"diyl" + struct.pack("<I", 4) + struct.pack("<I", 1)
    for _ in range(levels):
        extra = struct.pack("<II", 0, 0) + b"\0\0\0\0" + inner
        record = struct.pack("<h4iH", 1, 0, 0, 0, 0, 0) + b"MIB8" + b"mron" + b"\xff\0\0\0"
        record += struct.pack("<I", len(extra)) + extra
        inner = b"MIB8" + b"ryaL" + struct.pack("<I", len(record)) + record
    return inner


SEEDS = {
    "tiff_transcode": {
        "blocks_le": le[36:],
        "blocks_be": be[36:],
        "blocks_unknown_le": unknown[36:],
        "resources_le": res_le,
        "resources_be": res_be,
        "cut_le": le[36:400],
        "hostile_length": b"MIB8" + b"ryaL" + struct.pack("<I", 0xFFFFFFF0) + b"\0" * 16,
        "hostile_counts": b"MIB8" + b"ryaL" + struct.pack("<I", 8) + struct.pack("<h", -32768) + b"\0" * 6,
        "deep_layers": nested_layers(70),
        "psb_long_length": b"MIB8" + b"2knl" + struct.pack("<Q", 4) + b"\0" * 4,
    },
    "tiff_image_source": {
        "le": le,
        "be": be,
        "unknown_le": unknown,
        "resources_le": res_le,
        "resources_be": res_be,
        "header_only": header,
        "large_header_only": large_header,
        "unknown_order": header + b"II*\0",
        "short_header": header[:35],
        "cut_layers": le[:500],
        "deep_layers": header + nested_layers(70),
    },
}

for target, seeds in SEEDS.items():
    out = os.path.join(HERE, "corpus", target)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
