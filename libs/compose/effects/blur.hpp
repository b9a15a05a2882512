#pragma once
// The blur every layer effect uses: a separable tent, made of two box passes
// per direction with running sums, so its cost per pixel does not depend on
// its size. The GPU compositor takes the same tent as explicit taps
// (`tent_kernel`).
//
// Sizes are in pixels, clamped to 1..512; a size up to 1 (or NaN) is no blur.

#include <cstdint>
#include <span>
#include <vector>

#include "libs/compose/effects/map.hpp"

namespace marblewick_compose::effects {

// Largest blur size in pixels; the tent's radius is at most this.
inline constexpr float MAX_BLUR_SIZE = 512.0f;

struct TentKernel {
  // Taps on each side of the centre; 0 means no blur.
  std::int32_t radius = 0;
  // 2 × radius + 1 weights summing to 1, centre in the middle.
  std::vector<float> taps;
};

// The tent of a blur of `size` pixels: a box of width `size` (fractional end
// taps) convolved with itself. tent_kernel(1.5f) is
// (1/36, 8/36, 18/36, 8/36, 1/36) with radius 2.
TentKernel tent_kernel(float size);

// One box pass of width `size` over a line of 64-bit floats. Output i is the
// box centred on source position first + i (first may be negative); the
// source reads 0 outside its range. The running interior sum drops to exactly
// 0 once no non-zero sample remains in it, so regions far from any content
// stay exactly 0.
void box_line(std::span<const double> source, std::int64_t first, std::span<double> destination,
              float size);

// The tent blur of one row: two box passes of width `size`, the first kept
// at full extension so the row ends are exact. Writes min(source, destination)
// values.
void tent_fast(std::span<const float> source, std::span<float> destination, float size);

// Blurs the map in place with the tent of `size` along rows, then columns;
// values beyond the map's edges count as 0. Nothing happens when the tent has
// radius 0. Rows of maps of 65,536 values or more run on scoped threads.
void tent(Map& map, float size);

}  // namespace marblewick_compose::effects
