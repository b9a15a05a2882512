#include "libs/compose/adjust/brightness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

namespace adjust = marblewick_compose::adjust;
using adjust::ToneTable;
using marblewick_color::SampleType;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Slope of a table between entries i and i + d.
float slope(const ToneTable& t, std::size_t i, std::size_t d) {
  return (t[i + d] - t[i]) / (static_cast<float>(d) / 4095.0f);
}

TEST(ModernLut, ZeroOrNonFiniteBrightnessIsTheIdentity) {
  EXPECT_EQ(adjust::modern_lut(0.0f, 0.0f), adjust::identity_table());
  EXPECT_EQ(adjust::modern_lut(kNaN, 0.0f), adjust::identity_table());
  EXPECT_EQ(adjust::modern_lut(kInf, 0.0f), adjust::identity_table());
}

TEST(ModernLut, PositiveBrightnessRisesFromBlackAndNeverClips) {
  const ToneTable t = adjust::modern_lut(50.0f, 0.0f);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[4095], 1.0f);
  EXPECT_NEAR(slope(t, 0, 8), 1.375f, 1e-3f);
  for (std::size_t i = 1; i < t.size(); ++i) {
    ASSERT_GE(t[i], t[i - 1]) << i;
    ASSERT_LE(t[i], 1.0f);
  }
  // Strong brightness takes the power-curve branch and stays monotone too.
  const ToneTable strong = adjust::modern_lut(150.0f, 0.0f);
  for (std::size_t i = 1; i < strong.size(); ++i) ASSERT_GE(strong[i], strong[i - 1]) << i;
  EXPECT_EQ(strong[4095], 1.0f);
}

TEST(ModernLut, NegativeBrightnessInvertsThePositiveCurve) {
  for (float b : {20.0f, 50.0f, 150.0f}) {
    SCOPED_TRACE(b);
    const ToneTable up = adjust::modern_lut(b, 0.0f);
    const ToneTable down = adjust::modern_lut(-b, 0.0f);
    // Each entry of the inverted table maps back onto its input through the
    // positive curve, within the 16384-sample inversion's step.
    for (std::size_t i = 0; i < 4096; ++i) {
      const float y = static_cast<float>(i) / 4095.0f;
      ASSERT_NEAR(adjust::modern_brightness(down[i], b), y, 3e-4f) << i;
    }
    // Round trips through both tables, where the positive curve is not flat.
    for (std::size_t i = 0; i < 3000; i += 7) {
      const float x = static_cast<float>(i) / 4095.0f;
      ASSERT_NEAR(adjust::lookup(down, adjust::lookup(up, x)), x, 5e-4f) << i;
    }
    // The single-value form bisects the same curve.
    EXPECT_NEAR(adjust::modern_brightness(adjust::modern_brightness(0.3f, b), -b), 0.3f, 1e-6f);
  }
}

TEST(ModernLut, ContrastSlopesAndTheFixedMidGrey) {
  const ToneTable up = adjust::modern_lut(0.0f, 100.0f);
  EXPECT_NEAR(slope(up, 2047, 1), 1.78125f, 2e-3f);
  EXPECT_NEAR(slope(up, 0, 1), 0.21875f, 2e-3f);
  EXPECT_NEAR(slope(up, 4094, 1), 0.21875f, 2e-3f);
  const ToneTable down = adjust::modern_lut(0.0f, -100.0f);
  EXPECT_NEAR(slope(down, 2047, 1), 0.21875f, 2e-3f);
  for (float c : {-100.0f, -30.0f, 40.0f, 100.0f}) {
    EXPECT_NEAR(adjust::lookup(adjust::modern_lut(0.0f, c), 0.5f), 0.5f, 1e-6f) << c;
  }
  // A NaN contrast counts as set: the curve is NaN, clamped away to 0.
  EXPECT_NE(adjust::modern_lut(0.0f, kNaN), adjust::identity_table());
}

TEST(ModernBrightness, EdgeValues) {
  EXPECT_EQ(adjust::modern_brightness(0.3f, 0.0f), 0.3f);
  EXPECT_EQ(adjust::modern_brightness(1.4f, 0.0f), 1.4f);  // not clamped without a brightness
  EXPECT_EQ(adjust::modern_brightness(1.4f, 20.0f), 1.0f);
  EXPECT_EQ(adjust::modern_brightness(0.0f, -20.0f), 0.0f);
  EXPECT_EQ(adjust::modern_brightness(1.0f, -20.0f), 1.0f);
  EXPECT_NEAR(adjust::modern_brightness(0.2f, 50.0f),
              adjust::lookup(adjust::modern_lut(50.0f, 0.0f), 0.2f), 1e-6f);
}

TEST(LegacyBrightnessContrast, ContrastIsClampedTo99AndMinus100) {
  const auto full = adjust::LegacyBrightnessContrast::of(0.0f, 100.0f);
  EXPECT_EQ(full.gain, 1.0f / (1.0f - 0.99f));  // gain 100, no division by zero
  const auto flat = adjust::LegacyBrightnessContrast::of(51.0f, -100.0f);
  EXPECT_EQ(flat.gain, 0.0f);
  EXPECT_EQ(flat.map(0.9f, adjust::LEGACY_PIVOT_INTEGER),
            adjust::LEGACY_PIVOT_INTEGER + 51.0f / 255.0f);
  // Raised contrast adds brightness before the stretch, lowered after.
  const auto raised = adjust::LegacyBrightnessContrast::of(25.5f, 50.0f);
  EXPECT_EQ(raised.pre, 0.1f);
  EXPECT_EQ(raised.post, 0.0f);
  const auto lowered = adjust::LegacyBrightnessContrast::of(25.5f, -50.0f);
  EXPECT_EQ(lowered.pre, 0.0f);
  EXPECT_EQ(lowered.post, 0.1f);
}

TEST(InkBrightnessContrastLut, LegacyPivotsOn127AndClamps) {
  const ToneTable t = adjust::ink_brightness_contrast_lut(true, 0.0f, 99.0f);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[4095], 1.0f);
  EXPECT_EQ(adjust::ink_brightness_contrast_lut(false, 30.0f, 10.0f),
            adjust::modern_lut(30.0f, 10.0f));
}

struct ThresholdRow {
  float r, g, b;
  std::optional<SampleType> depth;
  float level;
  bool white;
};

TEST(Threshold, ComparesOnEachDepthsScale) {
  const ThresholdRow rows[] = {
      // 8-bit: 30 R + 59 G + 11 B > 100 t - 50, t = 128 for level 0.5.
      {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, SampleType::U8, 0.5f, true},   // 12800 > 12750
      {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, SampleType::U8, 0.5f, false},  // 12700
      {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, std::nullopt, 0.5f, false},
      {1.0f, 1.0f, 1.0f, SampleType::U8, 1.0f, true},
      {0.0f, 0.0f, 0.0f, SampleType::U8, 0.0f, true},    // 0 > -50
      {2.0f, -1.0f, 0.0f, SampleType::U8, 0.29f, true},  // clamped to (1, 0, 0): 7650 > 7350
      {2.0f, -1.0f, 0.0f, SampleType::U8, 0.3f, false},  // t = 77: 7650 is not above 7650
      // 16-bit: t16 = round(128 * 32768 / 255) = 16448.
      {16448 / 32768.0f, 16448 / 32768.0f, 16448 / 32768.0f, SampleType::U16, 0.5f, true},
      {16447 / 32768.0f, 16447 / 32768.0f, 16447 / 32768.0f, SampleType::U16, 0.5f, false},
      // 32-bit: unclamped luminance times 255 against t.
      {2.0f, 2.0f, 2.0f, SampleType::F32, 1.0f, true},
      {0.5f, 0.5f, 0.5f, SampleType::F32, 0.5f, false},  // 127.5 < 128
      {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, SampleType::F32, 0.5f, true},
  };
  for (const ThresholdRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.r << " " << row.level);
    EXPECT_EQ(adjust::threshold_white({row.r, row.g, row.b}, row.depth, row.level), row.white);
  }
  EXPECT_EQ(adjust::threshold_t(0.5f), 128);
  EXPECT_EQ(adjust::threshold_t(kNaN), 0);
}

}  // namespace
