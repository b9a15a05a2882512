#pragma once
// Sony compressed ARW rows: 32 pixels in 32 bytes, two 128-bit blocks of
// 16 pixels each (max, min, their positions and 7-bit deltas), mapped
// through the file's tone curve.

#include <cstdint>
#include <span>
#include <vector>

namespace marblewick_raw::sony {

// The 16 11-bit values of one 128-bit little-endian block.
std::vector<std::uint16_t> decode_block(std::span<const std::uint8_t, 16> block);

// One row of `out.size()` pixels (a multiple of 32) from its bytes: min(w /
// 32, bytes / 32) groups, each value through `curve` (0 past its end);
// pixels not covered stay as they are.
void decode_row(std::span<const std::uint8_t> row, std::span<std::uint16_t> out, std::span<const std::uint16_t> curve);

// Every row of a width x rows.size() grid from its byte range, on the pool
// in chunks of whole rows; rows without data stay 0.
std::vector<std::uint16_t> decode_rows(std::span<const std::span<const std::uint8_t>> rows, std::uint64_t width,
                                       std::span<const std::uint16_t> curve);

}  // namespace marblewick_raw::sony
