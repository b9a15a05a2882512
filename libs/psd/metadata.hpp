#pragma once
// The metadata setting block of a layer record ("shmd"): a list of
// metadata items, one of which ("cust") may hold the layer's XMP packet in
// the "layerXMP" item of a versioned descriptor. Import takes the XMP out
// and keeps the other items for writing back; export puts it back.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::metadata {

using error::PsdResult;

struct MetadataItem {
  std::array<std::uint8_t, 4> signature{};  // as stored, usually "8BIM"
  std::array<std::uint8_t, 4> key{};
  // The flag byte; any non-zero byte reads as true, written as 1.
  bool copy_on_sheet_duplication = false;
  // The three bytes after the flag, kept as read.
  std::array<std::uint8_t, 3> padding{};
  std::vector<std::uint8_t> data;

  bool operator==(const MetadataItem&) const = default;
};

// The items of a whole block: a u32 count, then per item signature, key,
// flag, three padding bytes, u32 data length and the data (unpadded).
// Errors: unexpected end of data, "trailing bytes after metadata items".
PsdResult<std::vector<MetadataItem>> parse_shmd(std::span<const std::uint8_t> bytes);
io::Bytes write_shmd(std::span<const MetadataItem> items);

// The block with `xmp` stored in the first "cust" item (made when there is
// none). Errors of parsing `existing` and of reading that item's
// descriptor are returned unchanged.
PsdResult<io::Bytes> put_layer_xmp(std::optional<std::span<const std::uint8_t>> existing,
                                   std::string_view xmp);

struct TakenXmp {
  std::string xmp;
  // The block without the XMP; nothing when no item is left.
  std::optional<io::Bytes> rest;
};

// The first "layerXMP" text of the block's readable "cust" items and the
// block without it; nothing when the block does not parse, holds no XMP,
// or its first "layerXMP" item is not text.
std::optional<TakenXmp> take_layer_xmp(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_psd::metadata
