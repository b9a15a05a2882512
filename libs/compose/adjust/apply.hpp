#pragma once
// Adjustments applied to RGB float pixels: the dispatch over the 17 kinds
// with the parameters that depend on the document's sample depth and tone
// gamma, and the kinds whose formulas live nowhere else (Exposure, Black &
// White, Channel Mixer, Invert, Posterize, Threshold, Gradient Map).
//
// Every kind skips pixels whose alpha is 0 or below (a NaN alpha is
// processed) and never changes alpha. In 32-bit documents values may exceed
// 1 and most kinds do not clamp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "libs/compose/adjust/tones.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose::adjust {

using marblewick_doc::adjust::GradientMap;

// Runs `f` (red, green, blue in, red, green, blue out) on every pixel whose
// alpha is above 0, in place, in pixel order.
template <class F>
void map_rgb(std::span<Pixel> pixels, F&& f) {
  for (Pixel& px : pixels) {
    if (px[3] <= 0.0f) continue;
    const std::array<float, 3> out = f(std::array<float, 3>{px[0], px[1], px[2]});
    px[0] = out[0];
    px[1] = out[1];
    px[2] = out[2];
  }
}

// Applies `adjustment` to `pixels` in place. `rect` places them in the
// document, row by row with max(x1 - x0, 1) pixels a row (only the ordered
// dithers read it). `tone_gamma` is the render context's (none: 2.2 for
// Exposure, the sRGB curves for Vibrance and Vurer Filter); `depth` the
// document's sample type (none: the integer paths, unquantised tables).
void apply_depth(const Adjustment& adjustment, std::span<Pixel> pixels,
                 const marblewick_geom::Rect& rect, std::optional<float> tone_gamma, Depth depth);

// One value posterized on `levels` levels (clamped to 2..255): chosen on the
// 15-bit scale for U16 and landing on the 8-bit scale; on the 8-bit scale
// (divisor 256) for every other depth.
float posterize_in(float v, std::uint32_t levels, Depth depth);

// The ordered-dither offset of the pixel at document column x and row y:
// a 4x4 Bayer matrix worth at most half an 8-bit step.
float dither_offset(std::int64_t x, std::int64_t y);

// The Gradient Map colour at tone y (reverse already applied): the stops in
// stored order, the first colour at or below the first position, the last
// beyond the last; no stop gives grey y.
std::array<float, 3> gradient_map_at(const GradientMap& map, float y);

// The Black & White grey of a colour from the six hue weights (percent),
// clamped to 0..1.
float black_white_gray(const std::array<float, 3>& rgb, const std::array<float, 6>& weights);

}  // namespace marblewick_compose::adjust
