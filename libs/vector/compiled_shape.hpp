#pragma once
// A shape layer prepared for rendering over one rectangle: the coverage
// rasterizers of its fill and stroke, their paints, the fill's density and
// feather already applied, and the pixels the shape can touch. Compiling
// flattens, outlines and feathers once; rendering only evaluates coverage
// and paints per pixel, from any number of threads.
//
// Callers compile with the rectangle they later render: it is the frame of
// gradients that are not aligned to the shape, and it bounds the feathered
// fill, which falls back to its outside value beyond it.

#include "libs/color/color.hpp"
#include "libs/doc/shape.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"
#include "libs/vector/coverage.hpp"
#include "libs/vector/paint.hpp"
#include "libs/vector/raster.hpp"

#include <optional>
#include <span>
#include <vector>

namespace marblewick_vector {

using marblewick_color::PixelFormat;
using marblewick_doc::vector::ShapeLayer;

// The extent that stands for the whole plane: ±2^29, the far sides at
// 2^29 - 1.
inline constexpr Rect UNBOUNDED_EXTENT{-536870912, -536870912, 536870911, 536870911};

// Feather radii above this blur as this.
inline constexpr float MAX_FEATHER = 1000.0f;

struct CompiledShape {
  struct Stroke {
    Rasterizer rasterizer;
    Paint paint;
    float opacity = 1.0f;  // above 0, at most 1
  };
  // Inside and Outside strokes on fully closed paths: the path's fill,
  // which the stroke is multiplied by (inside) or by 1 minus (outside).
  struct StrokeClip {
    Rasterizer rasterizer;
    bool inside = true;
  };
  struct Fill {
    FillCoverage coverage;
    Paint paint;
  };

  std::optional<Stroke> stroke;
  std::optional<StrokeClip> stroke_clip;
  std::optional<Fill> fill;
  // The pixels the shape can cover; none: it covers nothing.
  std::optional<Rect> extent;

  // Compiles `shape` for `rect` with flattening tolerance `tolerance` px.
  // Never fails and does not check the shape's limits: callers that take
  // outside input run validate_shape first. A feather buffer that cannot
  // be admitted leaves the fill unfeathered (with its density).
  static CompiledShape new_(const ShapeLayer& shape, const Rect& rect, double tolerance);

  // A new surface of `format` (transparent default pixel) holding the shape
  // over `rect`, written band by band on the pool; tile pieces without a
  // visible pixel are not stored.
  marblewick_raster::Surface render(const PixelFormat& format, const Rect& rect) const;

  // Straight RGBA over `rect`, row by row from the top: pixel (x, y) at
  // (y - y0) * width + (x - x0).
  std::vector<Rgba> render_rgba(const Rect& rect) const;

  // The fill painted over `rect` from its coverage there (one value per
  // pixel, row by row): pixels with coverage above 0 take the fill paint at
  // their centre, alpha times coverage; the others are left alone. Does
  // nothing without a fill.
  void paint_fill(const Rect& rect, std::span<const float> coverage, std::span<Rgba> pixels) const;

  // The stroke, clipped when it has a clip, composited over `pixels` (the
  // straight RGBA over `rect`). Does nothing without a stroke.
  void paint_stroke(const Rect& rect, std::span<Rgba> pixels) const;
};

// CompiledShape::new_ at FILL_TOLERANCE, rendered over the same rectangle.
marblewick_raster::Surface render_shape(const ShapeLayer& shape, const PixelFormat& format,
                                        const Rect& rect);

// Pieces shared with the tiled shape renderer, which computes the feathered
// fill in tiled storage itself.

// The coverage outside every path of the feathered fill: the rasterizer's
// value at the pixel 1000000 px up and left of the area's corner, after the
// density (when below 1). 0 for a plain path, 1 for an inverted one.
float feather_outside(const Rasterizer& rasterizer, const Rect& area, float density);

// The rectangle the feathered fill is computed over: the path's control
// bounds rounded out and grown by 2, then by ceil(3 × radius) + 2, clipped
// to `area`; (0, 0, 0, 0) when empty or without bounds.
Rect feather_region(const std::optional<marblewick_doc::vector::ControlBounds>& bounds,
                    float radius, const Rect& area);

// Straight RGBA pixels as samples of `format` (format.samples() per pixel):
// pixels with alpha above 0 through from_rgba_into, the others all zero.
void rgba_to_samples(const PixelFormat& format, std::span<const Rgba> pixels,
                     std::span<float> samples);

// Whether samples of `format` hold a visible pixel: an alpha above 0, or
// without alpha any sample other than 0.
bool has_visible_pixel(const PixelFormat& format, std::span<const float> samples);

// Straight RGBA over `rect` turned into write-ready pieces of `format`: cut
// at tile columns (multiples of 256), each over all the rows, keeping only
// pieces with a visible pixel (an alpha above 0 or, without alpha, a sample
// other than 0). Pixels with alpha 0 stay all zero.
BandResult rgba_pieces(const PixelFormat& format, const Rect& rect, std::span<const Rgba> pixels);

}  // namespace marblewick_vector
