#pragma once
// Pixel encoding and format conversion: how a pixel's samples sit in stored
// bytes, how a float sample is encoded into them, and how one pixel converts
// between pixel formats through straight RGBA floats.
//
// Channel layout: the mode's colour channels, then alpha when the format has
// it (see marblewick_color::channels):
//   Bitmap, Grayscale, Duotone  grey
//   Indexed, Rgb, Multichannel  red, green, blue (Multichannel taken as RGB)
//   Cmyk                        cyan, magenta, yellow, black ink (0 none, 1 full)
//   Lab                         L / 100, (a + 128) / 255, (b + 128) / 255
// Samples are pixel-interleaved and stored in native (little-endian) order:
// U8 as byte / 255, U16 as value / 65535, F32 as the float itself. Nothing in
// the pixel paths swaps bytes.
//
// Every function here runs inside pixel loops: none allocates except
// from_rgba and convert_pixel (one small vector each), none takes a lock, and
// the only state read is the calling thread's active CMYK space (Cmyk pixels,
// see libs/color/cmyk_space.hpp). A slice shorter than a function needs is a
// caller's broken contract and panics rather than reading or writing past it.
//
// The per-pixel forms switch on the format once per pixel; loops over many
// pixels of one format use the run forms (encode_samples, decode_samples,
// to_rgba_pixels, from_rgba_pixels), which switch once per run.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/color/color.hpp"
#include "libs/color/convert.hpp"

namespace marblewick_raster {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;

// ---- One sample --------------------------------------------------------------

// Single precision throughout, built with -ffp-contract=off: a fused
// multiply-add would move k / 255 * 65535 + 0.5 off 257 * k.
namespace pixel_detail {

// 0..1, written out so that a NaN passes through to the saturating cast
// (which gives 0); std::clamp leaves NaN unspecified.
constexpr float clamp_unit(float v) noexcept { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// As clamp_unit, but NaN gives 0.
constexpr float clamp_unit_nan_zero(float v) noexcept {
  return v >= 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// encode_u8 / encode_u16 over a run of values, four at a time where the
// processor allows; the same bytes as the per-sample forms.
void encode_run_u8(const float* values, std::size_t count, std::uint8_t* out) noexcept;
void encode_run_u16(const float* values, std::size_t count, std::uint8_t* out) noexcept;

}  // namespace pixel_detail

// Nearest byte of v scaled by 255, halves rounded up: clamp to 0..1, * 255,
// + 0.5, truncate. 0.5 -> 128, 0.5 / 255 -> 1; NaN and -inf -> 0, +inf -> 255.
constexpr std::uint8_t encode_u8(float v) noexcept {
  // After the clamp the scaled value lies in 0.5 ... 255.5, so a plain
  // truncating conversion is exact and branch-free (it vectorises).
  return static_cast<std::uint8_t>(
      static_cast<std::int32_t>(pixel_detail::clamp_unit_nan_zero(v) * 255.0f + 0.5f));
}

// As encode_u8 with 65535: 0.5 -> 32768, a U8 value k read back -> 257 * k.
constexpr std::uint16_t encode_u16(float v) noexcept {
  return static_cast<std::uint16_t>(
      static_cast<std::int32_t>(pixel_detail::clamp_unit_nan_zero(v) * 65535.0f + 0.5f));
}

// Encodes values[i] into sample i of `out`, packed samples of one type, for
// every value (F32 stores the float unchanged, unclamped). `out` must hold
// values.size() samples; bytes after them are left as they were.
inline void encode_samples(SampleType sample, std::span<const float> values,
                           std::span<std::uint8_t> out) {
  static_assert(std::endian::native == std::endian::little,
                "stored samples are little-endian and never byte-swapped");
  const std::size_t count = values.size();
  if (out.size() / marblewick_color::bytes(sample) < count) {
    MW_PANIC("encode_samples: output slice shorter than the samples to write");
  }
  std::uint8_t* dst = out.data();
  switch (sample) {
    case SampleType::U8:
      pixel_detail::encode_run_u8(values.data(), count, dst);
      return;
    case SampleType::U16:
      pixel_detail::encode_run_u16(values.data(), count, dst);
      return;
    case SampleType::F32:
      if (count != 0) std::memcpy(dst, values.data(), count * sizeof(float));
      return;
  }
  MW_PANIC("SampleType value out of range: only U8, U16 and F32 exist");
}

// Decodes out.size() packed samples of one type, exactly as
// marblewick_color::read_sample decodes each. `in` must hold them.
inline void decode_samples(SampleType sample, std::span<const std::uint8_t> in,
                           std::span<float> out) {
  const std::size_t count = out.size();
  if (in.size() / marblewick_color::bytes(sample) < count) {
    MW_PANIC("decode_samples: input slice shorter than the samples to read");
  }
  const std::uint8_t* src = in.data();
  switch (sample) {
    case SampleType::U8:
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(src[i]) / 255.0f;
      return;
    case SampleType::U16:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t v;
        std::memcpy(&v, src + 2 * i, sizeof v);
        out[i] = static_cast<float>(v) / 65535.0f;
      }
      return;
    case SampleType::F32:
      if (count != 0) std::memcpy(out.data(), src, count * sizeof(float));
      return;
  }
  MW_PANIC("SampleType value out of range: only U8, U16 and F32 exist");
}

// ---- One pixel ---------------------------------------------------------------

// Encodes values[i] into sample i of `out` for every i below the smaller of
// values.size() and format.samples(); later samples of `out` are left as they
// were (a short `values` leaves a zeroed buffer's remaining samples at zero).
// `out` must hold the samples written.
inline void encode_pixel(const PixelFormat& format, std::span<const float> values,
                         std::span<std::uint8_t> out) {
  const std::size_t samples = format.samples();
  encode_samples(format.sample, values.size() < samples ? values : values.first(samples), out);
}

// The pixel's straight RGBA. `samples` is one pixel's float samples in the
// format's layout and must hold its colour channels and, when the format has
// alpha, the alpha (else alpha is 1). Greys are replicated; Rgb, Indexed and
// Multichannel pass through; Cmyk and Lab become gamma-encoded sRGB (Cmyk
// through the active CMYK space, unclamped inks). Nothing is clamped.
inline std::array<float, 4> to_rgba(const PixelFormat& format, std::span<const float> samples) {
  const float* s = samples.data();
  // One switch per pixel: each mode checks the slice against its own
  // channel count and takes alpha from just after its colour channels.
  const auto alpha_after = [&](std::size_t n) {
    if (samples.size() < n + (format.alpha ? 1 : 0)) [[unlikely]] {
      MW_PANIC("to_rgba: samples slice shorter than the format's pixel");
    }
    return format.alpha ? s[n] : 1.0f;
  };
  switch (format.mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone: {
      const float a = alpha_after(1);
      return {s[0], s[0], s[0], a};
    }
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel: {
      const float a = alpha_after(3);
      return {s[0], s[1], s[2], a};
    }
    case ColorMode::Cmyk: {
      const float a = alpha_after(4);
      const auto [r, g, b] = marblewick_color::convert::cmyk_to_rgb({s[0], s[1], s[2], s[3]});
      return {r, g, b, a};
    }
    case ColorMode::Lab: {
      const float a = alpha_after(3);
      const auto [r, g, b] = marblewick_color::convert::lab_to_srgb(
          {s[0] * 100.0f, s[1] * 255.0f - 128.0f, s[2] * 255.0f - 128.0f});
      return {r, g, b, a};
    }
  }
  MW_PANIC("ColorMode value out of range: only the eight named modes exist");
}

// Rec. 601 luma in single precision, summed in this order: white gives
// exactly 1, pure red 0.299.
constexpr float luma(float r, float g, float b) noexcept {
  return (0.299f * r + 0.587f * g) + 0.114f * b;
}

// Writes the pixel of straight RGBA `rgba` in the format's layout into the
// front of `out`: the colour channels, then alpha (unchanged) when the format
// has it. Returns how many samples it wrote; `out` must hold them and is not
// touched beyond. Greys take the luma; Cmyk goes through the active CMYK
// space; Lab is stored as L / 100, (a + 128) / 255, (b + 128) / 255.
inline std::size_t from_rgba_into(const PixelFormat& format, std::array<float, 4> rgba,
                                  std::span<float> out) {
  float* o = out.data();
  const auto [r, g, b, a] = rgba;
  // One switch per pixel; each mode checks the room for its own samples
  // before writing any.
  const auto need = [&](std::size_t n) {
    if (out.size() < n + (format.alpha ? 1 : 0)) [[unlikely]] {
      MW_PANIC("from_rgba_into: output slice shorter than the format's pixel");
    }
    return n;
  };
  std::size_t n = 0;
  switch (format.mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      n = need(1);
      o[0] = luma(r, g, b);
      break;
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      n = need(3);
      o[0] = r;
      o[1] = g;
      o[2] = b;
      break;
    case ColorMode::Cmyk: {
      n = need(4);
      const std::array<float, 4> cmyk = marblewick_color::convert::rgb_to_cmyk({r, g, b});
      o[0] = cmyk[0];
      o[1] = cmyk[1];
      o[2] = cmyk[2];
      o[3] = cmyk[3];
      break;
    }
    case ColorMode::Lab: {
      n = need(3);
      const auto [l, la, lb] = marblewick_color::convert::srgb_to_lab({r, g, b});
      o[0] = l / 100.0f;
      o[1] = (la + 128.0f) / 255.0f;
      o[2] = (lb + 128.0f) / 255.0f;
      break;
    }
    default:
      MW_PANIC("ColorMode value out of range: only the eight named modes exist");
  }
  if (!format.alpha) return n;
  o[n] = a;
  return n + 1;
}

// As from_rgba_into, in a new vector of format.samples() floats.
std::vector<float> from_rgba(const PixelFormat& format, std::array<float, 4> rgba);

// One pixel's samples re-expressed from format `from` in format `to`. Same
// mode: the colour channels copied unchanged, then, when `to` has alpha,
// `from`'s alpha or 1 (sample types play no part). Otherwise through
// to_rgba and from_rgba. `samples` must hold what is read.
std::vector<float> convert_pixel(const PixelFormat& from, const PixelFormat& to,
                                 std::span<const float> samples);

// ---- Runs of pixels of one format ----------------------------------------------

// to_rgba of `count` consecutive pixels: `samples` holds count pixels in the
// format's layout (count * format.samples() floats), `rgba` receives count * 4
// floats. Results equal to_rgba's pixel by pixel.
void to_rgba_pixels(const PixelFormat& format, std::size_t count, std::span<const float> samples,
                    std::span<float> rgba);

// from_rgba_into of `count` consecutive RGBA pixels (count * 4 floats) into
// `samples` (count * format.samples() floats, nothing written beyond).
void from_rgba_pixels(const PixelFormat& format, std::size_t count, std::span<const float> rgba,
                      std::span<float> samples);

}  // namespace marblewick_raster
