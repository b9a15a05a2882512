#pragma once
// The writer's sink for one preparation: every tile and buffer the
// conversion hands over is named by its hash and kept once per content. A
// tile or buffer the writer has hashed before, and that is still the same
// allocation, is named from the identity caches without being read.

#include "libs/color/color.hpp"
#include "libs/format/convert/sink.hpp"
#include "libs/format/store/caches.hpp"
#include "libs/raster/shared_tile.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace marblewick_format::store {

class Collect final : public convert::Sink {
 public:
  Collect(TileIdentityCache& tile_cache, BlobIdentityCache& blob_cache)
      : tile_cache_(tile_cache), blob_cache_(blob_cache) {}

  std::string blob(const SharedBytes& bytes) override;
  std::string tile(const marblewick_color::PixelFormat& format,
                   const marblewick_raster::SharedTile& tile) override;

  // Hash -> the first tile (with its sample type) or buffer seen with it.
  std::map<std::string, Object::Tile> tiles;
  std::map<std::string, SharedBytes> blobs;
  // Tiles and buffers read and hashed here; the rest came from the caches.
  std::uint64_t hashed = 0;

 private:
  TileIdentityCache& tile_cache_;
  BlobIdentityCache& blob_cache_;
};

// The hash an identity-cache entry gives for `tile`, or null when it has
// none or its weak handle no longer reaches this very tile.
const std::string* known_tile_hash(const TileIdentityCache& cache,
                                   const marblewick_raster::SharedTile& tile,
                                   marblewick_color::SampleType sample);

// Enters `hash` for `tile`, replacing an older entry under its key.
void remember_tile(TileIdentityCache& cache, const marblewick_raster::SharedTile& tile,
                   marblewick_color::SampleType sample, std::string hash);

// Removes the entries whose tile or buffer is gone.
void prune_identity_caches(TileIdentityCache& tiles, BlobIdentityCache& blobs);

}  // namespace marblewick_format::store
