// Colour maths: the reference matrices, failure of dependent
// primaries, and agreement with lcms2 (reference only) within 1e-9.

#include "libs/cms/math.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>

namespace marblewick_cms::math {
namespace {

constexpr Chromaticity kRed{0.64, 0.33}, kGreen{0.30, 0.60}, kBlue{0.15, 0.06};
constexpr Xyz kD65{0.95047, 1.0, 1.08883};

void expect_matrix_near(const Mat3& got, const Mat3& want, double tolerance) {
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_NEAR(got[k], want[k], tolerance) << "element " << k;
  }
}

TEST(RgbToXyz, SrgbPrimariesUnderD65) {
  const std::optional<Mat3> m = rgb_to_xyz_matrix(kRed, kGreen, kBlue, kD65);
  ASSERT_TRUE(m);
  expect_matrix_near(*m,
                     {0.412456, 0.357576, 0.180437,  //
                      0.212673, 0.715152, 0.072175,  //
                      0.019334, 0.119192, 0.950304},
                     5e-7);
  // M * (1, 1, 1) = white.
  const Xyz w = apply_to(*m, {1.0, 1.0, 1.0});
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(w[k], kD65[k], 1e-15);
}

TEST(RgbToXyz, DependentPrimariesGiveNone) {
  // Collinear: all three on the line y = x.
  EXPECT_FALSE(rgb_to_xyz_matrix({0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}, kD65));
  // Two equal primaries.
  EXPECT_FALSE(rgb_to_xyz_matrix(kRed, kRed, kBlue, kD65));
  // y = 0 makes the determinant not finite.
  EXPECT_FALSE(rgb_to_xyz_matrix({0.64, 0.0}, kGreen, kBlue, kD65));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(rgb_to_xyz_matrix({nan, 0.33}, kGreen, kBlue, kD65));
}

TEST(Bradford, D65ToD50) {
  expect_matrix_near(bradford(kD65, kD50),
                     {1.0478400, 0.0228979, -0.0501808,  //
                      0.0295537, 0.9904924, -0.0170663,  //
                      -0.0092459, 0.0150633, 0.7518389},
                     5e-8);
  const Xyz d = apply_to(bradford(kD65, kD50), kD65);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(d[k], kD50[k], 1e-12);
}

TEST(Bradford, SameWhiteIsIdentity) {
  expect_matrix_near(bradford(kD50, kD50), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-12);
  expect_matrix_near(bradford(kD65, kD65), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-12);
}

TEST(MatrixHelpers, MultiplyAppliesRightFirst) {
  const Mat3 a{1, 2, 0, 0, 1, 0, 0, 0, 3};
  const Mat3 b{0, 1, 0, 1, 0, 0, 0, 0, 1};
  const Xyz v{1, 2, 3};
  EXPECT_EQ(apply_to(multiply(a, b), v), apply_to(a, apply_to(b, v)));
}

cmsCIEXYZ to_cms(const Xyz& v) { return {v[0], v[1], v[2]}; }

TEST(MathReference, BradfordMatchesLcms2) {
  const Xyz whites[] = {kD65, {1.0985, 1.0, 0.35585}, {0.9505, 1.0, 1.089}, {1.0, 1.0, 1.0}};
  const Xyz colours[] = {{0.2, 0.3, 0.4}, {0.9, 0.1, 0.05}, {0.01, 0.02, 0.9}};
  for (const Xyz& w : whites) {
    const Mat3 a = bradford(w, kD50);
    const cmsCIEXYZ src = to_cms(w), dst = to_cms(kD50);
    for (const Xyz& c : colours) {
      const cmsCIEXYZ value = to_cms(c);
      cmsCIEXYZ ref;
      ASSERT_TRUE(cmsAdaptToIlluminant(&ref, &src, &dst, &value));
      const Xyz got = apply_to(a, c);
      EXPECT_NEAR(got[0], ref.X, 1e-9);
      EXPECT_NEAR(got[1], ref.Y, 1e-9);
      EXPECT_NEAR(got[2], ref.Z, 1e-9);
    }
  }
}

// lcms2 builds an RGB profile's colorants as the D50-adapted RGB-to-XYZ
// matrix; ours composed the same way must agree.
TEST(MathReference, AdaptedColorantsMatchLcms2) {
  struct Case {
    Chromaticity r, g, b;
    double wx, wy;
  };
  const Case cases[] = {
      {kRed, kGreen, kBlue, 0.3127, 0.3290},                         // sRGB
      {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, 0.3127, 0.3290},    // Adobe RGB
      {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, 0.314, 0.351},  // DCI-P3
      {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, 0.3127, 0.3290},  // BT.2020
  };
  for (const Case& c : cases) {
    const cmsCIExyY white{c.wx, c.wy, 1.0};
    const cmsCIExyYTRIPLE primaries{{c.r.x, c.r.y, 1.0}, {c.g.x, c.g.y, 1.0}, {c.b.x, c.b.y, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    ASSERT_NE(profile, nullptr);
    const Xyz w{c.wx / c.wy, 1.0, (1.0 - c.wx - c.wy) / c.wy};
    const std::optional<Mat3> m = rgb_to_xyz_matrix(c.r, c.g, c.b, w);
    ASSERT_TRUE(m);
    const Mat3 adapted = multiply(bradford(w, kD50), *m);
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (std::size_t col = 0; col < 3; ++col) {
      const auto* ref = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[col]));
      ASSERT_NE(ref, nullptr);
      EXPECT_NEAR(adapted[col], ref->X, 1e-9);
      EXPECT_NEAR(adapted[3 + col], ref->Y, 1e-9);
      EXPECT_NEAR(adapted[6 + col], ref->Z, 1e-9);
    }
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
  }
}

}  // namespace
}  // namespace marblewick_cms::math
