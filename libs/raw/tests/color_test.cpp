#include "libs/raw/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marblewick_raw::color {
namespace {

void expect_near(const Mat3& got, const Mat3& want, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], tol) << "entry " << i;
}

TEST(RawColorMatrices, FixedConversionsToThePrintedPlaces) {
  expect_near(srgb_to_xyz_d50(),
              {0.4360657, 0.3851515, 0.1430784, 0.2224932, 0.7168870, 0.0606198, 0.0139239,
               0.0970813, 0.7140994},
              5e-8);
  const Mat3 pro = rgb_to_xyz({{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}}, {0.3457, 0.3585});
  expect_near(pro,
              {0.7977604897, 0.1351858372, 0.0313493496, 0.2880711282, 0.7118432178, 0.0000856540, 0,
               0, 0.8251046025},
              5e-11);
  expect_near(xyz_d50_to_prophoto(),
              {1.3457990, -0.2555801, -0.0511063, -0.5446225, 1.5082327, 0.0205360, 0, 0, 1.2119675},
              5e-8);
  const Vec3 white = apply(pro, {1, 1, 1});
  EXPECT_NEAR(white[0], 0.9642957, 5e-8);
  EXPECT_NEAR(white[1], 1, 1e-15);
  EXPECT_NEAR(white[2], 0.8251046, 5e-8);
}

TEST(RawColorMatrices, InvertMulBradford) {
  EXPECT_EQ(invert(kIdentity), kIdentity);
  EXPECT_FALSE(invert({1e-13, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(invert({std::nan(""), 0, 0, 0, 1, 0, 0, 0, 1}));
  const Mat3 a = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  EXPECT_EQ(mul(a, kIdentity), a);
  expect_near(mul(a, *invert(a)), kIdentity, 1e-12);
  expect_near(bradford({0.9642, 1, 0.8249}, {0.9642, 1, 0.8249}), kIdentity, 1e-12);
  EXPECT_EQ(bradford({0, 0, 0}, {0.9642, 1, 0.8249}), kIdentity);
  // A primary on y = 0 divides by 1e-6, not by zero.
  const Mat3 m = rgb_to_xyz({{{0.64, 0.0}, {0.30, 0.60}, {0.15, 0.06}}}, {0.3127, 0.329});
  for (double v : m) EXPECT_TRUE(std::isfinite(v));
}

TEST(RawColorTemperature, McCamy) {
  EXPECT_NEAR(temperature_of({0.3457, 0.3585}), 5001, 1);
  EXPECT_NEAR(temperature_of({0.3127, 0.329}), 6505, 1);
  EXPECT_EQ(temperature_of({0.3, 0.1858}), 5000);
  EXPECT_EQ(temperature_of({0.6, 0.4}), 2000);
  EXPECT_EQ(temperature_of({0.9, 0.1}), 50000);
  EXPECT_EQ(illuminant_temperature(std::nullopt, 1), 2856);
  EXPECT_EQ(illuminant_temperature(6u, 2), 6504);
  EXPECT_EQ(illuminant_temperature(25u, 1), 2856);
  EXPECT_EQ(illuminant_temperature(21u, 1), 6504);
  EXPECT_EQ(illuminant_temperature(23u, 2), 5003);
}

// A camera whose XYZ-to-camera matrices differ a little between two
// illuminants.
ColorInfo two_calibrations() {
  ColorInfo info;
  Calibration a;
  a.temperature = 2856;
  a.color_matrix = {1.2, -0.2, 0.0, -0.3, 1.3, 0.0, 0.0, -0.1, 0.9};
  Calibration b;
  b.temperature = 6504;
  b.color_matrix = {0.9, 0.1, -0.05, -0.2, 1.1, 0.1, 0.05, -0.15, 1.2};
  info.calibrations = {a, b};
  return info;
}

TEST(RawColorInfo, BlendByInverseTemperature) {
  const ColorInfo info = two_calibrations();
  const double w = (1 / 4000.0 - 1 / 6504.0) / (1 / 2856.0 - 1 / 6504.0);
  EXPECT_NEAR(w, 0.4901, 5e-5);
  const auto at = info.at(4000);
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->xyz_to_camera[0], w * 1.2 + (1 - w) * 0.9, 1e-15);
  EXPECT_EQ(info.at(2000)->xyz_to_camera, info.calibrations[0].color_matrix);
  EXPECT_EQ(info.at(2856)->xyz_to_camera, info.calibrations[0].color_matrix);
  EXPECT_EQ(info.at(9000)->xyz_to_camera, info.calibrations[1].color_matrix);
  ColorInfo close = info;
  close.calibrations[1].temperature = 2857;
  EXPECT_EQ(close.at(9000)->xyz_to_camera, info.calibrations[0].color_matrix);
  EXPECT_FALSE(info.at(5000)->forward_matrix);
}

TEST(RawColorInfo, EmptyCalibrations) {
  const ColorInfo empty;
  EXPECT_FALSE(empty.at(5000));
  EXPECT_FALSE(empty.xy_to_neutral({0.3457, 0.3585}));
  EXPECT_EQ(empty.neutral_to_xy({1, 1, 1}), (Xy{0.3457, 0.3585}));
  EXPECT_FALSE(empty.balanced_to_xyz_d50({1, 1, 1}));
}

TEST(RawColorInfo, BalancedWhiteHasUnitLuminanceOnBothPaths) {
  ColorInfo colour_path = two_calibrations();
  ColorInfo forward_path;
  Calibration f;
  f.temperature = 5003;
  f.color_matrix = colour_path.calibrations[0].color_matrix;
  f.forward_matrix = Mat3{0.6, 0.25, 0.1, 0.3, 0.65, 0.05, 0.02, 0.1, 0.7};
  forward_path.calibrations = {f};
  const Vec3 neutral = {0.5, 1, 0.7};
  for (const ColorInfo* info : {&colour_path, &forward_path}) {
    const auto m = info->balanced_to_xyz_d50(neutral);
    ASSERT_TRUE(m);
    const Vec3 white = apply(*m, {1, 1, 1});
    EXPECT_NEAR(white[1], 1, 1e-12);
  }
  // The forward path's white is the forward matrix's own, scaled to Y = 1.
  const Vec3 fw = apply(*f.forward_matrix, {1, 1, 1});
  const Vec3 white = apply(*forward_path.balanced_to_xyz_d50(neutral), {1, 1, 1});
  EXPECT_NEAR(white[0], fw[0] / fw[1], 1e-12);
  EXPECT_NEAR(white[2], fw[2] / fw[1], 1e-12);
  // The colour path's converged white is D50.
  const Vec3 cw = apply(*colour_path.balanced_to_xyz_d50(neutral), {1, 1, 1});
  EXPECT_NEAR(cw[0], 0.9642, 1e-6);
  EXPECT_NEAR(cw[2], 0.8249, 1e-6);
  for (const Vec3& bad : {Vec3{0, 1, 1}, Vec3{-1, 1, 1}, Vec3{std::nan(""), 1, 1}}) {
    EXPECT_FALSE(colour_path.balanced_to_xyz_d50(bad));
  }
}

TEST(RawColorInfo, NeutralRoundTrip) {
  const ColorInfo info = two_calibrations();
  const auto n = info.xy_to_neutral({0.3457, 0.3585});
  ASSERT_TRUE(n);
  EXPECT_EQ(std::max({(*n)[0], (*n)[1], (*n)[2]}), 1.0);
  const Xy back = info.neutral_to_xy(*n);
  EXPECT_NEAR(back[0], 0.3457, 1e-6);
  EXPECT_NEAR(back[1], 0.3585, 1e-6);
  // A camera that sees white as negative in one channel has no neutral.
  ColorInfo zero;
  Calibration z;
  z.temperature = 5000;
  z.color_matrix = {1, 0, 0, 0, 1, 0, -0.3457 / 0.3585, 0, 1};
  zero.calibrations = {z};
  // Blue comes out as (1 - x - y) / y - x / y < 0 at D50.
  EXPECT_FALSE(zero.xy_to_neutral({0.3457, 0.3585}));
}

}  // namespace
}  // namespace marblewick_raw::color
