#pragma once
// 3-D colour lookup: trilinear or tetrahedral sampling of an N x N x N table
// of output colours (red varying fastest: node (i, j, k) starts at float
// ((k * N + j) * N + i) * 3).

#include <array>
#include <cstdint>
#include <span>

namespace marblewick_compose::adjust {

// Whether a table of `size` nodes per axis can be sampled: N >= 2, 3 * N^3
// does not overflow, and the table holds at least that many floats.
bool lut3d_usable(std::span<const float> table, std::uint32_t size);

// The table sampled at `rgb` (each channel clamped to 0..1; a channel at 1
// uses the last cell with fraction 1). The input is returned when the table
// is not usable; the result is not clamped.
std::array<float, 3> lut3d_sample(std::span<const float> table, std::uint32_t size,
                                  const std::array<float, 3>& rgb, bool tetrahedral);

}  // namespace marblewick_compose::adjust
