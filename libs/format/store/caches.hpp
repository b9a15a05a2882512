#pragma once
// The writer's memory between saves: which shared tiles and byte buffers it
// has hashed, by identity, and the compressed objects of its last ZIP save.
// Private to the writer and its collector.

#include "libs/color/color.hpp"
#include "libs/format/store.hpp"
#include "libs/format/store/objects.hpp"
#include "libs/raster/shared_tile.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace marblewick_format::store {

// A tile by identity: its serial (never reused) and the sample type of the
// surface it was stored for.
struct TileKey {
  std::uint64_t serial = 0;
  marblewick_color::SampleType sample = marblewick_color::SampleType::U8;
  bool operator==(const TileKey&) const = default;
};

struct TileKeyHash {
  std::size_t operator()(const TileKey& key) const noexcept {
    return std::hash<std::uint64_t>{}(key.serial * 4 + static_cast<std::uint64_t>(key.sample));
  }
};

struct TileSeen {
  // Holds nothing alive; while it reaches the tile, the tile's bytes are
  // those that were hashed.
  marblewick_raster::WeakTile tile;
  std::string hash;
};

struct BlobSeen {
  // Counts only while it still locks to the very buffer at the key address.
  std::weak_ptr<const std::vector<std::uint8_t>> bytes;
  std::string hash;
};

using TileIdentityCache = std::unordered_map<TileKey, TileSeen, TileKeyHash>;
using BlobIdentityCache = std::unordered_map<const void*, BlobSeen>;

// Entry name -> compressed bytes of the last ZIP save, within `budget`.
struct CompressedCache {
  CompressedMap entries;
  std::uint64_t budget = std::numeric_limits<std::uint64_t>::max();
};

struct MwickWriter::Caches {
  TileIdentityCache tiles;
  BlobIdentityCache blobs;
  CompressedCache compressed;
};

}  // namespace marblewick_format::store
