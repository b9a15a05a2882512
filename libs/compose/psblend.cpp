#include "libs/compose/psblend.hpp"

#include <cmath>

#include "libs/color/convert.hpp"

// Every product and sum is written in the order the formulas give it, with
// float constants; the build keeps multiply-adds unfused, so results are the
// exact single-precision values a reference computes step by step.

namespace marblewick_compose::psblend {

namespace blend = marblewick_color::blend;

namespace {

constexpr Pixel ZERO{0.0f, 0.0f, 0.0f, 0.0f};

// Fill opacity limited to 0..1; NaN counts as 0 (nothing of the fill shows).
float clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

float color_burn(float b, float s) {
  if (b >= 0.9999f) return 1.0f;
  if (s <= 0.0f) return 0.0f;
  return 1.0f - std::fmin(1.0f, (1.0f - b) / s);
}

float color_dodge(float b, float s) {
  if (b <= 0.0001f) return 0.0f;
  if (s >= 1.0f) return 1.0f;
  return std::fmin(1.0f, b / (1.0f - s));
}

// No guard on the backdrop, unlike the two modes it is made of.
float vivid_light(float b, float s) {
  if (s <= 0.5f) {
    if (s <= 0.0f) return 0.0f;
    return 1.0f - std::fmin(1.0f, (1.0f - b) / (2.0f * s));
  }
  if (s >= 1.0f) return 1.0f;
  return std::fmin(1.0f, b / (2.0f * (1.0f - s)));
}

// Vivid Light with the Color Burn and Color Dodge guards, thresholded at the
// float 0.499999 (0.49999899), so b = s = 0.5 gives 1.
float hard_mix(float b, float s) {
  float v;
  if (s <= 0.5f) {
    v = s <= 0.0f ? 0.0f : 1.0f - std::fmin(1.0f, (1.0f - b) / (2.0f * s));
    if (b >= 0.9999f) v = 1.0f;
  } else {
    v = s >= 1.0f ? 1.0f : std::fmin(1.0f, b / (2.0f * (1.0f - s)));
    if (b <= 0.0001f) v = 0.0f;
  }
  return v >= 0.499999f ? 1.0f : 0.0f;
}

using ChannelFn = float (*)(float, float);

Rgb per_channel(ChannelFn fn, const Rgb& b, const Rgb& s) {
  return {fn(b[0], s[0]), fn(b[1], s[1]), fn(b[2], s[2])};
}

// sRGB decoding raised to 1/gamma, and back: the space type layers mix in.
float text_encode(float c, float inv_gamma) {
  if (!(c > 0.0f)) c = 0.0f;
  const float linear = c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f;
  return std::pow(linear, inv_gamma);
}

float text_decode(float m, float gamma) {
  const float v = std::pow(m, gamma);
  if (v <= 0.0031308f) return v * 12.92f;
  return 1.055f * std::pow(v, 0.41666666f) - 0.055f;
}

// wB·L(B) + wS·L(S) + wX·L(X) per channel, clipped below at 0, back through
// the gamma and the sRGB curve.
Pixel mix_through_gamma(const Pixel& b, const Pixel& s, const Rgb& x, float wb, float ws,
                        float wx, float gamma, float alpha) {
  const float inv = 1.0f / gamma;
  Pixel out{0.0f, 0.0f, 0.0f, alpha};
  for (int c = 0; c < 3; ++c) {
    const float m =
        wb * text_encode(b[c], inv) + ws * text_encode(s[c], inv) + wx * text_encode(x[c], inv);
    out[c] = text_decode(std::fmax(0.0f, m), gamma);
  }
  return out;
}

Rgb rgb_of(const Pixel& p) { return {p[0], p[1], p[2]}; }

}  // namespace

marblewick_base::ContextSlot<bool>& LAB_MIX() {
  static marblewick_base::ContextSlot<bool> slot{false};
  return slot;
}

marblewick_base::ContextSlot<bool>& HDR() {
  static marblewick_base::ContextSlot<bool> slot{false};
  return slot;
}

Flags current_flags() { return Flags{LAB_MIX().get(), HDR().get()}; }

void set_text_gamma_setting(float gamma) {
  float stored = 1.45f;
  if (std::isfinite(gamma)) stored = gamma < 1.0f ? 1.0f : (gamma > 2.2f ? 2.2f : gamma);
  TEXT_GAMMA_SETTING.store(stored, std::memory_order_relaxed);
}

bool fill_is_special(BlendMode mode) {
  switch (mode) {
    case BlendMode::ColorBurn:
    case BlendMode::LinearBurn:
    case BlendMode::ColorDodge:
    case BlendMode::LinearDodge:
    case BlendMode::VividLight:
    case BlendMode::LinearLight:
    case BlendMode::HardMix:
    case BlendMode::Difference:
      return true;
    default:
      return false;
  }
}

Rgb blend_rgb(BlendMode mode, const Rgb& backdrop, const Rgb& source, Flags flags) {
  switch (mode) {
    case BlendMode::ColorBurn:
      return per_channel(color_burn, backdrop, source);
    case BlendMode::ColorDodge:
      return per_channel(color_dodge, backdrop, source);
    case BlendMode::VividLight:
      return per_channel(vivid_light, backdrop, source);
    case BlendMode::HardMix:
      return per_channel(hard_mix, backdrop, source);
    default:
      break;
  }
  if (!flags.hdr) return blend::blend_rgb_within(mode, backdrop, source, blend::integer_ceiling);
  if (blend::formula_kind(mode) == blend::FormulaKind::WholeColour) {
    return blend::blend_rgb_within(mode, backdrop, source, blend::float_ceiling);
  }
  return {blend::channel(mode, backdrop[0], source[0], blend::float_ceiling),
          blend::channel(mode, backdrop[1], source[1], blend::float_ceiling),
          blend::channel(mode, backdrop[2], source[2], blend::float_ceiling)};
}

Rgb blend_rgb(BlendMode mode, const Rgb& backdrop, const Rgb& source) {
  return blend_rgb(mode, backdrop, source, current_flags());
}

Rgb blend_rgb_fill(BlendMode mode, const Rgb& backdrop, const Rgb& source, float fill,
                   Flags flags) {
  const float f = clamp01(fill);
  if (f >= 1.0f) return blend_rgb(mode, backdrop, source, flags);
  Rgb s = source;
  switch (mode) {
    case BlendMode::ColorBurn:
    case BlendMode::LinearBurn:
      for (float& v : s) v = f * (v - 1.0f) + 1.0f;  // towards white
      break;
    case BlendMode::ColorDodge:
    case BlendMode::LinearDodge:
    case BlendMode::Difference:
      for (float& v : s) v = f * v;  // towards black
      break;
    case BlendMode::VividLight:
    case BlendMode::LinearLight:
      for (float& v : s) v = f * (v - 0.5f) + 0.5f;  // towards mid-grey
      break;
    case BlendMode::HardMix: {
      Rgb out;
      for (int c = 0; c < 3; ++c) {
        const float v = (backdrop[c] - f * (1.0f - source[c])) / (1.0f - f);
        out[c] = clamp01(v);
      }
      return out;
    }
    default:
      break;
  }
  return blend_rgb(mode, backdrop, s, flags);
}

Rgb blend_rgb_fill(BlendMode mode, const Rgb& backdrop, const Rgb& source, float fill) {
  return blend_rgb_fill(mode, backdrop, source, fill, current_flags());
}

Pixel composite(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity,
                Flags flags) {
  const float as = opacity * source[3];
  if (as <= 0.0f) return backdrop;
  const float ab = backdrop[3];
  const float k = (1.0f - as) * ab;
  const float ao = as + k;

  if (mode == BlendMode::Normal) {
    if (flags.lab_mix && ao > 0.0f && ab > 0.0f) {
      namespace convert = marblewick_color::convert;
      const auto ls = convert::srgb_to_lab(rgb_of(source));
      const auto lb = convert::srgb_to_lab(rgb_of(backdrop));
      const float ws = as / ao;
      const float wb = k / ao;
      const auto rgb = convert::lab_to_srgb(
          {ls[0] * ws + lb[0] * wb, ls[1] * ws + lb[1] * wb, ls[2] * ws + lb[2] * wb});
      return Pixel{rgb[0], rgb[1], rgb[2], ao};
    }
    if (ao <= 0.0f) return ZERO;
    const float inv = 1.0f / ao;
    return Pixel{(source[0] * as + backdrop[0] * k) * inv,
                 (source[1] * as + backdrop[1] * k) * inv,
                 (source[2] * as + backdrop[2] * k) * inv, ao};
  }

  const Rgb x = blend_rgb(mode, rgb_of(backdrop), rgb_of(source), flags);
  if (ao <= 0.0f) return ZERO;
  const float both = as * ab;
  const float source_only = as * (1.0f - ab);
  Pixel out{0.0f, 0.0f, 0.0f, ao};
  for (int c = 0; c < 3; ++c) {
    out[c] = (both * x[c] + source_only * source[c] + k * backdrop[c]) / ao;
  }
  return out;
}

Pixel composite(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity) {
  return composite(mode, backdrop, source, opacity, current_flags());
}

Pixel composite_normal_rgb(const Pixel& backdrop, const Pixel& source) {
  const float as = source[3];
  if (as <= 0.0f) return backdrop;
  const float k = (1.0f - as) * backdrop[3];
  const float ao = as + k;
  if (ao <= 0.0f) return ZERO;
  const float inv = 1.0f / ao;
  return Pixel{(source[0] * as + backdrop[0] * k) * inv, (source[1] * as + backdrop[1] * k) * inv,
               (source[2] * as + backdrop[2] * k) * inv, ao};
}

Pixel composite_gamma(BlendMode mode, const Pixel& backdrop, const Pixel& source,
                      float opacity, float gamma, Flags flags) {
  if (gamma == 1.0f) return composite(mode, backdrop, source, opacity, flags);
  const float as = opacity * source[3];
  if (as <= 0.0f) return backdrop;
  const float ab = backdrop[3];
  const float k = (1.0f - as) * ab;
  const float ao = as + k;
  if (ao <= 0.0f) return ZERO;
  const Rgb x = blend_rgb(mode, rgb_of(backdrop), rgb_of(source), flags);
  const float wb = k / ao;
  const float ws = (1.0f - ab) * as / ao;
  const float wx = ab * as / ao;
  return mix_through_gamma(backdrop, source, x, wb, ws, wx, gamma, ao);
}

Pixel composite_gamma(BlendMode mode, const Pixel& backdrop, const Pixel& source,
                      float opacity, float gamma) {
  return composite_gamma(mode, backdrop, source, opacity, gamma, current_flags());
}

Pixel composite_fill(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity,
                     float fill, float gamma, Flags flags) {
  if (fill >= 1.0f || !fill_is_special(mode)) {
    return composite_gamma(mode, backdrop, source, opacity * clamp01(fill), gamma, flags);
  }
  const float as = opacity * source[3];
  if (as <= 0.0f) return backdrop;
  const float ab = backdrop[3];
  const float f = clamp01(fill);
  const float e = (1.0f - ab) * f * as;
  const float ao = ab + e;
  if (ao <= 0.0f) return ZERO;
  const Rgb x = blend_rgb_fill(mode, rgb_of(backdrop), rgb_of(source), fill, flags);
  const float wx = ab * as / ao;
  const float wb = (1.0f - as) * ab / ao;
  const float ws = e / ao;
  if (gamma == 1.0f) {
    Pixel out{0.0f, 0.0f, 0.0f, ao};
    for (int c = 0; c < 3; ++c) out[c] = wx * x[c] + wb * backdrop[c] + ws * source[c];
    return out;
  }
  return mix_through_gamma(backdrop, source, x, wb, ws, wx, gamma, ao);
}

Pixel composite_fill(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity,
                     float fill, float gamma) {
  return composite_fill(mode, backdrop, source, opacity, fill, gamma, current_flags());
}

}  // namespace marblewick_compose::psblend
