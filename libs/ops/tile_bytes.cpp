#include "libs/ops/tile_bytes.hpp"

namespace marblewick_ops {

std::uint64_t tile_size(const marblewick_raster::SharedTile& tile) {
  return static_cast<std::uint64_t>(tile->block().bytes());
}

std::uint64_t tile_bytes(DocumentSurfaces doc, IdentitySet& seen) {
  std::uint64_t sum = 0;
  doc.for_each_tile([&](const marblewick_raster::SharedTile& tile) {
    if (seen.insert(tile.serial()).second) sum = saturating_add(sum, tile_size(tile));
  });
  return sum;
}

}  // namespace marblewick_ops
