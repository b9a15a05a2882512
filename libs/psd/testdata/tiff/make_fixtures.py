#!/usr/bin/env python3
"""Writes the layered-TIFF fixtures: the image source data of a TIFF page and
the image resources of its PSD resources tag, each in little-endian and in
big-endian order, built from the published layout of PSD layer data (the
layer and mask information, additional layer information blocks, legacy
layer effects, descriptors, image resources, path records).

In little-endian data every number is stored little-endian and every
four-character code reversed ("8BIM" as "MIB8"). Each structure below is
described once and written in both orders, so the two files of a pair hold
the same document.

  image_source_le.bin / image_source_be.bin   two layers, masks, RLE and raw
                                              channels, blocks, LMsk, shmd
  image_source_unknown_le.bin                 the same with a block of
                                              unknown layout after the layers
  resources_le.bin / resources_be.bin         resolution, guides, angle,
                                              version, selection ids, a path,
                                              the clipping path name, an odd
                                              size, zero padding at the end
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class W:
    def __init__(self, le):
        self.le = le
        self.b = bytearray()

    def n(self, fmt, v):
        self.b += struct.pack(("<" if self.le else ">") + fmt, v)
        return self

    def u8(self, v): return self.n("B", v)
    def u16(self, v): return self.n("H", v)
    def i16(self, v): return self.n("h", v)
    def u32(self, v): return self.n("I", v)
    def i32(self, v): return self.n("i", v)
    def u64(self, v): return self.n("Q", v)
    def f64(self, v): return self.n("d", v)

    def key(self, k):
        k = k.encode("latin-1")
        self.b += k[::-1] if self.le else k
        return self

    def raw(self, data):
        self.b += data
        return self

    def pascal(self, text, align):
        data = text.encode("latin-1")
        self.u8(len(data)).raw(data)
        while (1 + len(data)) % align:
            self.b.append(0)
            data += b"\0"
        return self

    def unicode(self, text):
        units = text.encode("utf-16-be")
        self.u32(len(units) // 2)
        for i in range(0, len(units), 2):
            self.u16(int.from_bytes(units[i:i + 2], "big"))
        return self

    def id(self, text):
        if len(text) == 4:
            return self.u32(0).key(text)
        return self.u32(len(text)).raw(text.encode("latin-1"))

    def sub(self, body):
        w = W(self.le)
        body(w)
        return bytes(w.b)

    def region(self, body, width=4):
        data = self.sub(body)
        self.n("I" if width == 4 else "Q", len(data))
        return self.raw(data)

    def block(self, key, body, align, sig="8BIM"):
        data = self.sub(body)
        self.key(sig).key(key).u32(len(data)).raw(data)
        return self.raw(b"\0" * (-len(data) % align))


def descriptor(w, items):
    """A descriptor of class "null" with (key, writer) items."""
    w.unicode("").id("null").u32(len(items))
    for key, value in items:
        w.id(key)
        value(w)


def text_value(text):
    return lambda w: w.key("TEXT").unicode(text)


def colour(w, values):
    w.u16(0)
    for v in values:
        w.u16(v)


def layer_blocks(w, name, index):
    w.block("luni", lambda d: d.unicode(name).raw(b"\0" * (-(4 + 2 * len(name)) % 4)), 2)
    w.block("lyid", lambda d: d.u32(index + 1), 2)
    w.block("lsct", lambda d: d.u32(0), 2)
    w.block("clbl", lambda d: d.u8(1).raw(b"\0\0\0"), 2)

    def effects(d):
        d.u16(0).u16(2)

        def common(e):
            e.u32(0).u8(1).u16(0)

        def shadow(e):
            e.u32(2).u32(5).u32(75).u32(120).u32(5)
            colour(e, (0, 0, 0, 0))
            e.key("8BIM").key("mul ").u8(1).u8(1).u8(191)
            colour(e, (0, 0, 0, 0))

        d.key("8BIM").key("cmnS").region(common)
        d.key("8BIM").key("dsdw").region(shadow)

    w.block("lrFX", effects, 2)


def type_layer(w):
    w.u16(1)
    for v in (1.0, 0.0, 0.0, 1.0, 10.0, 20.0):
        w.f64(v)
    w.u16(50).u32(16)
    descriptor(w, [("Txt ", text_value("Hello")),
                   ("Ornt", lambda v: v.key("enum").id("Ornt").id("Hrzn"))])
    w.u16(1).u32(16)
    descriptor(w, [("warpStyle", lambda v: v.key("enum").id("warpStyle").id("warpNone"))])
    for v in (0, 0, 40, 12):
        w.i32(v)


def rle_channel(rows, packed_rows):
    def body(w):
        w.u16(1)
        for r in packed_rows:
            w.u16(len(r))
        for r in packed_rows:
            w.raw(r)
    return body


LAYERS = [
    {
        "rect": (0, 0, 2, 3),
        "channels": [
            (-1, rle_channel(2, [b"\xfe\xff", b"\xfe\x80"])),
            (0, rle_channel(2, [b"\x02\x01\x02\x03", b"\xfe\x07"])),
            (1, lambda w: w.u16(0).raw(b"\x10\x11\x12\x13\x14\x15")),
            (2, lambda w: w.u16(0).raw(b"\x20\x21\x22\x23\x24\x25")),
            (-2, rle_channel(1, [b"\xff\x00"])),
        ],
        "mask": lambda w: w.i32(0).i32(0).i32(1).i32(2).u8(0).u8(0).raw(b"\0\0"),
        "name": "Back",
        "blocks": lambda w: layer_blocks(w, "Back", 0),
    },
    {
        "rect": (1, 1, 3, 2),
        "channels": [
            (-1, lambda w: w.u16(0).raw(b"\xff\xff")),
            (0, lambda w: w.u16(0).raw(b"\x01\x02")),
            (1, lambda w: w.u16(0).raw(b"\x03\x04")),
            (2, lambda w: w.u16(0).raw(b"\x05\x06")),
        ],
        "mask": lambda w: None,
        "name": "Type layer",
        "blocks": lambda w: (layer_blocks(w, "Type layer", 1), w.block("TySh", type_layer, 2)),
    },
]


def layer_info(w):
    w.i16(-len(LAYERS))
    for layer in LAYERS:
        for v in layer["rect"]:
            w.i32(v)
        w.u16(len(layer["channels"]))
        for cid, body in layer["channels"]:
            w.i16(cid).u32(len(w.sub(body)))
        w.key("8BIM").key("norm").u8(255).u8(0).u8(8).u8(0)

        def extra(e, layer=layer):
            e.region(layer["mask"])
            e.region(lambda r: r.raw(b"\0\0\xff\xff\0\0\xff\xff" * 5))
            e.pascal(layer["name"], 4)
            layer["blocks"](e)

        w.region(extra)
    for layer in LAYERS:
        for _, body in layer["channels"]:
            body(w)
    w.raw(b"\0" * (-len(w.b) % 4))


def metadata(w):
    w.u32(1)
    w.key("8BIM").key("cust").u8(1).raw(b"\0\0\0")
    w.region(lambda d: (d.u32(16), descriptor(d, [("layerTime", lambda v: v.key("doub").f64(1.5))])))


def image_source(le, unknown=False):
    w = W(le)
    w.raw(b"Adobe Photoshop Document Data Block\0")
    w.block("Layr", layer_info, 4)
    if unknown:
        w.block("Zzzz", lambda d: d.u32(7).u16(9), 4)
    w.block("LMsk", lambda d: d.u16(0).u16(65535).u16(0).u16(0).u16(0).u16(50).u8(128).raw(b"\0"), 4)
    w.block("shmd", metadata, 4)
    w.block("lnsr", lambda d: d.key("rend"), 4)
    return bytes(w.b)


def resource(w, rid, body, name=""):
    data = w.sub(body)
    w.key("8BIM").u16(rid).pascal(name, 2).u32(len(data)).raw(data)
    if len(data) % 2:
        w.u8(0)


def resources(le):
    w = W(le)
    resource(w, 1005, lambda d: d.u32(72 << 16).u16(1).u16(1).u32(72 << 16).u16(1).u16(1))
    # Ten guides declared, two present.
    resource(w, 1032, lambda d: d.u32(1).u32(576).u32(576).u32(10)
             .u32(32 * 10).u8(0).u32(32 * 20).u8(1))
    resource(w, 1037, lambda d: d.u32(30))
    resource(w, 1057, lambda d: d.u32(1).u8(1).unicode("Writer").unicode("Reader").u32(1))
    resource(w, 1069, lambda d: d.u16(2).u32(5).u32(6))
    resource(w, 1024, lambda d: d.u16(1))

    def path(d):
        d.u16(6).raw(b"\0" * 24)
        d.u16(0).u16(1).raw(b"\0" * 22)
        d.u16(1)
        for v in (0x00800000, 0x00400000, 0x00800000, 0x00400000, 0x00800000, 0x00400000):
            d.i32(v)

    resource(w, 2000, path, "Path 1")
    # The clipping path name and flatness are copied as stored, so the
    # fixture holds the same bytes in both orders.
    resource(w, 2999, lambda d: d.pascal("Path 1", 1).raw(b"\x01\x00"))
    resource(w, 1028, lambda d: d.raw(b"\x1c\x02\x00"))  # odd size, copied
    w.raw(b"\0" * 6)  # padding of the tag
    return bytes(w.b)


FIXTURES = {
    "image_source_le.bin": image_source(True),
    "image_source_be.bin": image_source(False),
    "image_source_unknown_le.bin": image_source(True, unknown=True),
    "resources_le.bin": resources(True),
    "resources_be.bin": resources(False),
}

for name, data in FIXTURES.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
