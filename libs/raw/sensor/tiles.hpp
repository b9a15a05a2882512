#pragma once
// The lossy JPEG and JPEG XL branches of segment decoding (DNG tiles), kept
// apart so that the codec headers stay in their own files.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "libs/raw/error.hpp"
#include "libs/raw/sensor/segment.hpp"

namespace marblewick_raw::sensor {

// One 8-bit baseline JPEG tile (SOF0 or SOF1), each value widened to 16 bits.
std::expected<std::vector<std::uint16_t>, RawError> lossy_jpeg_tile(const SegmentContext& context,
                                                                    const Segment& segment, std::uint64_t rows,
                                                                    std::span<const std::uint8_t> bytes);
// One JPEG XL tile, its output rescaled to the bits per sample.
std::expected<std::vector<std::uint16_t>, RawError> jpeg_xl_tile(const SegmentContext& context,
                                                                 const Segment& segment, std::uint64_t rows,
                                                                 std::span<const std::uint8_t> bytes);

}  // namespace marblewick_raw::sensor
