#pragma once
// Smart-filter effects blocks: one stored plane of an effects item.

#include <cstdint>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"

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

}  // namespace marblewick_psd::filter_effects
