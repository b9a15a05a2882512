#include "libs/paint/procedural/noise.hpp"
#include "libs/paint/procedural/tips.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace marblewick_paint::procedural {
namespace {

using tile::GrayTile;

std::uint16_t at(const GrayTile& t, std::uint32_t x, std::uint32_t y) { return t.samples()[std::size_t{y} * t.width + x]; }

bool all_zero(const GrayTile& t) {
  return std::all_of(t.samples().begin(), t.samples().end(), [](auto s) { return s == 0; });
}

TEST(Noise, Generators) {
  EXPECT_EQ(noise_key(1, 2), 3 * 0xA24BAED4963EE407ull);
  EXPECT_EQ(lattice(3, 5), (std::uint64_t{3} << 32) | 5);
  for (std::uint64_t n = 0; n < 1000; ++n) {
    const float h = unit_hash(77, n);
    EXPECT_GE(h, 0.0f);
    EXPECT_LT(h, 1.0f);
    EXPECT_EQ(h * 16777216.0f, std::floor(h * 16777216.0f));  // 24 bits exactly
  }
  // At a lattice point the noise is that corner's hash; it wraps at the period.
  EXPECT_EQ(value_noise(9, 4, 1, 2), unit_hash(9, lattice(1, 2)));
  EXPECT_EQ(value_noise(9, 4, 5, 2), value_noise(9, 4, 1, 2));
  EXPECT_EQ(value_noise(9, 4, -3, 2), value_noise(9, 4, 1, 2));
}

TEST(Tips, SizesAndDeterminism) {
  const GrayTile tips[] = {sponge_tip(96, 8),      bristle_tip(64, 5), spatter_tip(64, 11, 14),
                           charcoal_tip(64, 4),    leaf_tip(64),       rake_tip(64, 3, 7),
                           star_tip(64),           chalk_tip(64, 7),   grass_tip(96, 6, 11)};
  for (const GrayTile& t : tips) {
    EXPECT_TRUE(t.well_formed());
    EXPECT_FALSE(all_zero(t));
  }
  EXPECT_EQ(chalk_tip(64, 7), chalk_tip(64, 7));
  EXPECT_NE(chalk_tip(64, 7), chalk_tip(64, 8));
  EXPECT_NE(sponge_tip(64, 1), sponge_tip(64, 2));
  EXPECT_NE(grass_tip(64, 1, 5), grass_tip(64, 2, 5));
  const GrayTile empty = star_tip(0);
  EXPECT_EQ(empty.width, 0u);
  EXPECT_TRUE(empty.samples().empty());
}

TEST(Tips, Counts) {
  EXPECT_TRUE(all_zero(spatter_tip(32, 1, 0)));
  EXPECT_TRUE(all_zero(grass_tip(32, 1, 0)));
  const GrayTile one = rake_tip(64, 3, 0);  // still one tine, centred
  EXPECT_FALSE(all_zero(one));
  EXPECT_LE(*std::max_element(one.samples().begin(), one.samples().end()), 58982);
  const GrayTile seven = rake_tip(64, 3, 7);
  EXPECT_LE(*std::max_element(seven.samples().begin(), seven.samples().end()), 58982);
}

TEST(Tips, Symmetry) {
  const GrayTile star = star_tip(64);
  const GrayTile leaf = leaf_tip(64);
  const GrayTile bristle = bristle_tip(64, 5);
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      EXPECT_EQ(at(star, x, y), at(star, 63 - x, y));
      EXPECT_EQ(at(star, x, y), at(star, x, 63 - y));
      EXPECT_EQ(at(leaf, x, y), at(leaf, x, 63 - y));
      EXPECT_EQ(at(bristle, x, y), at(bristle, 63 - x, y));
    }
  }
}

TEST(Tips, Rims) {
  const GrayTile sponge = sponge_tip(96, 8);
  const GrayTile chalk = chalk_tip(64, 7);
  auto outside = [](const GrayTile& t, float fraction) {
    const float c = t.width / 2.0f;
    for (std::uint32_t y = 0; y < t.height; ++y) {
      for (std::uint32_t x = 0; x < t.width; ++x) {
        const float dx = x + 0.5f - c;
        const float dy = y + 0.5f - c;
        if (std::sqrt(dx * dx + dy * dy) / c >= fraction && at(t, x, y) != 0) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(outside(sponge, 0.98f));
  EXPECT_TRUE(outside(chalk, 0.95f));
}

}  // namespace
}  // namespace marblewick_paint::procedural

#include "libs/paint/procedural/pattern.hpp"

namespace marblewick_paint::procedural {
namespace {

TEST(Pattern, SidesAndRanges) {
  using brush::PatternStyle;
  for (std::uint32_t size : {0u, 5u, 8u}) EXPECT_EQ(pattern(PatternStyle::Noise, size, 1).width, 8u);
  EXPECT_EQ(pattern(PatternStyle::Dots, 5000, 1).width, 1024u);
  const auto noise = pattern(PatternStyle::Noise, 64, 3);
  for (float v : noise.samples) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
  const auto canvas = pattern(PatternStyle::Canvas, 64, 3);
  for (float v : canvas.samples) {
    EXPECT_GT(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
  EXPECT_EQ(pattern(PatternStyle::Dots, 32, 1), pattern(PatternStyle::Dots, 32, 99));
  const auto dots = pattern(PatternStyle::Dots, 32, 1);
  EXPECT_EQ(dots.samples[3 * 32 + 4], 0.0f);
  EXPECT_EQ(dots.samples[12 * 32 + 11], 0.0f);
  EXPECT_EQ(pattern(PatternStyle::Paper, 128, 1), pattern(PatternStyle::Paper, 128, 1));
  EXPECT_NE(pattern(PatternStyle::Paper, 128, 1), pattern(PatternStyle::Paper, 128, 2));
}

}  // namespace
}  // namespace marblewick_paint::procedural
