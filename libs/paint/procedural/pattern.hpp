#pragma once
// Procedural texture patterns: a square tile drawn from a style, a side
// (bounded to 8..1024) and a seed. Noise and paper tile seamlessly at any
// side; canvas and dots repeat every 8 pixels.

#include "libs/paint/brush/enums.hpp"
#include "libs/paint/tile.hpp"

#include <cstdint>

namespace marblewick_paint::procedural {

tile::PatternImage pattern(brush::PatternStyle style, std::uint32_t size, std::uint32_t seed);

}  // namespace marblewick_paint::procedural
