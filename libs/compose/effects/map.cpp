#include "libs/compose/effects/map.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "libs/base/num_cast.hpp"
#include "libs/compose/effects/par_units.hpp"

namespace marblewick_compose::effects {

namespace {

// width * height, or nothing when it overflows.
std::optional<std::size_t> area(std::size_t width, std::size_t height) {
  const auto n = marblewick_base::checked_mul(std::uint64_t{width}, std::uint64_t{height});
  if (!n || *n > SIZE_MAX) return std::nullopt;
  return static_cast<std::size_t>(*n);
}

}  // namespace

Map Map::new_(std::size_t width, std::size_t height) {
  const auto n = area(width, height);
  if (!n) throw std::bad_alloc();
  return Map{std::vector<float>(*n, 0.0f), width, height};
}

Map Map::shifted(float dx, float dy, float outside) const {
  auto tame = [](float d) { return std::isfinite(d) ? std::clamp(d, -1e9f, 1e9f) : 0.0f; };
  dx = tame(dx);
  dy = tame(dy);
  const float floor_x = std::floor(dx);
  const float floor_y = std::floor(dy);
  const auto ix = static_cast<std::int64_t>(floor_x);
  const auto iy = static_cast<std::int64_t>(floor_y);
  const float fx = dx - floor_x;
  const float fy = dy - floor_y;
  const auto w = static_cast<std::int64_t>(width);
  const auto h = static_cast<std::int64_t>(height);
  auto source = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return outside;
    const auto i = static_cast<std::size_t>(y * w + x);
    return i < data.size() ? data[i] : outside;
  };

  Map out = new_(width, height);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const float s00 = source(x - ix, y - iy);
      const float s10 = source(x - ix - 1, y - iy);
      const float s01 = source(x - ix, y - iy - 1);
      const float s11 = source(x - ix - 1, y - iy - 1);
      out.data[static_cast<std::size_t>(y * w + x)] =
          (1.0f - fy) * ((1.0f - fx) * s00 + fx * s10) + fy * ((1.0f - fx) * s01 + fx * s11);
    }
  }
  return out;
}

Dt1Scratch Dt1Scratch::new_(std::size_t n) {
  if (n == SIZE_MAX) throw std::bad_alloc();  // `bounds` needs n + 1
  return Dt1Scratch{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f),
                    std::vector<std::size_t>(n, 0), std::vector<float>(n + 1, 0.0f),
                    std::vector<std::size_t>(n, 0)};
}

std::vector<std::uint8_t> covered(const Map& map, Cover which) {
  const auto n = area(map.width, map.height);
  if (!n) return {};
  const std::span<const float> data = map.data;
  return par_fill<std::uint8_t>(*n, map.width, [&](std::size_t i) -> std::uint8_t {
    if (i >= data.size()) return 0;
    const float c = data[i];
    // Comparisons with NaN are false, so NaN is in neither mask.
    return which == Cover::Empty ? c <= EMPTY_COVERAGE : c > EMPTY_COVERAGE;
  });
}

std::vector<float> transpose_map(std::span<const float> data, std::size_t width,
                                 std::size_t height) {
  const auto n = area(width, height);
  if (!n) return {};
  constexpr std::size_t BLOCK = 32;
  std::vector<float> out(*n, 0.0f);
  for (std::size_t y0 = 0; y0 < height; y0 += BLOCK) {
    const std::size_t y1 = std::min(y0 + BLOCK, height);
    for (std::size_t x0 = 0; x0 < width; x0 += BLOCK) {
      const std::size_t x1 = std::min(x0 + BLOCK, width);
      for (std::size_t y = y0; y < y1; ++y) {
        for (std::size_t x = x0; x < x1; ++x) {
          const std::size_t i = y * width + x;
          if (i < data.size()) out[x * height + y] = data[i];
        }
      }
    }
  }
  return out;
}

}  // namespace marblewick_compose::effects
