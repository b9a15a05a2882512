#pragma once
// The object half of a preparation, apart from what the records are: the
// conversion runs once with a sink that only notes the tiles the writer
// has not hashed yet, those are hashed on the pool, and the conversion runs
// again with the collector, which then finds every tile known. The records
// of the first run are thrown away; both runs give the same records.

#include "libs/base/parallel.hpp"
#include "libs/format/store.hpp"
#include "libs/format/store/caches.hpp"
#include "libs/format/store/collect.hpp"
#include "libs/format/store/manifest_check.hpp"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace marblewick_format::store {

// Notes each tile the identity cache does not know, once; names nothing.
class NewTiles final : public convert::Sink {
 public:
  explicit NewTiles(const TileIdentityCache& cache) : cache_(cache) {}

  std::string blob(const SharedBytes&) override { return {}; }
  std::string tile(const marblewick_color::PixelFormat& format,
                   const marblewick_raster::SharedTile& tile) override;

  std::vector<Object::Tile> found;

 private:
  const TileIdentityCache& cache_;
  std::unordered_set<TileKey, TileKeyHash> seen_;
};

// Hashes `tiles` on the pool and enters them in the cache.
void hash_into(TileIdentityCache& cache, const std::vector<Object::Tile>& tiles);

// `build(sink)` makes the records, handing every tile and buffer to the
// sink; `finish(records)` turns them into the manifest text or an error.
// Identity-cache entries added before a failure stay.
template <class Build, class Finish>
std::expected<Prepared, FormatError> prepare_with(TileIdentityCache& tiles, BlobIdentityCache& blobs,
                                                  Build&& build, Finish&& finish) {
  prune_identity_caches(tiles, blobs);
  Prepared prepared;
  {
    NewTiles gather(tiles);
    (void)build(static_cast<convert::Sink&>(gather));
    hash_into(tiles, gather.found);
    prepared.hashed = gather.found.size();
  }
  Collect collect(tiles, blobs);
  std::expected<std::string, FormatError> text = finish(build(static_cast<convert::Sink&>(collect)));
  prepared.hashed += collect.hashed;
  if (!text) return std::unexpected(std::move(text.error()));
  if (auto ok = check_manifest_depth(*text); !ok) return std::unexpected(std::move(ok.error()));

  prepared.manifest.assign(text->begin(), text->end());
  for (auto& [hash, tile] : collect.tiles) {
    prepared.objects.emplace(tile_entry_name(hash), Object(std::move(tile)));
  }
  for (auto& [hash, bytes] : collect.blobs) {
    prepared.objects.emplace(blob_entry_name(hash), Object(Object::Blob{std::move(bytes)}));
  }
  prepared.stats.tiles = collect.tiles.size();
  prepared.stats.blobs = collect.blobs.size();
  prepared.stats.manifest_bytes = prepared.manifest.size();
  return prepared;
}

}  // namespace marblewick_format::store
