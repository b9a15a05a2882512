#pragma once
// The coverage accumulator: each directed segment adds its signed area to
// the cells of the rows it crosses; a running sum over the cells, in index
// order, gives nonzero-winding coverage with partial pixels. The cell past
// a row's last pixel is the next row's first cell, which is where the
// running sum needs the area of ink right of the raster.
//
// The one accumulation rule (add_segment_area) serves the whole-buffer
// accumulator and the tiled renderer's window of cells alike, so both give
// the same pixels.

#include "libs/base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_text::raster {

// A window of the cells of a width × height raster (counted row by row):
// cell k is stored at cells[k − start] when start ≤ k < start + size.
struct CellWindow {
  std::span<float> cells;
  std::uint64_t start = 0;
  std::uint64_t width = 0;  // at least 1
  std::uint64_t height = 0;
};

enum class CellWalk : std::uint8_t {
  Done,        // added (or nothing to add: horizontal, outside the raster)
  NonFinite,   // a coordinate is not finite, even as a 32-bit float: nothing added
  Unwalkable,  // the row walk stops advancing in 32-bit floats (rows past 2^24)
  Cancelled,   // the check answered true; the segment may be partly added
};

// Adds one directed segment's signed area to the window; arithmetic after
// the narrowing to 32-bit floats is single precision. Rows before the
// window are walked without writing; a segment starting below the window's
// last row is rejected at once. `cancelled` (may be null) is asked once per
// segment and once per row.
CellWalk add_segment_area(const CellWindow& window, double x0, double y0, double x1, double y1,
                          const marblewick_base::FunctionRef<bool()>* cancelled = nullptr);

class Coverage {
 public:
  // A zeroed accumulator of width × height + 2 cells; none when it cannot be
  // allocated or its size overflows.
  static std::optional<Coverage> zeroed(std::size_t width, std::size_t height);

  // Adds the segment's signed area. Horizontal segments, non-finite ones
  // and ones the walk cannot step through in 32-bit floats add nothing.
  void line(double x0, double y0, double x1, double y1);

  // One coverage value per pixel, min(|running sum|, 1); none when the
  // output cannot be allocated. Consumes the accumulator.
  std::optional<std::vector<float>> finish() &&;

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }
  std::span<const float> cells() const { return acc_; }

 private:
  Coverage(std::vector<float> acc, std::size_t width, std::size_t height)
      : acc_(std::move(acc)), width_(width), height_(height) {}

  std::vector<float> acc_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

}  // namespace marblewick_text::raster
