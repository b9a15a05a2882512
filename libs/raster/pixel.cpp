// The allocating per-pixel forms and the run forms of the RGBA conversions.
// A run switches once on (mode, alpha) and then loops a kernel specialised
// for that layout; each kernel computes exactly what the per-pixel form does.

#include "libs/raster/pixel.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "libs/base/panic.hpp"
#include "libs/color/color.hpp"
#include "libs/color/convert.hpp"

namespace marblewick_raster {

namespace {

namespace convert = marblewick_color::convert;

// Modes that convert alike.
enum class Kind { Grey, Rgb, Cmyk, Lab };

constexpr Kind kind_of(ColorMode mode) {
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return Kind::Grey;
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      return Kind::Rgb;
    case ColorMode::Cmyk:
      return Kind::Cmyk;
    case ColorMode::Lab:
      return Kind::Lab;
  }
  MW_PANIC("ColorMode value out of range: only the eight named modes exist");
}

template <Kind K>
constexpr std::size_t kChannels = K == Kind::Grey ? 1 : (K == Kind::Cmyk ? 4 : 3);

template <Kind K, bool Alpha>
void to_rgba_run(std::size_t count, const float* samples, float* rgba) {
  constexpr std::size_t n = kChannels<K>;
  constexpr std::size_t stride = n + (Alpha ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i, samples += stride, rgba += 4) {
    const float* s = samples;
    float* o = rgba;
    if constexpr (K == Kind::Grey) {
      o[0] = o[1] = o[2] = s[0];
    } else if constexpr (K == Kind::Rgb) {
      o[0] = s[0];
      o[1] = s[1];
      o[2] = s[2];
    } else if constexpr (K == Kind::Cmyk) {
      const auto rgb = convert::cmyk_to_rgb({s[0], s[1], s[2], s[3]});
      o[0] = rgb[0];
      o[1] = rgb[1];
      o[2] = rgb[2];
    } else {
      const auto rgb =
          convert::lab_to_srgb({s[0] * 100.0f, s[1] * 255.0f - 128.0f, s[2] * 255.0f - 128.0f});
      o[0] = rgb[0];
      o[1] = rgb[1];
      o[2] = rgb[2];
    }
    o[3] = Alpha ? s[n] : 1.0f;
  }
}

template <Kind K, bool Alpha>
void from_rgba_run(std::size_t count, const float* rgba, float* samples) {
  constexpr std::size_t n = kChannels<K>;
  constexpr std::size_t stride = n + (Alpha ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i, rgba += 4, samples += stride) {
    const float* p = rgba;
    float* o = samples;
    if constexpr (K == Kind::Grey) {
      o[0] = luma(p[0], p[1], p[2]);
    } else if constexpr (K == Kind::Rgb) {
      o[0] = p[0];
      o[1] = p[1];
      o[2] = p[2];
    } else if constexpr (K == Kind::Cmyk) {
      const auto cmyk = convert::rgb_to_cmyk({p[0], p[1], p[2]});
      o[0] = cmyk[0];
      o[1] = cmyk[1];
      o[2] = cmyk[2];
      o[3] = cmyk[3];
    } else {
      const auto lab = convert::srgb_to_lab({p[0], p[1], p[2]});
      o[0] = lab[0] / 100.0f;
      o[1] = (lab[1] + 128.0f) / 255.0f;
      o[2] = (lab[2] + 128.0f) / 255.0f;
    }
    if constexpr (Alpha) o[n] = p[3];
  }
}

using RunFn = void (*)(std::size_t, const float*, float*);

template <Kind K, bool ToRgba>
RunFn kernel(bool alpha) {
  if constexpr (ToRgba) {
    return alpha ? &to_rgba_run<K, true> : &to_rgba_run<K, false>;
  } else {
    return alpha ? &from_rgba_run<K, true> : &from_rgba_run<K, false>;
  }
}

// The kernel for a layout, chosen once per run.
template <bool ToRgba>
RunFn run_for(const PixelFormat& format) {
  switch (kind_of(format.mode)) {
    case Kind::Grey: return kernel<Kind::Grey, ToRgba>(format.alpha);
    case Kind::Rgb: return kernel<Kind::Rgb, ToRgba>(format.alpha);
    case Kind::Cmyk: return kernel<Kind::Cmyk, ToRgba>(format.alpha);
    case Kind::Lab: return kernel<Kind::Lab, ToRgba>(format.alpha);
  }
  MW_PANIC("ColorMode value out of range: only the eight named modes exist");
}

}  // namespace

std::vector<float> from_rgba(const PixelFormat& format, std::array<float, 4> rgba) {
  std::vector<float> out(format.samples());
  from_rgba_into(format, rgba, out);
  return out;
}

std::vector<float> convert_pixel(const PixelFormat& from, const PixelFormat& to,
                                 std::span<const float> samples) {
  if (from.mode != to.mode) return from_rgba(to, to_rgba(from, samples));
  const std::size_t n = marblewick_color::channels(from.mode);
  const bool copy_alpha = to.alpha && from.alpha;
  if (samples.size() < n + (copy_alpha ? 1 : 0)) {
    MW_PANIC("convert_pixel: samples slice shorter than the source pixel");
  }
  std::vector<float> out(to.samples());
  for (std::size_t i = 0; i < n; ++i) out[i] = samples[i];
  if (to.alpha) out[n] = from.alpha ? samples[n] : 1.0f;
  return out;
}

void to_rgba_pixels(const PixelFormat& format, std::size_t count, std::span<const float> samples,
                    std::span<float> rgba) {
  if (samples.size() / format.samples() < count) {
    MW_PANIC("to_rgba_pixels: samples slice shorter than the pixels to convert");
  }
  if (rgba.size() / 4 < count) MW_PANIC("to_rgba_pixels: RGBA slice shorter than the pixels");
  if (count != 0) run_for<true>(format)(count, samples.data(), rgba.data());
}

void from_rgba_pixels(const PixelFormat& format, std::size_t count, std::span<const float> rgba,
                      std::span<float> samples) {
  if (rgba.size() / 4 < count) {
    MW_PANIC("from_rgba_pixels: RGBA slice shorter than the pixels to convert");
  }
  if (samples.size() / format.samples() < count) {
    MW_PANIC("from_rgba_pixels: samples slice shorter than the pixels");
  }
  if (count != 0) run_for<false>(format)(count, rgba.data(), samples.data());
}

namespace pixel_detail {

// The vector forms clamp with maxps/minps: max(NaN, 0) is 0, as in
// clamp_unit_nan_zero, and multiply and add stay separate operations, so
// every byte equals encode_u8 / encode_u16 of its value.
void encode_run_u8(const float* values, std::size_t count, std::uint8_t* out) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  for (; i + 16 <= count; i += 16) {
    __m128i q[4];
    for (int k = 0; k < 4; ++k) {
      __m128 x = _mm_loadu_ps(values + i + 4 * k);
      x = _mm_min_ps(_mm_max_ps(x, zero), one);
      q[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, scale), half));
    }
    const __m128i low = _mm_packs_epi32(q[0], q[1]);  // 0 ... 255 fit exactly
    const __m128i high = _mm_packs_epi32(q[2], q[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) out[i] = encode_u8(values[i]);
}

void encode_run_u16(const float* values, std::size_t count, std::uint8_t* out) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(65535.0f), half = _mm_set1_ps(0.5f);
  // 0 ... 65535 shifted into the signed 16-bit range for the signed pack,
  // then shifted back by flipping the top bit.
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  for (; i + 8 <= count; i += 8) {
    __m128i q[2];
    for (int k = 0; k < 2; ++k) {
      __m128 x = _mm_loadu_ps(values + i + 4 * k);
      x = _mm_min_ps(_mm_max_ps(x, zero), one);
      q[k] = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, scale), half)), bias);
    }
    const __m128i packed = _mm_xor_si128(_mm_packs_epi32(q[0], q[1]), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
  }
#endif
  for (; i < count; ++i) {
    const std::uint16_t v = encode_u16(values[i]);
    std::memcpy(out + 2 * i, &v, sizeof v);
  }
}

}  // namespace pixel_detail

}  // namespace marblewick_raster
