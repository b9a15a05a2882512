#include "libs/paint/procedural/pattern.hpp"

#include "libs/paint/procedural/noise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace marblewick_paint::procedural {

namespace {

constexpr std::uint64_t KEY_MULTIPLIER = 0xA24BAED4963EE407ull;

struct Keys {
  std::array<std::uint64_t, 4> octaves;
  std::uint64_t grain;
};

Keys keys_of(std::uint32_t seed) {
  const std::uint64_t base = std::uint64_t{seed} * 0x100000001B3ull + 17;
  Keys k{};
  for (std::uint64_t o = 0; o < 4; ++o) k.octaves[o] = noise_key(base, 7919 * o);
  k.grain = (base ^ 0x55) * KEY_MULTIPLIER;
  return k;
}

// Four octaves, each period the number of its cells across the tile.
float fbm(const Keys& k, const std::array<std::uint32_t, 4>& periods, float u, float v) {
  constexpr float weights[] = {1.0f, 0.5f, 0.25f, 0.125f};
  float sum = 0.0f;
  for (std::size_t o = 0; o < 4; ++o) {
    const float p = static_cast<float>(periods[o]);
    sum += weights[o] * value_noise(k.octaves[o], periods[o], p * u, p * v);
  }
  return sum / 1.875f;
}

}  // namespace

tile::PatternImage pattern(brush::PatternStyle style, std::uint32_t size, std::uint32_t seed) {
  const std::uint32_t n = std::clamp<std::uint32_t>(size, 8, 1024);
  const Keys k = keys_of(seed);
  const float side = static_cast<float>(n);
  tile::PatternImage out{n, n, std::vector<float>(std::size_t{n} * n, 0.0f)};
  for (std::uint32_t y = 0; y < n; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / side;
    const float b = (static_cast<float>(y) + 0.5f) / 8.0f;
    for (std::uint32_t x = 0; x < n; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / side;
      const float a = (static_cast<float>(x) + 0.5f) / 8.0f;
      float value = 0.0f;
      switch (style) {
        case brush::PatternStyle::Noise:
          value = fbm(k, {8, 16, 32, 64}, u, v);
          break;
        case brush::PatternStyle::Paper: {
          const float grain = unit_hash(k.grain, lattice(x, y));
          value = clamp01((fbm(k, {16, 32, 64, 128}, u, v) - 0.5f) * 2.2f + 0.5f + (grain - 0.5f) * 0.35f);
          break;
        }
        case brush::PatternStyle::Canvas: {
          const auto ca = static_cast<std::int64_t>(std::floor(a));
          const auto cb = static_cast<std::int64_t>(std::floor(b));
          const float fa = a - std::trunc(a);
          const float fb = b - std::trunc(b);
          const float thread = (ca + cb) % 2 == 0 ? std::sin(std::numbers::pi_v<float> * fa)
                                                  : std::sin(std::numbers::pi_v<float> * fb);
          const float grain = unit_hash(k.octaves[0], lattice(x, y));
          value = clamp01(thread * 0.65f + 0.25f + (grain - 0.5f) * 0.15f);
          break;
        }
        case brush::PatternStyle::Dots: {
          const float da = a - std::trunc(a) - 0.5f;
          const float db = b - std::trunc(b) - 0.5f;
          const float d = std::sqrt(da * da + db * db);
          const float t = clamp01((0.35f - d) / 0.1f + 0.5f);
          value = 1.0f - t * t * (3.0f - 2.0f * t);
          break;
        }
      }
      out.samples[std::size_t{y} * n + x] = value;
    }
  }
  return out;
}

}  // namespace marblewick_paint::procedural
