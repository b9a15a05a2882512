#include "libs/compose/adjust/color_balance.hpp"

#include <algorithm>
#include <cmath>

#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

namespace {

float balance_value(float v) {
  return std::isfinite(v) ? detail::clamp_to(v, -100.0f, 100.0f) : 0.0f;
}

std::array<float, 3> balance_values(const std::array<float, 3>& values) {
  return {balance_value(values[0]), balance_value(values[1]), balance_value(values[2])};
}

}  // namespace

BalanceCurve BalanceCurve::new_(const ColorBalance& balance, int channel) {
  const std::array<float, 3> shadows = balance_values(balance.shadows);
  const std::array<float, 3> midtones = balance_values(balance.midtones);
  const std::array<float, 3> highlights = balance_values(balance.highlights);
  const float s = shadows[channel];
  const float m = midtones[channel];
  const float h = highlights[channel];

  BalanceCurve curve;
  float g;
  if (balance.preserve_luminosity) {
    const auto [mid_lo, mid_hi] = std::minmax_element(midtones.begin(), midtones.end());
    curve.lo = (*std::max_element(shadows.begin(), shadows.end()) - s) / 255.0f;
    curve.hi = 1.0f - (h - *std::min_element(highlights.begin(), highlights.end())) / 255.0f;
    g = m - (*mid_hi + *mid_lo) / 2.0f;
  } else {
    curve.lo = std::fmax(-s, 0.0f) / 255.0f;
    curve.hi = 1.0f - std::fmax(h, 0.0f) / 255.0f;
    g = (s + h) / 2.0f + m;
  }
  const float gamma = std::pow(2.0f, g / 100.0f);
  curve.p = 1.0f / detail::at_least(gamma, 0.01f);
  if (gamma > 1.0f) {
    curve.k = std::pow(2.0f, gamma);
    curve.x0 = std::fmin(2.0f * std::pow(curve.k, 1.0f / (curve.p - 1.0f)), 1.0f);
    if (curve.x0 > 0.0f) {
      curve.toe = true;
      curve.value_x0 = std::pow(curve.x0, curve.p);
      curve.slope_x0 = curve.p * std::pow(curve.x0, curve.p - 1.0f);
    }
  }
  return curve;
}

float BalanceCurve::operator()(float v) const {
  v = std::isfinite(v) ? detail::clamp01(v) : 0.0f;
  if (v >= hi) return 1.0f;
  if (v <= lo) return 0.0f;
  const float t = (v - lo) / (hi - lo);
  if (toe && t < x0) {
    // Hermite from (0, 0) with slope k to (x0, x0^p) with x0^p's own slope.
    const float u = t / x0;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float y = (u3 - u2) * x0 * slope_x0 + (3.0f * u2 - 2.0f * u3) * value_x0 +
                    (u3 - 2.0f * u2 + u) * x0 * k;
    return detail::clamp01(y);
  }
  return std::pow(t, p);
}

ColorBalanceOp::ColorBalanceOp(const ColorBalance& balance)
    : curves_{BalanceCurve::new_(balance, 0), BalanceCurve::new_(balance, 1),
              BalanceCurve::new_(balance, 2)} {}

std::array<float, 3> ColorBalanceOp::operator()(const std::array<float, 3>& rgb) const {
  return {curves_[0](rgb[0]), curves_[1](rgb[1]), curves_[2](rgb[2])};
}

}  // namespace marblewick_compose::adjust
