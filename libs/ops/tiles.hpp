#pragma once
// Usage counts of the tiles that a history's states hold, kept up to date
// state by state so that trimming can tell cheaply which tiles only history
// still holds and what they cost.

#include <cstdint>
#include <unordered_map>

#include "libs/ops/document.hpp"
#include "libs/ops/tile_bytes.hpp"
#include "libs/raster/shared_tile.hpp"

namespace marblewick_ops::tiles {

struct TileUse {
  // Occurrences in the counted documents: one per place in one document, so
  // a tile in two surfaces of one document counts twice.
  u128 count = 0;
  // The tile's size when the entry was made.
  std::uint64_t bytes = 0;
  // Reaches the tile (for its block) without keeping its pixels alive.
  marblewick_raster::WeakTile tile;
};

// Invariant: an entry exists exactly while its count is above 0, and
// total() is the sum of the entries' bytes.
class Tiles {
 public:
  // Counts the document's tiles once more.
  void add(DocumentSurfaces doc);
  // Counts them once less; tiles without an entry are passed over, so
  // removing a document that was never added changes nothing.
  void remove(DocumentSurfaces doc);
  // The bytes of the counted tiles and of the document's tiles, each once.
  u128 bytes_with(DocumentSurfaces doc) const;

  // Keyed by tile serial.
  const std::unordered_map<std::uint64_t, TileUse>& uses() const { return uses_; }
  u128 total() const { return total_; }

 private:
  std::unordered_map<std::uint64_t, TileUse> uses_;
  u128 total_ = 0;
};

}  // namespace marblewick_ops::tiles
