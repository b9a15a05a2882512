#pragma once
// Strength maps of shadows and glows: a map over the effect frame whose
// values 0..1 say how strongly the effect's colour covers each pixel, made
// from the layer's coverage by shifting, choking or spreading, blurring,
// shaping through a contour, adding noise and, for the inner kinds, clipping
// to the layer.

#include <cstdint>

#include "libs/compose/effects/map.hpp"
#include "libs/doc/effects/glow.hpp"
#include "libs/doc/effects/shadow.hpp"

namespace marblewick_compose::effects {

// Coverage grown outwards by `amount` pixels with an anti-aliased rim: a
// covered pixel becomes min(c + amount, 1), any other max(c, clamp(amount +
// 0.5 − d, 0, 1)) with d its chamfer distance outside. amount ≤ 0 (or NaN)
// gives a copy.
Map dilate(const Map& map, float amount);

// The strength map of a drop shadow (`inner` false) or inner shadow (`inner`
// true). (x0, y0) is the document position of the map's first pixel, where
// the noise is read; `global_angle` (degrees) replaces the shadow's own angle
// when it uses the global light.
Map shadow_map(const Map& coverage, const marblewick_doc::effects::Shadow& shadow, bool inner,
               std::int32_t x0, std::int32_t y0, float global_angle);

// The strength map of an outer (`inner` false) or inner glow.
Map glow_map(const Map& coverage, const marblewick_doc::effects::Glow& glow, bool inner,
             std::int32_t x0, std::int32_t y0);

}  // namespace marblewick_compose::effects
