// Contour tables: ranged, satin and their lookup.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "libs/compose/effects/contour.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;

fx::Contour custom(std::vector<std::pair<float, float>> points) {
  fx::CustomContour c;
  c.name = "test";
  for (auto [in, out] : points) c.points.push_back({in, out});
  return c;
}

TEST(FxRangedLut, LinearContourSqueezed) {
  const ContourTable t = ranged_lut(fx::LinearContour{}, 0.5f);
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->size(), 4096u);
  EXPECT_EQ((*t)[0], 0.0f);
  EXPECT_NEAR((*t)[2047], 1.0f, 1e-3f);
  EXPECT_LT((*t)[2047], 1.0f);
  for (std::size_t i = 2048; i < 4096; ++i) ASSERT_EQ((*t)[i], 1.0f) << i;
  EXPECT_NEAR((*t)[1000], 1000.0f / 4095.0f / 0.5f, 1e-6f);

  // Ranges below 0.01 count as 0.01.
  const ContourTable tiny = ranged_lut(fx::LinearContour{}, -3.0f);
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ((*tiny)[41], 1.0f);
  EXPECT_NEAR((*tiny)[40], 40.0f / 4095.0f / 0.01f, 1e-5f);
}

TEST(FxRangedLut, FullRangeKeepsTheContour) {
  for (float range : {1.0f, 0.999f, 7.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(ranged_lut(fx::LinearContour{}, range).has_value()) << range;
    const ContourTable t = ranged_lut(custom({{0, 1}, {1, 0}}), range);
    ASSERT_TRUE(t.has_value()) << range;
    EXPECT_NEAR(t->front(), 1.0f, 1e-6f);
    EXPECT_NEAR(t->back(), 0.0f, 1e-6f);
  }
}

TEST(FxRangedLut, CustomContourSqueezed) {
  // A falling contour over the first quarter of the input, its end after.
  const ContourTable t = ranged_lut(custom({{0, 1}, {1, 0}}), 0.25f);
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->size(), 4096u);
  EXPECT_NEAR((*t)[0], 1.0f, 1e-6f);
  EXPECT_NEAR((*t)[512], 1.0f - 512.0f / 4095.0f / 0.25f, 1e-4f);
  for (std::size_t i = 1024; i < 4096; ++i) ASSERT_NEAR((*t)[i], 0.0f, 1e-6f) << i;
}

TEST(FxSatinLut, ReversedFromTheEnd) {
  EXPECT_FALSE(satin_lut(fx::LinearContour{}).has_value());
  const ContourTable rising = satin_lut(custom({{0, 0}, {1, 1}}));
  const ContourTable falling = satin_lut(custom({{0, 1}, {1, 0}}));
  const ContourTable flat = satin_lut(custom({{0, 1}, {1, 1}}));
  ASSERT_TRUE(rising && falling && flat);
  const std::size_t n = rising->size();
  ASSERT_GT(n, 1u);
  for (std::size_t k = 0; k < n; ++k) {
    const float x = static_cast<float>(k) / static_cast<float>(n - 1);
    ASSERT_NEAR((*rising)[k], x, 1e-5f) << k;
    ASSERT_NEAR((*falling)[k], x, 1e-5f) << k;
    ASSERT_EQ((*flat)[k], 0.0f) << k;
  }
  EXPECT_EQ((*rising)[0], 0.0f);
}

TEST(FxApplyLut, Interpolates) {
  Map map = Map::new_(6, 1);
  map.data = {-1.0f, 0.0f, 0.25f, 0.6f, 1.0f, 3.0f};
  const Map untouched = apply_lut(map, std::nullopt);
  EXPECT_EQ(untouched.data, map.data);

  const Map two = apply_lut(map, std::vector<float>{0.0f, 1.0f});
  EXPECT_EQ(two.data, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.6f, 1.0f, 1.0f}));

  const Map three = apply_lut(map, std::vector<float>{1.0f, 0.0f, 1.0f});
  const std::vector<float> expected = {1.0f, 1.0f, 0.5f, 0.2f, 1.0f, 1.0f};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(three.data[i], expected[i], 1e-6f);

  const Map one = apply_lut(map, std::vector<float>{0.75f});
  for (float v : one.data) EXPECT_EQ(v, 0.75f);
}

}  // namespace
}  // namespace marblewick_compose::effects
