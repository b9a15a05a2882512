#pragma once
// Canon CR2: one sliced lossless JPEG stream in a TIFF structure; black
// level and colour-filter phase are measured from the samples. The white
// level estimate is shared with the RAF and ORF decoders.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/sensor/record.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::cr2 {

std::expected<sensor::Sensor, RawError> decode(const tiff::Tiff& tiff, const Limits& limits);

// 0.995 x the maximum when at least 1 in 2000 of the looked-at samples sits
// within max / 256 of it, else 2^min(precision, 16) - 1.
float clip_level(std::span<const std::uint16_t> samples, std::uint32_t precision);

// The four means of a rectangle by row and column parity, or nothing.
std::optional<std::array<float, 4>> masked_black(std::span<const std::uint16_t> samples, std::uint64_t raster_width,
                                                 std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);

// A 2x2 black pattern moved so that its cell 0 is the one at (x, y).
sensor::BlackLevels realign_black(sensor::BlackLevels black, std::uint64_t x, std::uint64_t y);

}  // namespace marblewick_raw::cr2
