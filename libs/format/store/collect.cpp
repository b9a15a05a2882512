#include "libs/format/store/collect.hpp"

#include <iterator>

namespace marblewick_format::store {

const std::string* known_tile_hash(const TileIdentityCache& cache,
                                   const marblewick_raster::SharedTile& tile,
                                   marblewick_color::SampleType sample) {
  const auto it = cache.find(TileKey{tile.serial(), sample});
  if (it == cache.end() || !it->second.tile.same_tile(tile)) return nullptr;
  return &it->second.hash;
}

void remember_tile(TileIdentityCache& cache, const marblewick_raster::SharedTile& tile,
                   marblewick_color::SampleType sample, std::string hash) {
  cache.insert_or_assign(TileKey{tile.serial(), sample}, TileSeen{tile.downgrade(), std::move(hash)});
}

void prune_identity_caches(TileIdentityCache& tiles, BlobIdentityCache& blobs) {
  std::erase_if(tiles, [](const auto& entry) { return entry.second.tile.expired(); });
  std::erase_if(blobs, [](const auto& entry) {
    const auto held = entry.second.bytes.lock();
    return held == nullptr || held.get() != entry.first;
  });
}

std::string Collect::blob(const SharedBytes& bytes) {
  std::string hash;
  const auto it = blob_cache_.find(bytes.get());
  if (it != blob_cache_.end() && it->second.bytes.lock() == bytes) {
    hash = it->second.hash;
  } else {
    hash = hash_bytes(*bytes);
    ++hashed;
    blob_cache_.insert_or_assign(bytes.get(), BlobSeen{bytes, hash});
  }
  blobs.try_emplace(hash, bytes);
  return hash;
}

std::string Collect::tile(const marblewick_color::PixelFormat& format,
                          const marblewick_raster::SharedTile& tile) {
  std::string hash;
  if (const std::string* known = known_tile_hash(tile_cache_, tile, format.sample)) {
    hash = *known;
  } else {
    hash = hash_bytes(tile_le(*tile));
    ++hashed;
    remember_tile(tile_cache_, tile, format.sample, hash);
  }
  tiles.try_emplace(hash, Object::Tile{tile, format.sample});
  return hash;
}

}  // namespace marblewick_format::store
