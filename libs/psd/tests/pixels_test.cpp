#include "libs/psd/pixels.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace marblewick_psd::pixels {
namespace {

using Bytes = std::vector<std::uint8_t>;
using header::ColorMode;

Bytes be32(std::initializer_list<float> values) {
  Bytes out;
  for (const float f : values) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(bits >> s));
  }
  return out;
}

Bytes be16(std::initializer_list<std::uint16_t> values) {
  Bytes out;
  for (const std::uint16_t v : values) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

TEST(PlaneToU8, ConvertsEachDepthAtExactValues) {
  struct Case {
    const char* name;
    Bytes plane;
    std::uint16_t depth;
    std::uint64_t width, height;
    Bytes samples;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"bits: set is black", {0x80, 0x40}, 1, 10, 1,
       {0, 255, 255, 255, 255, 255, 255, 255, 255, 0}},
      {"bits: rows start on bytes", {0x80, 0x00, 0x40, 0x00}, 1, 9, 2,
       {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255}},
      {"bits: missing bytes are white", {0xFF, 0xFF, 0xFF}, 1, 9, 2,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
      {"bytes copied", {0, 7, 255}, 8, 99, 99, {0, 7, 255}},
      {"16 bits rounded halves up", be16({0, 128, 129, 32767, 32768, 65535}), 16, 0, 0,
       {0, 0, 1, 127, 128, 255}},
      {"16 bits: odd byte ignored", {0x80, 0x00, 0xFF, 0xFF, 0x12}, 16, 0, 0, {128, 255}},
      {"floats clamped and rounded", be32({-1.0f, 2.0f, nan, inf, -inf, 0.5f, 0.5f / 255.0f}), 32,
       0, 0, {0, 255, 0, 255, 0, 128, 1}},
      {"floats: partial sample ignored", {0x3F, 0x80, 0, 0, 0x3F}, 32, 0, 0, {255}},
  };
  for (const Case& c : cases) {
    const auto r = plane_to_u8(c.plane, c.depth, c.width, c.height);
    ASSERT_TRUE(r) << c.name << ": " << r.error().message();
    EXPECT_EQ(*r, c.samples) << c.name;
  }
}

TEST(PlaneToU8, RefusesOtherDepthsAndOverflow) {
  for (const std::uint16_t depth : {2, 4, 0, 24}) {
    const auto r = plane_to_u8({}, depth, 1, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "unsupported: depth " + std::to_string(depth));
  }
  const auto overflow = plane_to_u8({}, 1, std::uint64_t{1} << 33, std::uint64_t{1} << 33);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message(), "limit exceeded: plane size overflow");
  // Admission before allocation: 2^62 bytes never fit.
  const auto huge = plane_to_u8({}, 1, std::uint64_t{1} << 31, std::uint64_t{1} << 31);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message(), "limit exceeded: not enough memory for the converted plane");
}

std::string rgba_text(const error::PsdResult<Bytes>& r) {
  if (!r) return r.error().message();
  std::string s;
  for (std::size_t i = 0; i < r->size(); ++i)
    s += (i == 0 ? "" : i % 4 == 0 ? " | " : " ") + std::to_string((*r)[i]);
  return s;
}

TEST(Interleave, MapsEachModeToRgba) {
  const Bytes a{10, 200}, b{20, 100}, c{30, 0}, k{255, 0}, alpha{128, 0};
  Bytes table(300, 0);
  table[50] = 77;
  table[256 + 1] = 5;  // green of index 1
  const std::span<const std::uint8_t> one[] = {a};
  const std::span<const std::uint8_t> rgb[] = {a, b, c};
  const Bytes no_ink{255, 255}, black_then_none{255, 0};
  const std::span<const std::uint8_t> white[] = {no_ink, no_ink, no_ink, black_then_none};
  const std::span<const std::uint8_t> cmyk[] = {a, b, c, k};
  const Bytes index_plane{50, 1};
  const std::span<const std::uint8_t> indexed[] = {index_plane};
  struct Case {
    ColorMode::Kind mode;
    std::span<const std::span<const std::uint8_t>> planes;
    std::optional<std::span<const std::uint8_t>> alpha;
    std::string rgba;
  };
  const std::vector<Case> cases = {
      {ColorMode::Grayscale, one, std::nullopt, "10 10 10 255 | 200 200 200 255"},
      {ColorMode::Bitmap, one, alpha, "10 10 10 128 | 200 200 200 0"},
      {ColorMode::Duotone, one, std::nullopt, "10 10 10 255 | 200 200 200 255"},
      {ColorMode::Rgb, rgb, alpha, "10 20 30 128 | 200 100 0 0"},
      // Inverted ink times inverted black, rounded: 10 x 255 / 255 = 10.
      {ColorMode::Cmyk, cmyk, std::nullopt, "10 20 30 255 | 0 0 0 255"},
      {ColorMode::Cmyk, white, std::nullopt, "255 255 255 255 | 0 0 0 255"},
      // Index 50: red from byte 50, green (306) and blue (562) past the table.
      {ColorMode::Indexed, indexed, std::nullopt, "77 0 0 255 | 0 5 0 255"},
  };
  for (const Case& t : cases) {
    const ColorMode mode{t.mode, 0};
    EXPECT_EQ(rgba_text(interleave(mode, t.planes, t.alpha, table, 2)), t.rgba)
        << mode.debug_text();
  }
  // Rounding of the black product: 128 x 128 / 255 = 64.25 -> 64; 255 x 1 -> 1.
  const Bytes half{128}, full{255}, one_k{1};
  const std::span<const std::uint8_t> mixed[] = {half, full, half, half};
  EXPECT_EQ(rgba_text(interleave({ColorMode::Cmyk, 0}, mixed, std::nullopt, {}, 1)),
            "64 128 64 255");
  const std::span<const std::uint8_t> faint[] = {full, full, full, one_k};
  EXPECT_EQ(rgba_text(interleave({ColorMode::Cmyk, 0}, faint, std::nullopt, {}, 1)), "1 1 1 255");
}

TEST(Interleave, RefusesWithItsTexts) {
  const Bytes two{1, 2}, three{1, 2, 3};
  const std::span<const std::uint8_t> one[] = {two};
  const std::span<const std::uint8_t> short_rgb[] = {two, two, three};
  struct Case {
    ColorMode mode;
    std::span<const std::span<const std::uint8_t>> planes;
    std::optional<std::span<const std::uint8_t>> alpha;
    std::uint64_t n;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{ColorMode::Lab, 0}, one, std::nullopt, 2, "unsupported: rgba8 for color mode Lab"},
      {{ColorMode::Multichannel, 0}, one, std::nullopt, 2,
       "unsupported: rgba8 for color mode Multichannel"},
      {ColorMode::from_code(5), one, std::nullopt, 2,
       "unsupported: rgba8 for color mode Unknown(5)"},
      {{ColorMode::Rgb, 0}, one, std::nullopt, 2, "invalid data: channel size mismatch"},
      {{ColorMode::Rgb, 0}, short_rgb, std::nullopt, 2, "invalid data: channel size mismatch"},
      {{ColorMode::Grayscale, 0}, one, three, 2, "invalid data: channel size mismatch"},
      {{ColorMode::Grayscale, 0}, one, std::nullopt, 3, "invalid data: channel size mismatch"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rgba_text(interleave(c.mode, c.planes, c.alpha, {}, c.n)), c.message);

  const std::span<const std::uint8_t> empty[] = {std::span<const std::uint8_t>{}};
  const auto none = interleave({ColorMode::Grayscale, 0}, empty, std::nullopt, {}, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(Interleave, RefusesMoreThanTwoBillionPixels) {
  // The size test alone: planes that claim 2^31 + 1 samples, never read.
  const std::uint64_t n = (std::uint64_t{1} << 31) + 1;
  const std::uint8_t byte = 0;
  const std::span<const std::uint8_t> claimed(&byte, static_cast<std::size_t>(n));
  const std::span<const std::uint8_t> planes[] = {claimed};
  const auto r = interleave({ColorMode::Grayscale, 0}, planes, std::nullopt, {}, n);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "limit exceeded: RGBA output exceeds MAX_DECODED_BYTES");
}

TEST(UnmatteTable, InvertsAWhiteMatte) {
  const Bytes table = unmatte_u8_table();
  ASSERT_EQ(table.size(), 65536u);
  const auto at = [&](unsigned a, unsigned v) { return table[a * 256 + v]; };
  EXPECT_EQ(at(128, 255), 255);
  EXPECT_EQ(at(128, 127), 0);
  EXPECT_EQ(at(1, 255), 255);
  EXPECT_EQ(at(1, 254), 0);
  // (64 + 255 x 1) / 128 = 2; (64 + 255 x 100) / 128 = 199.7 -> 199.
  EXPECT_EQ(at(128, 128), 2);
  EXPECT_EQ(at(128, 227), 199);
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(at(0, v), v);
    EXPECT_EQ(at(255, v), v);
  }
  // Matting then unmatting gives each colour back within one step.
  for (unsigned a = 1; a < 255; a += 17)
    for (unsigned c = 0; c < 256; c += 5) {
      const unsigned v = (c * a + 255 * (255 - a) + 127) / 255;
      EXPECT_NEAR(at(a, v), c, 255.0 / a + 1) << a << " " << c;
    }
}

}  // namespace
}  // namespace marblewick_psd::pixels
