#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets. Header: PSD and PSB headers,
damaged headers, and headers followed by Pascal strings, UTF-16 strings
with hostile counts, rectangles and lengths. Planes: one stored plane set
per method, depth and row-count width, and hostile sizes. Descriptor: every
value and reference kind, versioned and little-endian bodies, nesting at the
limit and past it, hostile counts and unknown type codes. Slices: version 6
records of each origin with and without trailing outsets, version 7, hostile
counts and an unknown version. Metadata: blocks with and without layer XMP,
unreadable and mistyped "cust" items, hostile counts."""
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

# The descriptor target: one byte of flags (1: little-endian, 2: versioned),
# then the descriptor bytes.
DESCRIPTORS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "descriptor")


def ustr(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data) // 2) + data


def ident(text):
    data = text.encode()
    if len(data) == 4 and text not in ("warp", "list", "time"):
        return struct.pack(">I", 0) + data
    return struct.pack(">I", len(data)) + data


def klass(name, cid):
    return ustr(name) + ident(cid)


def desc(cid, items, name=""):
    return ustr(name) + ident(cid) + struct.pack(">I", len(items)) + b"".join(
        ident(k) + v for k, v in items)


def reference(*items):
    return b"obj " + struct.pack(">I", len(items)) + b"".join(items)


INNER = desc("Clr ", [("Rd  ", b"doub" + struct.pack(">d", 255.0)),
                      ("layerXMP", b"TEXT" + ustr("x"))], name="Inner")
EVERY_KIND = desc("null", [
    ("null", reference(
        b"prop" + klass("", "Lyr ") + ident("Opct"),
        b"Clss" + klass("Document", "Dcmn"),
        b"Enmr" + klass("", "Lyr ") + ident("Ordn") + ident("Trgt"),
        b"rele" + klass("", "Lyr ") + struct.pack(">i", -3),
        b"Idnt" + klass("", "Lyr ") + struct.pack(">I", 7),
        b"indx" + klass("", "Chnl") + struct.pack(">I", 2),
        b"name" + klass("", "Lyr ") + ustr("Layer 1"))),
    ("Objc", b"Objc" + INNER),
    ("GlbO", b"GlbO" + INNER),
    ("VlLs", b"VlLs" + struct.pack(">I", 3) + b"long" + struct.pack(">i", -1)
     + b"bool" + b"\x02" + b"VlLs" + struct.pack(">I", 0)),
    ("UntF", b"UntF#Pxl" + struct.pack(">d", 12.5)),
    ("UnFl", b"UnFl#Ang" + struct.pack(">Idd", 2, 1.0, -2.0)),
    ("enum", b"enum" + ident("BlnM") + ident("Mltp")),
    ("comp", b"comp" + struct.pack(">q", -2**63)),
    ("type", b"type" + klass("Color", "RGBC")),
    ("GlbC", b"GlbC" + klass("", "sliceID")),
    ("alis", b"alis" + struct.pack(">I", 3) + b"abc"),
    ("Pth ", b"Pth " + struct.pack(">I", 0)),
    ("tdta", b"tdta" + struct.pack(">I", 1) + b"\xff"),
    ("ObAr", b"ObAr" + struct.pack(">I", 7) + INNER),
], name="Outer")


def nested(levels):
    d = desc("null", [])
    for _ in range(levels):
        d = desc("null", [("Objc", b"Objc" + d)])
    return d


DESCRIPTOR_SEEDS = {
    "every_kind": b"\0" + EVERY_KIND,
    "versioned": b"\2" + struct.pack(">I", 16) + EVERY_KIND + b"tail",
    "version_15": b"\2" + struct.pack(">I", 15) + INNER,
    "little_endian": b"\1" + struct.pack("<I", 0) + struct.pack("<I", 0) + b"null"
    + struct.pack("<I", 1) + struct.pack("<I", 0) + b"Opct" + b"UntF#Prc"
    + struct.pack("<d", 100.0),
    "nested_64": b"\0" + nested(32),
    "nested_66": b"\0" + nested(33),
    "hostile_counts": b"\0" + desc("null", [
        ("List", b"VlLs" + struct.pack(">I", 0xFFFFFFFF)),
    ]),
    "million_items": b"\0" + ustr("") + ident("null") + struct.pack(">I", 1000000) + bytes(84),
    "unknown_type": b"\0" + desc("null", [("Nm  ", b"Doub" + bytes(8))]),
    "trailing": b"\0" + INNER + b"\0",
}

os.makedirs(DESCRIPTORS, exist_ok=True)
for name, data in DESCRIPTOR_SEEDS.items():
    with open(os.path.join(DESCRIPTORS, name), "wb") as f:
        f.write(data)

# The slices target: whole slices resources.
SLICES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "slices")


def slice_v6(sid, origin, name="s", outset_desc=None):
    rec = struct.pack(">III", sid, 1, origin)
    if origin == 1:
        rec += struct.pack(">I", 42)
    rec += ustr(name) + struct.pack(">Iiiii", 1, 0, 0, 10, 20)
    rec += ustr("http://a/") + ustr("_blank") + ustr("m") + ustr("alt")
    rec += b"\x01" + ustr("<b>c</b>") + struct.pack(">II", 0, 0) + b"\xff\x01\x02\x03"
    return rec


def slices_v6(records, tail=b""):
    return (struct.pack(">Iiiii", 6, 0, 0, 64, 32) + ustr("page")
            + struct.pack(">I", len(records)) + b"".join(records) + tail)


OUTSETS = struct.pack(">I", 16) + desc("null", [("slices", b"VlLs" + struct.pack(">I", 1) + b"Objc"
                                                 + desc("slice", [
                                                     ("sliceID", b"long" + struct.pack(">i", 3)),
                                                     ("topOutset", b"long" + struct.pack(">i", 1)),
                                                     ("rightOutset", b"doub"
                                                      + struct.pack(">d", 4.5))]))])
SLICE_DESC = desc("slice", [
    ("sliceID", b"long" + struct.pack(">i", -1)),
    ("origin", b"enum" + ident("ESliceOrigin") + ident("layerGenerated")),
    ("layerID", b"comp" + struct.pack(">q", 9)),
    ("Type", b"enum" + ident("ESliceType") + ident("Tbl ")),
    ("bounds", b"Objc" + desc("Rct1", [("Top ", b"doub" + struct.pack(">d", float("nan"))),
                                       ("Rght", b"long" + struct.pack(">i", 8))])),
    ("bgColorType", b"enum" + ident("ESliceBGColorType") + ident("Clr ")),
    ("bgColor", b"Objc" + desc("RGBC", [("Rd  ", b"doub" + struct.pack(">d", 300.0))])),
    ("Nm  ", b"TEXT" + ustr("n\0")),
])

SLICE_SEEDS = {
    "v6_empty": slices_v6([]),
    "v6_records": slices_v6([slice_v6(1, 2), slice_v6(3, 1), slice_v6(4, 0)]),
    "v6_outsets": slices_v6([slice_v6(3, 2), slice_v6(3, 2)], OUTSETS),
    "v6_bad_tail": slices_v6([slice_v6(1, 0)], struct.pack(">I", 15) + b"xxxx"),
    "v6_hostile_count": struct.pack(">Iiiii", 6, 0, 0, 1, 1) + ustr("") + struct.pack(">I", 2**32 - 1),
    "v7": struct.pack(">II", 7, 16) + desc("null", [
        ("baseName", b"TEXT" + ustr("Page")),
        ("bounds", b"Objc" + desc("Rct1", [("Btom", b"long" + struct.pack(">i", 64))])),
        ("slices", b"VlLs" + struct.pack(">I", 2) + b"Objc" + SLICE_DESC + b"long" + bytes(4)),
    ]),
    "v9": struct.pack(">I", 9),
}

os.makedirs(SLICES, exist_ok=True)
for name, data in SLICE_SEEDS.items():
    with open(os.path.join(SLICES, name), "wb") as f:
        f.write(data)

# The metadata target: whole "shmd" blocks.
METADATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "metadata")


def shmd(items):
    return struct.pack(">I", len(items)) + b"".join(
        b"8BIM" + key + bytes([flag]) + pad + struct.pack(">I", len(data)) + data
        for key, flag, pad, data in items)


def cust(items, name="\0", version=16):
    data = struct.pack(">I", version) + desc("metadata", items, name=name)
    return data + (b"\0" if len(data) % 2 else b"")


XMP = ("layerXMP", b"TEXT" + ustr("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>\0"))
METADATA_SEEDS = {
    "empty": shmd([]),
    "xmp_only": shmd([(b"cust", 0, bytes(3), cust([XMP]))]),
    "xmp_and_others": shmd([(b"mlst", 2, b"\1\2\3", b"abc"),
                            (b"cust", 1, bytes(3), cust([XMP, ("layerTime", b"doub"
                                                               + struct.pack(">d", 1.5))]))]),
    "bad_cust_first": shmd([(b"cust", 0, bytes(3), cust([XMP], version=15)),
                            (b"cust", 0, bytes(3), cust([XMP]))]),
    "xmp_not_text": shmd([(b"cust", 0, bytes(3), cust([("layerXMP", b"long" + bytes(4))]))]),
    "hostile_count": struct.pack(">I", 2**32 - 1) + bytes(16),
    "trailing": shmd([]) + b"\0",
}

os.makedirs(METADATA, exist_ok=True)
for name, data in METADATA_SEEDS.items():
    with open(os.path.join(METADATA, name), "wb") as f:
        f.write(data)

# The filter effects target: whole "FXid" and "FEid" block bodies.
FILTER_EFFECTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus",
                              "filter_effects")


def fx_plane(code, data):
    return struct.pack(">QH", len(data) + 2, code) + data


def fx_item(ident_bytes, max_channels, planes, mask=None, rect=(0, 0, 2, 2), depth=8,
            extra=b""):
    entries = b"".join(struct.pack(">I", 1) + p if p is not None else struct.pack(">I", 0)
                       for p in planes)
    body = struct.pack(">4iII", *rect, depth, max_channels) + entries + extra
    out = bytes([len(ident_bytes)]) + ident_bytes + struct.pack(">IQ", 1, len(body)) + body
    if mask is not None:
        out += b"\1" + struct.pack(">4i", *mask[0]) + mask[1]
    return out


def fx_body(version, groups, tail=b""):
    out = struct.pack(">I", version)
    for g in groups:
        out += struct.pack(">Q", len(g)) + g + bytes((4 - len(g) % 4) % 4)
    return out + tail


RAW_MASK = ((0, 0, 2, 2), fx_plane(0, b"\1\2\3\4"))
RLE_MASK = ((0, 0, 1, 4), fx_plane(1, struct.pack(">I", 2) + b"\xFD\x07"))
FILTER_EFFECTS_SEEDS = {
    "empty": fx_body(1, [b""]),
    "one_item": fx_body(2, [fx_item(b"a", 1, [fx_plane(0, b"\1\2\3\4"), None, None])]),
    "masks": fx_body(3, [fx_item(b"m", 0, [None, None], RAW_MASK) + b"\0"
                         + fx_item(b"r", 0, [None, fx_plane(2, b"x")], RLE_MASK)]),
    "two_groups": fx_body(1, [fx_item(b"g1", 0, [None, None]),
                              fx_item(b"g2", 0, [None, None]) + b"\0"], b"\0\0\0"),
    "wide_mask": fx_body(1, [fx_item(b"w", 0, [None, None],
                                     ((0, 0, 1, 400000), fx_plane(1, b"\0" * 8)))]),
    "version4": fx_body(4, [b""]),
    "too_many_channels": fx_body(1, [fx_item(b"c", 65, [None] * 67)]),
    "extra_byte": fx_body(1, [fx_item(b"e", 0, [None, None], extra=b"\0")]),
    "short_plane": fx_body(1, [fx_item(b"s", 0, [struct.pack(">QH", 1, 0)[:8] + b"\0", None])]),
    "hostile_group": struct.pack(">IQ", 1, 2**64 - 1),
    "trailing_nonzero": fx_body(1, [b""], b"\0\1\0"),
}

os.makedirs(FILTER_EFFECTS, exist_ok=True)
for name, data in FILTER_EFFECTS_SEEDS.items():
    with open(os.path.join(FILTER_EFFECTS, name), "wb") as f:
        f.write(data)
