#pragma once
// Smart-filter effects blocks ("FXid", "FEid"): the pixel planes of smart
// filters with their masks, parsed into items and written back. Channel
// planes stay compressed; only a mask is decoded, on request.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"
#include "libs/psd/layer.hpp"

namespace marblewick_psd::filter_effects {

using error::PsdResult;

// One compressed plane of an effects item: its bytes as stored and the
// method with its stored code. RLE row counts are 4 bytes wide.
struct EffectsPlane {
  compression::Compression compression;
  std::vector<std::uint8_t> data;

  // The decoded length of this plane at `width` x `height` samples of
  // `depth` bits (ceil(width / 8) bytes a row at depth 1), after checking,
  // before anything is decompressed or allocated, that the stored bytes
  // can describe that much: raw n bytes hold n, RLE 64 n, ZIP and unknown
  // methods 1032 n + 64. An overflowing length is the limit "decoded size
  // overflow"; a larger one "filter effects: plane larger than its data
  // can hold".
  PsdResult<std::uint64_t> checked_decoded_len(std::uint64_t width, std::uint64_t height,
                                               std::uint16_t depth) const;
  // The decoded samples of the plane, after checked_decoded_len(); the
  // budget is MAX_DECODED_BYTES unless a caller passes a smaller one.
  PsdResult<std::vector<std::uint8_t>> decode(
      std::uint64_t width, std::uint64_t height, std::uint16_t depth,
      std::uint64_t budget = compression::MAX_DECODED_BYTES) const;

  bool operator==(const EffectsPlane&) const = default;
};

// A mask rectangle with its decoded samples (big-endian above 8 bits).
struct DecodedMask {
  layer::Rect rect;
  std::vector<std::uint8_t> samples;

  bool operator==(const DecodedMask&) const = default;
};

struct FilterEffectsItem {
  static constexpr std::uint32_t MAX_CHANNELS = 64;

  struct Mask {
    layer::Rect rect;
    EffectsPlane plane;

    bool operator==(const Mask&) const = default;
  };

  std::string id;              // what smart-filter data refers to; UTF-8, repaired on reading
  std::uint32_t version = 0;   // kept as read
  layer::Rect rect;
  std::uint32_t depth = 8;     // bits per sample
  std::uint32_t max_channels = 0;
  // max_channels + 2 entries in stored order as read; none where the entry
  // was stored as not written. The writer writes max_channels + 2 entries
  // whatever the length of this list.
  std::vector<std::optional<EffectsPlane>> planes;
  std::optional<Mask> mask;

  // The mask decoded as one plane of its rectangle's size at `depth` bits;
  // none when there is no mask, its sides are negative or above 300000,
  // the depth is above 65535 or decoding fails.
  std::optional<DecodedMask> decoded_mask(
      std::uint64_t budget = compression::MAX_DECODED_BYTES) const;

  bool operator==(const FilterEffectsItem&) const = default;
};

struct FilterEffects {
  std::uint32_t version = 1;  // 1, 2 or 3
  std::vector<FilterEffectsItem> items;  // in file order

  // A block body; the whole value or an error, never part of one.
  static PsdResult<FilterEffects> parse(std::span<const std::uint8_t> body);
  // The block body, one group per item (a lone empty group when there are
  // no items); never fails.
  io::Bytes to_bytes() const;

  bool operator==(const FilterEffects&) const = default;
};

// A plane: u64 length P (at least 2), u16 compression code, P - 2 bytes.
PsdResult<EffectsPlane> read_plane(io::Reader& r);
// Top, left, bottom, right as big-endian i32.
void write_rect(io::Bytes& out, const layer::Rect& rect);

}  // namespace marblewick_psd::filter_effects
