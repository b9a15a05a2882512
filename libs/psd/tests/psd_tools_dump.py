"""Prints what psd-tools, an independent PSD reader, reads from a PSD or
PSB file, one fact a line, in the form the PSD codec's interop test
builds from its own reading: the header, each layer record (rectangle,
opacity, blend key, clipping, flags, name), its blocks (keys with the
Unicode name, the layer id or the body length), every decoded channel and
the decoded merged planes, as hex."""
import sys

from psd_tools.constants import Tag
from psd_tools.psd import PSD


def flag_byte(f):
    bits = [f.transparency_protected, not f.visible, f.obsolete, f.photoshop_v5_later,
            f.pixel_data_irrelevant, f.undocumented_1, f.undocumented_2, f.undocumented_3]
    return sum(1 << i for i, b in enumerate(bits) if b)


def block_value(key, block):
    if key == Tag.UNICODE_LAYER_NAME:
        return str(block.data.value).rstrip("\0")
    if key == Tag.LAYER_ID:
        return str(int(block.data.value))
    return "len=%d" % len(block.data)


def main(path):
    with open(path, "rb") as f:
        psd = PSD.read(f)
    h = psd.header
    print("header", h.version, h.channels, h.height, h.width, h.depth, int(h.color_mode))
    info = psd.layer_and_mask_information.layer_info
    print("count", info.layer_count)
    for i, (rec, channels) in enumerate(zip(info.layer_records, info.channel_image_data)):
        print("layer %d rect=%d,%d,%d,%d opacity=%d blend=%s clipping=%d flags=%d name=%s" % (
            i, rec.top, rec.left, rec.bottom, rec.right, rec.opacity, rec.blend_mode.value.decode(),
            int(rec.clipping), flag_byte(rec.flags), rec.name))
        for key, block in rec.tagged_blocks.items():
            print("block", i, key.value.decode(), block_value(key, block))
        width, height = rec.right - rec.left, rec.bottom - rec.top
        for ci, data in zip(rec.channel_info, channels):
            plane = data.get_data(width, height, h.depth, h.version)
            print("channel", i, int(ci.id), plane.hex())
    for c, plane in enumerate(psd.image_data.get_data(h)):
        print("merged", c, plane.hex())


main(sys.argv[1])
