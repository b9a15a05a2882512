// The RGB adjustment step: every kind over small runs of pixels.

#include "libs/compose/adjust/apply.hpp"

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
using adjust::Pixel;
using marblewick_color::SampleType;
using marblewick_geom::Rect;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<Pixel> run(std::initializer_list<float> values, float alpha = 1.0f) {
  std::vector<Pixel> px;
  for (float v : values) px.push_back({v, v, v, alpha});
  return px;
}

std::vector<Pixel> applied(const adjust::Adjustment& a, std::vector<Pixel> px, adjust::Depth depth,
                           std::optional<float> tone_gamma = std::nullopt, Rect rect = {}) {
  adjust::apply_depth(a, px, rect, tone_gamma, depth);
  return px;
}

float red_of(const adjust::Adjustment& a, float v, adjust::Depth depth,
             std::optional<float> tone_gamma = std::nullopt) {
  return applied(a, run({v}), depth, tone_gamma)[0][0];
}

doc::ColorLookup identity_lookup(std::uint32_t n) {
  std::vector<float> t;
  for (std::uint32_t b = 0; b < n; ++b)
    for (std::uint32_t g = 0; g < n; ++g)
      for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c : {r, g, b}) t.push_back(static_cast<float>(c) / (n - 1));
  doc::ColorLookup cl;
  cl.lut = doc::LutTable(std::move(t));
  cl.size = n;
  return cl;
}

// One adjustment of every kind, each set to change visible pixels.
std::vector<adjust::Adjustment> every_kind() {
  doc::Levels lv;
  lv.per_channel[0].in_white = 0.5f;
  doc::Curves cv;
  cv.master = {{0.0f, 0.2f}, {1.0f, 0.9f}};
  doc::BlackWhite bw;
  bw.tint = std::array<float, 3>{0.9f, 0.5f, 0.1f};
  doc::ChannelMixer mx;
  mx.matrix = {{{0.0f, 1.0f, 0.0f, 0.1f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
  doc::ColorLookup cl = identity_lookup(2);
  cl.dither = true;
  doc::GradientMap gm;
  gm.stops = {{0.0f, {1.0f, 0.0f, 0.0f}}, {1.0f, {0.0f, 0.0f, 1.0f}}};
  doc::SelectiveColor sc;
  sc.adjustments[7] = {20.0f, 0.0f, 0.0f, 0.0f};
  doc::ColorBalance cb;
  cb.midtones = {30.0f, 0.0f, 0.0f};
  return {doc::BrightnessContrast{20.0f, 30.0f, false},
          lv,
          cv,
          doc::Exposure{1.0f, 0.0f, 1.0f},
          doc::Vibrance{50.0f, 20.0f},
          doc::HueSaturation{.hue = 40.0f, .saturation = 20.0f, .lightness = 10.0f},
          cb,
          bw,
          doc::ZovovFilter{{0.9f, 0.5f, 0.1f}, 0.6f, true},
          mx,
          cl,
          doc::Invert{},
          doc::Posterize{4},
          doc::Threshold{0.5f},
          gm,
          sc,
          doc::Unsupported{"abcd", {1, 2}}};
}

TEST(ApplyDepth, HiddenPixelsAreNeverTouched) {
  const auto kinds = every_kind();
  ASSERT_EQ(kinds.size(), std::variant_size_v<adjust::Adjustment>);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    for (adjust::Depth depth :
         {adjust::Depth{}, adjust::Depth{SampleType::U8}, adjust::Depth{SampleType::F32}}) {
      SCOPED_TRACE(::testing::Message() << "kind " << k);
      const std::vector<Pixel> hidden{
          {0.3f, 0.6f, 0.9f, 0.0f}, {kNaN, 2.0f, -1.0f, -0.5f}, {0.4f, 0.5f, 0.6f, -0.0f}};
      const std::vector<Pixel> out = applied(kinds[k], hidden, depth, 1.0f);
      for (std::size_t i = 0; i < hidden.size(); ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i][c]),
                    std::bit_cast<std::uint32_t>(hidden[i][c]));
        }
      }
      // A visible pixel keeps its alpha, also a NaN one (which is processed).
      const std::vector<Pixel> shown =
          applied(kinds[k], {{0.3f, 0.6f, 0.9f, 0.25f}, {0.3f, 0.6f, 0.9f, kNaN}}, depth, 1.0f);
      EXPECT_EQ(shown[0][3], 0.25f);
      EXPECT_TRUE(std::isnan(shown[1][3]));
      if (k != kinds.size() - 1) {
        EXPECT_NE(shown[0], (Pixel{0.3f, 0.6f, 0.9f, 0.25f}));
      }
    }
  }
}

TEST(ApplyDepth, LegacyBrightnessContrastPivotsByDepth) {
  const doc::BrightnessContrast none{0.0f, 0.0f, true};
  for (int level = 0; level <= 255; ++level) {
    const float v = static_cast<float>(level) / 255.0f;
    // The pivot cancels up to float rounding.
    ASSERT_NEAR(red_of(none, v, SampleType::U8), v, 1e-7f) << level;
  }
  EXPECT_EQ(red_of(none, 2.0f, SampleType::F32), 2.0f);
  // Not clamped at 32 bits: brightness 255 turns 1 into 2.
  EXPECT_NEAR(red_of(doc::BrightnessContrast{255.0f, 0.0f, true}, 1.0f, SampleType::F32), 2.0f,
              1e-6f);
  EXPECT_EQ(red_of(doc::BrightnessContrast{255.0f, 0.0f, true}, 1.0f, SampleType::U16), 1.0f);
  // Contrast -100: every value becomes the pivot plus brightness / 255.
  const doc::BrightnessContrast flat{10.0f, -100.0f, true};
  EXPECT_EQ(red_of(flat, 0.9f, SampleType::F32), 127.0f / 255.0f + 10.0f / 255.0f);
  EXPECT_EQ(red_of(flat, 0.1f, SampleType::U8), 128.0f / 255.0f + 10.0f / 255.0f);
  // Contrast 100 behaves as 99: gain 100 about the pivot.
  EXPECT_NEAR(red_of(doc::BrightnessContrast{0.0f, 100.0f, true}, 0.5f + 0.001f, SampleType::F32),
              (0.501f - 127.0f / 255.0f) * 100.0f + 127.0f / 255.0f, 1e-4f);
}

TEST(ApplyDepth, ModernBrightnessContrastLooksUpClampedInputs) {
  const doc::BrightnessContrast bc{40.0f, 0.0f, false};
  const adjust::ToneTable t = adjust::identity_table();
  EXPECT_EQ(red_of(doc::BrightnessContrast{0.0f, 0.0f, false}, 1.7f, SampleType::F32),
            adjust::lookup(t, 1.7f));
  EXPECT_GT(red_of(bc, 0.3f, SampleType::U8), 0.3f);
}

TEST(ApplyDepth, FloatLevelsAreUnclampedAndSkipNeutralChannels) {
  doc::Levels neutral;
  const std::vector<Pixel> px{{2.0f, -0.5f, kNaN, 1.0f}};
  const std::vector<Pixel> same = applied(neutral, px, SampleType::F32);
  EXPECT_EQ(same[0][0], 2.0f);
  EXPECT_EQ(same[0][1], -0.5f);
  EXPECT_TRUE(std::isnan(same[0][2]));

  doc::Levels lv;
  lv.per_channel[0].in_white = 0.5f;
  const std::vector<Pixel> out = applied(lv, {{2.0f, 0.3f, 1.5f, 1.0f}}, SampleType::F32);
  EXPECT_EQ(out[0], (Pixel{4.0f, 0.3f, 1.5f, 1.0f}));
  // The master after the channel; a negative value keeps its sign through gamma.
  lv.master.gamma = 2.0f;
  const std::vector<Pixel> both = applied(lv, {{0.125f, -0.25f, 0.25f, 1.0f}}, SampleType::F32);
  EXPECT_EQ(both[0], (Pixel{0.5f, -0.5f, 0.5f, 1.0f}));
}

TEST(ApplyDepth, IntegerLevelsLandOnTheDepthsSteps) {
  doc::Levels lv;
  lv.master = {0.1f, 0.9f, 1.3f, 0.05f, 0.95f};
  for (int level = 0; level <= 255; level += 5) {
    const float v = red_of(lv, static_cast<float>(level) / 255.0f, SampleType::U8);
    ASSERT_NEAR(v * 255.0f, std::round(v * 255.0f), 1e-4f) << level;
  }
  // At 16 bits the table entries lie on 32768 steps (interpolated between).
  const adjust::ToneTables t = adjust::tone_luts_depth(lv, SampleType::U16);
  for (float e : t[0]) ASSERT_EQ(e * 32768.0f, std::round(e * 32768.0f));
}

TEST(ApplyDepth, CurvesSkipIdentityAtFloatDepth) {
  doc::Curves cv;
  cv.per_channel[1] = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  const std::vector<Pixel> out = applied(cv, {{3.0f, 0.8f, -1.0f, 1.0f}}, SampleType::F32);
  EXPECT_EQ(out[0][0], 3.0f);  // red and blue are identity: not looked up
  EXPECT_NEAR(out[0][1], 0.4f, 1e-6f);
  EXPECT_EQ(out[0][2], -1.0f);
  // At 8 bits every channel is looked up, so 3 is clamped to 1.
  EXPECT_EQ(applied(cv, {{3.0f, 0.8f, -1.0f, 1.0f}}, SampleType::U8)[0][0], 1.0f);
}

TEST(ApplyDepth, Exposure) {
  const doc::Exposure plus_one{1.0f, 0.0f, 1.0f};
  EXPECT_EQ(red_of(plus_one, 0.75f, SampleType::F32), 1.5f);
  // 8-bit without a tone gamma: linearised with 2.2, doubled, clipped.
  EXPECT_NEAR(red_of(plus_one, 0.5f, SampleType::U8),
              std::pow(std::pow(0.5f, 2.2f) * 2.0f, 1.0f / 2.2f), 1e-6f);
  EXPECT_EQ(red_of(plus_one, 0.9f, SampleType::U8), 1.0f);
  EXPECT_NEAR(red_of(plus_one, 0.5f, SampleType::U8, 1.732f),
              std::pow(std::pow(0.5f, 1.732f) * 2.0f, 1.0f / 1.732f), 1e-6f);
  // Gamma 0 acts as 0.01; at 32 bits a negative value keeps its sign.
  const doc::Exposure steep{0.0f, -0.5f, 0.0f};
  EXPECT_EQ(red_of(steep, 0.25f, SampleType::F32), -std::pow(0.25f, 100.0f));
  EXPECT_EQ(red_of(steep, 0.25f, SampleType::U8), 0.0f);
}

TEST(ApplyDepth, PosterizeCounts) {
  const doc::Posterize two{2};
  for (int level = 0; level <= 255; ++level) {
    const float v = static_cast<float>(level) / 255.0f;
    ASSERT_EQ(red_of(two, v, SampleType::U8), level < 128 ? 0.0f : 1.0f) << level;
    ASSERT_EQ(red_of(doc::Posterize{0}, v, SampleType::U8), red_of(two, v, SampleType::U8));
    ASSERT_EQ(red_of(doc::Posterize{1}, v, SampleType::U8), red_of(two, v, SampleType::U8));
    ASSERT_EQ(red_of(doc::Posterize{300}, v, SampleType::U8),
              red_of(doc::Posterize{255}, v, SampleType::U8));
  }
  // 16-bit chooses levels on the 15-bit scale, the result on 8 bits:
  // four levels of 0.6: s = 19661, k = 2, floor(2 * 32768 / 3) = 21845,
  // floor((21845 * 255 + 16384) / 32768) = 170.
  EXPECT_EQ(red_of(doc::Posterize{4}, 0.6f, SampleType::U16), 170.0f / 255.0f);
  EXPECT_EQ(red_of(doc::Posterize{4}, 0.6f, SampleType::F32), 170.0f / 255.0f);
  EXPECT_EQ(red_of(doc::Posterize{4}, 1.7f, SampleType::F32), 1.0f);
}

TEST(ApplyDepth, ThresholdAtTheLevel) {
  const doc::Threshold half{0.5f};
  EXPECT_EQ(red_of(half, 128.0f / 255.0f, SampleType::U8), 1.0f);
  EXPECT_EQ(red_of(half, 127.0f / 255.0f, SampleType::U8), 0.0f);
  const std::vector<Pixel> out = applied(half, {{2.0f, 2.0f, 2.0f, 1.0f}}, SampleType::F32);
  EXPECT_EQ(out[0], (Pixel{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(ApplyDepth, GradientMapStops) {
  doc::GradientMap none;
  const std::vector<Pixel> grey = applied(none, {{1.0f, 0.0f, 0.0f, 1.0f}}, SampleType::U8);
  EXPECT_EQ(grey[0], (Pixel{0.3f, 0.3f, 0.3f, 1.0f}));
  doc::GradientMap jump;
  jump.stops = {{0.0f, {0.0f, 0.0f, 0.0f}},
                {0.5f, {1.0f, 0.0f, 0.0f}},
                {0.5f, {0.0f, 0.0f, 1.0f}},
                {1.0f, {0.0f, 1.0f, 0.0f}}};
  EXPECT_EQ(applied(jump, run({0.25f}), SampleType::U8)[0], (Pixel{0.5f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(applied(jump, run({0.5f}), SampleType::U8)[0], (Pixel{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_NEAR(applied(jump, run({0.5001f}), SampleType::U8)[0][2], 0.9998f, 1e-6f);
  jump.reverse = true;
  EXPECT_EQ(applied(jump, run({1.0f}), SampleType::U8)[0], (Pixel{0.0f, 0.0f, 0.0f, 1.0f}));
  // Beyond the last stop and above 1 in 32-bit documents: the last colour.
  jump.reverse = false;
  EXPECT_EQ(applied(jump, run({3.0f}), SampleType::F32)[0], (Pixel{0.0f, 1.0f, 0.0f, 1.0f}));
}

TEST(ApplyDepth, OrderedDitherFollowsTheDocumentPosition) {
  EXPECT_EQ(adjust::dither_offset(0, 0), (0.5f * 0.0625f - 0.5f) / 255.0f);
  EXPECT_EQ(adjust::dither_offset(3, 3), (5.5f * 0.0625f - 0.5f) / 255.0f);
  EXPECT_EQ(adjust::dither_offset(-1, -4), adjust::dither_offset(3, 0));
  // A run of 2x2 at (5, 6): pixel 3 sits at (6, 7).
  doc::GradientMap gm;
  gm.stops = {{0.0f, {0.5f, 0.5f, 0.5f}}};
  gm.dither = true;
  const std::vector<Pixel> out =
      applied(gm, run({0.1f, 0.1f, 0.1f, 0.1f}), SampleType::U8, std::nullopt, Rect{5, 6, 7, 8});
  EXPECT_EQ(out[3][0], 0.5f + adjust::dither_offset(6, 7));
  EXPECT_EQ(out[1][1], 0.5f + adjust::dither_offset(6, 6));
  // An empty rectangle counts its rows one pixel wide.
  const std::vector<Pixel> column =
      applied(gm, run({0.1f, 0.1f}), SampleType::U8, std::nullopt, Rect{2, 0, 2, 0});
  EXPECT_EQ(column[1][0], 0.5f + adjust::dither_offset(2, 1));
}

TEST(ApplyDepth, ChannelMixer) {
  doc::ChannelMixer mx;
  mx.matrix = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
  for (int level = 0; level <= 255; ++level) {
    const float v = static_cast<float>(level) / 255.0f;
    ASSERT_EQ(red_of(mx, v, SampleType::U8), v);
  }
  mx.matrix[0] = {1.0f, 0.0009f, 0.0f, 0.0f};  // quantised to 0 at 32 bits
  const std::vector<Pixel> hdr = applied(mx, {{2.0f, 100.0f, 0.0f, 1.0f}}, SampleType::F32);
  EXPECT_EQ(hdr[0][0], 2.0f);
  EXPECT_EQ(applied(mx, {{0.5f, 1.0f, 0.0f, 1.0f}}, SampleType::U8)[0][0], 0.5f + 0.0009f);
  // The constant enters as 255/512 of itself at 32 bits; clamped otherwise.
  mx.matrix[0] = {0.0f, 0.0f, 0.0f, 2.0f};
  mx.monochrome = true;
  EXPECT_EQ(applied(mx, run({0.2f}), SampleType::F32)[0],
            (Pixel{255.0f / 256.0f, 255.0f / 256.0f, 255.0f / 256.0f, 1.0f}));
  EXPECT_EQ(applied(mx, run({0.2f}), SampleType::U8)[0], (Pixel{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(ApplyDepth, BlackWhiteWeights) {
  const std::array<float, 3> c{0.7f, 0.4f, 0.1f};
  EXPECT_EQ(adjust::black_white_gray(c, {100, 100, 100, 100, 100, 100}), 0.7f);
  EXPECT_EQ(adjust::black_white_gray(c, {0, 0, 0, 0, 0, 0}), 0.1f);
  // Largest red, smallest blue: reds (primary) and yellows (secondary).
  EXPECT_NEAR(adjust::black_white_gray(c, {50, 20, 0, 0, 0, 0}), 0.1f + 0.3f * 0.5f + 0.3f * 0.2f,
              1e-6f);
  doc::BlackWhite bw;
  bw.weights = {100, 100, 100, 100, 100, 100};
  EXPECT_EQ(applied(bw, {{0.7f, 0.4f, 0.1f, 1.0f}}, SampleType::U8)[0],
            (Pixel{0.7f, 0.7f, 0.7f, 1.0f}));
  // A tint takes the grey's luminosity.
  bw.tint = std::array<float, 3>{1.0f, 0.5f, 0.0f};
  const Pixel tinted = applied(bw, {{0.7f, 0.4f, 0.1f, 1.0f}}, SampleType::U8)[0];
  EXPECT_NEAR(0.3f * tinted[0] + 0.59f * tinted[1] + 0.11f * tinted[2], 0.7f, 1e-5f);
}

TEST(ApplyDepth, ColorLookupNeedsAUsableTable) {
  doc::ColorLookup cl = identity_lookup(2);
  cl.size = 3;  // the table is shorter than 3 * 27 floats
  const std::vector<Pixel> px{{0.2f, 1.5f, -0.5f, 1.0f}};
  EXPECT_EQ(applied(cl, px, SampleType::F32), px);
  cl.size = 1;
  EXPECT_EQ(applied(cl, px, SampleType::F32), px);
  cl.lut.reset();
  cl.size = 2;
  EXPECT_EQ(applied(cl, px, SampleType::F32), px);
  // Dithered: the offset of the pixel's position, then clamped to 0..1.
  doc::ColorLookup dithered = identity_lookup(2);
  dithered.dither = true;
  const std::vector<Pixel> out =
      applied(dithered, {{0.5f, 1.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 0.0f, 1.0f}}, SampleType::U8,
              std::nullopt, Rect{-3, 9, -1, 10});
  EXPECT_EQ(out[1][0], 0.5f + adjust::dither_offset(-2, 9));
  const float top = adjust::dither_offset(-2, 9) > 0.0f ? 1.0f : 1.0f + adjust::dither_offset(-2, 9);
  EXPECT_EQ(out[1][1], top);
  EXPECT_GE(out[1][2], 0.0f);
  // Usable: out-of-range inputs are sampled at the edge, not clamped after.
  EXPECT_EQ(applied(identity_lookup(2), px, SampleType::F32)[0], (Pixel{0.2f, 1.0f, 0.0f, 1.0f}));
}

TEST(ApplyDepth, InvertAndUnsupported) {
  EXPECT_EQ(applied(doc::Invert{}, {{0.25f, 1.5f, -1.0f, 1.0f}}, SampleType::F32)[0],
            (Pixel{0.75f, -0.5f, 2.0f, 1.0f}));
  const std::vector<Pixel> px{{0.25f, 1.5f, -1.0f, 1.0f}};
  EXPECT_EQ(applied(doc::Unsupported{}, px, SampleType::U8), px);
}

TEST(ApplyDepth, MapRgbVisitsVisiblePixelsInOrder) {
  std::vector<Pixel> px{{1, 0, 0, 1}, {2, 0, 0, 0}, {3, 0, 0, kNaN}};
  std::vector<float> seen;
  adjust::map_rgb(px, [&](std::array<float, 3> c) {
    seen.push_back(c[0]);
    return std::array<float, 3>{c[0] * 10, c[1], c[2]};
  });
  EXPECT_EQ(seen, (std::vector<float>{1, 3}));
  EXPECT_EQ(px[1][0], 2.0f);
  EXPECT_EQ(px[2][0], 30.0f);
}

}  // namespace
