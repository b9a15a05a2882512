// Levels of one channel: the quantised and unquantised table form with its
// limited-slope gamma toe, and the float mapping of 32-bit documents.

#include <cmath>

#include "libs/compose/adjust/numeric.hpp"
#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

namespace {

// The gamma curve for g = max(gamma, 0.01), p = 1 / g. Above gamma 1 a toe of
// slope 2^g at black joins v^p with equal value and slope at b, so the curve
// never leaves black vertically.
float gamma_curve(float v, float g, float p) {
  if (g <= 1.0f) return std::pow(v, p);
  const float k = std::pow(2.0f, g);
  const float b = std::pow((1.0f - p / 2.2f) / (0.54545456f * k), 1.0f / (1.0f - p));
  if (v >= b || b <= 0.0f) return std::pow(v, p);
  return k * v - std::pow(v, 2.2f) * (b * k - std::pow(b, p)) / std::pow(b, 2.2f);
}

float input_range(const LevelsChannel& ch) {
  return detail::at_least(ch.in_white - ch.in_black, 1e-6f);
}

}  // namespace

float levels_q(const LevelsChannel& ch, bool quantise, float x, float q) {
  const float range = input_range(ch);
  const float g = detail::at_least(ch.gamma, 0.01f);
  const float p = 1.0f / g;
  if (quantise && std::isfinite(q) && q >= 1.0f) {
    const float r = detail::round_half_away(x * q);
    float v = detail::clamp01((r / q - ch.in_black) / range);
    v = std::floor(v * q + 0.5f + 0.001f) / q;
    const float m = std::floor(gamma_curve(v, g, p) * q + 0.5f) / q;
    return std::floor(((ch.out_white - ch.out_black) * m + ch.out_black) * q + 0.5f) / q;
  }
  const float v = detail::clamp01((x - ch.in_black) / range);
  return (ch.out_white - ch.out_black) * gamma_curve(v, g, p) + ch.out_black;
}

float levels_float(const LevelsChannel& ch, float v) {
  float m = (v - ch.in_black) / input_range(ch);
  if (ch.gamma != 1.0f) {
    const float p = 1.0f / detail::at_least(ch.gamma, 0.01f);
    m = std::copysign(std::pow(std::fabs(m), p), m);  // a NaN stays NaN
  }
  return (ch.out_white - ch.out_black) * m + ch.out_black;
}

bool levels_neutral(const LevelsChannel& ch) {
  return ch.in_black == 0.0f && ch.in_white == 1.0f && ch.gamma == 1.0f && ch.out_black == 0.0f &&
         ch.out_white == 1.0f;
}

std::array<bool, 3> levels_neutral_channels(const std::array<LevelsChannel, 3>& per_channel) {
  return {levels_neutral(per_channel[0]), levels_neutral(per_channel[1]),
          levels_neutral(per_channel[2])};
}

}  // namespace marblewick_compose::adjust
