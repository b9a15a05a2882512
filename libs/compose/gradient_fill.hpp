#pragma once
// Gradient fill layers as pixels: the ramp prepared once per render (stops
// sorted, colours converted), its evaluation, and the row loop that renders
// a gradient fill in RGB (quantised to the document's depth) or in CMYK.

#include "libs/base/function_ref.hpp"
#include "libs/color/color.hpp"
#include "libs/compose/fill_layout.hpp"
#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/fill.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace marblewick_compose {
struct Buffer;
}

namespace marblewick_compose::gradient_fill {

// A prepared gradient with N values per colour stop: N − 1 colour channels
// (R, G, B or C, M, Y, K), then the stop colour's own alpha. Colours are
// straight and interpolated as they are (no gamma handling).
template <std::size_t N>
struct Ramp {
  static_assert(N >= 2, "a ramp stop holds at least one colour channel and alpha");
  using Values = std::array<float, N>;

  // Sorted by position, stably, in IEEE total order (-NaN, -inf .. -0, +0
  // .. +inf, +NaN): equal positions keep their stored order.
  std::vector<std::pair<float, Values>> stops;
  // As stored; entry i belongs to segment i of the sorted stops, a missing
  // entry counts as 0.5.
  std::vector<float> midpoints;
  // (position, opacity), sorted like the stops.
  std::vector<std::pair<float, float>> opacity_stops;

  // The ramp of a gradient fill with stop colours converted by `convert`;
  // nothing for other fills.
  static std::optional<Ramp> with_colors(
      const marblewick_doc::Fill& fill,
      marblewick_base::FunctionRef<std::array<float, N - 1>(const marblewick_color::Color&)>
          convert);

  // The ramp in sRGB (Color::to_rgb); N = 4 only.
  static std::optional<Ramp> new_(const marblewick_doc::Fill& fill)
    requires(N == 4);

  // The values at position t: the colour between the stops around t (bent
  // by the segment's midpoint), alpha times the opacity at t. No stops give
  // all zeros; before the first stop or past the last, the end stop holds.
  Values evaluate(float t) const;
  // evaluate() as R, G, B, A.
  Values sample(float t) const
    requires(N == 4)
  {
    return evaluate(t);
  }
};

using RgbRamp = Ramp<4>;
using CmykRamp = Ramp<5>;

extern template struct Ramp<4>;
extern template struct Ramp<5>;

// Fills `pixels` (N floats per pixel over `rect`, row by row, zeroed by the
// caller) with the ramp's values at each pixel centre; rows run in parallel
// on the pool. With `dither`, every colour channel gets the noise of the
// pixel's absolute position and is clamped to 0..1, then, with `levels` L,
// rounded to a multiple of 1/L; alpha is never dithered, clamped or rounded.
// Without `dither` nothing is clamped or rounded.
// `frame`, `style`, `reverse` and `layout` place the gradient as
// effects::gradient_t takes them.
template <std::size_t N>
void render_ramp(std::span<float> pixels, const marblewick_geom::Rect& rect,
                 const marblewick_geom::Rect& frame,
                 const marblewick_doc::effects::GradientStyle& style, bool reverse,
                 const fill_layout::Layout& layout, const Ramp<N>& ramp, bool dither,
                 std::optional<float> levels);

// A gradient fill as straight RGBA over `target`, laid out over `frame`.
// Levels: 255 for 8-bit documents, 32768 for 16-bit ones, none for float.
// Other fills and an empty target give a transparent buffer.
Buffer render_quantized(const marblewick_doc::Fill& fill, const marblewick_geom::Rect& target,
                        const marblewick_geom::Rect& frame, std::optional<float> levels);

// A solid or gradient fill straight in CMYK with alpha (`sample` precision)
// over `target`: gradients interpolate between the stops' CMYK values and
// dither all four inks, never rounding. The surface's default pixel is
// transparent and tiles equal to it are pruned. Pattern and generator fills
// give nothing (render those in RGB).
std::optional<marblewick_raster::Surface> render_cmyk_fill(const marblewick_doc::Fill& fill,
                                                           const marblewick_geom::Rect& target,
                                                           const marblewick_geom::Rect& frame,
                                                           marblewick_color::SampleType sample);

}  // namespace marblewick_compose::gradient_fill
