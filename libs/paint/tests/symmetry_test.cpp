#include "libs/paint/symmetry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace marblewick_paint::symmetry {
namespace {

TEST(SymmetryMode, Ids) {
  EXPECT_EQ(from_id("dihedral"), SymmetryMode::Dihedral);
  EXPECT_EQ(from_id("Vertical"), std::nullopt);
  EXPECT_EQ(from_id("vertical "), std::nullopt);
  for (int i = 0; i < 6; ++i) {
    const auto mode = static_cast<SymmetryMode>(i);
    EXPECT_EQ(from_id(id_of(mode)), mode);
  }
}

TEST(PresetSymmetry, Directions) {
  auto dirs = [](SymmetryMode mode, double rotation, int folds = 8) {
    return PresetSymmetry{.rotation = rotation, .folds = static_cast<std::uint8_t>(folds), .mode = mode}
        .directions();
  };
  const auto v = dirs(SymmetryMode::Vertical, 0);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NEAR(v[0][0], 0, 1e-15);
  EXPECT_NEAR(v[0][1], 1, 1e-15);
  const auto dual = dirs(SymmetryMode::Dual, 0);
  ASSERT_EQ(dual.size(), 2u);
  EXPECT_NEAR(dual[1][0], -1, 1e-15);
  EXPECT_NEAR(dual[1][1], 0, 1e-15);
  const auto radial = dirs(SymmetryMode::Radial, 0, 4);
  ASSERT_EQ(radial.size(), 4u);
  EXPECT_EQ(radial[1], (Vec2{0, 1}));  // snapped exactly
  EXPECT_EQ(radial[2], (Vec2{-1, 0}));
  EXPECT_EQ(dirs(SymmetryMode::Dihedral, 0, 4)[2], (Vec2{0, 1}));  // half a turn
  EXPECT_TRUE(dirs(SymmetryMode::Radial, 0, 33).empty());
  EXPECT_TRUE(dirs(SymmetryMode::Radial, 0, 0).empty());
  EXPECT_TRUE(dirs(SymmetryMode::Radial, NAN, 4).empty());
}

}  // namespace
}  // namespace marblewick_paint::symmetry
