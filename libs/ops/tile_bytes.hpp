#pragma once
// Byte figures of documents that share tiles. A tile's identity is its
// serial (SharedTile::serial), the same in every surface and version that
// shares it and never reused; a tile's size is its scratch block's byte
// length, whatever its content. Sums saturate at the largest u64.

#include "libs/base/num_cast.hpp"

#include <cstdint>
#include <limits>
#include <unordered_set>

#include "libs/ops/document.hpp"
#include "libs/raster/shared_tile.hpp"

namespace marblewick_ops {

using u128 = unsigned __int128;

// Tile identities already counted by one measurement: create it empty,
// then pass it to each call that should count a shared tile only once.
using IdentitySet = std::unordered_set<std::uint64_t>;

using marblewick_base::saturating_add;

constexpr std::uint64_t saturate_u64(u128 value) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return value > kMax ? kMax : static_cast<std::uint64_t>(value);
}

// The tile's block length in bytes. The handle must hold a tile.
std::uint64_t tile_size(const marblewick_raster::SharedTile& tile);

// The bytes of the document's tiles that are not in `seen` yet; adds them
// to it. Calling it for several documents with one set gives, per call, the
// bytes that document adds to those already counted.
std::uint64_t tile_bytes(DocumentSurfaces doc, IdentitySet& seen);

}  // namespace marblewick_ops
