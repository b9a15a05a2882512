#pragma once
// The slices image resource: the web slices of a document with their
// rectangles, names, links, cell texts and colours. Version 6 stores fixed
// records (optionally followed by a descriptor that adds outsets);
// versions 7 and 8 store one versioned descriptor. Always written as
// version 6.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::slices {

using error::PsdResult;

struct SliceRecord {
  std::uint32_t slice_id = 0;
  std::uint32_t group_id = 0;
  // 0 automatically generated, 1 generated from a layer, 2 made by the user.
  std::uint32_t origin = 0;
  // The associated layer's id; stored for origin 1 only.
  std::optional<std::uint32_t> layer_id;
  std::string name;
  // 0 no image, 1 image, 2 table.
  std::uint32_t slice_type = 0;
  std::array<std::int32_t, 4> bounds{};  // left, top, right, bottom
  std::string url;
  std::string target;  // target frame
  std::string message;  // status message
  std::string alt_tag;
  bool cell_text_is_html = false;
  std::string cell_text;
  // Copied as stored, never interpreted.
  std::uint32_t horizontal_alignment = 0;
  std::uint32_t vertical_alignment = 0;
  std::array<std::uint8_t, 4> color{};  // alpha, red, green, blue
  std::array<std::int32_t, 4> outsets{};  // top, left, bottom, right

  bool operator==(const SliceRecord&) const = default;
};

struct SlicesResource {
  std::uint32_t version = 6;  // as read: 6, 7 or 8
  std::array<std::int32_t, 4> bounds{};  // top, left, bottom, right of all slices
  std::string group_name;
  std::vector<SliceRecord> slices;

  // Any version 6, 7 or 8 resource. Errors: unexpected end of data,
  // "unsupported slices resource version {}", "slice count exceeds the
  // resource size", and those of the descriptor of versions 7 and 8 (a
  // descriptor after version 6 records that cannot be read is ignored).
  static PsdResult<SlicesResource> from_bytes(std::span<const std::uint8_t> bytes);
  // Version 6 records, then a descriptor of every slice's outsets when any
  // slice has a non-zero one.
  io::Bytes to_bytes() const;

  bool operator==(const SlicesResource&) const = default;
};

// The record one slice descriptor describes; missing or mistyped items give
// their defaults.
SliceRecord slice_from_descriptor(const descriptor::Descriptor& d);

// The number under `key`, looked up among long keys only ("sliceID"): an
// integer bit for bit (a negative one wraps), another number only when it
// lies in 0 to 4294967295.
std::optional<std::uint32_t> d_u32(const descriptor::Descriptor& d, std::string_view key);
// The value id of the first item under `key` when it is an enumeration.
std::optional<std::string> d_enum(const descriptor::Descriptor& d, std::string_view key);
// The "bounds" object's "Top ", "Left", "Btom" and "Rght" (top, left,
// bottom, right), each clamped to 32 bits, a missing side 0; nothing when
// "bounds" is missing or not an object.
std::optional<std::array<std::int32_t, 4>> d_bounds(const descriptor::Descriptor& d);

// A u32 count of UTF-16 units and the units, as text without trailing NUL
// units (unpaired surrogates become U+FFFD).
PsdResult<std::string> ustr(io::Reader& r);
// The UTF-16 units of `text`, no terminator, after their count.
void put_ustr(io::Bytes& out, std::string_view text);

}  // namespace marblewick_psd::slices
