#include "libs/raster/pixel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "libs/base/json/entry.hpp"
#include "libs/base/panic.hpp"
#include "libs/cms/transform.hpp"
#include "libs/color/cmyk_space.hpp"
#include "libs/color/color.hpp"
#include "libs/color/convert.hpp"
#include "libs/testing/color/cmyk_profiles.hpp"

namespace marblewick_raster {
namespace {

namespace convert = marblewick_color::convert;
using marblewick_base::Panic;
using Bytes = std::vector<std::uint8_t>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr std::array<ColorMode, 8> kModes{
    ColorMode::Bitmap, ColorMode::Grayscale, ColorMode::Indexed,      ColorMode::Rgb,
    ColorMode::Cmyk,   ColorMode::Lab,       ColorMode::Multichannel, ColorMode::Duotone};
constexpr std::array<SampleType, 3> kSampleTypes{SampleType::U8, SampleType::U16, SampleType::F32};

// Every pixel format: 8 modes x 3 sample types x alpha.
std::vector<PixelFormat> all_formats() {
  std::vector<PixelFormat> out;
  for (const ColorMode mode : kModes) {
    for (const SampleType sample : kSampleTypes) {
      for (const bool alpha : {false, true}) out.push_back({mode, sample, alpha});
    }
  }
  return out;
}

std::string name(const PixelFormat& f) {
  return marblewick_base::json::to_text(f, marblewick_base::json::Layout::Compact);
}

Bytes encoded(SampleType sample, float v) {
  Bytes out(marblewick_color::bytes(sample));
  encode_samples(sample, std::span(&v, 1), out);
  return out;
}

Bytes f32_bytes(float v) {
  Bytes out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

// Equal bit for bit, so that NaN compares equal to itself.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// ---- Channel layout ----------------------------------------------------------

TEST(RasterPixelLayout, ChannelsSamplesAndBytesOfEveryFormat) {
  // Colour channels per mode, in the enumeration's order.
  constexpr std::array<std::size_t, 8> kChannels{1, 1, 3, 3, 4, 3, 3, 1};
  constexpr std::array<std::size_t, 3> kSampleBytes{1, 2, 4};
  for (const PixelFormat& f : all_formats()) {
    const std::size_t n = kChannels[static_cast<std::size_t>(f.mode)];
    const std::size_t samples = n + (f.alpha ? 1 : 0);
    const std::size_t pixel_bytes = samples * kSampleBytes[static_cast<std::size_t>(f.sample)];
    SCOPED_TRACE(name(f));
    EXPECT_EQ(f.samples(), samples);
    EXPECT_EQ(f.pixel_bytes(), pixel_bytes);

    // A full pixel of values writes exactly pixel_bytes bytes, sample i at
    // offset i * sample size, colour channels first and alpha last.
    const std::array<float, 5> values{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    Bytes out(pixel_bytes + 4, 0xAB);
    encode_pixel(f, values, out);
    for (std::size_t i = 0; i < samples; ++i) {
      EXPECT_EQ(marblewick_color::read_sample(out, f.sample, i),
                marblewick_color::read_sample(encoded(f.sample, values[i]), f.sample, 0))
          << "sample " << i;
    }
    for (std::size_t b = pixel_bytes; b < out.size(); ++b) EXPECT_EQ(out[b], 0xAB) << b;

    // The RGBA conversion produces and consumes the same layout.
    std::array<float, 6> back{};
    back.fill(-7.0f);
    EXPECT_EQ(from_rgba_into(f, {0.2f, 0.4f, 0.6f, 0.8f}, back), samples);
    EXPECT_EQ(from_rgba(f, {0.2f, 0.4f, 0.6f, 0.8f}).size(), samples);
    if (f.alpha) {
      EXPECT_EQ(back[n], 0.8f);
    }
    for (std::size_t i = samples; i < back.size(); ++i) EXPECT_EQ(back[i], -7.0f) << i;
  }
}

TEST(RasterPixelLayout, ChannelOrderPerMode) {
  const std::array<float, 4> rgba{0.2f, 0.4f, 0.6f, 0.8f};
  // Rgb-like modes keep red, green, blue in order, then alpha.
  for (const ColorMode mode : {ColorMode::Indexed, ColorMode::Rgb, ColorMode::Multichannel}) {
    EXPECT_EQ(from_rgba({mode, SampleType::U8, true}, rgba), (std::vector{0.2f, 0.4f, 0.6f, 0.8f}));
  }
  // Cmyk: the four inks in order; a stored pixel of pure cyan ink reads as a
  // colour whose red is well below its green and blue.
  const auto cyan =
      to_rgba({ColorMode::Cmyk, SampleType::F32, false}, std::array{1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_LT(cyan[0], 0.5f * cyan[1]);
  EXPECT_LT(cyan[0], 0.5f * cyan[2]);
  // Lab: L first, then a, then b: a positive a alone is reddish.
  const auto reddish = to_rgba({ColorMode::Lab, SampleType::F32, false},
                               std::array{0.5f, (60.0f + 128.0f) / 255.0f, 128.0f / 255.0f});
  EXPECT_GT(reddish[0], reddish[1]);
}

// ---- Encoding and decoding ---------------------------------------------------

TEST(RasterPixelEncode, EdgeCases) {
  struct Case {
    SampleType sample;
    float value;
    Bytes bytes;
  };
  const Case cases[] = {
      // U8: clamp, scale, half up, truncate; NaN and -inf to 0.
      {SampleType::U8, -0.2f, {0}},
      {SampleType::U8, 1.7f, {255}},
      {SampleType::U8, 0.5f, {128}},
      {SampleType::U8, 0.5f / 255.0f, {1}},
      {SampleType::U8, 2.5f / 255.0f, {3}},
      // Scaled, this is the float just below 0.5; adding 0.5 in single
      // precision rounds to 1, so the byte is 1 (rounding the scaled value,
      // or adding in double, would give 0).
      {SampleType::U8, 0x1.0101p-9f, {1}},
      {SampleType::U8, 0.0f, {0}},
      {SampleType::U8, -0.0f, {0}},
      {SampleType::U8, 1.0f, {255}},
      {SampleType::U8, kNaN, {0}},
      {SampleType::U8, -kNaN, {0}},
      {SampleType::U8, kInf, {255}},
      {SampleType::U8, -kInf, {0}},
      {SampleType::U8, std::numeric_limits<float>::max(), {255}},
      {SampleType::U8, std::numeric_limits<float>::denorm_min(), {0}},
      // U16, little-endian: low byte first.
      {SampleType::U16, 1.0f, {0xFF, 0xFF}},
      {SampleType::U16, 0.5f, {0x00, 0x80}},
      {SampleType::U16, 255.0f / 65535.0f, {0xFF, 0x00}},
      {SampleType::U16, 256.0f / 65535.0f, {0x00, 0x01}},
      {SampleType::U16, 0.5f / 65535.0f, {0x01, 0x00}},
      {SampleType::U16, -3.0f, {0x00, 0x00}},
      {SampleType::U16, 2.0f, {0xFF, 0xFF}},
      {SampleType::U16, kNaN, {0x00, 0x00}},
      {SampleType::U16, kInf, {0xFF, 0xFF}},
      {SampleType::U16, -kInf, {0x00, 0x00}},
      // F32: stored unchanged, unclamped, in native order.
      {SampleType::F32, -0.5f, f32_bytes(-0.5f)},
      {SampleType::F32, 1.5f, f32_bytes(1.5f)},
      {SampleType::F32, -0.0f, {0x00, 0x00, 0x00, 0x80}},
      {SampleType::F32, 1.0f, {0x00, 0x00, 0x80, 0x3F}},
      {SampleType::F32, kInf, f32_bytes(kInf)},
      {SampleType::F32, -kInf, f32_bytes(-kInf)},
      {SampleType::F32, kNaN, f32_bytes(kNaN)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoded(c.sample, c.value), c.bytes)
        << "sample type " << static_cast<int>(c.sample) << ", value " << c.value;
  }
  EXPECT_EQ(encode_u8(0.5f), 128);
  EXPECT_EQ(encode_u16(0.5f), 32768);
  static_assert(encode_u8(0.5f) == 128 && encode_u16(1.0f) == 65535);
}

TEST(RasterPixelEncode, EveryByteRoundTripsAndWidensTo257k) {
  for (int k = 0; k <= 255; ++k) {
    const std::uint8_t byte = static_cast<std::uint8_t>(k);
    const float v = marblewick_color::read_sample(std::span(&byte, 1), SampleType::U8, 0);
    EXPECT_EQ(encode_u8(v), k);
    EXPECT_EQ(encode_u16(v), 257 * k) << k;
    EXPECT_EQ(encode_u16(static_cast<float>(k) / 255.0f), 257 * k) << k;
  }
  EXPECT_EQ(encode_u16(128.0f / 255.0f), 32896);
}

TEST(RasterPixelEncode, EverySixteenBitValueRoundTrips) {
  std::vector<std::uint8_t> bytes(2 * 65536);
  for (std::uint32_t v = 0; v <= 65535; ++v) {
    bytes[2 * v] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[2 * v + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::vector<float> floats(65536);
  decode_samples(SampleType::U16, bytes, floats);
  std::vector<std::uint8_t> again(bytes.size(), 0xAB);
  encode_samples(SampleType::U16, floats, again);
  EXPECT_EQ(again, bytes);
  for (std::uint32_t v = 0; v <= 65535; ++v) {
    ASSERT_EQ(floats[v], marblewick_color::read_sample(bytes, SampleType::U16, v)) << v;
  }
}

TEST(RasterPixelDecode, RunsDecodeAsReadSampleDoes) {
  // Every byte value, read as U8 samples, as U16 pairs and as F32 quads
  // (NaN patterns included).
  Bytes bytes(256);
  for (std::size_t i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(255 - i);
  const Bytes special = [] {
    Bytes b;
    for (const float v : {-0.5f, kNaN, kInf, -kInf, 1.5f, -0.0f}) {
      const Bytes one = f32_bytes(v);
      b.insert(b.end(), one.begin(), one.end());
    }
    return b;
  }();
  bytes.insert(bytes.end(), special.begin(), special.end());
  for (const SampleType sample : kSampleTypes) {
    const std::size_t count = bytes.size() / marblewick_color::bytes(sample);
    std::vector<float> out(count);
    decode_samples(sample, bytes, out);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(same_bits(out[i], marblewick_color::read_sample(bytes, sample, i)))
          << static_cast<int>(sample) << " " << i;
    }
  }
  // F32 passes through unchanged, unclamped.
  std::vector<float> f(6);
  decode_samples(SampleType::F32, special, f);
  EXPECT_EQ(f[0], -0.5f);
  EXPECT_TRUE(std::isnan(f[1]));
  EXPECT_EQ(f[2], kInf);
  EXPECT_EQ(f[4], 1.5f);
}

TEST(RasterPixelEncode, ShortValuesLeaveTheRestAsTheyWere) {
  const PixelFormat rgba8{ColorMode::Rgb, SampleType::U8, true};
  Bytes out{9, 9, 9, 9};
  encode_pixel(rgba8, std::array{1.0f, 0.5f}, out);
  EXPECT_EQ(out, (Bytes{255, 128, 9, 9}));

  // A zero-filled buffer keeps zeros after a short slice.
  const PixelFormat rgba16{ColorMode::Rgb, SampleType::U16, true};
  Bytes zeros(8, 0);
  encode_pixel(rgba16, std::array{1.0f}, zeros);
  EXPECT_EQ(zeros, (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));

  // More values than samples: only the format's samples are written, so a
  // pixel-sized buffer is enough.
  Bytes grey{7};
  encode_pixel({ColorMode::Grayscale, SampleType::U8, false}, std::array{0.5f, 1.0f, 1.0f}, grey);
  EXPECT_EQ(grey, (Bytes{128}));

  // No values: nothing is written.
  Bytes untouched{3, 3};
  encode_pixel({ColorMode::Grayscale, SampleType::U16, false}, std::span<const float>{}, untouched);
  EXPECT_EQ(untouched, (Bytes{3, 3}));
}

TEST(RasterPixelEncode, ShortOutputPanicsBeforeWriting) {
  Bytes out(3, 9);
  EXPECT_THROW(
      encode_pixel({ColorMode::Rgb, SampleType::U8, true}, std::array{1.0f, 1.0f, 1.0f, 1.0f}, out),
      Panic);
  EXPECT_EQ(out, (Bytes{9, 9, 9}));
  Bytes odd(3, 9);  // one and a half U16 samples
  EXPECT_THROW(encode_samples(SampleType::U16, std::array{1.0f, 1.0f}, odd), Panic);
  EXPECT_EQ(odd, (Bytes{9, 9, 9}));
  std::vector<float> floats(2);
  EXPECT_THROW(decode_samples(SampleType::F32, Bytes(7), floats), Panic);
}

// ---- To RGBA -----------------------------------------------------------------

TEST(RasterPixelToRgba, ByMode) {
  struct Case {
    PixelFormat format;
    std::vector<float> samples;
    std::array<float, 4> rgba;
  };
  const Case cases[] = {
      // Greys replicate; alpha from the sample after the colour channels.
      {{ColorMode::Bitmap, SampleType::U8, false}, {1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{ColorMode::Grayscale, SampleType::U16, true}, {0.25f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.5f}},
      {{ColorMode::Duotone, SampleType::F32, false}, {-0.5f}, {-0.5f, -0.5f, -0.5f, 1.0f}},
      // Rgb-like modes pass through unclamped.
      {{ColorMode::Rgb, SampleType::F32, false}, {1.5f, -0.25f, 0.5f}, {1.5f, -0.25f, 0.5f, 1.0f}},
      {{ColorMode::Indexed, SampleType::U8, true},
       {0.1f, 0.2f, 0.3f, 0.4f},
       {0.1f, 0.2f, 0.3f, 0.4f}},
      {{ColorMode::Multichannel, SampleType::F32, true},
       {0.1f, 0.2f, 0.3f, 2.0f},
       {0.1f, 0.2f, 0.3f, 2.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_rgba(c.format, c.samples), c.rgba) << name(c.format);
  }
  // Extra samples beyond the pixel are ignored.
  EXPECT_EQ(to_rgba({ColorMode::Grayscale, SampleType::U8, false}, std::array{0.5f, 0.9f}),
            (std::array{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST(RasterPixelToRgba, LabWorkedValues) {
  const PixelFormat lab{ColorMode::Lab, SampleType::F32, true};
  struct Case {
    std::array<float, 3> lab;  // L, a, b
    std::array<float, 3> rgb;
    float tol;
  };
  const Case cases[] = {
      {{100.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 2e-6f},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1e-6f},
      {{50.0f, 0.0f, 0.0f}, {0.4663f, 0.4663f, 0.4663f}, 1e-4f},
      {{50.0f, 80.0f, 0.0f}, {0.905f, 0.0f, 0.483f}, 1e-3f},
  };
  for (const Case& c : cases) {
    const std::array<float, 4> samples{c.lab[0] / 100.0f, (c.lab[1] + 128.0f) / 255.0f,
                                       (c.lab[2] + 128.0f) / 255.0f, 0.75f};
    const auto rgba = to_rgba(lab, samples);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgba[i], c.rgb[i], c.tol) << c.lab[0] << " " << i;
    EXPECT_EQ(rgba[3], 0.75f);
    // The same numbers as the colour conversion on the unpacked L, a, b.
    const auto direct = convert::lab_to_srgb(
        {samples[0] * 100.0f, samples[1] * 255.0f - 128.0f, samples[2] * 255.0f - 128.0f});
    EXPECT_EQ((std::array{rgba[0], rgba[1], rgba[2]}), direct);
  }
  // The stored form of L 100, a 0, b 0 in 8 bits.
  Bytes stored(3);
  encode_pixel({ColorMode::Lab, SampleType::U8, false},
               std::array{1.0f, 128.0f / 255.0f, 128.0f / 255.0f}, stored);
  EXPECT_EQ(stored, (Bytes{255, 128, 128}));
}

TEST(RasterPixelToRgba, ShortSamplesPanic) {
  EXPECT_THROW(to_rgba({ColorMode::Rgb, SampleType::U8, false}, std::array{1.0f, 1.0f}), Panic);
  EXPECT_THROW(to_rgba({ColorMode::Rgb, SampleType::U8, true}, std::array{1.0f, 1.0f, 1.0f}),
               Panic);
  EXPECT_THROW(to_rgba({ColorMode::Cmyk, SampleType::U8, false}, std::array{1.0f, 1.0f, 1.0f}),
               Panic);
  EXPECT_THROW(to_rgba({ColorMode::Grayscale, SampleType::U8, false}, std::span<const float>{}),
               Panic);
}

// ---- From RGBA ---------------------------------------------------------------

TEST(RasterPixelFromRgba, GreyTakesTheLumaWeights) {
  const PixelFormat grey{ColorMode::Grayscale, SampleType::U8, false};
  const PixelFormat grey_alpha{ColorMode::Grayscale, SampleType::U8, true};
  EXPECT_EQ(from_rgba(grey, {1.0f, 0.0f, 0.0f, 0.5f}), (std::vector{0.299f}));
  EXPECT_EQ(from_rgba(grey_alpha, {1.0f, 0.0f, 0.0f, 0.5f}), (std::vector{0.299f, 0.5f}));
  EXPECT_EQ(from_rgba(grey, {0.0f, 1.0f, 0.0f, 1.0f}), (std::vector{0.587f}));
  EXPECT_EQ(from_rgba(grey, {0.0f, 0.0f, 1.0f, 1.0f}), (std::vector{0.114f}));
  // Summed in single precision as (0.299 R + 0.587 G) + 0.114 B: white is
  // exactly 1, black exactly 0.
  for (const ColorMode mode : {ColorMode::Bitmap, ColorMode::Grayscale, ColorMode::Duotone}) {
    EXPECT_EQ(from_rgba({mode, SampleType::F32, false}, {1.0f, 1.0f, 1.0f, 1.0f}),
              (std::vector{1.0f}));
    EXPECT_EQ(from_rgba({mode, SampleType::F32, false}, {0.0f, 0.0f, 0.0f, 1.0f}),
              (std::vector{0.0f}));
  }
  const float r = 0.3f, g = 0.6f, b = 0.9f;
  const float sum = 0.299f * r + 0.587f * g;
  EXPECT_EQ(from_rgba(grey, {r, g, b, 1.0f})[0], sum + 0.114f * b);
  // Pure red in 8 bits: 0.299 * 255 + 0.5 = 76.745.
  Bytes out(2);
  encode_pixel(grey_alpha, from_rgba(grey_alpha, {1.0f, 0.0f, 0.0f, 0.5f}), out);
  EXPECT_EQ(out, (Bytes{76, 128}));
}

TEST(RasterPixelFromRgba, RgbLikeUnchangedAndAlphaDroppedOrKept) {
  for (const ColorMode mode : {ColorMode::Indexed, ColorMode::Rgb, ColorMode::Multichannel}) {
    EXPECT_EQ(from_rgba({mode, SampleType::F32, false}, {1.5f, -0.25f, kInf, 0.5f}),
              (std::vector{1.5f, -0.25f, kInf}));
    EXPECT_EQ(from_rgba({mode, SampleType::U16, true}, {0.1f, 0.2f, 0.3f, -1.0f}),
              (std::vector{0.1f, 0.2f, 0.3f, -1.0f}));
  }
}

TEST(RasterPixelFromRgba, LabWorkedValues) {
  const PixelFormat lab{ColorMode::Lab, SampleType::F32, true};
  struct Case {
    std::array<float, 3> rgb;
    std::array<float, 3> lab;  // L, a, b
    float tol;
  };
  const Case cases[] = {
      {{1.0f, 1.0f, 1.0f}, {100.0f, 0.0f, 0.0f}, 0.01f},
      {{1.0f, 0.0f, 0.0f}, {54.29f, 80.81f, 69.89f}, 0.02f},
      {{0.5f, 0.5f, 0.5f}, {53.39f, 0.0f, 0.0f}, 0.01f},
  };
  for (const Case& c : cases) {
    const auto s = from_rgba(lab, {c.rgb[0], c.rgb[1], c.rgb[2], 0.25f});
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[0] * 100.0f, c.lab[0], c.tol);
    EXPECT_NEAR(s[1] * 255.0f - 128.0f, c.lab[1], c.tol);
    EXPECT_NEAR(s[2] * 255.0f - 128.0f, c.lab[2], c.tol);
    EXPECT_EQ(s[3], 0.25f);
    // Exactly the stored form of the colour conversion's L, a, b.
    const auto [l, a, b] = convert::srgb_to_lab(c.rgb);
    EXPECT_EQ(s[0], l / 100.0f);
    EXPECT_EQ(s[1], (a + 128.0f) / 255.0f);
    EXPECT_EQ(s[2], (b + 128.0f) / 255.0f);
  }
  // White is stored as (1, 128/255, 128/255), to single-precision error.
  const auto white = from_rgba(lab, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_NEAR(white[0], 1.0f, 1e-5f);
  EXPECT_NEAR(white[1], 128.0f / 255.0f, 1e-5f);
  EXPECT_NEAR(white[2], 128.0f / 255.0f, 1e-5f);
}

TEST(RasterPixelFromRgba, IntoWritesExactlyTheFormatsSamples) {
  for (const PixelFormat& f : all_formats()) {
    SCOPED_TRACE(name(f));
    std::array<float, 8> out;
    out.fill(-9.0f);
    const std::size_t written = from_rgba_into(f, {0.3f, 0.6f, 0.9f, 0.5f}, out);
    EXPECT_EQ(written, f.samples());
    for (std::size_t i = 0; i < written; ++i) EXPECT_NE(out[i], -9.0f) << i;
    for (std::size_t i = written; i < out.size(); ++i) EXPECT_EQ(out[i], -9.0f) << i;
    // The allocating form gives the same samples.
    EXPECT_EQ(from_rgba(f, {0.3f, 0.6f, 0.9f, 0.5f}),
              std::vector<float>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)));
    // An exactly sized slice is enough; one sample less panics untouched.
    std::vector<float> exact(f.samples(), -9.0f);
    EXPECT_EQ(from_rgba_into(f, {0.3f, 0.6f, 0.9f, 0.5f}, exact), f.samples());
    std::vector<float> short_out(f.samples() - 1, -9.0f);
    EXPECT_THROW(from_rgba_into(f, {0.3f, 0.6f, 0.9f, 0.5f}, short_out), Panic);
    EXPECT_EQ(short_out, std::vector<float>(f.samples() - 1, -9.0f));
  }
}

// ---- CMYK through the active space -------------------------------------------

const convert::ProfileBytes& light_ink_bytes() {
  static const convert::ProfileBytes bytes =
      cmyk_profiles::share(cmyk_profiles::cmyk_profile_bytes(0.2f));
  return bytes;
}

template <std::size_t In, std::size_t Out>
std::array<float, Out> eval(const marblewick_cms::transform::Transform& t,
                            std::array<float, In> in) {
  std::array<float, Out> out{};
  t.eval_fast(in, out);
  return out;
}

TEST(RasterPixelCmyk, WithoutActiveSpaceTheColourConversionsServe) {
  ASSERT_EQ(convert::active_cmyk_space(), nullptr);
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U16, true};
  // Inks are passed as they are, out-of-range ones included.
  for (const std::array<float, 4> inks :
       {std::array{0.0f, 0.0f, 0.0f, 1.0f}, std::array{0.0f, 0.0f, 0.0f, 0.0f},
        std::array{0.2f, 0.4f, 0.6f, 0.1f}, std::array{1.5f, -0.2f, 0.5f, 0.0f}}) {
    const auto rgba = to_rgba(cmyk, std::array{inks[0], inks[1], inks[2], inks[3], 0.5f});
    const auto rgb = convert::cmyk_to_rgb(inks);
    EXPECT_EQ(rgba, (std::array{rgb[0], rgb[1], rgb[2], 0.5f}));
  }
  for (const std::array<float, 3> rgb :
       {std::array{0.0f, 0.0f, 0.0f}, std::array{1.0f, 1.0f, 1.0f}, std::array{0.3f, 0.5f, 0.7f},
        std::array{1.5f, -0.2f, 0.5f}}) {
    const auto inks = convert::rgb_to_cmyk(rgb);
    EXPECT_EQ(from_rgba(cmyk, {rgb[0], rgb[1], rgb[2], 0.5f}),
              (std::vector{inks[0], inks[1], inks[2], inks[3], 0.5f}));
  }
  // The plain ink formula, the last fallback, gives the worked values.
  EXPECT_EQ(convert::ink::rgb_to_cmyk({0.0f, 0.0f, 0.0f}), (std::array{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(convert::ink::rgb_to_cmyk({1.0f, 1.0f, 1.0f}), (std::array{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(RasterPixelCmyk, ActiveSpaceServesPerPixelAndRunForms) {
  const convert::CmykSpaceHandle space = convert::CmykSpace::for_profile(light_ink_bytes());
  ASSERT_NE(space, nullptr);
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U8, false};
  const std::array<float, 4> black_ink{0.0f, 0.0f, 0.0f, 1.0f};
  const std::array<float, 4> mid_grey{0.5f, 0.5f, 0.5f, 1.0f};
  const auto builtin_black = to_rgba(cmyk, black_ink);
  const auto builtin_grey = from_rgba(cmyk, mid_grey);

  convert::with_cmyk_space(space, [&] {
    const auto rgb = eval<4, 3>(*space->to_srgb, black_ink);
    EXPECT_EQ(to_rgba(cmyk, black_ink), (std::array{rgb[0], rgb[1], rgb[2], 1.0f}));
    EXPECT_NE(to_rgba(cmyk, black_ink), builtin_black);
    const auto inks = eval<3, 4>(*space->from_srgb, std::array{0.5f, 0.5f, 0.5f});
    EXPECT_EQ(from_rgba(cmyk, mid_grey), (std::vector{inks[0], inks[1], inks[2], inks[3]}));
    EXPECT_NE(from_rgba(cmyk, mid_grey), builtin_grey);

    std::array<float, 4> rgba{};
    to_rgba_pixels(cmyk, 1, black_ink, rgba);
    EXPECT_EQ(rgba, to_rgba(cmyk, black_ink));
    std::array<float, 4> samples{};
    from_rgba_pixels(cmyk, 1, mid_grey, samples);
    EXPECT_EQ(std::vector<float>(samples.begin(), samples.end()), from_rgba(cmyk, mid_grey));
  });
  // Back to the built-in conversions after the work.
  EXPECT_EQ(to_rgba(cmyk, black_ink), builtin_black);
  EXPECT_EQ(from_rgba(cmyk, mid_grey), builtin_grey);
}

// ---- convert_pixel -----------------------------------------------------------

TEST(RasterPixelConvert, SameModeCopiesAndFixesAlpha) {
  const PixelFormat rgb8{ColorMode::Rgb, SampleType::U8, false};
  const PixelFormat rgba8{ColorMode::Rgb, SampleType::U8, true};
  const PixelFormat rgbf{ColorMode::Rgb, SampleType::F32, true};
  const PixelFormat indexed{ColorMode::Indexed, SampleType::U8, false};
  EXPECT_EQ(convert_pixel(rgb8, rgba8, std::array{0.1f, 0.2f, 0.3f}),
            (std::vector{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(convert_pixel(rgba8, rgb8, std::array{0.1f, 0.2f, 0.3f, 0.4f}),
            (std::vector{0.1f, 0.2f, 0.3f}));
  // Sample types play no part: F32 values are not clamped for a U8 target.
  EXPECT_EQ(convert_pixel(rgbf, rgba8, std::array{1.5f, -0.2f, 0.3f, 2.0f}),
            (std::vector{1.5f, -0.2f, 0.3f, 2.0f}));
  // Cmyk to Cmyk and Lab to Lab copy without a round trip through sRGB.
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U16, true};
  EXPECT_EQ(convert_pixel(cmyk, {ColorMode::Cmyk, SampleType::U8, true},
                          std::array{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}),
            (std::vector{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  EXPECT_EQ(convert_pixel({ColorMode::Lab, SampleType::U8, false},
                          {ColorMode::Lab, SampleType::F32, true}, std::array{0.1f, 0.9f, 0.3f}),
            (std::vector{0.1f, 0.9f, 0.3f, 1.0f}));
  // Rgb with alpha to Indexed without: the alpha goes, the channels stay.
  EXPECT_EQ(convert_pixel(rgba8, indexed, std::array{0.1f, 0.2f, 0.3f, 0.4f}),
            (std::vector{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(convert_pixel(indexed, {ColorMode::Multichannel, SampleType::U16, true},
                          std::array{0.7f, 0.8f, 0.9f}),
            (std::vector{0.7f, 0.8f, 0.9f, 1.0f}));
  // Only what is read must be there: a source alpha that is dropped need not.
  EXPECT_EQ(convert_pixel(rgba8, rgb8, std::array{0.1f, 0.2f, 0.3f}),
            (std::vector{0.1f, 0.2f, 0.3f}));
  EXPECT_THROW(convert_pixel(rgba8, rgba8, std::array{0.1f, 0.2f, 0.3f}), Panic);
  EXPECT_THROW(convert_pixel(rgb8, rgb8, std::array{0.1f, 0.2f}), Panic);
}

TEST(RasterPixelConvert, OtherModesGoThroughRgba) {
  const PixelFormat grey{ColorMode::Grayscale, SampleType::U8, false};
  const PixelFormat duotone{ColorMode::Duotone, SampleType::U8, true};
  const PixelFormat rgb{ColorMode::Rgb, SampleType::F32, true};
  const PixelFormat lab{ColorMode::Lab, SampleType::U16, false};
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::U8, true};
  // Grey to another grey mode goes through the luma of three equal values:
  // exact for 0 and 1, within single-precision rounding otherwise.
  EXPECT_EQ(convert_pixel(grey, duotone, std::array{0.0f}), (std::vector{0.0f, 1.0f}));
  EXPECT_EQ(convert_pixel(grey, duotone, std::array{1.0f}), (std::vector{1.0f, 1.0f}));
  for (int k = 0; k <= 255; ++k) {
    const float g = static_cast<float>(k) / 255.0f;
    const auto out = convert_pixel(duotone, grey, std::array{g, 0.5f});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], g, 2.0f * std::numeric_limits<float>::epsilon()) << k;
    EXPECT_EQ(encode_u8(out[0]), k);
  }
  EXPECT_EQ(convert_pixel(rgb, grey, std::array{1.0f, 0.0f, 0.0f, 0.5f}), (std::vector{0.299f}));
  EXPECT_EQ(convert_pixel(grey, rgb, std::array{0.25f}), (std::vector{0.25f, 0.25f, 0.25f, 1.0f}));
  // Lab and Cmyk: from_rgba of to_rgba.
  const std::array<float, 3> lab_px{0.5f, 0.7f, 0.4f};
  const auto via = to_rgba(lab, lab_px);
  EXPECT_EQ(convert_pixel(lab, cmyk, lab_px), from_rgba(cmyk, {via[0], via[1], via[2], 1.0f}));
  const std::array<float, 5> cmyk_px{0.1f, 0.2f, 0.3f, 0.4f, 0.6f};
  EXPECT_EQ(convert_pixel(cmyk, lab, cmyk_px), from_rgba(lab, to_rgba(cmyk, cmyk_px)));
  EXPECT_THROW(convert_pixel(cmyk, lab, std::array{0.1f, 0.2f, 0.3f, 0.4f}), Panic);
}

// ---- Round trips -------------------------------------------------------------

TEST(RasterPixelRoundTrip, RgbThroughLabSamplesAndBack) {
  // Lab samples are a 0..1 rescaling of srgb_to_lab, so the trip keeps its
  // tolerance of a few 1e-5 (matrices inverse to about 1e-6, plus rounding).
  const PixelFormat lab{ColorMode::Lab, SampleType::F32, true};
  float worst = 0.0f;
  for (int r = 0; r <= 8; ++r) {
    for (int g = 0; g <= 8; ++g) {
      for (int b = 0; b <= 8; ++b) {
        const std::array<float, 4> rgba{r / 8.0f, g / 8.0f, b / 8.0f, 0.5f};
        const auto back = to_rgba(lab, from_rgba(lab, rgba));
        for (int i = 0; i < 3; ++i) worst = std::fmax(worst, std::fabs(back[i] - rgba[i]));
        EXPECT_EQ(back[3], 0.5f);
      }
    }
  }
  EXPECT_LT(worst, 1e-4f);
}

TEST(RasterPixelRoundTrip, LabStoredIn16BitsAndBack) {
  // L 100, a 0, b 0 encoded in U16 and decoded reads back as white, and a
  // grey ramp survives the 16-bit trip within 1/65535 per channel of Lab
  // samples.
  const PixelFormat lab16{ColorMode::Lab, SampleType::U16, false};
  for (int k = 0; k <= 16; ++k) {
    const float v = static_cast<float>(k) / 16.0f;
    const auto samples = from_rgba(lab16, {v, v, v, 1.0f});
    Bytes stored(lab16.pixel_bytes());
    encode_pixel(lab16, samples, stored);
    std::array<float, 3> back{};
    decode_samples(lab16.sample, stored, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], samples[i], 0.5f / 65535.0f + 1e-7f) << k;
    const auto rgba = to_rgba(lab16, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgba[i], v, 2e-4f) << k;
  }
}

// ---- Runs --------------------------------------------------------------------

TEST(RasterPixelRuns, EqualThePerPixelFormsForEveryFormat) {
  // Pixels of every kind of value, NaN, infinities and out-of-range included.
  const std::vector<float> values{0.0f,  1.0f,  0.5f,  0.25f, -0.5f, 1.5f,  kNaN, kInf,
                                  -kInf, 0.75f, 0.1f,  0.9f,  0.33f, 0.66f, 0.2f, 0.8f,
                                  0.05f, 0.95f, 0.45f, 0.55f, 0.6f,  0.4f,  0.3f, 0.7f};
  for (const PixelFormat& f : all_formats()) {
    if (f.sample != SampleType::F32) continue;  // sample types play no part
    SCOPED_TRACE(name(f));
    const std::size_t spp = f.samples();
    const std::size_t count = values.size() / spp;
    std::vector<float> rgba(count * 4 + 1, -9.0f);
    to_rgba_pixels(f, count, values, rgba);
    for (std::size_t p = 0; p < count; ++p) {
      const auto one = to_rgba(f, std::span(values).subspan(p * spp, spp));
      for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(same_bits(rgba[p * 4 + i], one[i])) << "pixel " << p << " channel " << i;
      }
    }
    EXPECT_EQ(rgba.back(), -9.0f);

    const std::size_t rgba_count = values.size() / 4;
    std::vector<float> samples(rgba_count * spp + 1, -9.0f);
    from_rgba_pixels(f, rgba_count, values, samples);
    for (std::size_t p = 0; p < rgba_count; ++p) {
      std::array<float, 4> in{};
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(p * 4), 4, in.begin());
      std::array<float, 5> one{};
      from_rgba_into(f, in, one);
      for (std::size_t i = 0; i < spp; ++i) {
        ASSERT_TRUE(same_bits(samples[p * spp + i], one[i])) << "pixel " << p << " sample " << i;
      }
    }
    EXPECT_EQ(samples.back(), -9.0f);
  }
}

TEST(RasterPixelRuns, ShortSlicesPanicAndEmptyRunsDoNothing) {
  const PixelFormat rgba{ColorMode::Rgb, SampleType::F32, true};
  std::vector<float> in(7), out(8);
  EXPECT_THROW(to_rgba_pixels(rgba, 2, in, out), Panic);
  EXPECT_THROW(from_rgba_pixels(rgba, 2, in, out), Panic);
  EXPECT_THROW(to_rgba_pixels(rgba, 2, out, in), Panic);
  to_rgba_pixels(rgba, 0, {}, {});
  from_rgba_pixels(rgba, 0, {}, {});
}

}  // namespace
}  // namespace marblewick_raster

namespace marblewick_raster {
namespace {

// The run encoders take four or eight samples at a time; every byte must
// still equal the per-sample encoding, edges and tails included.
TEST(RasterPixelRuns, RunEncodingEqualsPerSampleEncoding) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.5f, 0.5f / 255.0f, 2.5f / 255.0f,
                               std::nextafter(0.5f / 255.0f, 0.0f), -0.2f, 1.7f,
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(), 32767.5f / 65535.0f,
                               32768.5f / 65535.0f, 65534.5f / 65535.0f};
  std::uint32_t state = 12345;
  for (int k = 0; k < 4000; ++k) {
    state = state * 1664525u + 1013904223u;
    values.push_back(static_cast<float>(state >> 8) / 16777216.0f * 1.2f - 0.1f);
  }
  for (std::size_t count : {std::size_t{0}, std::size_t{7}, std::size_t{16}, std::size_t{17},
                            values.size()}) {
    const std::span<const float> run(values.data(), count);
    std::vector<std::uint8_t> u8(count), u16(2 * count);
    encode_samples(SampleType::U8, run, u8);
    encode_samples(SampleType::U16, run, u16);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(u8[i], encode_u8(values[i])) << "value " << values[i];
      const std::uint16_t v = encode_u16(values[i]);
      ASSERT_EQ(u16[2 * i], v & 0xFF) << "value " << values[i];
      ASSERT_EQ(u16[2 * i + 1], v >> 8) << "value " << values[i];
    }
  }
}

}  // namespace
}  // namespace marblewick_raster
