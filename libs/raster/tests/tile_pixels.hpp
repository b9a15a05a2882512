#pragma once
// Reading and writing single pixels of a tile, shared by the tile and
// surface tests. Pixels are addressed by column and row within the tile.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "libs/raster/tile.hpp"

namespace marblewick_raster::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes pixel_at(const Tile& tile, int x, int y) {
  const auto lease = tile.bytes();
  const std::size_t px = tile.pixel_bytes();
  const auto bytes = as_u8(lease.bytes()).subspan((std::size_t(y) * TILE_ROW_PIXELS + x) * px, px);
  return Bytes(bytes.begin(), bytes.end());
}

inline void set_pixel(Tile& tile, int x, int y, const Bytes& pixel) {
  auto lease = tile.bytes_mut();
  const std::size_t at = (std::size_t(y) * TILE_ROW_PIXELS + x) * pixel.size();
  std::memcpy(lease.bytes().data() + at, pixel.data(), pixel.size());
}

// Every pixel of the tile equals `pixel`.
inline bool uniform(const Tile& tile, const Bytes& pixel) {
  const auto lease = tile.bytes();
  const auto bytes = as_u8(lease.bytes());
  if (bytes.size() != TILE_PIXELS * pixel.size()) return false;
  for (std::size_t at = 0; at < bytes.size(); at += pixel.size()) {
    if (!std::equal(pixel.begin(), pixel.end(), bytes.begin() + at)) return false;
  }
  return true;
}

}  // namespace marblewick_raster::testing
