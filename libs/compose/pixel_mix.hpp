#pragma once
// The premultiplied mixes the compositing step uses to take a backdrop back
// where a layer must not reach (clip coverage, knockout, hiding masks) and to
// move colours without touching alpha. Pixels are straight RGBA floats.

#include <algorithm>
#include <array>

#include "libs/compose/buffer.hpp"

namespace marblewick_compose {

// A moved towards B by k in premultiplied terms: alpha a' = A.a + (B.a − A.a)·k
// and colour (A.c·A.a + (B.c·B.a − A.c·A.a)·k) ÷ a'; a' <= 0 gives all 0.
// Colours are then clamped to 0..1 and alpha to at most 1.
inline Pixel premix_clamped(const Pixel& a, const Pixel& b, float k) {
  const float alpha = a[3] + (b[3] - a[3]) * k;
  if (alpha <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  Pixel out;
  for (int c = 0; c < 3; ++c) {
    const float v = (a[c] * a[3] + (b[c] * b[3] - a[c] * a[3]) * k) / alpha;
    out[c] = std::clamp(v, 0.0f, 1.0f);
  }
  out[3] = std::min(alpha, 1.0f);
  return out;
}

// A + (B − C)·f in premultiplied terms: alpha A.a + (B.a − C.a)·f limited to
// 0..1 (<= 0 gives all 0), colour (A.c·A.a + (B.c·B.a − C.c·C.a)·f) ÷ alpha
// limited to 0..1.
inline Pixel presum(const Pixel& a, const Pixel& b, const Pixel& c, float f) {
  const float alpha = std::clamp(a[3] + (b[3] - c[3]) * f, 0.0f, 1.0f);
  if (alpha <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  Pixel out;
  for (int i = 0; i < 3; ++i) {
    const float v = (a[i] * a[3] + (b[i] * b[3] - c[i] * c[3]) * f) / alpha;
    out[i] = std::clamp(v, 0.0f, 1.0f);
  }
  out[3] = alpha;
  return out;
}

// Each colour moved from the backdrop's towards `target` by k; alpha stays.
inline Pixel mix_colour(const Pixel& backdrop, const std::array<float, 3>& target, float k) {
  return {backdrop[0] + (target[0] - backdrop[0]) * k, backdrop[1] + (target[1] - backdrop[1]) * k,
          backdrop[2] + (target[2] - backdrop[2]) * k, backdrop[3]};
}

}  // namespace marblewick_compose
