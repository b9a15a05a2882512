#!/usr/bin/env python3
"""Writes the seed corpus of the zip_read fuzz target: small archives the
reader must open (stored, deflated, duplicate names, comments, empty) and a
few it must refuse. Run from this folder; the output is checked in."""

import io
import os
import struct
import warnings
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "zip_read")


def archive(entries, compression=zipfile.ZIP_STORED, comment=b""):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)
        z.comment = comment
    return buf.getvalue()


def seeds():
    yield "empty.zip", struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, 0, 0)
    yield "stored.zip", archive([("manifest.json", b'{"format":1}'), ("thumb.png", b"\x89PNG")])
    yield "deflated.zip", archive([("a.txt", b"hello " * 200), ("e", b"")], zipfile.ZIP_DEFLATED)
    dup = archive([("a", b"first"), ("b", b"x")])
    yield "comment.zip", archive([("x/y.bin", bytes(range(256)))], comment=b"PK\x05\x06 decoy")
    # Two entries of one name (zipfile warns but writes them).
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        yield "duplicates.zip", archive([("a", b"first"), ("a", b"second")])
    broken = bytearray(dup)
    broken[0] = ord("Q")  # bad local header
    yield "bad_local.zip", bytes(broken)
    yield "truncated.zip", dup[: len(dup) // 2]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
