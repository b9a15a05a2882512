#include "libs/paint/procedural/noise.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_paint::procedural {

namespace {

constexpr std::uint64_t KEY_MULTIPLIER = 0xA24BAED4963EE407ull;

std::int64_t wrapped(std::int64_t i, std::uint32_t period) {
  const auto p = static_cast<std::int64_t>(period);
  const std::int64_t r = i % p;
  return r < 0 ? r + p : r;
}

}  // namespace

std::uint64_t noise_key(std::uint64_t seed, std::uint64_t salt) { return (seed + salt) * KEY_MULTIPLIER; }

float unit_hash(std::uint64_t key, std::uint64_t n) {
  std::uint64_t z = (n ^ key) + 0x9E3779B97F4A7C15ull;
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBull;
  return static_cast<float>(z >> 40) * 0x1p-24f;
}

float smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

float value_noise(std::uint64_t key, std::uint32_t period, float u, float v) {
  if (period == 0) return 0.0f;
  const auto i = static_cast<std::int32_t>(std::floor(u));
  const auto j = static_cast<std::int32_t>(std::floor(v));
  const float fx = smoothstep(u - static_cast<float>(i));
  const float fy = smoothstep(v - static_cast<float>(j));
  const auto i0 = static_cast<std::uint64_t>(wrapped(i, period));
  const auto i1 = static_cast<std::uint64_t>(wrapped(std::int64_t{i} + 1, period));
  const auto j0 = static_cast<std::uint64_t>(wrapped(j, period));
  const auto j1 = static_cast<std::uint64_t>(wrapped(std::int64_t{j} + 1, period));
  const float h00 = unit_hash(key, lattice(i0, j0));
  const float h10 = unit_hash(key, lattice(i1, j0));
  const float h01 = unit_hash(key, lattice(i0, j1));
  const float h11 = unit_hash(key, lattice(i1, j1));
  return lerp(lerp(h00, h10, fx), lerp(h01, h11, fx), fy);
}

}  // namespace marblewick_paint::procedural
