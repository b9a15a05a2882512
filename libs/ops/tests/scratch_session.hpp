#pragma once
// The scratch test kit's session (libs/testing/scratch), with the surface
// helpers of the ops tests: damaging the block file of one tile, and tiles
// that do not compress.

#include <cstdint>

#include "libs/raster/surface.hpp"
#include "libs/testing/scratch/scratch_session.hpp"

namespace marblewick_ops::ops_testing {

class ScratchSession : public marblewick_testing::ScratchSession {
 protected:
  // Flips a payload bit of the block file of the tile at `pos`.
  void damage(const marblewick_raster::Surface& surface, marblewick_geom::TileCoord pos) {
    damage_block_file((*surface.tile(pos))->block().id());
  }

  // Fills the tile at `pos` with bytes that do not compress, so its block
  // file holds them raw.
  static void fill_noise(marblewick_raster::Surface& surface, marblewick_geom::TileCoord pos,
                         std::uint32_t seed) {
    auto lease = surface.tile_mut(pos).bytes_mut();
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::byte& b : lease.bytes()) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<std::byte>(x >> 24);
    }
  }
};

}  // namespace marblewick_ops::ops_testing
