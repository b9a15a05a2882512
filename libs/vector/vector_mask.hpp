#pragma once
// A layer's vector mask turned into mask values: one float per pixel, 1
// where the layer shows and 0 where it is hidden, row by row over a
// rectangle. The mask's feather is not applied here (callers blur the
// values themselves); `linked` and `feather` are not read.

#include "libs/doc/vector.hpp"
#include "libs/geom/rect.hpp"
#include "libs/vector/raster.hpp"

#include <variant>
#include <vector>

namespace marblewick_vector {

using marblewick_doc::vector::VectorMask;
using marblewick_geom::Rect;

// A vector mask compiled once, then rendered for any number of rectangles
// from many threads. Never changed after compiling.
struct CompiledVectorMask {
  // One value for every pixel: a disabled mask (1), or an enabled one
  // without any knot (1, or 0 when inverted).
  struct Constant {
    float value = 1.0f;
  };

  // The fill of the mask path at 0.01 px (fill rule, ops and inversion
  // included), or a constant.
  std::variant<raster::Rasterizer, Constant> coverage;
  bool apply_density = false;  // enabled with a density below 1
  float density = 1.0f;        // never below 0

  // Never fails.
  static CompiledVectorMask new_(const VectorMask& mask);

  // width x height values over `rect`, row by row (none for an empty
  // rectangle); the rasterizer may spread rows over the shared pool.
  std::vector<float> render(const Rect& rect) const;
  // The same values, computed entirely on the calling thread.
  std::vector<float> render_sequential(const Rect& rect) const;
};

// CompiledVectorMask::new_(mask).render(rect).
std::vector<float> vector_mask_values(const VectorMask& mask, const Rect& rect);

}  // namespace marblewick_vector
