#include "libs/doc/mode.hpp"

#include <span>

#include "libs/base/json/define.hpp"

namespace marblewick_doc::mode {

namespace {

// Written out rather than std::clamp so that NaN lands on 0 and every
// result stays inside 0..1.
float clamp_unit(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

// The segment's run never drops below this, so a vertical segment or points
// out of order give a steep but finite slope.
constexpr float kMinRun = 0.000001f;

// The curve read at `amount`: linear between the points that bracket it,
// flat beyond the ends. Takes the points in list order without sorting;
// the segment used ends at the first point (from the second on) whose
// input reaches the amount, even when that segment runs backwards.
float curve_value(std::span<const adjust::CurvePoint> curve, float amount) {
  if (curve.empty()) return amount;
  const adjust::CurvePoint& first = curve.front();
  if (curve.size() == 1 || amount <= first.input) return first.output;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const adjust::CurvePoint& p1 = curve[i];
    if (p1.input >= amount) {
      const adjust::CurvePoint& p0 = curve[i - 1];
      const float run = p1.input - p0.input;
      const float divisor = run > kMinRun ? run : kMinRun;
      return p0.output + (amount - p0.input) * (p1.output - p0.output) / divisor;
    }
  }
  return curve.back().output;
}

}  // namespace

float DuotoneInk::density(float amount) const {
  return clamp_unit(curve_value(curve, clamp_unit(amount)));
}

std::array<float, 3> Duotone::render(float tone) const {
  std::array<float, 3> rgb{1.0f, 1.0f, 1.0f};
  // A white tone takes no ink, a black tone full ink.
  const float amount = clamp_unit(1.0f - clamp_unit(tone));
  for (const DuotoneInk& ink : inks) {
    const float d = ink.density(amount);
    for (std::size_t c = 0; c < rgb.size(); ++c) rgb[c] *= 1.0f - d * (1.0f - ink.color[c]);
  }
  return rgb;
}

}  // namespace marblewick_doc::mode

MW_JSON_ENTRY_POINTS(marblewick_doc::mode::ColorTable);
MW_JSON_ENTRY_POINTS(marblewick_doc::mode::Duotone);
MW_JSON_ENTRY_POINTS(marblewick_doc::mode::DuotoneInk);
MW_JSON_ENTRY_POINTS(marblewick_doc::mode::StackMode);
