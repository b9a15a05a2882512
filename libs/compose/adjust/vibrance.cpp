#include "libs/compose/adjust/vibrance.hpp"

#include <cmath>

#include "libs/compose/adjust/numeric.hpp"

namespace marblewick_compose::adjust {

float linearise(float c, std::optional<float> tone_gamma) {
  if (tone_gamma) {
    const float v = std::fmax(c, 0.0f);
    return *tone_gamma == 1.0f ? v : std::pow(v, *tone_gamma);
  }
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float encode(float c, std::optional<float> tone_gamma) {
  if (tone_gamma) return *tone_gamma == 1.0f ? c : std::pow(c, 1.0f / *tone_gamma);
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::array<float, 3> vibrance_lin(const std::array<float, 3>& rgb, float v) {
  const float r = rgb[0];
  const float g = rgb[1];
  const float b = rgb[2];
  const float mx = std::fmax(std::fmax(r, g), b);
  const float mn = std::fmin(std::fmin(r, g), b);
  if (mx <= 0.0f || mx - mn <= 1e-9f) return rgb;
  const float d = mx - mn;
  const float s = 1.0f - mn / mx;  // HSV saturation
  const float s_inv = 1.0f - s;
  const float l = std::fmax(1.0f - mx, 0.0f);
  const float k = (s * s + 2.0f - s) * s * s_inv * mx * l;  // brightness gain

  float o;
  float t;
  if (v < 0.0f) {
    o = (v + 1.0f - 0.5f * v * s * (s + 1.0f)) * (0.25f * v + 1.0f) * s;
    t = v;
  } else {
    float h;
    if (mx == r) {
      h = std::fmod((g - b) / d, 6.0f);
      if (h < 0.0f) h += 6.0f;
    } else if (mx == g) {
      h = (b - r) / d + 2.0f;
    } else {
      h = (r - g) / d + 4.0f;
    }
    h *= 60.0f;
    // Skin tones (reds to oranges) get a gentler gain.
    float q;
    if (h <= 30.0f) {
      q = 1.0f;
    } else if (h < 45.0f) {
      q = (45.0f - h) / 15.0f;
    } else if (h < 300.0f) {
      q = 0.0f;
    } else {
      q = (h - 300.0f) / 60.0f;
    }
    const float u = 0.64f * std::pow(v, 1.6f) * q + (1.0f - q) * v;
    const float a =
        (0.0887f * u * u + 0.5001f * u) * std::pow(s, 0.4374f) * std::pow(s_inv, 0.7573f);
    const float e = std::exp(l * (0.5154f * u - 0.8113f + 2.8026f * s_inv));
    o = std::fmin((e * a + 1.0f) * s, 1.0f);
    t = 0.25f * v;
  }
  const float top = mx + k * t;
  const float bottom = (1.0f - o) * top;
  const float scale = (top - bottom) / d;
  return {(r - mn) * scale + bottom, (g - mn) * scale + bottom, (b - mn) * scale + bottom};
}

std::array<float, 3> vibrance_px(const std::array<float, 3>& rgb, std::optional<float> tone_gamma,
                                 float v, float s, float cap) {
  std::array<float, 3> c{linearise(rgb[0], tone_gamma), linearise(rgb[1], tone_gamma),
                         linearise(rgb[2], tone_gamma)};
  if (v != 0.0f) c = vibrance_lin(c, v);
  if (s != 0.0f) {
    const float y = 0.288f * c[0] + 0.712f * c[1];  // blue does not enter
    for (float& x : c) x = detail::clamp_to((x - y) * (1.0f + s) + y, 0.0f, cap);
  }
  for (float& x : c) x = encode(detail::clamp_to(x, 0.0f, cap), tone_gamma);
  return c;
}

}  // namespace marblewick_compose::adjust
