#!/usr/bin/env python3
"""Writes the seed corpora of the AF fuzz targets. Container: files with
tables of every kind, plain, zlib and Zstandard entries, predictors, a
table chain with two generations, a cycle and damaged headers. Stream:
every scalar and array form, definitions with class chains and
references, inline objects, untagged structures and damaged streams."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, seeds):
    out = os.path.join(HERE, "corpus", target)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


# --- container -------------------------------------------------------------

def header(first_table=0, version=10, variant=0, kind=b"nsrP"):
    h = b"\x00\xffKA" + struct.pack("<HH", version, variant) + kind + b"#Inf"
    h += struct.pack("<QQ", first_table, 0) + b"\0" * 16 + struct.pack("<Q", 0) + b"\0" * 8 + b"Prot"
    assert len(h) == 68
    return h


def zstd_raw_frame(data):
    # A single-segment frame with a one-byte content size and one raw block.
    assert len(data) < 256
    block = struct.pack("<I", 1 | (len(data) << 3))[:3]
    return b"\x28\xb5\x2f\xfd" + bytes([0x20, len(data)]) + block + data


def record(entry_id, kind, offset=0, decoded=0, stored=0, crc=0, flags=0, name=b"", tag=b"#FT3"):
    r = struct.pack("<IB", entry_id, kind)
    if kind == 2:
        return r
    r += struct.pack("<QQQIB", offset, decoded, stored, crc, flags)
    r += {b"#FAT": b"", b"#FT2": b"\0" * 4, b"#FT3": b"\0" * 4, b"#FT4": b"\0" * 8}[tag]
    if kind == 0:
        r += struct.pack("<H", len(name)) + name
    return r


def table(records, tag=b"#FT3", generation=1, next_table=0, trailers=0):
    t = tag + struct.pack("<QQ", next_table, generation) + b"\0" * 24 + struct.pack("<I", len(records))
    t += b"\0" * 8 + struct.pack("<H", trailers) + b"\0"
    t += b"".join(records)
    t += (struct.pack("<H", 2) + b"\0" * 12) * trailers
    return t


def container(entries, tag=b"#FT3", generations=(1,)):
    """entries: (id, name, plain, flags); the plain bytes are stored as the
    flags' compression gives them (predictors recorded, not applied)."""
    body = bytearray(header())
    recs = []
    # #FAT and #FT2 tables hold method codes: 0 plain, 1 zlib, 2 zlib with
    # the byte delta; they have none for Zstandard.
    codes = {0: (0, 0), 1: (1, 1), 2: (1, 1), 0x40: (2, 0x41)}
    for entry_id, name, plain, flags in entries:
        if tag in (b"#FAT", b"#FT2"):
            code, flags = codes[flags]
        else:
            code = flags
        c = flags & 3
        stored = zlib.compress(plain) if c == 1 else zstd_raw_frame(plain) if c == 2 else plain
        offset = len(body)
        body += b"#Fil" + stored
        recs.append(record(entry_id, 0, offset, len(plain), len(stored), zlib.crc32(plain), code, name, tag))
    offsets = []
    for i, gen in enumerate(generations):
        offsets.append(len(body))
        body += table(recs if i == 0 else recs[:1], tag, gen, 0, trailers=i)
    struct.pack_into("<Q", body, 16, offsets[0])
    for a, b in zip(offsets, offsets[1:]):
        struct.pack_into("<Q", body, a + 4, b)
    return bytes(body)


DOC = b"\x00\xffKS\x01\x00RooT\x00\x00\x00"
ENTRIES = [(1, b"doc.dat", DOC, 1), (2, b"tile", bytes(range(200)), 2), (3, b"plain", b"abc", 0),
           (4, b"delta", b"\x01\x01\x01", 0x40)]
cycle = bytearray(container(ENTRIES))
first = struct.unpack_from("<Q", cycle, 16)[0]
struct.pack_into("<Q", cycle, first + 4, first)

write("container", {
    "ft3_entries": container(ENTRIES),
    "fat_entries": container(ENTRIES, tag=b"#FAT"),
    "ft2_entries": container(ENTRIES, tag=b"#FT2"),
    "ft4_two_generations": container(ENTRIES, tag=b"#FT4", generations=(1, 2)),
    "cycle": bytes(cycle),
    "no_tables": header(),
    "library": header(kind=b"xxxx"),
    "version_13": header(version=13),
    "cut_header": header()[:67],
})

# --- stream ----------------------------------------------------------------

def tag(name):
    return struct.pack("<I", int.from_bytes(name, "big"))


def field(code, name, body):
    return bytes([code]) + tag(name) + body


def stream(body, version=1, root=b"Root"):
    head = b"\x00\xffKS" + struct.pack("<H", version) + tag(root) + b"\0\0"
    if version == 2:
        head += b"\0" * 4
    return head + body + b"\0"


scalars = b"".join([
    field(1, b"u8__", b"\x05"), field(8, b"i64_", struct.pack("<q", -3)),
    field(10, b"f64_", struct.pack("<d", 1.5)), field(9, b"f32_", struct.pack("<f", 0.25)),
    field(22, b"ints", struct.pack("<iii", 1, 2, 3)), field(40, b"Xfrm", struct.pack("<6d", 1, 0, 0, 0, 1, 0)),
    field(41, b"Visi", b"\x01"), field(42, b"Blnd", struct.pack("<HH", 2, 0)),
    field(43, b"Name", struct.pack("<I", 3) + b"a\xffb"), field(44, b"byts", struct.pack("<H", 2) + b"xy"),
    field(45, b"blob", struct.pack("<I", 1) + b"z"), field(51, b"Data", struct.pack("<II", 0, 4) + b"t/01"),
    field(56, b"fix4", b"abcd"), field(117, b"flag", b"\0\0\x02\x01\x80"),
])
arrays = b"".join([
    field(0x80 | 41, b"bits", struct.pack("<I", 3) + b"\x05"),
    field(0x80 | 42, b"prs_", struct.pack("<IH", 2, 7) + struct.pack("<HH", 1, 2)),
    field(0x80 | 43, b"txts", struct.pack("<II", 0, 1) + struct.pack("<I", 1) + b"q"),
    field(0x80 | 44, b"bstr", struct.pack("<IH", 1, 2) + b"hi"),
    field(0x80 | 3, b"u32s", struct.pack("<III", 2, 1, 2)),
    field(0x80 | 50, b"inls", struct.pack("<I", 2) + tag(b"Inln") + b"\0\0" + b"\x01" + field(1, b"valu", b"\x04") + b"\0" + b"\x00"),
])
definition = field(49, b"Chld", b"\x01" + struct.pack("<I", 9)
                   + b"\x00" + tag(b"Base") + b"\0\0" + field(48, b"strc", bytes([3]) + struct.pack("<I", 7) + b"\0") + b"\0"
                   + b"\x01" + tag(b"Leaf") + field(49, b"self", b"\x02" + struct.pack("<I", 9)) + b"\0")
refs = field(0x80 | 49, b"kids", struct.pack("<I", 3) + b"\x00" + b"\x02" + struct.pack("<I", 9) + b"\x00")
inline = field(50, b"inln", b"\x01" + tag(b"Inln") + b"\0\0" + field(1, b"valu", b"\x01") + b"\0")

deep = b""
for i in range(40):
    deep += field(50, b"next", b"\x01" + tag(b"Deep") + b"\0\0")
deep += b"\0" * 40

write("stream", {
    "scalars": stream(scalars),
    "arrays": stream(arrays),
    "objects": stream(definition + refs + inline),
    "version_2": stream(scalars, version=2),
    "deep": stream(deep),
    "undefined_reference": stream(field(49, b"Chld", b"\x02" + struct.pack("<I", 5))),
    "long_array": stream(field(0x80 | 4, b"many", struct.pack("<I", 0xFFFFFFFF))),
    "unknown_type": stream(field(11, b"what", b"")),
    "version_3": b"\x00\xffKS\x03\x00",
})
