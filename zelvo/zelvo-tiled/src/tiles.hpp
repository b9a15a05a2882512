#pragma once
// The tiles of an area in row order, each with a halo of context pixels
// clipped to the area.

#include <cstdint>
#include <optional>

namespace zelvo_tiled {

struct PlannedTile {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The tile grown by the halo on every side, clipped to the area.
  std::uint32_t halo_x = 0;
  std::uint32_t halo_y = 0;
  std::uint32_t halo_width = 0;
  std::uint32_t halo_height = 0;

  friend bool operator==(const PlannedTile&, const PlannedTile&) = default;
};

class Tiles {
 public:
  // Every tile of a width × height area at tile side `side` (at least 1;
  // 0 panics). An empty area has no tiles.
  Tiles(std::uint32_t width, std::uint32_t height, std::uint32_t side, std::uint32_t halo);

  // The next tile, left to right and row by row; nothing once all are given.
  std::optional<PlannedTile> next();

  std::uint64_t columns() const { return columns_; }
  std::uint64_t count() const { return end_; }

 private:
  std::uint64_t next_ = 0;
  std::uint64_t end_ = 0;
  std::uint64_t columns_ = 0;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t side_;
  std::uint32_t halo_;
};

}  // namespace zelvo_tiled
