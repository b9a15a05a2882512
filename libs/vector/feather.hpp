#pragma once
// Feathering of coverage and mask values: an approximated Gaussian whose
// standard deviation is the feather radius in pixels, made of three passes
// of an extended box filter per axis. Each pass costs a few additions per
// value whatever the radius; values beyond a line's ends repeat the end
// values, so a constant buffer stays constant.
//
// Buffers are width × height 32-bit floats row by row, value (x, y) at
// y × width + x. Radii above 1000 blur as 1000.

#include <cstddef>
#include <cstdint>
#include <span>

namespace marblewick_vector::feather {

// The largest radius that blurs differently from a larger one.
inline constexpr float MAX_RADIUS = 1000.0f;

// Buffers of more than this many values are blurred row-parallel.
inline constexpr std::size_t PARALLEL_VALUES = 65535;

// At most this many row chunks run at once.
inline constexpr std::size_t MAX_THREADS = 16;

// The per-pass kernel: a box of radius `n` (2n + 1 values) plus the two
// values just beyond it at weight `alpha` (0..1).
struct Kernel {
  std::uint32_t n = 0;
  float alpha = 0.0f;

  friend constexpr bool operator==(const Kernel&, const Kernel&) = default;
};

// The kernel of one of three passes for a radius (finite, above 0): each
// pass has a third of the variance radius². Radius 1 gives (0, 0.25),
// 2 gives (1, 0.375), 10 gives (9, 0.475); above 1000 as 1000.
Kernel kernel(float radius);

// Three passes of `kernel` over one line in place; `copy` is a line buffer
// of at least the line's length (its contents are overwritten).
void blur_line(std::span<float> line, std::span<float> copy, Kernel kernel);

// Blurs the buffer in place. Nothing happens when width or height is 0,
// width × height differs from the buffer's length (or overflows), or the
// radius is not a finite number above 0. Rows, then columns (as rows of a
// transposed copy); when the copy cannot be allocated, gaussian_sequential
// gives the same values with two line buffers.
void gaussian(std::span<float> values, std::size_t width, std::size_t height, float radius);

// The same blur on the calling thread with two line buffers of
// max(width, height) values: every row, then every column. Leaves the
// buffer as it is when the line buffers cannot be allocated.
void gaussian_sequential(std::span<float> values, std::size_t width, std::size_t height,
                         Kernel kernel);

// Three passes over every row of `row_len` values. Buffers of more than
// PARALLEL_VALUES values are cut into at most min(rows, online processors,
// 16) runs of whole rows that blur on the pool; the values do not depend on
// the cut.
void blur_rows(std::span<float> values, std::size_t row_len, Kernel kernel);

// blur_rows on the calling thread for one run of whole rows.
void blur_rows_chunk(std::span<float> rows, std::size_t row_len, Kernel kernel);

// Writes the transpose of the width × height source into `dst` (value (x, y)
// of the source goes to x × height + y), in 32 × 32 blocks. Both spans hold
// width × height values.
void transpose_into(std::span<const float> src, std::size_t width, std::size_t height,
                    std::span<float> dst);

}  // namespace marblewick_vector::feather
