#pragma once
// Plane sample conversion: one decoded plane to 8-bit samples, 8-bit planes
// interleaved into RGBA by colour mode, and the table that takes a white
// matte out of 8-bit colour values.

#include "libs/psd/error.hpp"
#include "libs/psd/header.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_psd::pixels {

using error::PsdResult;

// The plane's samples as 8 bits. Depth 1 gives width x height samples (a
// set bit is black 0, a clear or missing one white 255); depths 8, 16 and
// 32 take their count from the plane's length (trailing partial samples
// are ignored) and use neither width nor height.
PsdResult<std::vector<std::uint8_t>> plane_to_u8(std::span<const std::uint8_t> plane,
                                                 std::uint16_t depth, std::uint64_t width,
                                                 std::uint64_t height);

// RGBA bytes of `pixel_count` pixels from the mode's 8-bit planes (Bitmap,
// Grayscale, Indexed and Duotone 1, Rgb 3, Cmyk 4, stored inverted) and an
// optional alpha plane (else opaque). `color_table` is the indexed image's
// colour mode data: 256 reds, 256 greens, 256 blues; bytes past its end
// read as 0.
PsdResult<std::vector<std::uint8_t>> interleave(
    header::ColorMode mode, std::span<const std::span<const std::uint8_t>> planes,
    std::optional<std::span<const std::uint8_t>> alpha, std::span<const std::uint8_t> color_table,
    std::uint64_t pixel_count);

// 256 rows (alpha 0 to 255) of 256 entries (8-bit value over white to the
// unmatted value), row after row: 65,536 bytes.
std::vector<std::uint8_t> unmatte_u8_table();

}  // namespace marblewick_psd::pixels
