// Drawn curves to points and point curves to 256 levels. All arithmetic in
// 32-bit floats, in the order written, so results are reproducible bit for
// bit.

#include "libs/doc/adjust.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_doc::adjust {
namespace {

constexpr std::size_t kLevels = 256;

float level_input(std::size_t i) { return static_cast<float>(i) / 255.0f; }

float clamp_unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

std::vector<CurvePoint> curve_map(std::span<const float> levels) {
  std::vector<CurvePoint> points;
  points.reserve(kLevels);
  float output = 0.0f;
  for (std::size_t i = 0; i < kLevels; ++i) {
    if (i < levels.size() && std::isfinite(levels[i])) output = clamp_unit(levels[i]);
    points.push_back({level_input(i), output});
  }
  return points;
}

std::array<float, 256> curve_map_outputs(std::span<const CurvePoint> points) {
  std::vector<CurvePoint> curve;
  curve.reserve(points.size());
  for (const CurvePoint& p : points) {
    if (std::isfinite(p.input) && std::isfinite(p.output)) curve.push_back(p);
  }
  std::array<float, kLevels> out{};
  if (curve.size() < 2) {
    for (std::size_t i = 0; i < kLevels; ++i) out[i] = std::min(level_input(i), 1.0f);
    return out;
  }
  // Stable, by input only: points with equal inputs keep their order and
  // make a step.
  std::ranges::stable_sort(curve, {}, &CurvePoint::input);
  const CurvePoint& first = curve.front();
  const CurvePoint& last = curve.back();
  for (std::size_t i = 0; i < kLevels; ++i) {
    const float x = level_input(i);
    float y;
    if (x <= first.input) {
      y = first.output;
    } else if (x >= last.input) {
      y = last.output;
    } else {
      // The first point at or above x; the one before it lies below x.
      const auto above = std::ranges::lower_bound(curve, x, {}, &CurvePoint::input);
      const CurvePoint& hi = *above;
      const CurvePoint& lo = *(above - 1);
      y = ((x - lo.input) * (hi.output - lo.output)) / (hi.input - lo.input) + lo.output;
    }
    out[i] = clamp_unit(y);
  }
  return out;
}

}  // namespace marblewick_doc::adjust
