#!/usr/bin/env python3
"""Writes the seed corpora of the container fuzz targets, from the PSD
format's public description. resources_section: image resource sections
with odd bodies, names, every accepted signature, and damaged records.
layer_info: layer info bodies with masks in both part orders, raw masks,
blocks, channels of every method, hostile counts, PSB lengths.
tagged_recovery: global blocks (first byte: bit 0 PSB, bit 1 wanted key
"Lr16" instead of "Layr") with a layer block, kept padding and trailing
bytes. file: whole files (first byte: bit 0 decode the merged image now)."""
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


def u16(v):
    return struct.pack(">H", v)


def u32(v):
    return struct.pack(">I", v)


def length(v, long):
    return struct.pack(">Q" if long else ">I", v)


def pascal(text, align):
    n = len(text)
    pad = (align - (n + 1) % align) % align
    return bytes([n]) + text + bytes(pad)


# Image resources.
def resource(rid, data, name=b"", sig=b"8BIM"):
    return sig + u16(rid) + pascal(name, 2) + u32(len(data)) + data + bytes(len(data) % 2)


def section(records):
    return u32(len(records)) + records


def version_info():
    name = "Zelvo Vurer".encode("utf-16-be")
    return u32(1) + b"\x01" + u32(11) + name + u32(11) + name + u32(1)


write("resources_section", {
    "empty": section(b""),
    "typed": section(resource(1005, struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1))
                     + resource(1057, version_info()) + resource(1026, u16(1) + u16(2))
                     + resource(1024, u16(0)) + resource(1037, u32(30)) + resource(1060, b"<x/>")),
    "signatures": section(b"".join(resource(7000 + i, b"abc", b"n" * i, sig)
                                   for i, sig in enumerate([b"8BIM", b"MeSa", b"AgHg", b"PHUT", b"DCSR"]))),
    "bad_signature": section(resource(1, b"", sig=b"8BPS")),
    "cut_record": section(resource(1, b"abcd"))[:-2],
    "stray_byte": section(resource(1, b"ab") + b"\0"),
    "odd_group_ids": section(resource(1026, b"abcde")),
    "hostile_length": u32(0xFFFFFFFF) + resource(1, b"x"),
    "short_version": section(resource(1057, u32(1) + b"\1" + u32(0x7FFFFFFF))),
})


# Layer records.
def block(key, data, sig=b"8BIM", psb=False, align=2, padding=None):
    longs = {b"Layr", b"Lr16", b"Lr32", b"lnk2", b"Mtrn", b"pths", b"FXid"}
    if padding is None:
        padding = bytes((align - len(data) % align) % align)
    return sig + key + length(len(data), psb and key in longs) + data + padding


def luni(text):
    units = text.encode("utf-16-be")
    body = u32(len(units) // 2) + units
    return body + bytes((4 - len(body) % 4) % 4)


def rle_plane(rows):
    counts, data = b"", b""
    for row in rows:
        packed = b""
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and j - i < 128 and row[j] == row[i]:
                j += 1
            if j - i >= 2:
                packed += bytes([257 - (j - i), row[i]])
                i = j
            else:
                packed += bytes([0, row[i]])
                i += 1
        counts += u16(len(packed))
        data += packed
    return counts + data


def record(rect=(0, 0, 2, 3), channels=(), blend=b"norm", mask=b"", name=b"Layer", blocks=b"",
           psb=False, ranges=b"", flags=0, sig=b"8BIM"):
    out = struct.pack(">iiii", *rect) + u16(len(channels))
    for cid, data in channels:
        out += struct.pack(">h", cid) + length(len(data) if data is not None else 0, psb)
    extra = u32(len(mask)) + mask + u32(len(ranges)) + ranges + pascal(name, 4) + blocks
    out += sig + blend + bytes([255, 0, flags, 0]) + u32(len(extra)) + extra
    return out


def body(records, count=None):
    head = struct.pack(">h", len(records) if count is None else count)
    recs = b"".join(r[0] for r in records)
    planes = b"".join(d for r in records for _, d in r[1] if d)
    return head + recs + planes


def rec(psb=False, channels=None, **kw):
    if channels is None:
        rows = [bytes([1, 1, 2]), bytes([3, 3, 3])]
        channels = [(-1, u16(0) + b"\xff" * 6), (0, u16(1) + rle_plane(rows)),
                    (1, u16(2) + zlib.compress(bytes(6))), (2, u16(9) + b"odd"), (-2, None)]
    return (record(channels=channels, psb=psb, **kw), channels)


MASK_HEAD = struct.pack(">iiii", 0, 0, 2, 2) + b"\xff"
REAL = b"\0\0" + struct.pack(">iiii", 0, 0, 256, 256)
MASKS = {
    "mask20": MASK_HEAD + b"\x00\0\0",
    "mask36": MASK_HEAD + b"\x00" + REAL,
    "mask_params_first": MASK_HEAD + b"\x10\x01\x80" + REAL,
    "mask_real_first": MASK_HEAD + b"\x10" + REAL + b"\x01\x80",
    "mask_raw17": b"x" * 17,
    "mask_feathers": MASK_HEAD + b"\x10\x0f\x40" + struct.pack(">d", 2.5) + b"\x20" + struct.pack(">d", 0.5),
}
GROUP = [rec(channels=[], blocks=block(b"lsct", u32(3)), name=b"</Layer group>"),
         rec(blocks=block(b"luni", luni("Ebene \u00e9")) + block(b"lyid", u32(7))
             + block(b"xyzw", b"odd", padding=b"") + b"\1\2\3\4\5"),
         rec(channels=[], blocks=block(b"lsct", u32(1) + b"8BIMpass" + u32(0)), blend=b"pass")]

LAYER_SEEDS = {
    "count_0": u16(0),
    "count_0_pad": u16(0) + b"\0",
    "group": body(GROUP),
    "merged_transparency": body(GROUP, count=-3),
    "psb": body([rec(psb=True, blocks=block(b"Lr16", b"long key", psb=True))]),
    "hostile_count": u16(1000) + bytes(98),
    "channels_65": body([(record(channels=[(i, None) for i in range(65)]), [])]),
    "channels_64": body([(record(channels=[(i, None) for i in range(64)]), [])]),
    "channel_length_1": record(channels=[(0, b"x")]),
    "bad_blend_signature": body([(record(sig=b"MIB8"), [])]),
    "unknown_blend_and_type": body([rec(blend=b"abcd", blocks=block(b"lsct", u32(7)))]),
}
for name, mask in MASKS.items():
    LAYER_SEEDS[name] = body([rec(mask=mask)])
write("layer_info", LAYER_SEEDS)

# Global blocks with a layer block.
LAYER_BODY = body(GROUP)
write("tagged_recovery", {
    "layr_at_1": b"\0" + block(b"Patt", b"pattern!", align=4) + block(b"Layr", LAYER_BODY, align=4)
    + block(b"Txt2", b"text", align=4),
    "lr16_psb": b"\3" + block(b"Lr16", LAYER_BODY, psb=True, align=4) + block(b"lnk2", b"abc", psb=True, align=4),
    "damaged_lr16_twice": b"\2" + block(b"Lr16", u16(5), align=4) + block(b"Lr16", LAYER_BODY, align=4),
    "kept_padding": b"\0" + block(b"Txt2", b"abcde", align=4, padding=b"\0\0") + block(b"Patt", b"x", align=4),
    "nonzero_padding": b"\0" + block(b"Txt2", b"abcde", align=4, padding=b"\1\1\1") + b"tail bytes",
    "trailing_7": b"\0" + block(b"Patt", b"abcd", align=4) + b"1234567",
    "length_past_end": b"\0" + b"8BIMLayr" + u32(1000) + b"short",
    "reversed_signature": b"\0" + block(b"rtaP", b"abcd", sig=b"MIB8", align=4),
})


# Whole files.
def header(channels=4, height=2, width=3, depth=8, mode=3, version=1):
    return b"8BPS" + struct.pack(">H6sHIIHH", version, b"\0\0\0\1\0\2", channels, height, width, depth, mode)


def psd(layer_body=b"", gmask=b"", blocks=b"", tail=b"", merged=None, version=1, depth=8,
        channels=4, mode=3, resources=b"", cmd=b"", empty_section=False):
    psb = version == 2
    if merged is None:
        size = 3 * 2 * max(depth // 8, 1)
        merged = u16(0) + bytes(range(size)) * channels
    if empty_section:
        sec = b""
    else:
        sec = length(len(layer_body), psb) + layer_body + u32(len(gmask)) + gmask + blocks + tail
    return (header(channels=channels, depth=depth, mode=mode, version=version) + u32(len(cmd)) + cmd
            + section(resources) + length(len(sec), psb) + sec + merged)


RES = resource(1005, bytes(16)) + resource(7000, b"abc", b"odd", b"MeSa") + resource(1057, version_info())
rle_rows = [bytes([9, 9, 9])] * (2 * 4)
RLE_MERGED = u16(1) + rle_plane(rle_rows)
FILE_SEEDS = {
    "empty_section": b"\1" + psd(empty_section=True),
    "layers": b"\0" + psd(LAYER_BODY, gmask=b"\0\1\2", blocks=block(b"Patt", b"pattern!", align=4),
                          tail=b"\1\2\3\4\5", resources=RES, cmd=b"mode", merged=RLE_MERGED),
    "lr16_at_1": b"\0" + psd(b"", blocks=block(b"Patt", b"abcd", align=4)
                             + block(b"Lr16", LAYER_BODY, align=4), depth=16),
    "psb_lr32": b"\1" + psd(b"", blocks=block(b"Lr32", LAYER_BODY, psb=True, align=4), depth=32, version=2),
    "cut_merged": b"\1" + psd(LAYER_BODY, merged=RLE_MERGED[:-3]),
    "code_7": b"\1" + psd(LAYER_BODY, merged=u16(7) + b"abc"),
    "zip_merged": b"\1" + psd(merged=u16(2) + zlib.compress(bytes(24))),
    "grey_alpha_names": b"\1" + psd(channels=2, mode=1, resources=resource(1006, b"\x0cTransparency")),
    "short_tail": b"\0" + psd(LAYER_BODY, tail=b"\1\2"),
    "ends_at_merged": b"\1" + psd(merged=b""),
    "bad_version": b"\0" + header(version=3),
}
write("file", FILE_SEEDS)
