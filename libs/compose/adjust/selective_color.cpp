#include "libs/compose/adjust/selective_color.hpp"

#include <cmath>
#include <cstddef>

#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

std::array<float, 9> selective_color_weights(const std::array<float, 3>& rgb) {
  const float r = rgb[0];
  const float g = rgb[1];
  const float b = rgb[2];
  const float mx = std::fmax(std::fmax(r, g), b);
  const float mn = std::fmin(std::fmin(r, g), b);
  const float md = std::fmax(std::fmin(r, g), std::fmin(std::fmax(r, g), b));
  return {
      r >= mx ? mx - md : 0.0f,  // reds
      b <= mn ? md - mn : 0.0f,  // yellows
      g >= mx ? mx - md : 0.0f,  // greens
      r <= mn ? md - mn : 0.0f,  // cyans
      b >= mx ? mx - md : 0.0f,  // blues
      g <= mn ? md - mn : 0.0f,  // magentas
      std::fmax(2.0f * (mn - 0.5f), 0.0f),
      detail::clamp01(1.0f - std::fabs(mx - 0.5f) - std::fabs(mn - 0.5f)),
      std::fmax(2.0f * (0.5f - mx), 0.0f),
  };
}

std::array<float, 3> selective_color(const std::array<float, 3>& rgb, bool relative,
                                     const std::array<std::array<float, 4>, 9>& families) {
  const std::array<float, 9> weights = selective_color_weights(rgb);
  std::array<float, 3> delta{};
  for (std::size_t f = 0; f < 9; ++f) {
    const float w = weights[f];
    if (!(w > 0.0f)) continue;
    const std::array<float, 4>& ink = families[f];
    // Black moves all three inks alike.
    for (std::size_t c = 0; c < 3; ++c) {
      const float v = (ink[c] + ink[3]) / 100.0f;
      float scale;
      if (relative) {
        scale = 1.0f - rgb[c];
      } else {
        scale = v > 0.0f ? std::fmin(2.0f * rgb[c], 1.0f) : std::fmin(2.0f * (1.0f - rgb[c]), 1.0f);
      }
      delta[c] += w * v * scale;
    }
  }
  return {detail::clamp01(rgb[0] - delta[0]), detail::clamp01(rgb[1] - delta[1]),
          detail::clamp01(rgb[2] - delta[2])};
}

}  // namespace marblewick_compose::adjust
