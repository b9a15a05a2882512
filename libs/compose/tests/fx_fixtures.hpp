#pragma once
// Coverage maps for the effect tests: a hard 32 x 32 square and an
// anti-aliased disc, each with room around it.

#include <cmath>
#include <cstddef>

#include "libs/compose/effects/map.hpp"

namespace marblewick_compose::effects::testing {

// A w x h map, zero but for a fully covered square [x0, x0 + side) x [y0, y0 + side).
inline Map square(std::size_t w, std::size_t h, std::size_t x0, std::size_t y0,
                  std::size_t side) {
  Map map = Map::new_(w, h);
  for (std::size_t y = y0; y < y0 + side && y < h; ++y) {
    for (std::size_t x = x0; x < x0 + side && x < w; ++x) map.data[y * w + x] = 1.0f;
  }
  return map;
}

// A disc of radius r centred on (cx, cy) (pixel centres at integers), its
// coverage the share of 16 x 16 samples of each pixel inside it.
inline Map disc(std::size_t w, std::size_t h, double cx, double cy, double r) {
  Map map = Map::new_(w, h);
  constexpr int n = 16;
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      int inside = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const double px = static_cast<double>(x) - 0.5 + (sx + 0.5) / n;
          const double py = static_cast<double>(y) - 0.5 + (sy + 0.5) / n;
          if (std::hypot(px - cx, py - cy) <= r) ++inside;
        }
      }
      map.data[y * w + x] = static_cast<float>(inside) / (n * n);
    }
  }
  return map;
}

inline float at(const Map& map, std::size_t x, std::size_t y) {
  return map.data[y * map.width + x];
}

}  // namespace marblewick_compose::effects::testing
