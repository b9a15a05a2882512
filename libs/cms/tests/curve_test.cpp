// Tone curves: the reference numbers and edge cases, the
// parametric inverse against the forward function, and the forward function
// against lcms2 (reference only) within 1e-6.

#include "libs/cms/curve.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace marblewick_cms::curve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The built-in sRGB curve: type 3.
const ParaParams kSrgb{2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045, 0.0, 0.0};

TEST(CurveEval, IdentityIsInput) {
  EXPECT_EQ(Curve().eval64(0.3), 0.3);
  EXPECT_EQ(Curve::identity().eval64(-7.25), -7.25);
  EXPECT_EQ(Curve::identity().eval_inverse64(1.5), 1.5);
  EXPECT_EQ(Curve().kind(), Curve::Kind::Identity);
}

TEST(CurveEval, GammaMirrorsNegativeInputs) {
  const Curve c = Curve::gamma(2.2);
  EXPECT_EQ(c.eval64(-0.5), -std::pow(0.5, 2.2));
  EXPECT_EQ(c.eval64(0.5), std::pow(0.5, 2.2));
  EXPECT_NEAR(c.eval_inverse64(c.eval64(-0.5)), -0.5, 1e-15);
  EXPECT_NEAR(c.eval_inverse64(c.eval64(0.73)), 0.73, 1e-15);
}

TEST(CurveEval, GammaNearZeroExponentInvertsToInput) {
  EXPECT_EQ(Curve::gamma(1e-13).eval_inverse64(0.4), 0.4);
  EXPECT_EQ(Curve::gamma(-1e-13).eval_inverse64(-0.4), -0.4);
}

TEST(CurveEval, EmptyTableReturnsInputRoundedTo32Bits) {
  const Curve c = Curve::table({});
  EXPECT_EQ(c.eval64(0.1), static_cast<double>(0.1f));
  EXPECT_EQ(c.eval64(-3.3), static_cast<double>(-3.3f));
}

TEST(CurveEval, OneSampleTableIsConstant) {
  const Curve c = Curve::table({0.25f});
  for (const double x : {-1.0, 0.0, 0.5, 1.0, 2.0, kNaN}) EXPECT_EQ(c.eval64(x), 0.25);
}

TEST(CurveEval, TableEndsAndInterior) {
  const std::vector<float> s{0.1f, 0.3f, 0.35f, 0.9f};
  const Curve c = Curve::table(s);
  // At or above 1: the last interval at t - i = 1.
  const float last = (s[3] - s[2]) * 1.0f + s[2];
  EXPECT_EQ(c.eval64(1.0), static_cast<double>(last));
  EXPECT_EQ(c.eval64(7.0), static_cast<double>(last));
  EXPECT_NEAR(c.eval64(1.0), 0.9, 1e-7);
  // Negative: the first sample exactly.
  EXPECT_EQ(c.eval64(-0.2), static_cast<double>(0.1f));
  EXPECT_EQ(c.eval64(0.0), static_cast<double>(0.1f));
  // Interior, in 32-bit floats: x = 0.5 -> t = 1.5, i = 1.
  const float t = 3.0f * 0.5f;
  EXPECT_EQ(c.eval64(0.5), static_cast<double>((s[2] - s[1]) * (t - 1.0f) + s[1]));
  EXPECT_TRUE(std::isnan(c.eval64(kNaN)));
  // table_eval is the same function in 32 bits.
  EXPECT_EQ(table_eval(s, 0.5f), static_cast<float>(c.eval64(0.5)));
}

TEST(CurvePara, Type3IsOddWhenBAndDAreZero) {
  const ParaParams p{2.0, 1.5, 0.0, 0.7, 0.0, 0.0, 0.0};
  for (const double x : {0.1, 0.4, 0.9, 1.3}) {
    EXPECT_EQ(para(3, p, -x), -para(3, p, x));
  }
  EXPECT_EQ(para(3, p, 0.5), std::pow(0.75, 2.0));
}

TEST(CurvePara, Type3WithOffsetIsLinearBelowD) {
  // sRGB: b != 0, so a negative input takes c * x.
  EXPECT_EQ(para(3, kSrgb, -0.5), kSrgb[3] * -0.5);
  // d != 0 with b = 0 also takes c * x.
  const ParaParams p{2.0, 1.0, 0.0, 0.5, 0.1, 0.0, 0.0};
  EXPECT_EQ(para(3, p, -0.5), -0.25);
  EXPECT_EQ(para(3, p, 0.05), 0.025);
  EXPECT_EQ(para(3, p, 0.1), std::pow(0.1, 2.0));  // x >= d takes the power branch
}

TEST(CurvePara, Type3UEqualsZeroOrBelowGivesZero) {
  const ParaParams p{2.0, 1.0, -0.5, 0.0, 0.2, 0.0, 0.0};
  EXPECT_EQ(para(3, p, 0.3), 0.0);  // u = -0.2
  EXPECT_EQ(para(3, p, 0.5), 0.0);  // u = 0
  EXPECT_EQ(para(3, p, 1.0), 0.25);
}

TEST(CurvePara, Type1AndType2) {
  const ParaParams p{2.0, 2.0, -0.5, 0.125, 0.0, 0.0, 0.0};
  EXPECT_EQ(para(1, p, 0.1), 0.0);  // below -b/a = 0.25
  EXPECT_EQ(para(1, p, 0.75), 1.0);
  EXPECT_EQ(para(2, p, 0.1), 0.125);
  EXPECT_EQ(para(2, p, 0.25), 0.125);  // u = 0
  EXPECT_EQ(para(2, p, 0.75), 1.125);
  ParaParams zero_a = p;
  zero_a[1] = 0.0;
  EXPECT_EQ(para(1, zero_a, 0.7), 0.0);
  EXPECT_EQ(para(2, zero_a, 0.7), 0.125);
}

TEST(CurvePara, Type4AndUnknownTypes) {
  const ParaParams p{2.0, 1.0, 0.0, 0.5, 0.25, 0.125, 0.0625};
  EXPECT_EQ(para(4, p, 0.1), 0.5 * 0.1 + 0.0625);
  EXPECT_EQ(para(4, p, 0.5), 0.25 + 0.125);
  EXPECT_EQ(para(9, p, 0.5), para(4, p, 0.5));
  EXPECT_EQ(para(0, p, -0.5), -0.25);
}

TEST(CurveParaInverse, NoClosedForm) {
  const ParaParams tiny_g{1e-13, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (std::uint16_t t = 0; t <= 4; ++t) EXPECT_FALSE(para_inverse(t, tiny_g, 0.5));
  const ParaParams zero_a{2.2, 0.0, 0.1, 0.5, 0.1, 0.0, 0.0};
  for (std::uint16_t t = 1; t <= 4; ++t) EXPECT_FALSE(para_inverse(t, zero_a, 0.5));
  EXPECT_TRUE(para_inverse(0, zero_a, 0.5));
}

TEST(CurveParaInverse, BelowThresholdWithZeroCGivesZero) {
  const ParaParams p3{2.0, 1.0, 0.0, 0.0, 0.5, 0.0, 0.0};
  EXPECT_EQ(para_inverse(3, p3, 0.1), 0.0);  // T = 0.25
  EXPECT_EQ(para_inverse(3, p3, 0.25), 0.5);
  const ParaParams p4{2.0, 1.0, 0.0, 0.0, 0.5, 0.1, 0.0};
  EXPECT_EQ(para_inverse(4, p4, 0.2), 0.0);  // T = 0.35
}

TEST(CurveParaInverse, EndsOfTypes1And2) {
  const ParaParams p{2.0, 2.0, -0.5, 0.125, 0.0, 0.0, 0.0};
  EXPECT_EQ(para_inverse(1, p, 0.0), 0.25);
  EXPECT_EQ(para_inverse(1, p, -1.0), 0.25);
  EXPECT_EQ(para_inverse(2, p, 0.125), 0.25);
  EXPECT_EQ(para_inverse(2, p, 1.125), 0.75);
}

TEST(CurveParaInverse, Type3NegativeMirrorsThroughOrigin) {
  const ParaParams p{2.0, 1.5, 0.0, 0.7, 0.0, 0.0, 0.0};
  const std::optional<double> pos = para_inverse(3, p, 0.3);
  const std::optional<double> neg = para_inverse(3, p, -0.3);
  ASSERT_TRUE(pos && neg);
  EXPECT_EQ(*neg, -*pos);
}

// Round trips of every type over 0 ... 1, within 1e-12.
TEST(CurveParaInverse, RoundTripsEveryType) {
  const std::vector<std::pair<std::uint16_t, ParaParams>> curves{
      {0, {2.2, 0, 0, 0, 0, 0, 0}},
      {1, {2.4, 1.2, -0.1, 0, 0, 0, 0}},
      {2, {1.8, 0.9, 0.1, 0.05, 0, 0, 0}},
      {3, kSrgb},
      {3, {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081, 0, 0}},
      {4, {2.6, 0.95, 0.05, 0.1, 0.08, 0.01, 0.002}},
  };
  for (const auto& [type, p] : curves) {
    const Curve c = Curve::parametric(type, p);
    const double lo_y = para(type, p, 0.0);
    for (int k = 1; k <= 100; ++k) {
      const double x = k / 100.0;
      const double y = para(type, p, x);
      if (y <= lo_y) continue;  // inside a flat start the inverse picks its edge
      EXPECT_NEAR(c.eval_inverse64(y), x, 1e-12) << "type " << type << " x " << x;
    }
  }
}

TEST(CurveParaInverse, Type1WithZeroAUsesBisection) {
  const Curve c = Curve::parametric(1, {2.2, 0.0, 0.3, 0, 0, 0, 0});
  EXPECT_EQ(c.eval64(0.5), 0.0);
  EXPECT_EQ(c.eval64(-3.0), 0.0);
  // Constant 0 counts as increasing: every midpoint is below 0.5, so lo
  // climbs to 1; nothing is below 0, so hi falls to 0.
  EXPECT_NEAR(c.eval_inverse64(0.5), 1.0, 1e-15);
  EXPECT_LE(c.eval_inverse64(0.5), 1.0);
  EXPECT_NEAR(c.eval_inverse64(0.0), 0.0, 1e-15);
  EXPECT_GE(c.eval_inverse64(0.0), 0.0);
}

TEST(CurveParaInverse, BisectionOfDecreasingCurve) {
  // Type 4 with a = 0: constant (c x + f) below d, e above; here decreasing
  // below d = 2, so the whole of 0 ... 1 is y = 1 - x.
  const ParaParams p{1.0, 0.0, 0.0, -1.0, 2.0, 0.0, 1.0};
  const Curve c = Curve::parametric(4, p);
  EXPECT_EQ(c.eval64(0.25), 0.75);
  EXPECT_NEAR(c.eval_inverse64(0.75), 0.25, 1e-15);
  EXPECT_NEAR(c.eval_inverse64(5.0), 0.0, 1e-15);  // held inside 0 ... 1
  EXPECT_NEAR(c.eval_inverse64(-5.0), 1.0, 1e-15);
}

TEST(TableInverse, FlatStart) {
  const std::vector<float> s{0.0f, 0.0f, 0.0f, 0.5f, 1.0f};
  EXPECT_EQ(table_inverse(s, 0.0f), 0.5f);
  EXPECT_EQ(table_inverse(s, 0.25f), 0.625f);
  EXPECT_EQ(table_inverse(s, 1.0f), 1.0f);
  EXPECT_EQ(table_inverse(s, -1.0f), 0.5f);
  EXPECT_EQ(Curve::table(s).eval_inverse64(0.25), 0.625);
}

TEST(TableInverse, FlatEnd) {
  const std::vector<float> s{0.0f, 0.5f, 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(table_inverse(s, 1.0f), 0.5f);  // first input of the trailing run
  EXPECT_EQ(table_inverse(s, 2.0f), 0.5f);
  EXPECT_EQ(table_inverse(s, 0.75f), 0.375f);
}

TEST(TableInverse, Decreasing) {
  const std::vector<float> s{1.0f, 0.5f, 0.0f};
  EXPECT_EQ(table_inverse(s, 0.25f), 0.75f);
  EXPECT_EQ(table_inverse(s, 1.0f), 0.0f);
  EXPECT_EQ(table_inverse(s, 0.0f), 1.0f);
}

TEST(TableInverse, ShortTablesReturnInput) {
  EXPECT_EQ(table_inverse({}, 0.3f), 0.3f);
  const std::vector<float> one{0.7f};
  EXPECT_EQ(table_inverse(one, 0.3f), 0.3f);
  EXPECT_EQ(table_inverse_with(one, true, 0.3f, 0.0f, 1.0f), 0.3f);
}

TEST(TableInverse, BracketAndNearZeroInterval) {
  // The search closes the bracket on the first sample not below y.
  const std::vector<float> s{0.0f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(table_inverse(s, 0.5f), 1.0f / 3.0f);
  // An interval narrower than 1e-12 gives f = 0.5.
  const std::vector<float> tiny{0.0f, 1e-30f, 1.0f};
  EXPECT_EQ(table_inverse(tiny, 5e-31f), 0.25f);
  // Both ends flat: lo = 1, hi = 0; increasing, so y above gives hi.
  const std::vector<float> two_equal{0.2f, 0.2f};
  EXPECT_EQ(table_inverse(two_equal, 0.5f), 0.0f);
  EXPECT_EQ(table_inverse(two_equal, 0.1f), 1.0f);
}

TEST(TableInverse, PartitionPointFollowsThePartsBinarySearch) {
  // The predicate |s - first| <= eps holds at 0, 2 and 3 but not 1: not a
  // prefix. The search visits mid 2, then 3, and lands after 3.
  const std::vector<float> s{0.0f, 0.5f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(table_inverse(s, 0.0f), 0.75f);
}

TEST(TableInverse, RoundTripsMonotonicTables) {
  std::vector<float> s(1024);
  for (std::size_t k = 0; k < s.size(); ++k) {
    s[k] = static_cast<float>(std::pow(k / 1023.0, 2.2));
  }
  for (int k = 1; k < 1000; ++k) {
    const float y = static_cast<float>(k) / 1000.0f;
    const float x = table_inverse(s, y);
    EXPECT_NEAR(table_eval(s, x), y, 2e-6f) << y;
  }
}

// lcms2 parametric types are ICC types + 1 with the same parameter order.
TEST(CurveReference, ParaMatchesLcms2) {
  const std::vector<std::pair<std::uint16_t, ParaParams>> curves{
      {0, {2.2, 0, 0, 0, 0, 0, 0}},
      {1, {2.4, 1.2, -0.1, 0, 0, 0, 0}},
      {2, {1.8, 0.9, 0.1, 0.05, 0, 0, 0}},
      {3, kSrgb},
      {4, {2.6, 0.95, 0.05, 0.1, 0.08, 0.01, 0.002}},
  };
  for (const auto& [type, p] : curves) {
    cmsToneCurve* ref = cmsBuildParametricToneCurve(nullptr, type + 1, p.data());
    ASSERT_NE(ref, nullptr);
    for (int k = 0; k <= 1000; ++k) {
      const float x = static_cast<float>(k) / 1000.0f;  // lcms2 takes 32-bit inputs
      EXPECT_NEAR(para(type, p, x), cmsEvalToneCurveFloat(ref, x), 1e-6)
          << "type " << type << " x " << x;
    }
    cmsFreeToneCurve(ref);
  }
}

TEST(CurveReference, TableMatchesLcms2) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> step(0.0f, 1.0f);
  std::vector<float> s(37);
  float acc = 0.0f;
  for (float& v : s) v = (acc += step(rng));
  for (float& v : s) v /= acc;
  cmsToneCurve* ref =
      cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(s.size()), s.data());
  ASSERT_NE(ref, nullptr);
  const Curve c = Curve::table(s);
  for (int k = 0; k <= 1000; ++k) {
    const float x = static_cast<float>(k) / 1000.0f;
    EXPECT_NEAR(c.eval64(x), cmsEvalToneCurveFloat(ref, x), 1e-6) << x;
  }
  cmsFreeToneCurve(ref);
}

}  // namespace
}  // namespace marblewick_cms::curve
