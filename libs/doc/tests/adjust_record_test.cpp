#include "libs/doc/adjust.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace marblewick_doc::adjust {
namespace {

std::vector<float> cube(std::size_t size) {
  std::vector<float> values(size * size * size * 3);
  std::iota(values.begin(), values.end(), 0.0f);
  return values;
}

TEST(AdjustRecord, CopiesShareTheLookupTable) {
  const Adjustment original = ColorLookup{"Film", LutTable(cube(33)), 33, true, false};
  const Adjustment copy = original;
  const auto& a = *std::get<ColorLookup>(original).lut;
  const auto& b = *std::get<ColorLookup>(copy).lut;
  EXPECT_TRUE(a.shares_values_with(b));
  EXPECT_EQ(a.values().data(), b.values().data());
  EXPECT_EQ(a.values().size(), 107811u);
  EXPECT_EQ(copy, original);
}

TEST(AdjustRecord, LookupTablesCompareByContent) {
  EXPECT_EQ(LutTable(cube(2)), LutTable(cube(2)));
  EXPECT_FALSE(LutTable(cube(2)).shares_values_with(LutTable(cube(2))));
  EXPECT_NE(LutTable(cube(2)), LutTable(cube(3)));
  EXPECT_NE(LutTable({0.0f, 1.0f}), LutTable({0.0f, 0.5f}));
  EXPECT_EQ(LutTable(), LutTable(std::vector<float>{}));
  // A NaN entry keeps a table unequal even to its own copy, as for any float field.
  const LutTable nan({std::numeric_limits<float>::quiet_NaN()});
  const LutTable same = nan;
  EXPECT_NE(same, nan);

  const ColorLookup with{"a", LutTable({1.0f}), 1};
  ColorLookup without = with;
  without.lut.reset();
  EXPECT_NE(Adjustment(with), Adjustment(without));
}

TEST(AdjustRecord, EqualityNeedsTheSameKind) {
  EXPECT_EQ(Adjustment(Invert{}), Adjustment(Invert{}));
  EXPECT_NE(Adjustment(Invert{}), Adjustment(Posterize{}));
  EXPECT_NE(Adjustment(Threshold{0.5f}), Adjustment(Threshold{0.25f}));
  // -0 and 0 are equal as numbers.
  EXPECT_EQ(Adjustment(Threshold{-0.0f}), Adjustment(Threshold{0.0f}));
}

TEST(AdjustRecord, KindIndicesFollowTheFixedOrder) {
  EXPECT_EQ(Adjustment(BrightnessContrast{}).index(), 0u);
  EXPECT_EQ(Adjustment(ColorLookup{}).index(), 10u);
  EXPECT_EQ(Adjustment(Invert{}).index(), 11u);
  EXPECT_EQ(Adjustment(Unsupported{}).index(), 16u);
}

}  // namespace
}  // namespace marblewick_doc::adjust
