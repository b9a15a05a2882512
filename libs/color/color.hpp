#pragma once
// Colour values and pixel formats: the document colour modes, the sample
// types of stored pixels, a surface's pixel format, the colour value that
// tools, fills and parameters hold, and the decoding of one stored sample.

#include "libs/base/json/fields.hpp"
#include "libs/base/panic.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace marblewick_color {

// The index is the mode's code in memory; tables indexed by mode follow
// this order.
enum class ColorMode : std::uint8_t {
  Bitmap,
  Grayscale,
  Indexed,
  Rgb,
  Cmyk,
  Lab,
  Multichannel,
  Duotone,
};

constexpr std::array<std::string_view, 8> json_names(ColorMode) {
  return {"Bitmap", "Grayscale", "Indexed", "Rgb", "Cmyk", "Lab", "Multichannel", "Duotone"};
}

// Colour channels of a mode: 1 (Bitmap, Grayscale, Duotone), 3 (Indexed,
// Rgb, Lab, Multichannel) or 4 (Cmyk).
constexpr std::size_t channels(ColorMode mode) {
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return 1;
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Lab:
    case ColorMode::Multichannel:
      return 3;
    case ColorMode::Cmyk:
      return 4;
  }
  MW_PANIC("ColorMode value out of range: only the eight named modes exist");
}

// U8 and U16 hold 0..1 scaled by 255 and 65535; F32 holds any float.
enum class SampleType : std::uint8_t { U8, U16, F32 };

constexpr std::array<std::string_view, 3> json_names(SampleType) { return {"U8", "U16", "F32"}; }

// Bytes per sample: 1, 2 or 4.
constexpr std::size_t bytes(SampleType sample) {
  switch (sample) {
    case SampleType::U8: return 1;
    case SampleType::U16: return 2;
    case SampleType::F32: return 4;
  }
  MW_PANIC("SampleType value out of range: only U8, U16 and F32 exist");
}

// How a surface's pixels are stored: the colour channels of `mode`, then an
// alpha sample when `alpha` is set, each of type `sample`.
struct PixelFormat {
  ColorMode mode = ColorMode::Bitmap;
  SampleType sample = SampleType::U8;
  bool alpha = false;

  // Samples per pixel, 1 to 5.
  constexpr std::size_t samples() const { return channels(mode) + (alpha ? 1 : 0); }
  // Bytes per pixel, 1 to 20.
  constexpr std::size_t pixel_bytes() const { return samples() * bytes(sample); }

  friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;

  // JSON {"mode":"Rgb","sample":"U8","alpha":true}, all three keys
  // required; also read from the array form [mode, sample, alpha].

  static constexpr std::string_view json_name = "PixelFormat";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("mode", &PixelFormat::mode),
        json::required("sample", &PixelFormat::sample),
        json::required("alpha", &PixelFormat::alpha),
    };
  }
};

// A colour in one of the document modes. `c` by mode:
//   Bitmap, Grayscale, Duotone: c[0] grey, 0 black to 1 white;
//   Indexed, Rgb, Multichannel: c[0..2] gamma-encoded red, green, blue;
//   Cmyk: c[0..3] cyan, magenta, yellow, black ink, 0 none to 1 full;
//   Lab: c[0] = L / 100, c[1] = (a + 128) / 255, c[2] = (b + 128) / 255.
// Unused channels are ignored by readers. `alpha` is straight opacity, 0
// transparent to 1 opaque. Nothing here validates or clamps the numbers: the
// conversions decide what out-of-range values do.
struct Color {
  ColorMode mode = ColorMode::Bitmap;
  std::array<float, 4> c{};
  float alpha = 0.0f;

  // Field by field, floats by value (a NaN never compares equal).
  friend constexpr bool operator==(const Color&, const Color&) = default;

  // Conversions (defined in convert.cpp; CMYK through the thread's active
  // CMYK space, see convert.hpp). Gamma-encoded sRGB red, green, blue;
  // alpha plays no part. Rgb-like modes come back unclamped.
  std::array<float, 3> to_rgb() const;
  // This colour re-expressed in `target` through sRGB, alpha unchanged. A
  // colour already in `target`, or whose mode and `target` are both among
  // Indexed, Rgb and Multichannel, comes back unchanged, its mode included;
  // the other Rgb-like targets give mode Rgb.
  Color in_mode(ColorMode target) const;
  // Red, green, blue, alpha bytes: each clamped to 0..1, scaled by 255 and
  // rounded half up; NaN gives 0.
  std::array<std::uint8_t, 4> to_rgba8() const;

  // JSON {"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}, all three keys
  // required and `c` exactly four numbers; also read from the array form
  // [mode, c, alpha].

  static constexpr std::string_view json_name = "Color";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("mode", &Color::mode),
        json::required("c", &Color::c),
        json::required("alpha", &Color::alpha),
    };
  }
};

// Sample number `index` of packed samples of one type, as a float: U8 byte
// / 255, U16 native-order (little-endian) value / 65535, both divided in
// single precision; F32 returned unchanged (negatives, values above 1,
// infinities and NaN pass through). A sample not wholly inside `data` is a
// broken contract (MW_PANIC): callers size slices from pixel_bytes().
// Inline: every pixel reader calls it once per sample.
inline float read_sample(std::span<const std::uint8_t> data, SampleType sample,
                         std::size_t index) {
  static_assert(std::endian::native == std::endian::little,
                "stored samples are little-endian and never byte-swapped");
  // index < size / width, so the byte offsets below cannot overflow.
  if (index >= data.size() / bytes(sample)) MW_PANIC("read_sample: sample index out of range");
  switch (sample) {
    case SampleType::U8:
      return static_cast<float>(data[index]) / 255.0f;
    case SampleType::U16: {
      std::uint16_t v;
      std::memcpy(&v, data.data() + 2 * index, sizeof v);
      return static_cast<float>(v) / 65535.0f;
    }
    case SampleType::F32: {
      float v;
      std::memcpy(&v, data.data() + 4 * index, sizeof v);
      return v;
    }
  }
  MW_PANIC("SampleType value out of range: only U8, U16 and F32 exist");
}

}  // namespace marblewick_color
