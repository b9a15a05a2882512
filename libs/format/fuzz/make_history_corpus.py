#!/usr/bin/env python3
"""Writes the seed corpus of the history_load fuzz target: small archives in
the editable-history layout (whole, with an extra entry, with a broken or
newer index, deflated) for the directory check, the index reader and the
entry checks. Run from this folder; the output is checked in."""

import io
import json
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "history_load")
HASH = "a" * 64
TILE = "tiles/" + HASH + ".zst"


def index(version=1, states=1):
    return json.dumps({
        "version": version,
        "capability": "zelvo.zovov.editable-history",
        "cursor": 0,
        "retained_start": True,
        "states": [{"id": i, "label": "Step", "layers": {"active": None, "selected": [i]},
                    "manifest": "history/states/%d.json" % i, "manifest_blake3": HASH}
                   for i in range(states)],
        "objects": [{"path": TILE, "encoded_bytes": 4, "decoded_bytes": 4}],
    }, separators=(",", ":")).encode()


def archive(entries, compression=zipfile.ZIP_STORED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)
    return buf.getvalue()


def whole(idx=None, extra=()):
    return [("manifest.json", b"{}"), ("history/index.json", idx or index()),
            ("history/states/0.json", b"{}"), (TILE, b"zstd")] + list(extra)


def seeds():
    yield "whole.zvphistory", archive(whole())
    yield "two_states.zvphistory", archive(
        whole(index(states=2), [("history/states/1.json", b"{}")]))
    yield "extra_entry.zvphistory", archive(whole(extra=[("thumb.png", b"png")]))
    yield "newer.zvphistory", archive(whole(index(version=2)))
    yield "broken_index.zvphistory", archive(whole(b'{"version":1,"version":1}'))
    yield "array_index.zvphistory", archive(whole(
        b'[1,"zelvo.zovov.editable-history",0,false,[],[]]'))
    yield "deflated.zvphistory", archive(whole(), zipfile.ZIP_DEFLATED)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
