#pragma once
// The sample plane of one TIFF IFD of a raw file, in one grid of 16-bit
// samples.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::sensor {

struct SensorPlane {
  std::vector<std::uint16_t> samples;  // width x height x samples_per_pixel; uncovered parts 0
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t samples_per_pixel = 1;
  std::uint32_t bits_per_sample = 16;
};

// `quad_interleave`: on for the TIFF/EP path, where a lossless JPEG frame
// of four components at half size is a 2x2 layout of one-sample pixels.
std::expected<SensorPlane, RawError> read_plane(const tiff::Tiff& tiff, std::span<const tiff::IfdEntry> entries,
                                                const Limits& limits, bool quad_interleave);

}  // namespace marblewick_raw::sensor
