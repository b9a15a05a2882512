#pragma once
// Color Balance: per channel a tone curve from the shadow, midtone and
// highlight shifts (black and white points and a gamma with a toe).

#include <array>

#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

using marblewick_doc::adjust::ColorBalance;

struct BalanceCurve {
  bool toe = false;
  float x0 = 0.0f;        // where the toe ends
  float k = 0.0f;         // the toe's slope at black
  float value_x0 = 0.0f;  // x0^p
  float slope_x0 = 0.0f;  // p * x0^(p - 1)
  float lo = 0.0f;        // black point
  float hi = 1.0f;        // white point
  float p = 1.0f;         // power

  // The curve of `channel` (0 red, 1 green, 2 blue). Every value is clamped
  // to -100..100, a non-finite one counting as 0.
  static BalanceCurve new_(const ColorBalance& balance, int channel);

  // v (non-finite as 0) clamped to 0..1 and mapped.
  float operator()(float v) const;
};

// The three curves of an adjustment, applied channel by channel.
class ColorBalanceOp {
 public:
  explicit ColorBalanceOp(const ColorBalance& balance);

  std::array<float, 3> operator()(const std::array<float, 3>& rgb) const;

 private:
  std::array<BalanceCurve, 3> curves_;
};

}  // namespace marblewick_compose::adjust
