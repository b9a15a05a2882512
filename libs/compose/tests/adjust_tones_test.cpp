#include "libs/compose/adjust/tones.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

namespace adjust = marblewick_compose::adjust;
namespace doc = marblewick_doc::adjust;
using adjust::CurvePoint;
using adjust::LevelsChannel;
using adjust::Pixel;
using adjust::ToneTable;
using adjust::ToneTables;
using marblewick_color::SampleType;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

void expect_near_identity(const ToneTable& t, float tolerance) {
  ASSERT_EQ(t.size(), adjust::TONE_TABLE_SIZE);
  for (std::size_t i = 0; i < t.size(); ++i) {
    ASSERT_NEAR(t[i], static_cast<float>(i) / 4095.0f, tolerance) << "entry " << i;
  }
}

// ---------------------------------------------------------------------------
// Tables and lookup

TEST(ToneLookup, IdentityEntriesAreFloatQuotients) {
  const ToneTable t = adjust::identity_table();
  ASSERT_EQ(t.size(), 4096u);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[1], 1.0f / 4095.0f);
  EXPECT_EQ(t[2048], 2048.0f / 4095.0f);
  EXPECT_EQ(t[4095], 1.0f);
}

TEST(ToneLookup, ClampsBeforeScalingAndInterpolatesBetweenEntries) {
  const std::vector<float> t{0.25f, 0.5f, 1.0f};
  EXPECT_EQ(adjust::lookup(t, -3.0f), 0.25f);
  EXPECT_EQ(adjust::lookup(t, 1.5f), 1.0f);  // never extrapolates
  EXPECT_EQ(adjust::lookup(t, kNaN), 0.25f);
  EXPECT_EQ(adjust::lookup(t, 0.25f), 0.375f);
  EXPECT_EQ(adjust::lookup(t, 0.75f), 0.75f);
  EXPECT_EQ(adjust::lookup(std::vector<float>{0.7f}, 0.4f), 0.7f);
  // The two-entry identity reproduces its input exactly.
  EXPECT_EQ(adjust::lookup(std::vector<float>{0.0f, 1.0f}, 0.123456f), 0.123456f);
}

// ---------------------------------------------------------------------------
// Smooth, freehand and contour curves

TEST(CurveLut, FewerThanTwoDistinctPointsGiveTheIdentity) {
  expect_near_identity(adjust::curve_lut({}), 0.0f);
  const std::vector<CurvePoint> one{{0.3f, 0.9f}};
  expect_near_identity(adjust::curve_lut(one), 0.0f);
  // Points closer than 1e-6 collapse to one.
  const std::vector<CurvePoint> close{{0.5f, 0.1f}, {0.5000001f, 0.9f}};
  expect_near_identity(adjust::curve_lut(close), 0.0f);
  const std::vector<CurvePoint> diagonal{{0.0f, 0.0f}, {1.0f, 1.0f}};
  expect_near_identity(adjust::curve_lut(diagonal), 1e-7f);
  // A non-finite point has no place in the ordering and is dropped.
  const std::vector<CurvePoint> with_nan{{0.0f, 0.0f}, {kNaN, 0.5f}, {1.0f, 1.0f}};
  EXPECT_EQ(adjust::curve_lut(with_nan), adjust::curve_lut(diagonal));
  EXPECT_EQ(adjust::contour_curve_lut(with_nan, {false, true, false}), adjust::curve_lut(diagonal));
}

TEST(CurveLut, HoldsEndOutputsAndIgnoresStoredOrder) {
  const std::vector<CurvePoint> flat{{0.25f, 0.5f}, {0.75f, 0.5f}};
  for (float v : adjust::curve_lut(flat)) ASSERT_EQ(v, 0.5f);
  const std::vector<CurvePoint> sorted{{0.0f, 0.1f}, {0.3f, 0.6f}, {0.7f, 0.4f}, {1.0f, 0.9f}};
  const std::vector<CurvePoint> shuffled{sorted[2], sorted[0], sorted[3], sorted[1]};
  EXPECT_EQ(adjust::curve_lut(shuffled), adjust::curve_lut(sorted));
}

TEST(CurveLut, NaturalSplineValuesAndClamp) {
  // Through (0, 0), (0.5, 0.75), (1, 1) the middle second derivative is -3,
  // so the curve at 0.25 is 0.375 + 1.125 / 24 = 0.421875.
  const std::vector<CurvePoint> bow{{0.0f, 0.0f}, {0.5f, 0.75f}, {1.0f, 1.0f}};
  const ToneTable t = adjust::curve_lut(bow);
  EXPECT_NEAR(adjust::lookup(t, 0.25f), 0.421875f, 2e-5f);
  EXPECT_NEAR(adjust::lookup(t, 0.5f), 0.75f, 2e-5f);
  // A spline that overshoots is clamped.
  const std::vector<CurvePoint> steep{{0.0f, 0.0f}, {0.45f, 0.95f}, {0.55f, 1.0f}, {1.0f, 1.0f}};
  const ToneTable s = adjust::curve_lut(steep);
  float top = 0.0f;
  for (float v : s) top = std::max(top, v);
  EXPECT_EQ(top, 1.0f);
  EXPECT_EQ(s[2600], 1.0f);
}

TEST(CurveLut, EqualInputsKeepTheFirstStoredPoint) {
  const std::vector<CurvePoint> twice{{0.0f, 0.0f}, {0.5f, 0.2f}, {0.5f, 0.9f}, {1.0f, 1.0f}};
  const std::vector<CurvePoint> first{{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 1.0f}};
  EXPECT_EQ(adjust::curve_lut(twice), adjust::curve_lut(first));
  EXPECT_EQ(adjust::curve_map_lut(twice), adjust::curve_map_lut(first));
}

TEST(CurveLut, SignedZerosSortByKindOfCurve) {
  // Smooth curves compare with "<", so -0 and +0 keep their stored order;
  // freehand curves use the total order, which puts -0 first.
  const std::vector<CurvePoint> points{{0.0f, 0.2f}, {-0.0f, 0.8f}, {1.0f, 1.0f}};
  EXPECT_EQ(adjust::curve_lut(points)[0], 0.2f);
  EXPECT_EQ(adjust::curve_map_lut(points)[0], 0.8f);
}

TEST(CurveMapLut, LinesBetweenFinitePointsAndConstantForOne) {
  const std::vector<CurvePoint> one{
      {0.3f, 0.7f}, {0.6f, kNaN}, {std::numeric_limits<float>::infinity(), 0.1f}};
  for (float v : adjust::curve_map_lut(one)) ASSERT_EQ(v, 0.7f);
  expect_near_identity(adjust::curve_map_lut(std::vector<CurvePoint>{{kNaN, 0.5f}}), 0.0f);
  const std::vector<CurvePoint> ramp{{0.2f, 0.0f}, {0.6f, 1.0f}};
  const ToneTable t = adjust::curve_map_lut(ramp);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[4095], 1.0f);
  EXPECT_NEAR(adjust::lookup(t, 0.4f), 0.5f, 1e-4f);
}

TEST(ContourCurveLut, CornerBreaksTheCurveIntoTwoLines) {
  const std::vector<CurvePoint> peak{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
  const ToneTable t = adjust::contour_curve_lut(peak, {false, true});
  EXPECT_NEAR(adjust::lookup(t, 0.25f), 0.5f, 1e-4f);
  EXPECT_NEAR(adjust::lookup(t, 0.75f), 0.5f, 1e-4f);
  EXPECT_NEAR(t[2047], 2047.0 / 2047.5, 1e-4);
  // Without corners it is the smooth curve (which overshoots and clamps).
  EXPECT_EQ(adjust::contour_curve_lut(peak, {}), adjust::curve_lut(peak));
  EXPECT_EQ(adjust::contour_curve_lut(peak, {false, false, false}), adjust::curve_lut(peak));
}

// ---------------------------------------------------------------------------
// Levels

LevelsChannel channel(float in_black, float in_white, float gamma, float out_black = 0.0f,
                      float out_white = 1.0f) {
  return {in_black, in_white, gamma, out_black, out_white};
}

TEST(Levels, EqualInputPointsDivideByOneMillionth) {
  const LevelsChannel ch = channel(0.5f, 0.5f, 1.0f);
  EXPECT_EQ(adjust::levels_q(ch, false, 0.5000005f, 0.0f), (0.5000005f - 0.5f) / 1e-6f);
  EXPECT_EQ(adjust::levels_q(ch, false, 0.6f, 0.0f), 1.0f);
  EXPECT_EQ(adjust::levels_q(ch, false, 0.4f, 0.0f), 0.0f);
  EXPECT_EQ(adjust::levels_float(ch, 0.6f), (0.6f - 0.5f) / 1e-6f);
}

TEST(Levels, EightBitQuantisesInputAndOutput) {
  const LevelsChannel ch = channel(0.5f, 1.0f, 1.0f, 0.1f, 1.0f);
  for (int level = 0; level <= 127; ++level) {
    ASSERT_EQ(adjust::levels_q(ch, true, level / 255.0f, 255.0f), 26.0f / 255.0f) << level;
  }
  EXPECT_EQ(adjust::levels_q(ch, true, 1.0f, 255.0f), 1.0f);
  // 16-bit lands on 32768 steps.
  const float v = adjust::levels_q(channel(0.0f, 1.0f, 1.3f), true, 0.37f, 32768.0f);
  EXPECT_EQ(v * 32768.0f, std::floor(v * 32768.0f));
}

TEST(Levels, GammaExtremes) {
  // Gamma 0 or below acts as 0.01.
  for (float g : {0.0f, -4.0f}) {
    EXPECT_EQ(adjust::levels_float(channel(0, 1, g), 0.5f),
              adjust::levels_float(channel(0, 1, 0.01f), 0.5f));
    EXPECT_EQ(adjust::levels_q(channel(0, 1, g), false, 0.5f, 0.0f),
              adjust::levels_q(channel(0, 1, 0.01f), false, 0.5f, 0.0f));
  }
  // Above 1 the curve leaves black with slope 2^gamma, never vertically.
  const float slope = adjust::levels_q(channel(0, 1, 2.0f), false, 1e-4f, 0.0f) / 1e-4f;
  EXPECT_NEAR(slope, 4.0f, 1e-3f);
  // The toe joins v^(1/g) at b = ((1 - p / 2.2) / (6/11 k))^(1 / (1 - p)).
  const float b = std::pow((1.0f - 0.5f / 2.2f) / (0.54545456f * 4.0f), 2.0f);
  const float below = adjust::levels_q(channel(0, 1, 2.0f), false, b * 0.9999f, 0.0f);
  EXPECT_NEAR(below, std::sqrt(b), 1e-4f);
  EXPECT_EQ(adjust::levels_q(channel(0, 1, 2.0f), false, 0.64f, 0.0f), 0.8f);
  // Gamma 9.99 is finite everywhere.
  for (float x : {0.0f, 1e-6f, 0.5f, 1.0f}) {
    EXPECT_TRUE(std::isfinite(adjust::levels_q(channel(0, 1, 9.99f), true, x, 255.0f)));
  }
}

TEST(Levels, FloatMappingIsUnclampedAndKeepsTheSign) {
  EXPECT_EQ(adjust::levels_float(channel(0.0f, 0.5f, 1.0f), 2.0f), 4.0f);
  EXPECT_EQ(adjust::levels_float(channel(0.0f, 1.0f, 2.0f), -0.25f), -0.5f);
  EXPECT_TRUE(std::isnan(adjust::levels_float(channel(0.0f, 1.0f, 2.0f), kNaN)));
}

// ---------------------------------------------------------------------------
// Table sets

TEST(ToneLuts, LevelsChannelThenMasterAndTheLabMasterIgnored) {
  doc::Levels lv;
  lv.master = channel(0.0f, 1.0f, 1.0f, 0.0f, 0.5f);
  lv.per_channel[1] = channel(0.5f, 1.0f, 1.0f);
  const ToneTables rgb = adjust::tone_luts_depth(lv, SampleType::U8);
  EXPECT_EQ(rgb[0][4095], 128.0f / 255.0f);  // floor(0.5 * 255 + 0.5)
  EXPECT_EQ(rgb[1][2047], 0.0f);
  EXPECT_EQ(rgb[3], rgb[0]);  // master after the identity channel
  lv.space = doc::ToneSpace::Lab;
  const ToneTables lab = adjust::tone_luts_depth(lv, SampleType::U8);
  EXPECT_EQ(lab[0][4095], 1.0f);
  EXPECT_EQ(lab[3][4095], 1.0f);
}

TEST(ToneLuts, FloatLevelsTablesAreClamped) {
  doc::Levels lv;
  lv.per_channel[0] = channel(0.0f, 0.5f, 1.0f);
  const ToneTables t = adjust::tone_luts_depth(lv, SampleType::F32);
  EXPECT_EQ(t[0][4095], 1.0f);
  EXPECT_EQ(t[0][1000], 2000.0f / 4095.0f);
  EXPECT_EQ(t[3], adjust::identity_table());
}

TEST(ToneLuts, CurvesComposeChannelWithMaster) {
  doc::Curves cv;
  cv.master = {{0.0f, 0.2f}, {1.0f, 0.8f}};
  cv.per_channel[2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  cv.black = {{0.0f, 1.0f}, {1.0f, 1.0f}};
  const ToneTables t = adjust::tone_luts_depth(cv, SampleType::U8);
  const ToneTable master = adjust::curve_lut(cv.master);
  for (std::size_t i = 0; i < 4096; i += 455) {
    ASSERT_NEAR(t[0][i], master[i], 1e-6f);  // empty channel: the master
    ASSERT_NEAR(t[2][i], master[4095 - i], 1e-6f);
  }
  EXPECT_EQ(t[3], t[0]);  // black is used only in the CMYK space
  cv.space = doc::ToneSpace::Cmyk;
  EXPECT_NEAR(adjust::tone_luts_depth(cv, SampleType::U8)[3][0], 0.8f, 1e-6f);
  cv.space = doc::ToneSpace::Lab;
  expect_near_identity(adjust::tone_luts_depth(cv, SampleType::U8)[0], 0.0f);
}

TEST(ToneLuts, OtherKindsGiveIdentityTables) {
  const ToneTables t = adjust::tone_luts_depth(doc::Invert{}, SampleType::U16);
  for (const ToneTable& table : t) EXPECT_EQ(table, adjust::identity_table());
}

TEST(FloatToneIdentity, OnlyRgbCurvesAtFloatDepth) {
  doc::Curves cv;
  cv.master = {{1.0f, 1.0f}, {0.0f, 0.0f}};
  cv.per_channel[0] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  cv.per_channel[1] = {{0.0f, 0.0f}, {0.5f, 0.6f}, {1.0f, 1.0f}};
  EXPECT_EQ(adjust::float_tone_identity(cv, SampleType::F32), (std::array{true, false, true}));
  EXPECT_EQ(adjust::float_tone_identity(cv, SampleType::U16), (std::array{false, false, false}));
  cv.master = {{0.0f, 0.1f}, {1.0f, 1.0f}};
  EXPECT_EQ(adjust::float_tone_identity(cv, SampleType::F32), (std::array{false, false, false}));
  EXPECT_EQ(adjust::float_tone_identity(doc::Levels{}, SampleType::F32),
            (std::array{false, false, false}));
}

// ---------------------------------------------------------------------------
// Applying a set

ToneTables uniform_tables(const ToneTable& t) { return {t, t, t, t}; }

TEST(ApplyTone, RgbSkipsFlaggedChannelsAndHiddenPixels) {
  const ToneTables invert = uniform_tables({1.0f, 0.0f});
  std::vector<Pixel> px{
      {0.25f, 0.5f, 0.75f, 1.0f}, {0.25f, kNaN, 0.75f, 0.0f}, {0.25f, 0.5f, 0.75f, -1.0f}};
  adjust::apply_tone(px, doc::ToneSpace::Rgb, invert, {false, true, false});
  EXPECT_EQ(px[0], (Pixel{0.75f, 0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(px[1][0], 0.25f);
  EXPECT_TRUE(std::isnan(px[1][1]));
  EXPECT_EQ(px[2], (Pixel{0.25f, 0.5f, 0.75f, -1.0f}));
}

TEST(ApplyTone, LabLeavesUnmovedPixelsBitForBit) {
  // A two-entry identity returns every input exactly, so nothing moves,
  // although converting to Lab and back would not return the same floats.
  const ToneTables same = uniform_tables({0.0f, 1.0f});
  const std::vector<Pixel> original{{0.123f, 0.456f, 0.789f, 1.0f}, {0.9f, 0.1f, 0.3f, 0.5f}};
  std::vector<Pixel> px = original;
  adjust::apply_tone(px, doc::ToneSpace::Lab, same, {});
  EXPECT_EQ(px, original);
}

TEST(ApplyTone, LabLightnessTableBrightensGreyKeepingItNeutral) {
  ToneTables t = uniform_tables({0.0f, 1.0f});
  t[0] = {0.5f, 1.0f};  // L' = 0.5 + L / 2
  std::vector<Pixel> px{{0.5f, 0.5f, 0.5f, 1.0f}};
  adjust::apply_tone(px, doc::ToneSpace::Lab, t, {true, true, true});  // flags only count in Rgb
  EXPECT_GT(px[0][0], 0.7f);
  EXPECT_NEAR(px[0][0], px[0][1], 1e-4f);
  EXPECT_NEAR(px[0][2], px[0][1], 1e-4f);
  EXPECT_EQ(px[0][3], 1.0f);
}

TEST(ApplyTone, CmykTablesWorkOnOneMinusInk) {
  // Table value 1 everywhere: every ink becomes 0, so the pixel turns white.
  const ToneTables white = uniform_tables({1.0f, 1.0f});
  std::vector<Pixel> px{{0.2f, 0.4f, 0.6f, 1.0f}};
  adjust::apply_tone(px, doc::ToneSpace::Cmyk, white, {});
  EXPECT_GT(px[0][0], 0.95f);
  EXPECT_GT(px[0][1], 0.95f);
  EXPECT_GT(px[0][2], 0.95f);
}

}  // namespace
