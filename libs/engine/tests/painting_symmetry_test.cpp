#include "libs/engine/symmetry_cmds/painting_symmetry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace marblewick_engine::symmetry_cmds {
namespace {

using marblewick_paint::symmetry::PresetSymmetry;
using marblewick_paint::symmetry::SymmetryMode;

PresetSymmetry preset(SymmetryMode mode, double rotation, double x, double y) {
  return PresetSymmetry{.center = {x, y}, .rotation = rotation, .folds = 8, .mode = mode};
}

const PresetSymmetry& as_preset(const std::optional<PaintingSymmetry>& s) {
  return std::get<PresetSymmetry>(s.value().value);
}

TEST(PaintingSymmetry, FlipMovesCentreAndReversesAxes) {
  const Affine flip{-1, 0, 0, 1, 400, 0};
  const auto v = PaintingSymmetry{preset(SymmetryMode::Vertical, 0, 100, 50)}.transform(flip);
  EXPECT_EQ(as_preset(v).center, (std::array<double, 2>{300, 50}));
  EXPECT_NEAR(as_preset(v).rotation, 0, 1e-9);
  const auto h = PaintingSymmetry{preset(SymmetryMode::Horizontal, 0, 100, 50)}.transform(flip);
  EXPECT_NEAR(as_preset(h).rotation, 180, 1e-9);
}

TEST(PaintingSymmetry, QuarterTurnAndWrap) {
  const Affine quarter{0, 1, -1, 0, 100, 0};  // (x, y) -> (100 - y, x)
  const auto r = PaintingSymmetry{preset(SymmetryMode::Vertical, 10, 20, 30)}.transform(quarter);
  EXPECT_NEAR(as_preset(r).rotation, 100, 1e-9);
  EXPECT_EQ(as_preset(r).center, (std::array<double, 2>{70, 20}));

  const double a = -0.5 * std::acos(-1.0) / 180;  // a turn of -0.5 degrees
  const Affine turn{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
  const auto w = PaintingSymmetry{preset(SymmetryMode::Horizontal, 0, 0, 0)}.transform(turn);
  EXPECT_NEAR(as_preset(w).rotation, 359.5, 1e-9);
}

TEST(PaintingSymmetry, DualStaysPerpendicularUnderShear) {
  const Affine shear{1, 0, 0.5, 1, 0, 0};
  const auto d = PaintingSymmetry{preset(SymmetryMode::Dual, 0, 0, 0)}.transform(shear);
  // The mapped axes lie at atan2(1, 0.5) and 0: half-way from perpendicular.
  const double first = std::atan2(1.0, 0.5);
  const double delta = (0.0 + std::acos(-1.0)) - first - std::acos(-1.0) / 2;
  const double expected = (first + delta / 2 - std::acos(-1.0) / 2) * 57.29577951308232;
  EXPECT_NEAR(as_preset(d).rotation, std::fmod(expected + 360, 360), 1e-9);
}

TEST(PaintingSymmetry, LimitsDropTheGuide) {
  const Affine grow{1000, 0, 0, 1000, 0, 0};
  EXPECT_FALSE(PaintingSymmetry{preset(SymmetryMode::Vertical, 0, 5000, 5000)}.transform(grow));
  EXPECT_TRUE(PaintingSymmetry{preset(SymmetryMode::Vertical, 0, 1000, 1000)}.transform(grow));
  const PaintingSymmetry path{PathSymmetry{"Axis", {{0, 0, 1001, 0}}}};
  EXPECT_FALSE(path.transform(grow));
  const PaintingSymmetry empty{PathSymmetry{"Axis", {}}};
  EXPECT_EQ(empty.transform(grow), empty);
  const PaintingSymmetry radial{PresetSymmetry{.folds = 40, .mode = SymmetryMode::Radial}};
  EXPECT_FALSE(radial.transform(grow));
}

}  // namespace
}  // namespace marblewick_engine::symmetry_cmds
