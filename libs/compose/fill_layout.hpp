#pragma once
// How a gradient sits over its frame: the pixel-snapped layout every
// renderer uses, and the two on-canvas handles that the gradient tools drag.

#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/fill.hpp"
#include "libs/geom/rect.hpp"

#include <optional>
#include <utility>

namespace marblewick_compose::fill_layout {

// A gradient's placement: the stored fields, possibly corrected.
struct Layout {
  float angle = 0.0f;  // degrees
  float scale = 1.0f;
  float offset_x = 0.0f;  // fractions of the frame's width
  float offset_y = 0.0f;  // and height

  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};

// The start and end handles of a gradient, in document pixels.
struct Handles {
  float start_x = 0.0f;
  float start_y = 0.0f;
  float end_x = 0.0f;
  float end_y = 0.0f;

  friend constexpr bool operator==(const Handles&, const Handles&) = default;
};

// The layout the renderers use. Linear, Reflected and Noise gradients with
// finite settings are moved so their start and end fall on whole pixel
// corners (computed in 64 bits, angle and scale recomputed from the snapped
// ends); every other style, a non-finite setting, or a snapped length below
// half a pixel keeps the input unchanged.
Layout gradient_layout(const marblewick_doc::effects::GradientStyle& style,
                       const marblewick_geom::Rect& frame, float angle, float scale,
                       std::pair<float, float> offset);

// The handles of a gradient (unsnapped): radial-like styles and Reflected
// start at the centre and end at the radius; Linear and Noise span the
// chord through the centre.
Handles handles(const marblewick_doc::effects::GradientStyle& style,
                const marblewick_geom::Rect& frame, float angle, float scale,
                std::pair<float, float> offset);

// handles() of a gradient fill's own settings; nothing for other fills.
std::optional<Handles> fill_handles(const marblewick_doc::Fill& fill,
                                    const marblewick_geom::Rect& frame);

// The inverse of handles() for dragged points: the angle (kept when the
// points are within 0.0001 of each other), scale and offset that put the
// handles there.
Layout from_handles(const marblewick_doc::effects::GradientStyle& style, const Handles& points,
                    const marblewick_geom::Rect& frame, float current_angle);

}  // namespace marblewick_compose::fill_layout
