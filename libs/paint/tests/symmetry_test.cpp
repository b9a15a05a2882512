#include "libs/paint/symmetry.hpp"

#include "libs/base/json/entry.hpp"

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

namespace marblewick_paint::symmetry {
namespace {

std::vector<std::pair<double, double>> moved(SymmetryMode mode, double x, double y, int folds = 8) {
  const PresetSymmetry s{.center = {100, 50}, .folds = static_cast<std::uint8_t>(folds), .mode = mode};
  std::vector<std::pair<double, double>> out;
  for (const auto& pass : s.reflected_passes({StrokePoint{.x = x, .y = y}})) {
    EXPECT_EQ(pass.size(), 1u);
    out.emplace_back(std::round(pass[0].x * 1e9) / 1e9, std::round(pass[0].y * 1e9) / 1e9);
  }
  return out;
}

using Points = std::vector<std::pair<double, double>>;

TEST(PresetSymmetry, Passes) {
  EXPECT_EQ(moved(SymmetryMode::Vertical, 120, 70), (Points{{80, 70}}));
  EXPECT_EQ(moved(SymmetryMode::Horizontal, 120, 70), (Points{{120, 30}}));
  EXPECT_EQ(moved(SymmetryMode::Dual, 120, 70), (Points{{80, 70}, {120, 30}, {80, 30}}));
  EXPECT_EQ(moved(SymmetryMode::Diagonal, 130, 50), (Points{{100, 80}}));
  EXPECT_EQ(moved(SymmetryMode::Diagonal, 110, 60), (Points{{110, 60}}));
  EXPECT_EQ(moved(SymmetryMode::Radial, 120, 50, 4), (Points{{100, 70}, {80, 50}, {100, 30}}));
  EXPECT_EQ(moved(SymmetryMode::Dihedral, 120, 50, 4).size(), 7u);
  EXPECT_TRUE(moved(SymmetryMode::Radial, 120, 50, 1).empty());
  EXPECT_TRUE(moved(SymmetryMode::Radial, 120, 50, 33).empty());
  EXPECT_EQ(moved(SymmetryMode::Radial, 120, 50, 2), (Points{{80, 50}}));
  const StrokePoint p{.x = 120, .y = 70, .pressure = 0.3f, .tiltX = 5, .tiltY = -4, .rotation = 33, .timeMs = 12, .wheel = 0.5f};
  const auto kept = PresetSymmetry{.center = {100, 50}, .mode = SymmetryMode::Vertical}.reflected_passes({p})[0][0];
  EXPECT_EQ(kept, (StrokePoint{80, 70, 0.3f, 5, -4, 33, 12, 0.5f}));
}

TEST(PresetSymmetry, Segments) {
  const PresetSymmetry vertical{.center = {100, 50}, .mode = SymmetryMode::Vertical};
  const auto guide = vertical.segments(200, 100);
  ASSERT_EQ(guide.size(), 1u);
  EXPECT_NEAR(guide[0][0], 100, 1e-9);
  EXPECT_NEAR(guide[0][1], 0, 1e-9);
  EXPECT_NEAR(guide[0][2], 100, 1e-9);
  EXPECT_NEAR(guide[0][3], 100, 1e-9);
  const PresetSymmetry outside{.center = {300, 50}, .mode = SymmetryMode::Vertical};
  EXPECT_TRUE(outside.segments(200, 100).empty());
  const PresetSymmetry horizontal{.center = {100, 150}, .mode = SymmetryMode::Horizontal};
  EXPECT_TRUE(horizontal.segments(200, 100).empty());
  EXPECT_EQ((PresetSymmetry{.center = {100, 50}, .mode = SymmetryMode::Horizontal}.segments(200, 100)),
            (std::vector<std::array<double, 4>>{{0, 50, 200, 50}}));
}

TEST(StrokePoint, ArrayForm) {
  namespace json = marblewick_base::json;
  EXPECT_EQ(json::read_text<StrokePoint>("[3,4]"), (StrokePoint{.x = 3, .y = 4}));
  EXPECT_EQ(json::read_text<StrokePoint>("[3,4,0.5,1,2,3,4,0.25]"), (StrokePoint{3, 4, 0.5f, 1, 2, 3, 4, 0.25f}));
  EXPECT_FALSE(json::read_text<StrokePoint>("[3]"));
  EXPECT_FALSE(json::read_text<StrokePoint>("[1,2,3,4,5,6,7,8,9]"));
  EXPECT_EQ(json::to_text(StrokePoint{.x = 1.5, .y = 2}, json::Layout::Compact), "[1.5,2.0,1.0,0.0,0.0,0.0,0.0,1.0]");
}

}  // namespace
}  // namespace marblewick_paint::symmetry
