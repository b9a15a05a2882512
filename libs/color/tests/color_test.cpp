#include "libs/color/color.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "libs/testing/panic/panic.hpp"

namespace marblewick_color {
namespace {

using marblewick_testing::panic_message;

TEST(ColorModeTable, ChannelsInModeOrder) {
  const std::size_t expected[] = {1, 1, 3, 3, 4, 3, 3, 1};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto mode = static_cast<ColorMode>(i);
    EXPECT_EQ(channels(mode), expected[i]) << json_names(mode)[i];
  }
  EXPECT_EQ(json_names(ColorMode{})[static_cast<std::size_t>(ColorMode::Duotone)], "Duotone");
  EXPECT_EQ(panic_message([] { (void)channels(static_cast<ColorMode>(8)); }),
            "ColorMode value out of range: only the eight named modes exist");
}

TEST(ColorPixelFormatSize, SamplesAndBytes) {
  EXPECT_EQ(bytes(SampleType::U8), 1u);
  EXPECT_EQ(bytes(SampleType::U16), 2u);
  EXPECT_EQ(bytes(SampleType::F32), 4u);
  struct Case {
    PixelFormat format;
    std::size_t samples, pixel_bytes;
  };
  const Case cases[] = {
      {{ColorMode::Cmyk, SampleType::U16, true}, 5, 10},
      {{ColorMode::Grayscale, SampleType::U8, false}, 1, 1},
      {{ColorMode::Lab, SampleType::F32, true}, 4, 16},
      {{ColorMode::Cmyk, SampleType::F32, true}, 5, 20},
      {{ColorMode::Bitmap, SampleType::U16, true}, 2, 4},
      {{ColorMode::Indexed, SampleType::U8, false}, 3, 3},
      {{ColorMode::Duotone, SampleType::F32, false}, 1, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.format.samples(), c.samples) << marblewick_testing::json::compact(c.format);
    EXPECT_EQ(c.format.pixel_bytes(), c.pixel_bytes) << marblewick_testing::json::compact(c.format);
  }
}

std::vector<std::uint8_t> bytes_of(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out(values.size() * 4);
  std::size_t i = 0;
  for (float v : values) std::memcpy(out.data() + 4 * i++, &v, 4);
  return out;
}

TEST(ColorReadSample, U16IsLittleEndianOver65535) {
  const std::uint8_t data[] = {0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(read_sample(data, SampleType::U16, 0), 255.0f / 65535.0f);
  EXPECT_EQ(read_sample(data, SampleType::U16, 1), 1.0f);
  EXPECT_EQ(read_sample(data, SampleType::U16, 2), 256.0f / 65535.0f);
  EXPECT_EQ(read_sample(data, SampleType::U16, 3), 0.0f);
}

// k / 255 and 257·k / 65535 are the same rational, so the single-precision
// quotients must agree bit for bit: 8-bit and 16-bit data decode alike.
TEST(ColorReadSample, EveryU8ValueAndItsU16Twin) {
  for (unsigned k = 0; k <= 255; ++k) {
    const std::uint8_t u8[] = {static_cast<std::uint8_t>(k)};
    const std::uint16_t v16 = static_cast<std::uint16_t>(257 * k);
    std::uint8_t u16[2];
    std::memcpy(u16, &v16, 2);
    const float a = read_sample(u8, SampleType::U8, 0);
    EXPECT_EQ(a, static_cast<float>(k) / 255.0f) << k;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a),
              std::bit_cast<std::uint32_t>(read_sample(u16, SampleType::U16, 0)))
        << k;
  }
  const std::uint8_t ends[] = {0, 255, 128};
  EXPECT_EQ(read_sample(ends, SampleType::U8, 0), 0.0f);
  EXPECT_EQ(read_sample(ends, SampleType::U8, 1), 1.0f);
  EXPECT_EQ(read_sample(ends, SampleType::U8, 2), 128.0f / 255.0f);
}

TEST(ColorReadSample, F32PassesEverythingThrough) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan_payload = std::bit_cast<float>(0x7fc12345u);
  const auto data = bytes_of({-0.5f, inf, -inf, nan_payload, -0.0f, 3.0e38f, 1.5f});
  EXPECT_EQ(read_sample(data, SampleType::F32, 0), -0.5f);
  EXPECT_EQ(read_sample(data, SampleType::F32, 1), inf);
  EXPECT_EQ(read_sample(data, SampleType::F32, 2), -inf);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(read_sample(data, SampleType::F32, 3)), 0x7fc12345u);
  EXPECT_TRUE(std::signbit(read_sample(data, SampleType::F32, 4)));
  EXPECT_EQ(read_sample(data, SampleType::F32, 5), 3.0e38f);
  EXPECT_EQ(read_sample(data, SampleType::F32, 6), 1.5f);
}

TEST(ColorReadSample, ASampleOutsideTheSliceIsABrokenContract) {
  const std::uint8_t seven[7] = {};
  struct Case {
    SampleType sample;
    std::size_t size, index;
    bool inside;
  };
  const Case cases[] = {
      {SampleType::U8, 7, 6, true},    {SampleType::U8, 7, 7, false},
      {SampleType::U16, 7, 2, true},   {SampleType::U16, 7, 3, false},  // bytes 6 and 7
      {SampleType::U16, 1, 0, false},  {SampleType::F32, 7, 0, true},
      {SampleType::F32, 7, 1, false},  {SampleType::F32, 3, 0, false},
      {SampleType::U8, 0, 0, false},
      {SampleType::U16, 7, std::numeric_limits<std::size_t>::max() / 2 + 1, false},  // 2·index wraps
      {SampleType::F32, 7, std::numeric_limits<std::size_t>::max(), false},
  };
  for (const auto& c : cases) {
    const std::span<const std::uint8_t> data(seven, c.size);
    const auto message = panic_message([&] { (void)read_sample(data, c.sample, c.index); });
    if (c.inside) {
      EXPECT_EQ(message, std::nullopt) << c.size << " " << c.index;
    } else {
      EXPECT_EQ(message, "read_sample: sample index out of range") << c.size << " " << c.index;
    }
  }
}

TEST(ColorValue, ComparedFieldByFieldFloatsByValue) {
  const Color red{ColorMode::Rgb, {1, 0, 0, 0}, 1};
  EXPECT_EQ(red, (Color{ColorMode::Rgb, {1, 0, 0, 0}, 1}));
  EXPECT_NE(red, (Color{ColorMode::Indexed, {1, 0, 0, 0}, 1}));
  EXPECT_NE(red, (Color{ColorMode::Rgb, {1, 0, 0, 0.5f}, 1}));  // unused channels still count
  EXPECT_EQ(red, (Color{ColorMode::Rgb, {1, -0.0f, 0, 0}, 1}));
  const Color nan_alpha{ColorMode::Rgb, {}, std::nanf("")};
  EXPECT_NE(nan_alpha, nan_alpha);
}

}  // namespace
}  // namespace marblewick_color
