#include "libs/doc/adjust.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_doc::adjust {
namespace {

// d reduced to 0..360 (360 itself can come out of a tiny negative d).
float wrap_degrees(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r;
}

bool all_finite(const std::array<float, 4>& b) {
  return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

}  // namespace

std::array<float, 4> HueRange::canonical_bounds(std::array<float, 4> bounds) {
  if (!all_finite(bounds)) return standard_hue_ranges()[0].bounds;
  const float b0 = bounds[0];
  const float limit = b0 + 359.0f;
  // Each bound follows the one before within one turn; the range stops at
  // 359 degrees past its start.
  const float c1 = std::min(wrap_degrees(bounds[1] - b0) + b0, limit);
  const float c2 = std::min(wrap_degrees(bounds[2] - c1) + c1, limit);
  const float c3 = std::min(wrap_degrees(bounds[3] - c2) + c2, limit);
  // Whole turns that move the centre of full strength into -30..330.
  const float centre = (c1 + c2) * 0.5f;
  const float shift = (wrap_degrees(centre + 30.0f) - 30.0f) - centre;
  return {b0 + shift, c1 + shift, c2 + shift, c3 + shift};
}

}  // namespace marblewick_doc::adjust
