#pragma once
// Strips and tiles of a raw IFD, and the decoding of one of them into
// 16-bit samples.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::sensor {

// One strip or tile: its grid position, nominal size (edge segments may
// reach past the image) and byte range in the file.
struct Segment {
  std::uint64_t x = 0, y = 0, width = 0, height = 0, offset = 0, length = 0;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// Strips top to bottom or tiles row by row.
std::expected<std::vector<Segment>, RawError> segments(const tiff::Tiff& tiff,
                                                       std::span<const tiff::IfdEntry> entries,
                                                       std::uint64_t width, std::uint64_t height);

// width x rows x samples-per-pixel values: 16-bit words (8 bits: bytes;
// other depths bit-packed, most significant bit first, rows byte-aligned).
std::expected<std::vector<std::uint16_t>, RawError> unpack(std::span<const std::uint8_t> bytes,
                                                           std::uint64_t width, std::uint64_t rows,
                                                           std::uint64_t samples_per_pixel,
                                                           std::uint32_t bits, bool little_endian);

// Undoes the horizontal predictor, wrapping at 2^8 for up to 8 bits and at
// 2^16 otherwise.
void undelta(std::span<std::uint16_t> values, std::uint64_t samples_per_pixel, std::uint64_t per_row,
             std::uint32_t bits);

// What every segment of one plane shares.
struct SegmentContext {
  std::span<const Segment> segments;
  std::uint64_t height = 0;  // the plane's
  tiff::Tiff tiff;
  Limits limits;
  std::uint64_t samples_per_pixel = 1;
  std::uint32_t compression = 1;
  std::uint32_t bits = 16;
  std::span<const tiff::IfdEntry> entries;
  bool tiled = false;
  bool quad_interleave = false;
};

std::expected<std::vector<std::uint16_t>, RawError> decode_segment(const SegmentContext& context,
                                                                   std::size_t index);

}  // namespace marblewick_raw::sensor
