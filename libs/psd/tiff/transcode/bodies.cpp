// Block bodies with a structure of their own: type layers, annotations,
// gradient maps, curves, path records, metadata settings, linked layers and
// patterns. Whatever a converter leaves unread its caller copies.

#include <algorithm>
#include <limits>

#include "libs/base/utf8.hpp"
#include "libs/psd/descriptor.hpp"
#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

namespace {

// The u32 at the reader's position in its byte order, without consuming
// it; nothing when fewer than 4 bytes remain.
std::optional<std::uint32_t> peek_u32(io::Reader r) {
  auto v = r.u32();
  return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
}

std::optional<std::uint64_t> peek_u64(io::Reader r) {
  auto v = r.u64();
  return v ? std::optional<std::uint64_t>(*v) : std::nullopt;
}

// Padding after a record of `len` bytes up to a multiple of 4, as far as
// the data goes.
std::uint64_t padding_after(const io::Reader& r, std::uint64_t len) {
  return std::min(r.remaining(), io::padding_for(len, 4));
}

}  // namespace

Status Tx::type_layer() {
  MW_TX_TRY(u16());
  MW_TX_TRY(f64s(6));
  MW_TX_TRY(type_descriptor(50));
  MW_TX_TRY(type_descriptor(1));
  return i32s(4);
}

Status Tx::annotations() {
  MW_TX_TRY(u16s(2));
  MW_TX_LET(count, i32());
  const std::uint64_t n = static_cast<std::uint32_t>(count);
  for (std::uint64_t i = 0; i < n && src.remaining() >= 4; ++i) {
    MW_TX_TRY(sized_region_counting([](Tx& t) -> Status {
      MW_TX_TRY(t.key());   // type
      MW_TX_TRY(t.raw(2));  // open, flags
      MW_TX_TRY(t.u16());   // optional blocks
      MW_TX_TRY(t.i32s(8));  // icon and popup rectangles
      MW_TX_TRY(t.u16s(5));  // colour
      for (int text = 0; text < 3; ++text) MW_TX_TRY(t.pascal(2));  // author, name, date
      return t.sized_region_counting([](Tx& d) -> Status {
        MW_TX_TRY(d.key());  // data type
        MW_TX_TRY(d.i32());  // data length; the data follows as stored
        return {};
      });
    }));
  }
  return {};
}

Status Tx::gradient_map() {
  MW_TX_LET(version, u16());
  MW_TX_TRY(raw(2));  // reversed, dithered
  if (version == 3) MW_TX_TRY(key());
  MW_TX_TRY(unicode());
  MW_TX_LET(colour_stops, u16());
  for (std::uint32_t i = 0; i < colour_stops && src.remaining() >= 20; ++i) {
    MW_TX_TRY(i32s(2));
    MW_TX_TRY(u16s(6));
  }
  MW_TX_LET(alpha_stops, u16());
  for (std::uint32_t i = 0; i < alpha_stops && src.remaining() >= 10; ++i) {
    MW_TX_TRY(i32s(2));
    MW_TX_TRY(u16());
  }
  // Expansion count, interpolation, length, mode: older writers stop early.
  for (int i = 0; i < 4; ++i) {
    if (src.remaining() < 2) return {};
    MW_TX_TRY(u16());
  }
  if (src.remaining() >= 4) MW_TX_TRY(i32());  // random seed
  u16s_to_end();
  return {};
}

Status Tx::curves() {
  MW_TX_TRY(u8());
  MW_TX_TRY(u16());
  MW_TX_LET(bitmap, i32());
  const std::uint32_t channels = static_cast<std::uint32_t>(bitmap);
  for (int bit = 0; bit < 32; ++bit) {
    if ((channels >> bit & 1) == 0) continue;
    if (src.remaining() < 2) return {};
    MW_TX_LET(points, u16());
    MW_TX_TRY(u16s(2 * std::uint64_t{points}));
  }
  if (src.remaining() < 10) return {};
  MW_TX_TRY(key());  // extension signature
  MW_TX_TRY(u16());
  MW_TX_LET(count, i32());
  const std::uint64_t n = static_cast<std::uint32_t>(count);
  for (std::uint64_t i = 0; i < n && src.remaining() >= 4; ++i) {
    MW_TX_TRY(u16());  // channel index
    MW_TX_LET(points, u16());
    MW_TX_TRY(u16s(2 * std::uint64_t{points}));
  }
  return {};
}

Status Tx::path_records() {
  while (src.remaining() >= 26) {
    MW_TX_LET(selector, u16());
    switch (selector) {
      case 0:
      case 3:  // subpath lengths
        MW_TX_TRY(u16s(12));
        break;
      case 1:
      case 2:
      case 4:
      case 5:  // knots
      case 7:  // clipboard
        MW_TX_TRY(i32s(6));
        break;
      case 8:  // initial fill
        MW_TX_TRY(u16());
        MW_TX_TRY(raw(22));
        break;
      default:  // fill rule and unknown records
        MW_TX_TRY(raw(24));
    }
  }
  return {};
}

Status Tx::metadata_item_data(Code item_key) {
  for (const Code& k : {code("cinf"), code("cmls"), code("cust"), code("mlst"), code("sgrp"),
                        code("tmln")}) {
    if (item_key == k) return versioned_descriptor();
  }
  if (item_key == code("mdyn")) {
    u32s_to_end();
    return {};
  }
  if (from_le == to_le || descriptor_shaped()) return {};
  return std::unexpected(PsdError::unsupported("metadata item " + descriptor::quoted(item_key)));
}

Status Tx::metadata_setting() {
  MW_TX_LET(stored_count, src.u32());
  const std::uint64_t count_at = out.size();
  out.resize(count_at + 4);
  MW_TX_TRY(src.require_items(stored_count, 16));
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < stored_count; ++i) {
    const std::uint64_t item_at = out.size();
    MW_TX_TRY(key());
    MW_TX_LET(item_key, key());
    MW_TX_TRY(raw(4));  // copy-on-duplication flag and padding
    MW_TX_LET(len, src.u32());
    const std::uint64_t len_at = out.size();
    out.resize(len_at + 4);
    MW_TX_LET(slice, src.sub(len));
    const Status data = nested(slice, depth, [&](Tx& t) -> Status {
      MW_TX_TRY(t.metadata_item_data(item_key));
      t.rest();
      return {};
    });
    if (!data) {
      if (from_le == to_le) return data;
      // An item that cannot be converted would be misread in the other
      // order: leave it out and say so.
      out.resize(item_at);
      warnings.push_back("shmd item " + marblewick_base::to_valid_utf8(item_key) +
                         " dropped: " + data.error().message());
      continue;
    }
    const std::uint64_t written = out.size() - (len_at + 4);
    if (written > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(PsdError::limit(Limit::StructureTooLarge));
    patch_number(len_at, written, 4);
    ++kept;
  }
  patch_number(count_at, kept, 4);
  return {};
}

Status Tx::linked_layer() {
  MW_TX_LET(type, key());
  MW_TX_LET(version, i32());
  MW_TX_TRY(pascal(1));  // unique id
  MW_TX_TRY(unicode());  // file name
  MW_TX_TRY(key());      // file type
  MW_TX_TRY(key());      // file creator
  MW_TX_LET(data_len, f64());
  MW_TX_LET(has_open_descriptor, u8());
  if (has_open_descriptor != 0) MW_TX_TRY(versioned_descriptor());
  const bool external = type == code("liFE");
  if (external && version >= 4) {
    MW_TX_TRY(i32());     // year
    MW_TX_TRY(raw(4));    // month, day, hour, minute
    MW_TX_TRY(f64s(2));   // seconds, file size
  } else if (external) {
    MW_TX_TRY(f64());
  } else if (type == code("liFA")) {
    MW_TX_TRY(raw(8));
  } else if (type == code("liFD")) {
    MW_TX_TRY(raw(data_len));  // the embedded file
  }
  if (version >= 5) {
    MW_TX_TRY(unicode());  // child document id
    if (version >= 6) MW_TX_TRY(f64());  // asset modification time
    if (version >= 7) MW_TX_TRY(u8());   // asset locked
  } else if (external && version == 2) {
    MW_TX_TRY(raw(data_len));
  }
  return {};
}

Status Tx::linked_layers() {
  while (src.remaining() >= 8) {
    const std::uint64_t len = *peek_u64(src);
    MW_TX_TRY(long_region([](Tx& t) { return t.linked_layer(); }));
    MW_TX_TRY(raw(padding_after(src, len)));
  }
  return {};
}

Status Tx::pattern_channels() {
  MW_TX_TRY(i32s(4));  // top, left, bottom, right
  MW_TX_LET(channels, i32());
  // The colour channels, the user mask and the sheet mask.
  const std::uint64_t entries =
      std::min<std::uint64_t>(std::uint64_t{static_cast<std::uint32_t>(channels)} + 2,
                              std::numeric_limits<std::uint32_t>::max());
  for (std::uint64_t i = 0; i < entries && src.remaining() >= 4; ++i) {
    MW_TX_LET(written, i32());
    if (written == 0) continue;
    if (peek_u32(src) == 0u) {
      MW_TX_TRY(i32());
      continue;
    }
    MW_TX_TRY(sized_region([](Tx& t) -> Status {
      MW_TX_TRY(t.i32());  // pixel depth
      MW_TX_LET(plane_top, t.i32());
      MW_TX_TRY(t.i32());
      MW_TX_LET(plane_bottom, t.i32());
      MW_TX_TRY(t.i32());
      MW_TX_TRY(t.u16());  // pixel depth again
      MW_TX_LET(method, t.u8());
      // Pattern planes keep 2-byte row counts in large documents too.
      if (method == 1) t.rle_counts_sized(row_count(plane_top, plane_bottom), false);
      return {};
    }));
  }
  return {};
}

Status Tx::pattern() {
  MW_TX_TRY(i32());  // version
  MW_TX_LET(mode, i32());
  MW_TX_TRY(u16s(2));    // height, width
  MW_TX_TRY(unicode());  // name
  MW_TX_TRY(pascal(1));  // unique id
  if (mode == 2) {
    MW_TX_TRY(raw(768));  // colour table
    const auto next = peek_u32(src);
    if (next && *next != 3) MW_TX_TRY(raw(4));
  }
  MW_TX_TRY(i32());  // virtual memory array list version
  return sized_region([](Tx& t) { return t.pattern_channels(); });
}

Status Tx::patterns() {
  while (src.remaining() >= 4) {
    const std::uint32_t len = *peek_u32(src);
    if (len == 0) {
      MW_TX_TRY(i32());
      continue;
    }
    MW_TX_TRY(sized_region([](Tx& t) { return t.pattern(); }));
    MW_TX_TRY(raw(padding_after(src, len)));
  }
  return {};
}

}  // namespace marblewick_psd::tiff::transcode
