#!/usr/bin/env python3
"""Writes small preset files, built field by field from the formats' public
descriptions, as test fixtures (testdata/presets/) and as the seed corpora
of the preset fuzz targets (fuzz/corpus/<target>/, with damaged and hostile
variants beside the fixtures).

Formats: pattern blocks and pattern files, brush files (old records and the
sectioned form with tips, settings, patterns and folders), gradient files,
swatch files, swatch exchange files, contour files and action files. All
numbers are big-endian."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PRESETS = os.path.join(HERE, "presets")
CORPUS = os.path.join(os.path.dirname(HERE), "fuzz", "corpus")


def u16(v):
    return struct.pack(">H", v)


def u32(v):
    return struct.pack(">I", v)


def i32(v):
    return struct.pack(">i", v)


def units(text, nul=True):
    raw = text.encode("utf-16-be", "surrogatepass")
    return raw + (b"\0\0" if nul else b"")


def ustr32(text, nul=True):
    raw = units(text, nul)
    return u32(len(raw) // 2) + raw


# Action descriptors: ids, typed values and bodies.
def ident(text):
    raw = text.encode()
    if len(raw) == 4 and text not in ("warp", "list", "time"):
        return u32(0) + raw
    return u32(len(raw)) + raw


def desc(cid, items, name=""):
    out = ustr32(name, nul=bool(name)) + ident(cid) + u32(len(items))
    for key, value in items:
        out += ident(key) + value
    return out


def versioned(cid, items):
    return u32(16) + desc(cid, items)


def text(t):
    return b"TEXT" + ustr32(t)


def doub(v):
    return b"doub" + struct.pack(">d", v)


def untf(unit, v):
    return b"UntF" + unit.encode() + struct.pack(">d", v)


def long_(v):
    return b"long" + i32(v)


def enum(t, v):
    return b"enum" + ident(t) + ident(v)


def obj(cid, items):
    return b"Objc" + desc(cid, items)


def vlls(values):
    return b"VlLs" + u32(len(values)) + b"".join(values)


# Patterns: one record, its block framing and the pattern file.
def pattern_record(mode, width, height, planes, depth=8, name="Tile", pid="tile-1", table=None,
                   filler=None, rect=None):
    top, left = (0, 0) if rect is None else rect
    body = i32(top) + i32(left) + i32(top + height) + i32(left + width) + u32(len(planes))
    for plane in planes:
        entry = u32(depth) + i32(top) + i32(left) + i32(top + height) + i32(left + width)
        entry += u16(depth) + bytes([0]) + plane
        body += u32(1) + u32(len(entry)) + entry
    body += u32(0) + u32(0)  # user and sheet mask slots
    out = u32(1) + u32(mode) + u16(height) + u16(width) + ustr32(name)
    out += bytes([len(pid)]) + pid.encode()
    if mode == 2:
        out += table if table is not None else bytes(768)
        if filler is not None:
            out += u32(filler)
    return out + u32(3) + u32(len(body)) + body


def pattern_block(records):
    out = b""
    for r in records:
        out += u32(len(r)) + r + bytes(-len(r) % 4)
    return out


def pat_file(records, count=None):
    return b"8BPT" + u16(1) + u32(len(records) if count is None else count) + b"".join(records)


GRAY = pattern_record(1, 3, 2, [bytes([0, 128, 255, 1, 2, 3])], name="Gray")
RGB = pattern_record(3, 2, 2, [bytes([255, 0, 0, 255]), bytes([0, 255, 0, 255]),
                               bytes([0, 0, 255, 255]), bytes([255, 255, 128, 0])],
                     name="Checker", pid="rgb-2", rect=(5, 7))
INDEXED = pattern_record(2, 2, 1, [bytes([1, 2])], name="Palette",
                         table=bytes(i % 256 for i in range(768)), filler=0)


# Brush files.
def sample_body(width, height, data, depth=8, comp=0):
    return i32(0) + i32(0) + i32(height) + i32(width) + u16(depth) + bytes([comp]) + data


def rle_rows(rows):
    counts = b""
    packed = b""
    for row in rows:
        enc = bytes([len(row) - 1]) + row  # one literal run
        counts += u16(len(enc))
        packed += enc
    return counts + packed


def tip(tid, body, skip):
    rec = bytes([len(tid)]) + tid.encode() + bytes(skip) + body
    return u32(len(rec)) + rec + bytes(-len(rec) % 4)


def section(key, data):
    return b"8BIM" + key.encode() + u32(len(data) + (-len(data) % 4)) + data + bytes(-len(data) % 4)


def brush_desc(name, tip_id):
    return obj("brushPreset", [
        ("Nm  ", text(name)),
        ("Brsh", obj("sampledBrush", [("sampledData", text(tip_id)), ("Dmtr", untf("#Pxl", 12.0)),
                                       ("Spcn", untf("#Prc", 25.0))])),
    ])


def grup(name):
    return obj("Grup", [("Nm  ", text(name))])


PRESET = obj("preset", [])
GROUP_END = obj("groupEnd", [])

ABR_V6 = (u16(6) + u16(2)
          + section("samp", tip("tip-a", sample_body(2, 2, rle_rows([b"\x00\xff", b"\x80\x40"]), comp=1), 264)
                    + tip("tip-b", sample_body(1, 1, b"\x12\x34", depth=16), 264))
          + section("patt", pattern_block([GRAY]))
          + section("desc", versioned("null", [("Brsh", vlls([brush_desc("Round", "tip-a"),
                                                              brush_desc("Deep", "tip-b")]))]))
          + section("phry", versioned("null", [("hierarchy", vlls([
              grup(" Inks "), PRESET, GROUP_END, PRESET]))])))

ABR_V1 = (u16(1) + u16(2)
          + u16(1) + u32(14) + u32(0) + u16(25) + u16(19) + u16(100) + u16(0) + u16(80)
          + u16(2) + u32(4 + 2 + 1 + 8 + 19 + 3) + u32(0) + u16(50) + bytes([1]) + bytes(8)
          + sample_body(3, 1, b"\x10\x20\x30"))

# Gradient files.
def color_stop(color, loc, mid=50):
    return obj("Clrt", [("Clr ", color), ("Type", enum("Clry", "UsrS")), ("Lctn", long_(loc)),
                        ("Mdpn", long_(mid))])


GRD = b"8BGR" + u16(5) + versioned("null", [("GrdL", vlls([obj("Grdn", [("Grad", obj("Grdn", [
    ("Nm  ", text("Copper")),
    ("GrdF", enum("GrdF", "CstS")),
    ("Intr", doub(4096.0)),
    ("Clrs", vlls([
        color_stop(obj("RGBC", [("Rd  ", doub(255.0)), ("Grn ", doub(102.0)), ("Bl  ", doub(0.0))]), 0),
        color_stop(obj("HSBC", [("H   ", untf("#Ang", -30.0)), ("Strt", doub(50.0)),
                                ("Brgh", doub(100.0))]), 2048, 25),
        obj("Clrt", [("Type", enum("Clry", "BckC")), ("Lctn", long_(4096))]),
    ])),
    ("Trns", vlls([obj("TrnS", [("Opct", untf("#Prc", 100.0)), ("Lctn", long_(0)), ("Mdpn", long_(50))]),
                   obj("TrnS", [("Opct", untf("#Prc", 25.0)), ("Lctn", long_(4096)),
                                ("Mdpn", long_(50))])])),
]))])]))])


# Swatch files: a version 1 section, then the version 2 section with names.
def aco(records):
    v1 = u16(1) + u16(len(records)) + b"".join(u16(c) + b"".join(u16(w) for w in ws)
                                               for c, ws, _ in records)
    v2 = u16(2) + u16(len(records)) + b"".join(u16(c) + b"".join(u16(w) for w in ws) + ustr32(n)
                                               for c, ws, n in records)
    return v1 + v2


ACO = aco([(0, (65535, 32768, 0, 0), "Orange"), (2, (0, 65535, 65535, 65535), "Cyan ink"),
           (8, (2500, 0, 0, 0), "Grey 75"), (7, (5000, 0xFF38, 1000, 0), "Lab")])


# Swatch exchange files.
def ase_name(n):
    raw = units(n)
    return u16(len(raw) // 2) + raw


def ase_block(kind, data):
    return u16(kind) + u32(len(data)) + data


def ase_color(name, model, values, ctype):
    return ase_block(1, ase_name(name) + model + b"".join(struct.pack(">f", v) for v in values)
                     + u16(ctype))


ASE_BLOCKS = [
    ase_color("Paper", b"Gray", [1.0], 2),
    ase_block(0xC001, ase_name("Brand")),
    ase_color("Blue", b"RGB ", [0.0, 0.25, 1.0], 0),
    ase_color("Spot", b"CMYK", [1.0, 0.0, 0.5, 0.0], 1),
    ase_block(0xC002, b""),
]
ASE = b"ASEF" + u16(1) + u16(0) + u32(len(ASE_BLOCKS)) + b"".join(ASE_BLOCKS)


# Contour files.
def contour(name, points, corners=None):
    kind = 2 if corners is not None else 1
    out = u32(kind) + ustr32(name) + u16(len(points))
    out += b"".join(u16(o) + u16(i) for i, o in points)
    if corners is not None:
        out += bytes(corners)
    return out + u32(0) + u32(255)


SHC = b"8BFS" + u16(1) + u32(2) + contour("Cove", [(0, 0), (128, 200), (255, 255)], [1, 0, 1]) \
    + contour("Linear", [(0, 0), (255, 255)])


# Action files.
def ascii_(b):
    return u32(len(b)) + b


def atn_step(event, dict_name, descriptor=None, kind=b"long", flags=(0, 1, 0, 0)):
    out = bytes(flags) + kind + (event if kind == b"long" else ascii_(event)) + ascii_(dict_name)
    if descriptor is None:
        return out + i32(0)
    return out + i32(-1) + descriptor


ATN = (u32(16) + ustr32("Fixture Set") + bytes([1]) + u32(2)
       + u16(0) + bytes([0, 0]) + u16(0) + ustr32("Soften") + bytes([1]) + u32(2)
       + atn_step(b"GsnB", b"Gaussian Blur", desc("GsnB", [("Rds ", untf("#Pxl", 2.5))], name="Gaussian Blur"))
       + atn_step(b"placedLayerEditContents", b"", kind=b"TEXT")
       + u16(5) + bytes([1, 1]) + u16(2) + ustr32("Flatten") + bytes([0]) + u32(1)
       + atn_step(b"FltI", b"Caf\xe9"))


FIXTURES = {
    "patterns.pat": pat_file([GRAY, RGB, INDEXED]),
    "brushes_v6.abr": ABR_V6,
    "brushes_v1.abr": ABR_V1,
    "copper.grd": GRD,
    "swatches.aco": ACO,
    "exchange.ase": ASE,
    "contours.shc": SHC,
    "actions.atn": ATN,
}

HOSTILE = {
    "pattern_block": {
        "block": pattern_block([GRAY, RGB, INDEXED]),
        "huge_side": pattern_block([pattern_record(1, 30000, 30000, [b""])]),
        "huge_length": u32(0xFFFFFFF0) + GRAY,
        "name_count": u32(40) + u32(1) + u32(1) + u32(0) + u32(0xFFFFFFFF),
        "channel_count": pattern_block([GRAY[:-40] + u32(0xFFFF)]),
    },
    "pat_file": {
        "file": pat_file([GRAY, RGB, INDEXED]),
        "count": pat_file([GRAY], count=0xFFFFFFFF),
        "signature": b"8BPS" + u16(1) + u32(0),
    },
    "abr": {
        "v6": ABR_V6,
        "v1": ABR_V1,
        "hostile_tip": u16(6) + u16(1) + section("samp", tip("t", sample_body(8192, 8192, b"\0" * 64, comp=1), 10)),
        "bad_sections": u16(10) + u16(2) + b"8BIMxxxx" + u32(0xFFFFFFFF) + b"junk",
        "legacy_count": u16(2) + u16(0xFFFF) + u16(2) + u32(0xFFFFFFFF),
    },
    "grd": {"copper": GRD, "version": b"8BGR" + u16(3), "short": b"8BGR" + u16(5) + u32(16)},
    "aco": {"swatches": ACO, "count": u16(1) + u16(0xFFFF), "v1_only": ACO[:4 + 4 * 10] + b"\0\2\0"},
    "ase": {"exchange": ASE, "count": b"ASEF" + u16(1) + u16(0) + u32(0xFFFFFFFF),
            "long_block": b"ASEF" + u16(1) + u16(0) + u32(1) + u16(1) + u32(0xFFFFFFFF)},
    "shc": {"contours": SHC, "count": b"8BFS" + u16(1) + u32(0xFFFFFFFF),
            "points": b"8BFS" + u16(1) + u32(1) + u32(2) + ustr32("x") + u16(0xFFFF) + bytes(16)},
    "atn": {"actions": ATN, "count": u32(16) + ustr32("s") + bytes([0]) + u32(0xFFFFFFFF),
            "steps": u32(16) + ustr32("s") + bytes([0]) + u32(1) + u16(0) + bytes(2) + u16(0)
            + ustr32("a") + bytes([0]) + u32(0xFFFFFFFF),
            "trailing": ATN + b"\1\2\3"},
}


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


for fname, data in FIXTURES.items():
    write(PRESETS, fname, data)
for target, seeds in HOSTILE.items():
    for name, data in seeds.items():
        write(os.path.join(CORPUS, target), name, data)
