#pragma once
// Small float helpers shared by the adjustment kernels. Not part of the
// module's public face.

#include <array>
#include <cmath>
#include <cstdint>

#include "libs/base/num_cast.hpp"

namespace marblewick_compose::adjust::detail {

// v limited to lo..hi; a NaN passes through (callers that must not see one
// say so where they clamp).
inline float clamp_to(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double clamp_to(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline float clamp01(float v) { return clamp_to(v, 0.0f, 1.0f); }

// Rounding to the nearest integer with halves away from zero, kept as a float.
inline float round_half_away(float v) { return std::round(v); }

// max(v, floor) where a NaN `v` gives `floor`: gamma-like parameters.
inline float at_least(float v, float floor) { return v > floor ? v : floor; }

// A 0..1 value (clamped; NaN as 0) on the 8-bit scale, rounded half away
// from zero: where Threshold compares stored lightness with its level.
inline std::int64_t eight_bit_level(float v) {
  return marblewick_base::saturating_round<std::int64_t>(clamp01(v) * 255.0f);
}

using Rgb = std::array<float, 3>;

}  // namespace marblewick_compose::adjust::detail
