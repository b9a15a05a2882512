#pragma once
// Procedural brush tips: square grey tiles drawn from a side, a seed and a
// count. Pure: equal arguments give equal samples. A side of 0 gives an
// empty tile.

#include "libs/paint/tile.hpp"

#include <cstdint>

namespace marblewick_paint::procedural {

tile::GrayTile sponge_tip(std::uint32_t side, std::uint32_t seed);
tile::GrayTile bristle_tip(std::uint32_t side, std::uint32_t seed);
tile::GrayTile spatter_tip(std::uint32_t side, std::uint32_t seed, std::uint32_t count);
tile::GrayTile charcoal_tip(std::uint32_t side, std::uint32_t seed);
tile::GrayTile leaf_tip(std::uint32_t side);
tile::GrayTile rake_tip(std::uint32_t side, std::uint32_t seed, std::uint32_t count);
tile::GrayTile star_tip(std::uint32_t side);
tile::GrayTile chalk_tip(std::uint32_t side, std::uint32_t seed);
tile::GrayTile grass_tip(std::uint32_t side, std::uint32_t seed, std::uint32_t count);

}  // namespace marblewick_paint::procedural
