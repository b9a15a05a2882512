#include "libs/color/blend.hpp"

#include <cmath>
#include <cstdint>

// Results are meant to be exact single-precision values: every product and
// sum below is written in the order it is evaluated, with float constants,
// and the build keeps multiply-adds unfused (-ffp-contract=off).

namespace marblewick_color::blend {

namespace {

// min and max that return the other operand when one is NaN, and `a` when
// the two compare equal. Written as selects rather than early returns so the
// compiler emits no data-dependent branch (clamps sit in the hottest loops).
float min_of(float a, float b) {
  const float m = b < a ? b : a;  // `a` when b is NaN
  return std::isnan(a) ? b : m;
}

float max_of(float a, float b) {
  const float m = b > a ? b : a;  // `a` when b is NaN
  return std::isnan(a) ? b : m;
}

float color_burn(float b, float s) {
  if (b >= 1.0f) return 1.0f;
  if (s <= 0.0f) return 0.0f;
  return 1.0f - min_of(1.0f, (1.0f - b) / s);
}

float color_dodge(float b, float s) {
  if (b <= 0.0f) return 0.0f;
  if (s >= 1.0f) return 1.0f;
  return min_of(1.0f, b / (1.0f - s));
}

float vivid_light(float b, float s) {
  if (s <= 0.0f) return 0.0f;
  if (s >= 1.0f) return 1.0f;
  if (s <= 0.5f) return color_burn(b, 2.0f * s);
  return color_dodge(b, 2.0f * (s - 0.5f));
}

float hard_mix(float b, float s) {
  float v;
  if (s <= 0.5f) {
    if (b >= 0.9999f) {
      v = 1.0f;
    } else if (s <= 0.0f) {
      v = 0.0f;
    } else {
      v = 1.0f - min_of(1.0f, (1.0f - b) / (2.0f * s));
    }
  } else {
    if (b <= 0.0001f) {
      v = 0.0f;
    } else if (s >= 1.0f) {
      v = 1.0f;
    } else {
      v = min_of(1.0f, b / (2.0f * (1.0f - s)));
    }
  }
  return v >= 0.499999f ? 1.0f : 0.0f;
}

// 0..1 to a byte, halves away from zero; NaN gives 0.
std::uint8_t to8(float x) {
  const float clamped = min_of(1.0f, max_of(0.0f, x));
  const float scaled = std::round(clamped * 255.0f);
  return static_cast<std::uint8_t>(scaled);
}

float xor_bytes(float b, float s) {
  const auto bits = static_cast<std::uint8_t>(to8(b) ^ to8(s));
  return static_cast<float>(bits) / 255.0f;
}

// Lum with the weights in the order (0.3 R + 0.59 G) + 0.11 B. Float
// addition is commutative, so this is also the (0.59 G + 0.3 R) + 0.11 B
// form used for input colours.
float lum_of(const Rgb& c) { return (0.3f * c[0] + 0.59f * c[1]) + 0.11f * c[2]; }

}  // namespace

float channel(BlendMode mode, float b, float s, float ceiling) {
  switch (mode) {
    case BlendMode::PassThrough:
    case BlendMode::Normal:
    case BlendMode::Dissolve:
    case BlendMode::DarkerColor:
    case BlendMode::LighterColor:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return s;
    case BlendMode::Darken:
      return min_of(b, s);
    case BlendMode::Multiply:
      return b * s;
    case BlendMode::ColorBurn:
      return color_burn(b, s);
    case BlendMode::LinearBurn:
      return max_of(0.0f, b + s - 1.0f);
    case BlendMode::Lighten:
      return max_of(b, s);
    case BlendMode::Screen:
      return b + s - b * s;
    case BlendMode::ColorDodge:
      return color_dodge(b, s);
    case BlendMode::LinearDodge:
      return min_of(b + s, ceiling);
    case BlendMode::Overlay: {
      if (b <= 0.5f) return 2.0f * b * s;
      const float t = 2.0f * b - 1.0f;
      return s + t - t * s;
    }
    case BlendMode::SoftLight:
      if (s <= 0.5f) return (1.0f - 2.0f * s) * (b * b) + 2.0f * b * s;
      return (2.0f * s - 1.0f) * std::sqrt(max_of(b, 0.0f)) + 2.0f * b * (1.0f - s);
    case BlendMode::HardLight: {
      if (s <= 0.5f) return 2.0f * b * s;
      const float t = 2.0f * s - 1.0f;
      return b + t - t * b;
    }
    case BlendMode::VividLight:
      return vivid_light(b, s);
    case BlendMode::LinearLight:
      return min_of(1.0f, max_of(0.0f, b + 2.0f * s - 1.0f));
    case BlendMode::PinLight:
      if (s <= 0.5f) return min_of(b, 2.0f * s);
      return max_of(b, 2.0f * s - 1.0f);
    case BlendMode::HardMix:
      return hard_mix(b, s);
    case BlendMode::Difference:
      return std::fabs(b - s);
    case BlendMode::Exclusion:
      return b + s - 2.0f * b * s;
    case BlendMode::Subtract:
      return max_of(0.0f, b - s);
    case BlendMode::Divide:
      if (s <= 0.0f) return b > 0.0f ? 1.0f : 0.0f;
      return min_of(b / s, ceiling);
    case BlendMode::Reflect:
      if (s >= 1.0f) return 1.0f;
      return min_of(1.0f, b * b / (1.0f - s));
    case BlendMode::Glow:
      if (b >= 1.0f) return 1.0f;
      return min_of(1.0f, s * s / (1.0f - b));
    case BlendMode::Negation:
      return 1.0f - std::fabs(1.0f - b - s);
    case BlendMode::Xor:
      return xor_bytes(b, s);
    case BlendMode::PaintNetColorBurn:
      if (s <= 0.0f) return 0.0f;
      return max_of(0.0f, 1.0f - (1.0f - b) / s);
    case BlendMode::PaintNetColorDodge:
      if (s >= 1.0f) return 1.0f;
      return min_of(1.0f, b / (1.0f - s));
  }
  // A value outside the enumeration blends as Normal.
  return s;
}

float lum(const Rgb& colour) { return lum_of(colour); }

float sat(const Rgb& colour) {
  return max_of(max_of(colour[0], colour[1]), colour[2]) -
         min_of(min_of(colour[0], colour[1]), colour[2]);
}

Rgb set_sat(const Rgb& colour, float saturation) {
  // Red and green first (red is lo on a tie), then blue against them.
  std::size_t lo = 0;
  std::size_t hi = 1;
  if (!(colour[0] <= colour[1])) {
    lo = 1;
    hi = 0;
  }
  std::size_t min;
  std::size_t mid;
  std::size_t max;
  if (colour[2] < colour[hi]) {
    max = hi;
    if (colour[2] < colour[lo]) {
      min = 2;
      mid = lo;
    } else {
      min = lo;
      mid = 2;
    }
  } else {
    max = 2;
    min = lo;
    mid = hi;
  }

  Rgb out{0.0f, 0.0f, 0.0f};
  if (colour[max] > colour[min]) {
    out[mid] = (colour[mid] - colour[min]) * saturation / (colour[max] - colour[min]);
    out[max] = saturation;
  }
  return out;
}

Rgb set_lum_within(const Rgb& colour, float lum, float white) {
  const float d = lum - lum_of(colour);
  Rgb c{colour[0] + d, colour[1] + d, colour[2] + d};

  // L, n and x all come from the shifted colour before either clip.
  const float l = lum_of(c);
  const float n = min_of(min_of(c[0], c[1]), c[2]);
  const float x = max_of(max_of(c[0], c[1]), c[2]);

  if (n < 0.0f) {
    if (l > 0.0f && l - n > 0.0f) {
      for (float& v : c) v = l + (v - l) * l / (l - n);
    } else {
      c = {l, l, l};
    }
  }
  if (x > white) {
    if (white > l && x - l > 0.0f) {
      for (float& v : c) v = l + (v - l) * (white - l) / (x - l);
    } else {
      c = {l, l, l};
    }
  }
  return c;
}

Rgb blend_rgb_within(BlendMode mode, const Rgb& backdrop, const Rgb& source, float white) {
  switch (mode) {
    case BlendMode::DarkerColor:
      return lum_of(backdrop) > lum_of(source) ? source : backdrop;
    case BlendMode::LighterColor:
      return lum_of(source) > lum_of(backdrop) ? source : backdrop;
    case BlendMode::Hue:
      return set_lum_within(set_sat(source, sat(backdrop)), lum_of(backdrop), white);
    case BlendMode::Saturation:
      return set_lum_within(set_sat(backdrop, sat(source)), lum_of(backdrop), white);
    case BlendMode::Color:
      return set_lum_within(source, lum_of(backdrop), white);
    case BlendMode::Luminosity:
      return set_lum_within(backdrop, lum_of(source), white);
    default:
      return {channel(mode, backdrop[0], source[0], 1.0f),
              channel(mode, backdrop[1], source[1], 1.0f),
              channel(mode, backdrop[2], source[2], 1.0f)};
  }
}

}  // namespace marblewick_color::blend
