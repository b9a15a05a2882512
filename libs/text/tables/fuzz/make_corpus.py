#!/usr/bin/env python3
"""Writes the seed corpus of the property-list fuzz target: preference files
as the system writes them (ASCII and UTF-16 strings, one-byte and wider
references, extended counts) and damaged variants.

    make_corpus.py   (run from this folder)
"""

import os
import plistlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bplist_first_language")


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    plain = plistlib.dumps({"AppleLanguages": ["zh-Hant-TW", "en"]}, fmt=plistlib.FMT_BINARY)
    write("ascii", plain)
    write("utf16", plistlib.dumps({"AppleLanguages": ["日本語-JP"]}, fmt=plistlib.FMT_BINARY))
    many = {f"key{i}": i for i in range(300)}
    many["AppleLanguages"] = ["ko-KR"]
    write("wide_refs", plistlib.dumps(many, fmt=plistlib.FMT_BINARY))
    write("empty_array", plistlib.dumps({"AppleLanguages": []}, fmt=plistlib.FMT_BINARY))
    write("not_array", plistlib.dumps({"AppleLanguages": "ja"}, fmt=plistlib.FMT_BINARY))
    write("top_array", plistlib.dumps(["ja"], fmt=plistlib.FMT_BINARY))
    write("truncated", plain[: len(plain) - 5])
    bad_sizes = bytearray(plain)
    bad_sizes[-26] = 9
    write("offset_size_9", bytes(bad_sizes))
    huge = bytearray(plain)
    huge[-16:-8] = (2**64 - 1).to_bytes(8, "big")
    write("top_index_huge", bytes(huge))
    table = bytearray(plain)
    table[-8:] = (2**64 - 3).to_bytes(8, "big")
    write("table_offset_wraps", bytes(table))
    write("short", b"bplist00" + bytes(31))


if __name__ == "__main__":
    main()
