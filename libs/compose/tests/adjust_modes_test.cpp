// Adjustments by document mode: the CMYK and Lab routes, stored channels,
// stored-Lab operations and the render context's prepared tone tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <thread>
#include <vector>

#include "libs/color/convert.hpp"
#include "libs/compose/adjust/apply.hpp"
#include "libs/compose/adjust/lab_stored.hpp"
#include "libs/compose/adjust/modes.hpp"

namespace {

namespace adjust = marblewick_compose::adjust;
namespace doc = marblewick_doc::adjust;
using adjust::Pixel;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_geom::Rect;

const float kNeutral = 128.0f / 255.0f;

std::vector<float> stored(const adjust::Adjustment& a, ColorMode mode, adjust::Depth depth,
                          std::vector<float> values) {
  adjust::stored_channels(a, mode, depth, values, values.size());
  return values;
}

TEST(StoredChannels, InvertInksAndCentredLab) {
  EXPECT_EQ(stored(doc::Invert{}, ColorMode::Cmyk, SampleType::U8, {0.25f, 0.0f, 1.5f, 0.75f}),
            (std::vector<float>{0.75f, 1.0f, 0.0f, 0.25f}));
  // 16- and 32-bit Lab keep the neutral chroma; 8-bit moves it to 127/255.
  for (SampleType depth : {SampleType::U16, SampleType::F32}) {
    const std::vector<float> lab =
        stored(doc::Invert{}, ColorMode::Lab, depth, {0.3f, kNeutral, kNeutral});
    EXPECT_EQ(lab[0], 0.7f);
    EXPECT_NEAR(lab[1], kNeutral, 1e-7f);
  }
  const std::vector<float> lab8 =
      stored(doc::Invert{}, ColorMode::Lab, SampleType::U8, {0.3f, kNeutral, kNeutral});
  EXPECT_NEAR(lab8[1], 127.0f / 255.0f, 1e-7f);
}

TEST(StoredChannels, PosterizeInksWorkOnOneMinusInk) {
  // Two levels: an ink of 0.4 is 0.6 of white, which posterizes to 1: no ink.
  EXPECT_EQ(stored(doc::Posterize{2}, ColorMode::Cmyk, SampleType::U8, {0.4f, 0.6f, 0.0f, 1.0f}),
            (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  // Lab values directly: 0.5 is 127.5, which rounds to 128, the upper half.
  EXPECT_EQ(stored(doc::Posterize{2}, ColorMode::Lab, SampleType::U8, {0.4f, 0.6f, 0.5f}),
            (std::vector<float>{0.0f, 1.0f, 1.0f}));
}

TEST(StoredChannels, ThresholdInksAndLab) {
  // Pure black ink or none at all; an ink-free pixel is white at every level.
  for (float level : {0.0f, 0.5f, 1.0f}) {
    EXPECT_EQ(
        stored(doc::Threshold{level}, ColorMode::Cmyk, SampleType::U8, {0.0f, 0.0f, 0.0f, 0.0f}),
        (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  }
  EXPECT_EQ(stored(doc::Threshold{0.5f}, ColorMode::Cmyk, SampleType::U8, {0.6f, 0.6f, 0.6f, 0.0f}),
            (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  // Fewer than four values: the missing ones count as 0 and are not written.
  EXPECT_EQ(stored(doc::Threshold{0.5f}, ColorMode::Cmyk, SampleType::U8, {0.9f, 0.9f}),
            (std::vector<float>{0.0f, 0.0f}));
  // Lab at level 0.5 (t = 128): L 50 rounds to 128, L 49.8 to 127.
  EXPECT_EQ(stored(doc::Threshold{0.5f}, ColorMode::Lab, SampleType::U8, {0.5f, 0.2f, 0.9f}),
            (std::vector<float>{1.0f, kNeutral, kNeutral}));
  EXPECT_EQ(stored(doc::Threshold{0.5f}, ColorMode::Lab, SampleType::U8, {0.498f, 0.2f, 0.9f}),
            (std::vector<float>{0.0f, kNeutral, kNeutral}));
  // Other kinds leave stored values alone.
  EXPECT_EQ(
      stored(doc::Exposure{1.0f, 0.0f, 1.0f}, ColorMode::Lab, SampleType::U8, {0.3f, 0.2f, 0.1f}),
      (std::vector<float>{0.3f, 0.2f, 0.1f}));
}

std::vector<Pixel> routed(const adjust::Adjustment& a, ColorMode mode, adjust::Depth depth,
                          std::vector<Pixel> px) {
  adjust::apply_in(a, px, Rect{}, std::nullopt, depth, mode);
  return px;
}

TEST(ApplyIn, CmykInvertInvertsInksNotRgb) {
  const std::vector<Pixel> px{{0.8f, 0.3f, 0.1f, 1.0f}};
  const std::vector<Pixel> cmyk = routed(doc::Invert{}, ColorMode::Cmyk, SampleType::U8, px);
  std::array<float, 4> inks = marblewick_color::convert::rgb_to_cmyk({0.8f, 0.3f, 0.1f});
  for (float& ink : inks) ink = 1.0f - ink;
  const std::array<float, 3> want = marblewick_color::convert::cmyk_to_rgb(inks);
  EXPECT_EQ(cmyk[0], (Pixel{want[0], want[1], want[2], 1.0f}));
  EXPECT_NE(cmyk[0], routed(doc::Invert{}, ColorMode::Rgb, SampleType::U8, px)[0]);
}

TEST(ApplyIn, CmykColorizeTakesTheRgbPath) {
  doc::HueSaturation hs;
  hs.colorize = true;
  hs.hue = 200.0f;
  hs.saturation = 40.0f;
  const std::vector<Pixel> px{{0.8f, 0.3f, 0.1f, 1.0f}, {0.2f, 0.5f, 0.7f, 0.0f}};
  EXPECT_EQ(routed(hs, ColorMode::Cmyk, SampleType::U8, px),
            routed(hs, ColorMode::Rgb, SampleType::U8, px));
}

TEST(ApplyIn, CmykColorBalanceRunsOnInksAndSkipsHiddenPixels) {
  doc::ColorBalance cb;
  cb.midtones = {40.0f, 0.0f, 0.0f};
  const std::vector<Pixel> px{{0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}};
  const std::vector<Pixel> out = routed(cb, ColorMode::Cmyk, SampleType::U8, px);
  EXPECT_NE(out[0], px[0]);
  EXPECT_EQ(out[1], px[1]);
}

TEST(ApplyCmy, NeverChangesBlack) {
  doc::ColorBalance cb;
  cb.shadows = {-100.0f, -100.0f, -100.0f};
  std::vector<float> inks{0.2f, 0.4f, 0.6f, 0.37f, 0.9f, 0.1f, 0.0f, 1.0f};
  adjust::apply_cmy(cb, inks, 2, SampleType::U8);
  EXPECT_EQ(inks[3], 0.37f);
  EXPECT_EQ(inks[7], 1.0f);
  EXPECT_EQ(inks[4], 1.0f);  // 1 - 0.9 lies below the shadow point: no white left
}

TEST(ApplyIn, LabBrightnessContrastMovesLightnessOnly) {
  // Black stays black bit for bit: its lightness does not move.
  const std::vector<Pixel> black{{0.0f, 0.0f, 0.0f, 1.0f}};
  EXPECT_EQ(
      routed(doc::BrightnessContrast{40.0f, 0.0f, false}, ColorMode::Lab, SampleType::U8, black),
      black);
  const std::vector<Pixel> px{{0.6f, 0.3f, 0.2f, 1.0f}};
  const Pixel out =
      routed(doc::BrightnessContrast{40.0f, 0.0f, false}, ColorMode::Lab, SampleType::U8, px)[0];
  const auto before = marblewick_color::convert::srgb_to_lab({0.6f, 0.3f, 0.2f});
  const auto after = marblewick_color::convert::srgb_to_lab({out[0], out[1], out[2]});
  EXPECT_GT(after[0], before[0] + 5.0f);
  EXPECT_NEAR(after[1], before[1], 1.0f);
  EXPECT_NEAR(after[2], before[2], 1.0f);
}

TEST(ApplyIn, LabThresholdAndGradientMapUseLightness) {
  const std::vector<Pixel> px{{0.9f, 0.1f, 0.1f, 1.0f}};  // L about 50
  const float l = marblewick_color::convert::srgb_to_lab({0.9f, 0.1f, 0.1f})[0];
  const Pixel th = routed(doc::Threshold{0.5f}, ColorMode::Lab, SampleType::U8, px)[0];
  const float want = std::round(l / 100.0f * 255.0f) >= 128.0f ? 1.0f : 0.0f;
  EXPECT_EQ(th, (Pixel{want, want, want, 1.0f}));
  doc::GradientMap gm;
  gm.stops = {{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 1.0f, 1.0f}}};
  const Pixel mapped = routed(gm, ColorMode::Lab, SampleType::U8, px)[0];
  EXPECT_NEAR(mapped[0], l / 100.0f, 1e-6f);
}

TEST(ApplyIn, OtherModesAndKindsGoToApplyDepth) {
  const std::vector<Pixel> px{{0.8f, 0.3f, 0.1f, 1.0f}};
  for (ColorMode mode : {ColorMode::Rgb, ColorMode::Grayscale, ColorMode::Lab, ColorMode::Cmyk}) {
    std::vector<Pixel> want = px;
    adjust::apply_depth(doc::Exposure{0.5f, 0.0f, 1.0f}, want, Rect{}, std::nullopt,
                        SampleType::U8);
    EXPECT_EQ(routed(doc::Exposure{0.5f, 0.0f, 1.0f}, mode, SampleType::U8, px), want);
  }
}

TEST(LabStoredOp, KindsWithoutAnOperation) {
  doc::Curves rgb_curves;
  doc::Levels cmyk_levels;
  cmyk_levels.space = doc::ToneSpace::Cmyk;
  const adjust::Adjustment none[] = {
      rgb_curves,           cmyk_levels,         doc::Exposure{},    doc::Vibrance{},
      doc::HueSaturation{}, doc::ColorBalance{}, doc::BlackWhite{},  doc::ZovovFilter{},
      doc::ChannelMixer{},  doc::ColorLookup{},  doc::GradientMap{}, doc::SelectiveColor{},
      doc::Unsupported{}};
  for (const adjust::Adjustment& a : none)
    EXPECT_FALSE(adjust::lab_stored_op(a, SampleType::U8)) << a.index();
}

TEST(LabStoredOp, ThresholdAndInvert) {
  const auto th = adjust::lab_stored_op(doc::Threshold{0.5f}, SampleType::U8);
  ASSERT_TRUE(th);
  std::array<float, 3> v{0.5f, 0.1f, 0.9f};  // 127.5 rounds up to 128
  (*th)(v);
  EXPECT_EQ(v, (std::array<float, 3>{1.0f, kNeutral, kNeutral}));
  const auto inv = adjust::lab_stored_op(doc::Invert{}, SampleType::U16);
  ASSERT_TRUE(inv);
  std::array<float, 3> w{0.25f, kNeutral, 0.0f};
  (*inv)(w);
  EXPECT_EQ(w[0], 0.75f);
  EXPECT_NEAR(w[1], kNeutral, 1e-7f);
}

TEST(LabStoredOp, BrightnessContrastOnLightnessOnly) {
  const auto flat =
      adjust::lab_stored_op(doc::BrightnessContrast{0.0f, 0.0f, false}, SampleType::U8);
  std::array<float, 3> v{0.3f, 0.2f, 0.7f};
  (*flat)(v);
  EXPECT_EQ(v, (std::array<float, 3>{0.3f, 0.2f, 0.7f}));
  // Contrast 128: flat at both ends, slope 2 at 0.5.
  const auto steep =
      adjust::lab_stored_op(doc::BrightnessContrast{0.0f, 128.0f, false}, SampleType::U8);
  const auto at = [&](float l) {
    std::array<float, 3> x{l, 0.4f, 0.6f};
    (*steep)(x);
    EXPECT_EQ(x[1], 0.4f);
    return x[0];
  };
  EXPECT_EQ(at(0.5f), 0.5f);
  EXPECT_NEAR((at(0.501f) - at(0.499f)) / 0.002f, 2.0f, 5e-3f);
  EXPECT_NEAR(at(0.001f) / 0.001f, 0.0f, 1e-2f);
  // Legacy pivots on 128/255 at every depth and clamps.
  const auto legacy =
      adjust::lab_stored_op(doc::BrightnessContrast{0.0f, -100.0f, true}, SampleType::F32);
  std::array<float, 3> z{0.9f, 0.1f, 0.1f};
  (*legacy)(z);
  EXPECT_EQ(z[0], kNeutral);
}

TEST(LabStoredOp, LabCurvesLookUpEachChannel) {
  doc::Curves cv;
  cv.space = doc::ToneSpace::Lab;
  cv.master = {{0.0f, 1.0f}, {1.0f, 0.0f}};  // ignored in Lab
  cv.per_channel[0] = {{0.0f, 0.2f}, {1.0f, 0.2f}};
  const auto op = adjust::lab_stored_op(cv, SampleType::U8);
  ASSERT_TRUE(op);
  std::array<float, 3> v{0.9f, 0.25f, 1.5f};
  (*op)(v);
  EXPECT_NEAR(v[0], 0.2f, 1e-7f);
  EXPECT_NEAR(v[1], 0.25f, 1e-6f);
  EXPECT_EQ(v[2], 1.0f);  // looked up at the clamped input
}

TEST(ApplyAdjustment, PreparedTablesAreBuiltOnceAndUsed) {
  doc::Curves cv;
  cv.master = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  const adjust::Adjustment a = cv;
  marblewick_base::OnceCell<adjust::ToneTables> cell;
  std::vector<Pixel> px{{1.0f, 0.5f, 0.0f, 1.0f}};
  adjust::apply_adjustment(a, px, Rect{}, &cell, std::nullopt, SampleType::U8, ColorMode::Rgb);
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_NEAR(px[0][0], 0.5f, 1e-6f);
  // Same result as building afresh.
  std::vector<Pixel> fresh{{1.0f, 0.5f, 0.0f, 1.0f}};
  adjust::apply_adjustment(a, fresh, Rect{}, nullptr, std::nullopt, SampleType::U8, ColorMode::Rgb);
  EXPECT_EQ(fresh, px);
}

TEST(ApplyAdjustment, IdentityCurvesAndFloatRgbLevelsLeaveTheCellEmpty) {
  marblewick_base::OnceCell<adjust::ToneTables> cell;
  std::vector<Pixel> px{{3.0f, 0.5f, 0.0f, 1.0f}};
  adjust::apply_adjustment(doc::Curves{}, px, Rect{}, &cell, 1.0f, SampleType::F32, ColorMode::Rgb);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(px[0][0], 3.0f);
  doc::Levels lv;
  lv.per_channel[0].in_white = 0.5f;
  adjust::apply_adjustment(lv, px, Rect{}, &cell, 1.0f, SampleType::F32, ColorMode::Rgb);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(px[0][0], 6.0f);  // the unclamped float mapping
}

TEST(ApplyAdjustment, ConcurrentBandsShareOneBuild) {
  doc::Levels lv;
  lv.master = {0.1f, 0.8f, 1.4f, 0.0f, 1.0f};
  const adjust::Adjustment a = lv;
  marblewick_base::OnceCell<adjust::ToneTables> cell;
  std::vector<std::vector<Pixel>> bands(8, std::vector<Pixel>(64, Pixel{0.4f, 0.5f, 0.6f, 1.0f}));
  {
    std::vector<std::jthread> workers;
    for (std::vector<Pixel>& band : bands) {
      workers.emplace_back([&] {
        adjust::apply_adjustment(a, band, Rect{}, &cell, std::nullopt, SampleType::U16,
                                 ColorMode::Rgb);
      });
    }
  }
  ASSERT_NE(cell.get(), nullptr);
  std::vector<Pixel> alone(64, Pixel{0.4f, 0.5f, 0.6f, 1.0f});
  adjust::apply_adjustment(a, alone, Rect{}, nullptr, std::nullopt, SampleType::U16,
                           ColorMode::Rgb);
  for (const std::vector<Pixel>& band : bands) EXPECT_EQ(band, alone);
}

}  // namespace
