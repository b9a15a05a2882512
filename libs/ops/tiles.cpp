#include "libs/ops/tiles.hpp"

namespace marblewick_ops::tiles {

using marblewick_raster::SharedTile;

void Tiles::add(DocumentSurfaces doc) {
  doc.for_each_tile([&](const SharedTile& tile) {
    auto [it, inserted] = uses_.try_emplace(tile.serial());
    TileUse& use = it->second;
    if (inserted) {
      use.bytes = tile_size(tile);
      use.tile = tile.downgrade();
      total_ += use.bytes;
    }
    ++use.count;
  });
}

void Tiles::remove(DocumentSurfaces doc) {
  doc.for_each_tile([&](const SharedTile& tile) {
    if (uses_.empty()) return;
    const auto it = uses_.find(tile.serial());
    if (it == uses_.end()) return;
    if (--it->second.count == 0) {
      total_ -= it->second.bytes;
      uses_.erase(it);
    }
  });
}

u128 Tiles::bytes_with(DocumentSurfaces doc) const {
  u128 sum = total_;
  IdentitySet seen;
  doc.for_each_tile([&](const SharedTile& tile) {
    if (uses_.contains(tile.serial())) return;
    if (seen.insert(tile.serial()).second) sum += tile_size(tile);
  });
  return sum;
}

}  // namespace marblewick_ops::tiles
