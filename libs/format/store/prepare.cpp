#include "libs/format/store/prepare.hpp"

namespace marblewick_format::store {

std::string NewTiles::tile(const marblewick_color::PixelFormat& format,
                           const marblewick_raster::SharedTile& tile) {
  if (known_tile_hash(cache_, tile, format.sample) == nullptr &&
      seen_.insert(TileKey{tile.serial(), format.sample}).second) {
    found.push_back(Object::Tile{tile, format.sample});
  }
  return {};
}

void hash_into(TileIdentityCache& cache, const std::vector<Object::Tile>& tiles) {
  std::vector<std::string> hashes(tiles.size());
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(tiles.size()), [&](std::int64_t i) {
    const auto k = static_cast<std::size_t>(i);
    hashes[k] = hash_bytes(tile_le(*tiles[k].tile));
  });
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    remember_tile(cache, tiles[k].tile, tiles[k].sample, std::move(hashes[k]));
  }
}

}  // namespace marblewick_format::store
