// Hue/Saturation, Color Balance, Selective Color, Vibrance, the lens filter
// and 3-D lookups, one colour at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "libs/compose/adjust/color_balance.hpp"
#include "libs/compose/adjust/hue_saturation.hpp"
#include "libs/compose/adjust/lut3d.hpp"
#include "libs/compose/adjust/selective_color.hpp"
#include "libs/compose/adjust/vibrance.hpp"
#include "libs/compose/adjust/zovov_filter.hpp"

namespace {

namespace adjust = marblewick_compose::adjust;
namespace doc = marblewick_doc::adjust;
using marblewick_color::SampleType;
using Rgb = std::array<float, 3>;

void expect_rgb_near(const Rgb& got, const Rgb& want, float tolerance) {
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c;
}

const Rgb kColours[] = {{0.8f, 0.3f, 0.1f}, {0.2f, 0.6f, 0.9f}, {0.5f, 0.5f, 0.5f},
                        {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.95f, 0.05f, 0.6f}};

// ---------------------------------------------------------------------------
// Hue/Saturation

doc::HueSaturation hue_sat(float hue, float saturation, float lightness, bool colorize = false) {
  doc::HueSaturation hs;
  hs.hue = hue;
  hs.saturation = saturation;
  hs.lightness = lightness;
  hs.colorize = colorize;
  return hs;
}

TEST(HueSaturation, ZeroShiftsAndWholeTurnsLeaveColours) {
  for (float hue : {0.0f, 360.0f, -360.0f}) {
    const adjust::HueSaturationOp op(hue_sat(hue, 0.0f, 0.0f), SampleType::U8);
    for (const Rgb& c : kColours) expect_rgb_near(op(c), c, 2e-6f);
  }
}

TEST(HueSaturation, SaturationExtremes) {
  // -100: grey at the HSL lightness.
  const adjust::HueSaturationOp grey(hue_sat(0.0f, -100.0f, 0.0f), SampleType::U8);
  expect_rgb_near(grey({0.8f, 0.3f, 0.1f}), {0.45f, 0.45f, 0.45f}, 1e-6f);
  // +100 at 8 bits: fully saturated (the divisor stops at 1/512).
  const adjust::HueSaturationOp vivid(hue_sat(0.0f, 100.0f, 0.0f), SampleType::U8);
  const Rgb v = vivid({0.6f, 0.5f, 0.4f});
  EXPECT_NEAR(v[0], 1.0f, 1e-6f);
  EXPECT_NEAR(v[2], 0.0f, 1e-6f);
  // +100 at 32 bits scales the chroma by 32767/256 about the midpoint.
  EXPECT_EQ(adjust::hdr_saturation_factor(1.0f), 127.99609375f);
  EXPECT_EQ(adjust::hdr_saturation_factor(0.0f), 1.0f);
  EXPECT_EQ(adjust::hdr_saturation_factor(-1.0f), 0.0f);
  const adjust::HueSaturationOp hdr(hue_sat(0.0f, 100.0f, 0.0f), SampleType::F32);
  const Rgb h = hdr({0.51f, 0.5f, 0.49f});
  EXPECT_NEAR(h[0] - h[2], 0.02f * 127.99609375f, 1e-4f);
  EXPECT_GT(h[0], 1.0f);
}

TEST(HueSaturation, HueShiftMovesRedToGreen) {
  const adjust::HueSaturationOp op(hue_sat(120.0f, 0.0f, 0.0f), SampleType::U8);
  expect_rgb_near(op({1.0f, 0.0f, 0.0f}), {0.0f, 1.0f, 0.0f}, 1e-6f);
}

TEST(HueSaturation, ColorizeCountsTheSaturationsMagnitude) {
  const adjust::HueSaturationOp plus(hue_sat(200.0f, 50.0f, 0.0f, true), SampleType::U8);
  const adjust::HueSaturationOp minus(hue_sat(200.0f, -50.0f, 0.0f, true), SampleType::U8);
  for (const Rgb& c : kColours) EXPECT_EQ(plus(c), minus(c));
  // Zero saturation gives grey at the lightness.
  const adjust::HueSaturationOp none(hue_sat(200.0f, 0.0f, 0.0f, true), SampleType::U8);
  expect_rgb_near(none({0.8f, 0.3f, 0.1f}), {0.45f, 0.45f, 0.45f}, 1e-6f);
}

TEST(HueRangeTables, RedsRangeWrapsAcrossZeroWithLinearEdges) {
  std::array<doc::HueRange, 6> ranges = doc::standard_hue_ranges();
  ranges[0].saturation = 100.0f;  // bounds -45, -15, 15, 45
  const adjust::HueRangeTables t = adjust::hue_range_tables(ranges);
  const auto at = [&](float degrees) { return adjust::lookup(t.saturation, degrees / 360.0f); };
  EXPECT_NEAR(at(0.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(at(15.0f), 1.0f, 1e-3f);
  EXPECT_NEAR(at(30.0f), 0.5f, 1e-3f);
  EXPECT_NEAR(at(50.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(at(340.0f), 25.0f / 30.0f, 1e-3f);
  EXPECT_NEAR(at(360.0f), 1.0f, 1e-6f);
  for (float v : t.hue) ASSERT_EQ(v, 0.0f);
  // A range applies to the pixel's hue: only reds lose saturation.
  doc::HueSaturation hs = hue_sat(0.0f, 0.0f, 0.0f);
  hs.ranges[0].saturation = -100.0f;
  const adjust::HueSaturationOp op(hs, SampleType::U8);
  expect_rgb_near(op({0.8f, 0.2f, 0.2f}), {0.5f, 0.5f, 0.5f}, 1e-6f);
  expect_rgb_near(op({0.2f, 0.8f, 0.2f}), {0.2f, 0.8f, 0.2f}, 1e-6f);
}

TEST(HueSaturation, RangeLightnessPullsTowardsTheExtremes) {
  doc::HueSaturation hs = hue_sat(0.0f, 0.0f, 0.0f);
  hs.ranges[0].lightness = 50.0f;
  const adjust::HueSaturationOp op(hs, SampleType::U8);
  expect_rgb_near(op({0.8f, 0.2f, 0.2f}), {0.8f, 0.5f, 0.5f}, 1e-6f);
}

TEST(HueRgb, LevelsOfTheSixSectors) {
  expect_rgb_near(adjust::hue_rgb(0.0f, 0.0f, 1.0f), {1.0f, 0.0f, 0.0f}, 1e-6f);
  expect_rgb_near(adjust::hue_rgb(1.0f / 6.0f, 0.0f, 1.0f), {1.0f, 1.0f, 0.0f}, 1e-6f);
  expect_rgb_near(adjust::hue_rgb(0.5f, 0.2f, 0.6f), {0.2f, 0.6f, 0.6f}, 1e-6f);
}

// ---------------------------------------------------------------------------
// Color Balance and Selective Color

TEST(ColorBalance, ZeroIsTheIdentity) {
  const adjust::ColorBalanceOp op(doc::ColorBalance{});
  for (const Rgb& c : kColours) EXPECT_EQ(op(c), c);
}

TEST(ColorBalance, ShadowsAndHighlightsMoveTheEndPoints) {
  doc::ColorBalance cb;
  cb.shadows = {-100.0f, 0.0f, 0.0f};
  cb.highlights = {0.0f, 0.0f, 51.0f};
  const adjust::BalanceCurve red = adjust::BalanceCurve::new_(cb, 0);
  EXPECT_EQ(red.lo, 100.0f / 255.0f);
  EXPECT_EQ(red(100.0f / 255.0f), 0.0f);
  EXPECT_EQ(red(0.3f), 0.0f);
  EXPECT_EQ(adjust::BalanceCurve::new_(cb, 2).hi, 1.0f - 51.0f / 255.0f);
  EXPECT_EQ(adjust::BalanceCurve::new_(cb, 2)(0.9f), 1.0f);
  // Out of range and non-finite values: clamped, and as 0.
  cb.shadows = {-300.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
  EXPECT_EQ(adjust::BalanceCurve::new_(cb, 0).lo, 100.0f / 255.0f);
  EXPECT_EQ(adjust::BalanceCurve::new_(cb, 1).lo, 0.0f);
}

TEST(ColorBalance, MidtonesRaiseAGammaWithAToe) {
  doc::ColorBalance cb;
  cb.midtones = {100.0f, 0.0f, 0.0f};
  const adjust::BalanceCurve c = adjust::BalanceCurve::new_(cb, 0);
  EXPECT_TRUE(c.toe);
  EXPECT_EQ(c.p, 0.5f);
  EXPECT_EQ(c.k, 4.0f);
  EXPECT_GT(c(0.25f), 0.25f);
  EXPECT_NEAR(c(0.81f), 0.9f, 1e-6f);
  // The toe starts with slope k and meets the power curve at x0.
  EXPECT_NEAR(c(1e-4f) / 1e-4f, 4.0f, 1e-2f);
  EXPECT_NEAR(c(c.x0 * 0.9999f), std::sqrt(c.x0), 1e-3f);
}

TEST(ColorBalance, PreservedLuminosityCancelsEqualShifts) {
  doc::ColorBalance cb;
  cb.shadows = {30.0f, 30.0f, 30.0f};
  cb.midtones = {-20.0f, -20.0f, -20.0f};
  cb.highlights = {10.0f, 10.0f, 10.0f};
  cb.preserve_luminosity = true;
  const adjust::ColorBalanceOp op(cb);
  for (const Rgb& c : kColours) EXPECT_EQ(op(c), c);
}

TEST(SelectiveColor, FamilyWeights) {
  const std::array<float, 9> grey = adjust::selective_color_weights({0.5f, 0.5f, 0.5f});
  EXPECT_EQ(grey, (std::array<float, 9>{0, 0, 0, 0, 0, 0, 0, 1, 0}));
  const std::array<float, 9> red = adjust::selective_color_weights({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(red, (std::array<float, 9>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SelectiveColor, RelativeAndAbsoluteInkChanges) {
  std::array<std::array<float, 4>, 9> families{};
  families[0] = {50.0f, 0.0f, 0.0f, 0.0f};  // reds: +50 % cyan
  const Rgb red{1.0f, 0.2f, 0.2f};          // reds weight 0.8
  // Relative: scaled by the cyan present (1 - R = 0): no change.
  EXPECT_EQ(adjust::selective_color(red, true, families), red);
  // Absolute: scaled by min(2R, 1) = 1: R drops by 0.8 * 0.5.
  expect_rgb_near(adjust::selective_color(red, false, families), {0.6f, 0.2f, 0.2f}, 1e-6f);
  // Black moves all three inks alike, clamped to 0..1.
  families[0] = {0.0f, 0.0f, 0.0f, -100.0f};
  expect_rgb_near(adjust::selective_color(red, false, families), {1.0f, 1.0f, 1.0f}, 1e-6f);
}

// ---------------------------------------------------------------------------
// Vibrance and the lens filter

TEST(Vibrance, NoChangeUpToTheTransferCurves) {
  for (const Rgb& c : kColours) {
    expect_rgb_near(adjust::vibrance_px(c, std::nullopt, 0.0f, 0.0f, 1.0f), c, 2e-6f);
    expect_rgb_near(adjust::vibrance_px(c, 1.732f, 0.0f, 0.0f, 1.0f), c, 2e-6f);
  }
  // Greys and black are untouched by vibrance itself.
  for (float v : {-1.0f, 0.5f, 1.0f}) {
    expect_rgb_near(adjust::vibrance_lin({0.3f, 0.3f, 0.3f}, v), {0.3f, 0.3f, 0.3f}, 0.0f);
    expect_rgb_near(adjust::vibrance_lin({0.0f, 0.0f, 0.0f}, v), {0.0f, 0.0f, 0.0f}, 0.0f);
  }
}

TEST(Vibrance, SkinTonesGetTheGentlerGain) {
  // Equal saturation, hue 15 degrees (skin) versus 240 (blue): the blue
  // gains more saturation.
  const Rgb orange{0.6f, 0.3f, 0.2f};
  const Rgb blue{0.2f, 0.2f, 0.6f};
  const auto sat = [](const Rgb& c) {
    const float mx = std::fmax(std::fmax(c[0], c[1]), c[2]);
    return 1.0f - std::fmin(std::fmin(c[0], c[1]), c[2]) / mx;
  };
  const float orange_gain = sat(adjust::vibrance_lin(orange, 1.0f)) - sat(orange);
  const float blue_gain = sat(adjust::vibrance_lin(blue, 1.0f)) - sat(blue);
  EXPECT_GT(orange_gain, 0.0f);
  EXPECT_GT(blue_gain, orange_gain);
}

TEST(Vibrance, FloatCapLetsSaturationPassOneButNotZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const Rgb out = adjust::vibrance_px({0.9f, 0.5f, 0.05f}, 1.0f, 0.0f, 1.0f, inf);
  EXPECT_GT(out[0], 1.0f);
  EXPECT_GE(out[2], 0.0f);
  const Rgb capped = adjust::vibrance_px({0.9f, 0.5f, 0.05f}, 1.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(capped[0], 1.0f);
}

void expect_identity_matrix(const adjust::Matrix3& m, float tolerance) {
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0f : 0.0f, tolerance) << i;
}

TEST(ZovovFilter, NeutralFiltersGiveTheIdentityMatrix) {
  expect_identity_matrix(adjust::zovov_filter_matrix({0.9f, 0.4f, 0.1f}, false, 0.0f), 2e-5f);
  expect_identity_matrix(adjust::zovov_filter_matrix({1.0f, 1.0f, 1.0f}, false, 1.0f), 2e-4f);
  expect_identity_matrix(adjust::zovov_filter_matrix({0.9f, 0.4f, 0.1f}, false, std::nanf("")),
                         2e-5f);
}

TEST(ZovovFilter, WarmFilterAndPreservedLuminosity) {
  doc::ZovovFilter f;
  f.color = {0.93f, 0.54f, 0.1f};
  f.density = 0.5f;
  const adjust::ZovovFilterOp warm(f, std::nullopt, SampleType::U8);
  const Rgb grey{0.5f, 0.5f, 0.5f};
  const Rgb out = warm(grey);
  EXPECT_GT(out[0], out[2]);
  f.preserve_luminosity = true;
  const adjust::ZovovFilterOp kept(f, std::nullopt, SampleType::U8);
  const Rgb k = kept(grey);
  EXPECT_NEAR(0.3f * k[0] + 0.59f * k[1] + 0.11f * k[2], 0.5f, 1e-5f);
  // 32-bit: the matrix alone, unclamped.
  const adjust::ZovovFilterOp hdr(f, 1.0f, SampleType::F32);
  const adjust::Matrix3 m = adjust::zovov_filter_matrix(f.color, true, f.density);
  const Rgb big{2.0f, 2.0f, 2.0f};
  EXPECT_EQ(hdr(big)[0], m[0] * 2.0f + m[1] * 2.0f + m[2] * 2.0f);
}

// ---------------------------------------------------------------------------
// 3-D lookups

std::vector<float> identity_lattice(std::uint32_t n) {
  std::vector<float> t;
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r) {
        t.push_back(static_cast<float>(r) / (n - 1));
        t.push_back(static_cast<float>(g) / (n - 1));
        t.push_back(static_cast<float>(b) / (n - 1));
      }
    }
  }
  return t;
}

TEST(Lut3d, IdentityLatticeInBothModes) {
  for (std::uint32_t n : {2u, 3u, 17u}) {
    const std::vector<float> t = identity_lattice(n);
    for (bool tetra : {false, true}) {
      SCOPED_TRACE(::testing::Message() << n << (tetra ? " tetrahedral" : " trilinear"));
      for (const Rgb& c : kColours) expect_rgb_near(adjust::lut3d_sample(t, n, c, tetra), c, 2e-6f);
      expect_rgb_near(adjust::lut3d_sample(t, n, {1.2f, -0.5f, 0.25f}, tetra), {1.0f, 0.0f, 0.25f},
                      1e-6f);
    }
  }
}

TEST(Lut3d, UnusableTablesReturnTheInput) {
  const std::vector<float> t = identity_lattice(2);
  const Rgb c{0.7f, 1.5f, -0.2f};
  EXPECT_EQ(adjust::lut3d_sample(t, 1, c, false), c);  // size 1
  EXPECT_EQ(adjust::lut3d_sample(std::vector<float>{0.5f, 0.5f, 0.5f}, 1, c, true), c);
  EXPECT_EQ(adjust::lut3d_sample(std::span(t).first(23), 2, c, true), c);  // one float short
  EXPECT_EQ(adjust::lut3d_sample(t, 0, c, false), c);
  EXPECT_EQ(adjust::lut3d_sample(t, 0xFFFFFFFFu, c, false), c);  // 3 N^3 overflows
  EXPECT_FALSE(adjust::lut3d_usable(t, 3));
  EXPECT_TRUE(adjust::lut3d_usable(t, 2));
}

TEST(Lut3d, TetrahedralCornersAndTies) {
  // A lattice whose nodes are all different: node value = its own index.
  std::vector<float> t(2 * 2 * 2 * 3);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i * i) / 100.0f;
  // At (1, 1, 1) every tie falls to the last case and gives the last node.
  const Rgb top = adjust::lut3d_sample(t, 2, {1.0f, 1.0f, 1.0f}, true);
  EXPECT_EQ(top, (Rgb{t[21], t[22], t[23]}));
  // fr > fg > fb: c000, c100, c110, c111 with weights 1 - fr, fr - fg, fg - fb, fb.
  const float fr = 0.75f, fg = 0.5f, fb = 0.25f;
  const Rgb got = adjust::lut3d_sample(t, 2, {fr, fg, fb}, true);
  const auto node = [&](int r, int g, int b, int ch) { return t[((b * 2 + g) * 2 + r) * 3 + ch]; };
  for (int ch = 0; ch < 3; ++ch) {
    const float want = (((1 - fr) * node(0, 0, 0, ch) + (fr - fg) * node(1, 0, 0, ch)) +
                        (fg - fb) * node(1, 1, 0, ch)) +
                       fb * node(1, 1, 1, ch);
    EXPECT_EQ(got[ch], want) << ch;
  }
  // Trilinear at a cell corner is that node.
  expect_rgb_near(adjust::lut3d_sample(t, 2, {1.0f, 0.0f, 1.0f}, false),
                  {node(1, 0, 1, 0), node(1, 0, 1, 1), node(1, 0, 1, 2)}, 1e-6f);
}

}  // namespace
