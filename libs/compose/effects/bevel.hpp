#pragma once
// Bevel and emboss maps: a height map built from the layer's coverage by the
// bevel's technique (a blurred coverage for Smooth, ramps on the bevel
// height fields for the chisels), shaped by the edge contour, textured,
// softened, then lit from the effect's (or the document's) light and split
// into a highlight map and a shadow map, inside the layer, outside it or on
// both sides by the style.

#include <utility>

#include "libs/compose/effects/fx_maps.hpp"
#include "libs/compose/effects/map.hpp"
#include "libs/doc/effects/bevel.hpp"
#include "libs/doc/effects/contour.hpp"

namespace marblewick_compose::effects {

// Where a bevel of this style paints.
BevelMode bevel_mode(marblewick_doc::effects::BevelStyle style);

// The bevel's size S in pixels: its `size` raised to at least 1 (NaN gives 1).
float bevel_size(const marblewick_doc::effects::Bevel& bevel);

// The height map of one bevel over the frame of `coverage`. The texture, when
// the bevel has one and `patterns` finds its tile, is laid from the frame's
// document position (`paint.frame`) and, when linked, the effect origin.
Map bevel_height(const Map& coverage, const marblewick_doc::effects::Bevel& bevel, BevelMode mode,
                 float size, const PaintContext& paint, pattern::PreparedPatterns& patterns);

// The (highlight, shadow) maps of one bevel from its coverage and height
// map; `light` replaces the bevel's own angle and altitude when it uses the
// global light.
std::pair<Map, Map> bevel_maps(const Map& coverage, const Map& height,
                               const marblewick_doc::effects::Bevel& bevel, BevelMode mode,
                               const marblewick_doc::effects::GlobalLight& light);

}  // namespace marblewick_compose::effects
