#pragma once
// The painting primitives every layer effect ends in: a paint (a colour, a
// gradient or a pattern) put through a coverage vector onto a buffer in a
// blend mode with an opacity.
//
// Shared rule: a pixel whose coverage × opacity is not above 0 is skipped
// before the paint is sampled. With strength a (coverage × opacity × the
// paint's alpha where it has one) a Dissolve paint replaces the pixel by a
// Normal composite of the opaque paint where a exceeds the document
// position's dissolve noise (else leaves it); any other mode composites
// (paint, a) at opacity 1. The coverage holds one value per buffer pixel;
// only the shorter of the two is walked.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "libs/color/blend.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/doc/effects/glow.hpp"
#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/effects/paint.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose::pattern {
class PreparedPatterns;
struct Placement;
struct Tile;
}  // namespace marblewick_compose::pattern

namespace marblewick_compose::effects {

using marblewick_color::blend::BlendMode;

// An effect gradient's stops in RGB, in the order the gradient stores them
// (not sorted).
struct PreparedGradient {
  struct ColorStop {
    float position = 0.0f;
    std::array<float, 3> rgb{};
  };
  struct OpacityStop {
    float position = 0.0f;
    float opacity = 1.0f;
  };
  std::vector<ColorStop> colors;
  std::vector<OpacityStop> opacities;

  static PreparedGradient new_(const marblewick_doc::effects::Gradient& gradient);

  // RGBA at t: no colour stops give the grey (t, t, t); at or before the
  // first stop its colour; else linear between the first stop i >= 1 with
  // t <= position i and stop i - 1 (equal positions take stop i - 1); past
  // the last stop, or NaN, the last colour. Opacity likewise, 1 without
  // opacity stops.
  Pixel sample(float t) const;
};

// `rgb` through `coverage` at `opacity`.
void paint_color(Buffer& buffer, std::span<const float> coverage, const std::array<float, 3>& rgb,
                 BlendMode mode, float opacity);

// `paint` through `coverage`. Gradients are laid out over `frame`; gradient
// and pattern samples are taken at the centres of the pixels of `rect` (the
// buffer's size, its top-left placing the samples); patterns are anchored
// at the origin, unrotated.
void paint_fx(Buffer& buffer, std::span<const float> coverage,
              const marblewick_doc::effects::FxPaint& paint, const marblewick_geom::Rect& frame,
              const marblewick_geom::Rect& rect, double origin_x, double origin_y, float opacity,
              BlendMode mode, const pattern::PreparedPatterns& patterns);

// A glow through its strength map: colour and pattern glows as paint_fx
// with the glow's opacity and blend; a gradient glow maps strength to the
// gradient (the strongest coverage takes its start), reaching full strength
// at coverage range² (range clamped to 0.01..1).
void paint_glow(Buffer& buffer, std::span<const float> coverage,
                const marblewick_doc::effects::Glow& glow, const marblewick_geom::Rect& frame,
                const marblewick_geom::Rect& rect, double origin_x, double origin_y,
                const pattern::PreparedPatterns& patterns);

// The pattern found for (id, name), placed by `placement`, through
// `coverage`. Returns the tile used; null when no pattern is found (nothing
// is painted).
std::shared_ptr<const pattern::Tile> paint_pattern(Buffer& buffer, std::span<const float> coverage,
                                                   const pattern::PreparedPatterns& patterns,
                                                   std::string_view id, std::string_view name,
                                                   float opacity,
                                                   const pattern::Placement& placement,
                                                   const marblewick_geom::Rect& rect,
                                                   BlendMode mode);

}  // namespace marblewick_compose::effects
