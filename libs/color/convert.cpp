// The Lab and sRGB formulas, the CMYK conversions and the Color methods
// built on them. All arithmetic is single precision, with f-suffixed
// constants: widening a step to double would move results by an ulp.

#include "libs/color/convert.hpp"

#include <cmath>
#include <cstdint>
#include <memory>

#include "libs/base/num_cast.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/transform/cache.hpp"
#include "libs/color/color.hpp"
#include "libs/color/transform_options.hpp"

namespace marblewick_color::convert {

namespace {

using marblewick_cms::Builtin;
using marblewick_cms::transform::Transform;

// Written out so that a NaN passes through (std::clamp's NaN is unspecified).
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Built with the same options as document spaces; none when linking fails,
// and then none for the rest of the process.
std::shared_ptr<const Transform> build_builtin(Builtin source, Builtin destination) {
  auto built = marblewick_cms::transform::cached(Builtin::profile(source),
                                                 Builtin::profile(destination), kConversionOptions);
  return built ? std::move(*built) : nullptr;
}

// Function-local statics: built once on first use, read without a lock after.
const Transform* cmyk_to_srgb_transform() {
  static const std::shared_ptr<const Transform> transform =
      build_builtin(Builtin::CoatedCmyk, Builtin::Srgb);
  return transform.get();
}

const Transform* srgb_to_cmyk_transform() {
  static const std::shared_ptr<const Transform> transform =
      build_builtin(Builtin::Srgb, Builtin::CoatedCmyk);
  return transform.get();
}

// The thread's active space, borrowed for one colour.
const CmykSpace* active_space() { return detail::active_cmyk_slot().get().get(); }

// Lab's inverse companding: t^3 above 6/29, else the linear toe
// (t - 4/29) * 108/841.
float lab_g(float t) { return t > 0.20689656f ? t * t * t : (t - 0.13793103f) * 0.12841856f; }

// Lab's companding: cube root above (6/29)^3, else t * 841/108 + 4/29.
float lab_f(float t) { return t > 0.008856453f ? std::cbrt(t) : t / 0.12841856f + 0.13793103f; }

float srgb_encode(float v) {
  return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float srgb_decode(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

std::array<float, 3> lab_to_srgb(std::array<float, 3> lab) {
  const auto [l, a, b] = lab;
  const float fy = (l + 16.0f) / 116.0f;
  const float fx = fy + a / 500.0f;
  const float fz = fy - b / 200.0f;
  // D50 white.
  const float x = lab_g(fx) * 0.96422f;
  const float y = lab_g(fy);
  const float z = lab_g(fz) * 0.82521f;
  // Linear sRGB from D50 XYZ (Bradford-adapted).
  const float r = 3.133856f * x - 1.616867f * y - 0.490615f * z;
  const float g = -0.978768f * x + 1.916142f * y + 0.033454f * z;
  const float bl = 0.071945f * x - 0.228991f * y + 1.405243f * z;
  return {srgb_encode(clamp01(r)), srgb_encode(clamp01(g)), srgb_encode(clamp01(bl))};
}

std::array<float, 3> srgb_to_lab(std::array<float, 3> rgb) {
  const float r = srgb_decode(rgb[0]);
  const float g = srgb_decode(rgb[1]);
  const float b = srgb_decode(rgb[2]);
  const float x = (0.436074f * r + 0.385064f * g + 0.143080f * b) / 0.96422f;
  const float y = 0.222504f * r + 0.716878f * g + 0.060618f * b;
  const float z = (0.013932f * r + 0.097104f * g + 0.714173f * b) / 0.82521f;
  const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

std::array<float, 3> cmyk_to_rgb(std::array<float, 4> cmyk) {
  std::array<float, 3> rgb;
  if (const CmykSpace* space = active_space()) {
    space->to_srgb->eval_fast(cmyk, rgb);
  } else if (const Transform* builtin = cmyk_to_srgb_transform()) {
    builtin->eval_fast(cmyk, rgb);
  } else {
    rgb = ink::cmyk_to_rgb(cmyk);
  }
  return rgb;
}

std::array<float, 4> rgb_to_cmyk(std::array<float, 3> rgb) {
  const std::array<float, 3> clamped{clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2])};
  std::array<float, 4> cmyk;
  if (const CmykSpace* space = active_space()) {
    space->from_srgb->eval_fast(clamped, cmyk);
  } else if (const Transform* builtin = srgb_to_cmyk_transform()) {
    builtin->eval_fast(clamped, cmyk);
  } else {
    cmyk = ink::rgb_to_cmyk(rgb);
  }
  return cmyk;
}

namespace ink {

std::array<float, 3> cmyk_to_rgb(std::array<float, 4> cmyk) {
  const auto [c, m, y, k] = cmyk;
  return {(1.0f - c) * (1.0f - k), (1.0f - m) * (1.0f - k), (1.0f - y) * (1.0f - k)};
}

std::array<float, 4> rgb_to_cmyk(std::array<float, 3> rgb) {
  const auto [r, g, b] = rgb;
  // fmax returns the other operand when one is NaN.
  const float k = 1.0f - std::fmax(std::fmax(r, g), b);
  // Not 1: near-black greys would otherwise divide by almost nothing.
  if (k >= 0.999999f) return {0.0f, 0.0f, 0.0f, 1.0f};
  const float w = 1.0f - k;
  return {(1.0f - r - k) / w, (1.0f - g - k) / w, (1.0f - b - k) / w, k};
}

}  // namespace ink

}  // namespace marblewick_color::convert

namespace marblewick_color {

namespace {

bool rgb_like(ColorMode mode) {
  return mode == ColorMode::Indexed || mode == ColorMode::Rgb || mode == ColorMode::Multichannel;
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// clamp 0..1, * 255, + 0.5, clamp 0..255, truncate; NaN gives 0.
std::uint8_t to_byte(float v) {
  return marblewick_base::saturating_cast<std::uint8_t>(
      clamp(clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

std::array<float, 3> Color::to_rgb() const {
  switch (mode) {
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      return {c[0], c[1], c[2]};
    case ColorMode::Cmyk:
      return convert::cmyk_to_rgb(c);
    case ColorMode::Lab:
      return convert::lab_to_srgb({c[0] * 100.0f, c[1] * 255.0f - 128.0f, c[2] * 255.0f - 128.0f});
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return {c[0], c[0], c[0]};
  }
  MW_PANIC("ColorMode value out of range: only the eight named modes exist");
}

Color Color::in_mode(ColorMode target) const {
  if (mode == target || (rgb_like(mode) && rgb_like(target))) return *this;
  const auto [r, g, b] = to_rgb();
  Color out{target, {}, alpha};
  switch (target) {
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      out.mode = ColorMode::Rgb;
      out.c = {r, g, b, 0.0f};
      break;
    case ColorMode::Cmyk:
      out.c = convert::rgb_to_cmyk({r, g, b});
      break;
    case ColorMode::Lab: {
      const auto [l, a, bb] = convert::srgb_to_lab({r, g, b});
      out.c = {l / 100.0f, (a + 128.0f) / 255.0f, (bb + 128.0f) / 255.0f, 0.0f};
      break;
    }
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      out.c = {0.299f * r + 0.587f * g + 0.114f * b, 0.0f, 0.0f, 0.0f};
      break;
    default:
      MW_PANIC("ColorMode value out of range: only the eight named modes exist");
  }
  return out;
}

std::array<std::uint8_t, 4> Color::to_rgba8() const {
  const auto [r, g, b] = to_rgb();
  return {to_byte(r), to_byte(g), to_byte(b), to_byte(alpha)};
}

}  // namespace marblewick_color
