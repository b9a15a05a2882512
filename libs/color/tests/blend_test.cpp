#include "libs/color/blend.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace {

using marblewick_color::blend::blend_mode_count;
using marblewick_color::blend::BlendMode;
using marblewick_color::blend::FormulaKind;
using marblewick_color::blend::Rgb;
namespace blend = marblewick_color::blend;

constexpr float kMax = std::numeric_limits<float>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// Names, labels and kinds: the stored names are a file format, so each one is
// spelled out here rather than taken from the header's table.

struct ModeRow {
  BlendMode mode;
  std::size_t index;
  std::string_view name;
  std::string_view label;
  FormulaKind kind;
};

constexpr FormulaKind kSrc = FormulaKind::SourceReturned;
constexpr FormulaKind kPer = FormulaKind::PerChannel;
constexpr FormulaKind kWhole = FormulaKind::WholeColour;

constexpr ModeRow kModes[] = {
    {BlendMode::PassThrough, 0, "PassThrough", "Pass Through", kSrc},
    {BlendMode::Normal, 1, "Normal", "Normal", kSrc},
    {BlendMode::Dissolve, 2, "Dissolve", "Dissolve", kSrc},
    {BlendMode::Darken, 3, "Darken", "Darken", kPer},
    {BlendMode::Multiply, 4, "Multiply", "Multiply", kPer},
    {BlendMode::ColorBurn, 5, "ColorBurn", "Color Burn", kPer},
    {BlendMode::LinearBurn, 6, "LinearBurn", "Linear Burn", kPer},
    {BlendMode::DarkerColor, 7, "DarkerColor", "Darker Color", kWhole},
    {BlendMode::Lighten, 8, "Lighten", "Lighten", kPer},
    {BlendMode::Screen, 9, "Screen", "Screen", kPer},
    {BlendMode::ColorDodge, 10, "ColorDodge", "Color Dodge", kPer},
    {BlendMode::LinearDodge, 11, "LinearDodge", "Linear Dodge (Add)", kPer},
    {BlendMode::LighterColor, 12, "LighterColor", "Lighter Color", kWhole},
    {BlendMode::Overlay, 13, "Overlay", "Overlay", kPer},
    {BlendMode::SoftLight, 14, "SoftLight", "Soft Light", kPer},
    {BlendMode::HardLight, 15, "HardLight", "Hard Light", kPer},
    {BlendMode::VividLight, 16, "VividLight", "Vivid Light", kPer},
    {BlendMode::LinearLight, 17, "LinearLight", "Linear Light", kPer},
    {BlendMode::PinLight, 18, "PinLight", "Pin Light", kPer},
    {BlendMode::HardMix, 19, "HardMix", "Hard Mix", kPer},
    {BlendMode::Difference, 20, "Difference", "Difference", kPer},
    {BlendMode::Exclusion, 21, "Exclusion", "Exclusion", kPer},
    {BlendMode::Subtract, 22, "Subtract", "Subtract", kPer},
    {BlendMode::Divide, 23, "Divide", "Divide", kPer},
    {BlendMode::Hue, 24, "Hue", "Hue", kWhole},
    {BlendMode::Saturation, 25, "Saturation", "Saturation", kWhole},
    {BlendMode::Color, 26, "Color", "Color", kWhole},
    {BlendMode::Luminosity, 27, "Luminosity", "Luminosity", kWhole},
    {BlendMode::Reflect, 28, "Reflect", "Reflect", kPer},
    {BlendMode::Glow, 29, "Glow", "Glow", kPer},
    {BlendMode::Negation, 30, "Negation", "Negation", kPer},
    {BlendMode::Xor, 31, "Xor", "XOR", kPer},
    {BlendMode::PaintNetColorBurn, 32, "PaintNetColorBurn", "Color Burn (PDN)", kPer},
    {BlendMode::PaintNetColorDodge, 33, "PaintNetColorDodge", "Color Dodge (PDN)", kPer},
};
static_assert(std::size(kModes) == blend_mode_count);

TEST(BlendModeNames, IndexNameLabelAndKindOfEveryMode) {
  for (const ModeRow& row : kModes) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<std::size_t>(row.mode), row.index);
    EXPECT_EQ(blend::to_name(row.mode), row.name);
    EXPECT_EQ(blend::json_names(row.mode)[row.index], row.name);
    EXPECT_EQ(blend::label(row.mode), row.label);
    EXPECT_EQ(blend::formula_kind(row.mode), row.kind);
    EXPECT_EQ(blend::from_name(row.name), row.mode);
  }
}

TEST(BlendModeNames, FromNameIsExactAndCaseSensitive) {
  for (std::string_view refused : {"linearDodge", "LINEARDODGE", "Linear Dodge (Add)", "XOR",
                                   "Color Burn (PDN)", "", " Normal", "Normal "}) {
    EXPECT_EQ(blend::from_name(refused), std::nullopt) << refused;
  }
  // A name with an embedded NUL is not the name before it.
  EXPECT_EQ(blend::from_name(std::string_view("Normal\0x", 8)), std::nullopt);
  static_assert(blend::from_name("LinearDodge") == BlendMode::LinearDodge);
}

// ---------------------------------------------------------------------------
// Per-channel formulas. Expected values are exact single-precision results.

struct ChannelCase {
  BlendMode mode;
  float b;
  float s;
  float ceiling;
  float expected;
};

void expect_channel_cases(std::span<const ChannelCase> cases) {
  for (const ChannelCase& c : cases) {
    const float got = blend::channel(c.mode, c.b, c.s, c.ceiling);
    EXPECT_EQ(got, c.expected) << blend::to_name(c.mode) << "(b=" << c.b << ", s=" << c.s
                               << ", ceiling=" << c.ceiling << ")";
  }
}

TEST(BlendChannel, ReferenceEdgeRows) {
  const ChannelCase cases[] = {
      {BlendMode::Multiply, 0.5f, 0.5f, 1.0f, 0.25f},
      {BlendMode::Screen, 0.5f, 0.5f, 1.0f, 0.75f},
      {BlendMode::Overlay, 0.25f, 0.8f, 1.0f, 0.4f},
      {BlendMode::HardLight, 0.8f, 0.25f, 1.0f, 0.4f},
      {BlendMode::LinearDodge, 0.7f, 0.6f, 1.0f, 1.0f},
      {BlendMode::LinearDodge, 0.7f, 0.6f, kMax, 1.3f},
      {BlendMode::Divide, 0.5f, 0.0f, 1.0f, 1.0f},
      {BlendMode::Divide, 0.0f, 0.0f, 1.0f, 0.0f},
      {BlendMode::Divide, 0.25f, 0.5f, 1.0f, 0.5f},
      {BlendMode::Divide, 0.75f, 0.25f, 1.0f, 1.0f},
      {BlendMode::Divide, 0.75f, 0.25f, kMax, 3.0f},
      {BlendMode::ColorBurn, 1.0f, 0.0f, 1.0f, 1.0f},
      {BlendMode::PaintNetColorBurn, 1.0f, 0.0f, 1.0f, 0.0f},
      {BlendMode::ColorDodge, 0.0f, 1.0f, 1.0f, 0.0f},
      {BlendMode::PaintNetColorDodge, 0.0f, 1.0f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.9999f, 0.2f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.5f, 0.5f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.00005f, 0.8f, 1.0f, 0.0f},
      {BlendMode::Xor, 1.0f, 0.5f, 1.0f, 127.0f / 255.0f},
      {BlendMode::Xor, 0.5f, 0.5f, 1.0f, 0.0f},
      // The square root is of max(b, 0): no NaN from a negative backdrop.
      {BlendMode::SoftLight, -0.25f, 0.75f, 1.0f, -0.125f},
      {BlendMode::Subtract, 0.2f, 0.5f, 1.0f, 0.0f},
      {BlendMode::Negation, 0.7f, 0.7f, 1.0f, 0.6f},
      {BlendMode::Difference, 0.2f, 0.7f, 1.0f, 0.5f},
  };
  expect_channel_cases(cases);
}

TEST(BlendChannel, EveryPerChannelModeAtItsBranchesAndEdges) {
  const ChannelCase cases[] = {
      // Darken and Lighten ignore a NaN operand.
      {BlendMode::Darken, 0.2f, 0.7f, 1.0f, 0.2f},
      {BlendMode::Darken, kNaN, 0.4f, 1.0f, 0.4f},
      {BlendMode::Darken, 0.4f, kNaN, 1.0f, 0.4f},
      {BlendMode::Lighten, 0.2f, 0.7f, 1.0f, 0.7f},
      {BlendMode::Lighten, kNaN, 0.4f, 1.0f, 0.4f},
      {BlendMode::Lighten, 0.4f, kNaN, 1.0f, 0.4f},
      // Unbounded formulas go above 1 when their inputs do.
      {BlendMode::Multiply, 2.0f, 0.75f, 1.0f, 1.5f},
      {BlendMode::Screen, 1.0f, 0.0f, 1.0f, 1.0f},
      {BlendMode::Screen, 2.0f, 0.5f, 1.0f, 1.5f},
      {BlendMode::ColorBurn, 0.75f, 0.5f, 1.0f, 0.5f},
      {BlendMode::ColorBurn, 0.25f, 0.25f, 1.0f, 0.0f},
      {BlendMode::ColorBurn, 1.0f, 0.3f, 1.0f, 1.0f},
      {BlendMode::ColorBurn, 0.5f, 0.0f, 1.0f, 0.0f},
      {BlendMode::ColorBurn, 0.5f, -0.25f, 1.0f, 0.0f},
      {BlendMode::LinearBurn, 0.25f, 0.5f, 1.0f, 0.0f},
      {BlendMode::LinearBurn, 0.75f, 0.5f, 1.0f, 0.25f},
      {BlendMode::LinearBurn, 1.5f, 1.0f, 1.0f, 1.5f},
      {BlendMode::ColorDodge, 0.25f, 0.5f, 1.0f, 0.5f},
      {BlendMode::ColorDodge, 0.75f, 0.5f, 1.0f, 1.0f},
      {BlendMode::ColorDodge, 0.5f, 1.0f, 1.0f, 1.0f},
      {BlendMode::ColorDodge, 0.25f, 1.5f, 1.0f, 1.0f},
      {BlendMode::ColorDodge, -0.25f, 0.5f, 1.0f, 0.0f},
      {BlendMode::LinearDodge, 0.25f, 0.5f, 1.0f, 0.75f},
      {BlendMode::LinearDodge, 0.25f, 0.5f, kMax, 0.75f},
      // An overflowing sum stops at the float ceiling instead of infinity.
      {BlendMode::LinearDodge, kMax, kMax, kMax, kMax},
      {BlendMode::Overlay, 0.5f, 0.5f, 1.0f, 0.5f},
      {BlendMode::Overlay, 0.75f, 0.5f, 1.0f, 0.75f},
      {BlendMode::Overlay, 1.0f, 0.0f, 1.0f, 1.0f},
      {BlendMode::SoftLight, 0.25f, 0.5f, 1.0f, 0.25f},
      {BlendMode::SoftLight, 0.5f, 0.25f, 1.0f, 0.375f},
      {BlendMode::SoftLight, 0.25f, 1.0f, 1.0f, 0.5f},
      {BlendMode::HardLight, 0.25f, 0.5f, 1.0f, 0.25f},
      {BlendMode::HardLight, 0.5f, 0.75f, 1.0f, 0.75f},
      {BlendMode::HardLight, 0.0f, 1.0f, 1.0f, 1.0f},
      // Vivid Light: the source's own ends, then the burn half with 2s and the
      // dodge half with 2(s - 0.5), each with its backdrop edge.
      {BlendMode::VividLight, 0.7f, 0.0f, 1.0f, 0.0f},
      {BlendMode::VividLight, 1.0f, -0.5f, 1.0f, 0.0f},
      {BlendMode::VividLight, 0.2f, 1.0f, 1.0f, 1.0f},
      {BlendMode::VividLight, 0.0f, 1.0f, 1.0f, 1.0f},
      {BlendMode::VividLight, 1.0f, 0.25f, 1.0f, 1.0f},
      {BlendMode::VividLight, 0.5f, 0.25f, 1.0f, 0.0f},
      {BlendMode::VividLight, 0.75f, 0.25f, 1.0f, 0.5f},
      {BlendMode::VividLight, 0.75f, 0.5f, 1.0f, 0.75f},
      {BlendMode::VividLight, 0.0f, 0.75f, 1.0f, 0.0f},
      {BlendMode::VividLight, 0.25f, 0.75f, 1.0f, 0.5f},
      {BlendMode::VividLight, 0.75f, 0.75f, 1.0f, 1.0f},
      {BlendMode::LinearLight, 0.25f, 0.5f, 1.0f, 0.25f},
      {BlendMode::LinearLight, 0.75f, 0.75f, 1.0f, 1.0f},
      {BlendMode::LinearLight, 0.1f, 0.25f, 1.0f, 0.0f},
      {BlendMode::PinLight, 0.75f, 0.25f, 1.0f, 0.5f},
      {BlendMode::PinLight, 0.25f, 0.25f, 1.0f, 0.25f},
      {BlendMode::PinLight, 0.25f, 0.75f, 1.0f, 0.5f},
      {BlendMode::PinLight, 0.75f, 0.75f, 1.0f, 0.75f},
      // Hard Mix: the backdrop edges come before the source's own.
      {BlendMode::HardMix, 0.9999f, 0.0f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.9998f, 0.0f, 1.0f, 0.0f},
      {BlendMode::HardMix, 0.25f, 0.25f, 1.0f, 0.0f},
      // The threshold is 0.499999, not 0.5.
      {BlendMode::HardMix, 0.4999995f, 0.5f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.499998f, 0.5f, 1.0f, 0.0f},
      {BlendMode::HardMix, 0.75f, 0.25f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.0001f, 1.0f, 1.0f, 0.0f},
      {BlendMode::HardMix, 0.5f, 1.0f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.25f, 0.75f, 1.0f, 1.0f},
      {BlendMode::HardMix, 0.2f, 0.75f, 1.0f, 0.0f},
      {BlendMode::Difference, 0.7f, 0.2f, 1.0f, 0.5f},
      {BlendMode::Exclusion, 0.5f, 0.5f, 1.0f, 0.5f},
      {BlendMode::Exclusion, 1.0f, 1.0f, 1.0f, 0.0f},
      {BlendMode::Exclusion, 0.25f, 0.0f, 1.0f, 0.25f},
      {BlendMode::Subtract, 0.75f, 0.25f, 1.0f, 0.5f},
      {BlendMode::Divide, -0.5f, 0.0f, 1.0f, 0.0f},
      {BlendMode::Divide, 0.5f, -0.25f, 1.0f, 1.0f},
      {BlendMode::Divide, 1.0f, 0x1p-100f, kMax, 0x1p100f},
      {BlendMode::Divide, kMax, 0.5f, kMax, kMax},
      {BlendMode::Reflect, 0.5f, 1.0f, 1.0f, 1.0f},
      {BlendMode::Reflect, 0.5f, 0.5f, 1.0f, 0.5f},
      {BlendMode::Reflect, 0.75f, 0.5f, 1.0f, 1.0f},
      {BlendMode::Glow, 1.0f, 0.2f, 1.0f, 1.0f},
      {BlendMode::Glow, 0.5f, 0.5f, 1.0f, 0.5f},
      {BlendMode::Glow, 0.5f, 0.75f, 1.0f, 1.0f},
      {BlendMode::Negation, 0.25f, 0.25f, 1.0f, 0.5f},
      {BlendMode::Negation, 1.0f, 1.0f, 1.0f, 0.0f},
      // Xor: halves round away from zero (127.5 -> 128), inputs clamp to
      // 0..1 and NaN counts as 0.
      {BlendMode::Xor, 0.5f, 0.0f, 1.0f, 128.0f / 255.0f},
      {BlendMode::Xor, 0x1.010102p-9f, 0.0f, 1.0f, 1.0f / 255.0f},  // 0.5 -> 1, not 0
      {BlendMode::Xor, 1.0f, 1.0f, 1.0f, 0.0f},
      {BlendMode::Xor, 1.0f, 0.0f, 1.0f, 1.0f},
      {BlendMode::Xor, 2.0f, -1.0f, 1.0f, 1.0f},
      {BlendMode::Xor, kNaN, 0.0f, 1.0f, 0.0f},
      {BlendMode::Xor, 0.2f, 0.6f, 1.0f, 170.0f / 255.0f},  // 51 ^ 153
      {BlendMode::PaintNetColorBurn, 0.75f, 0.5f, 1.0f, 0.5f},
      {BlendMode::PaintNetColorBurn, 0.25f, 0.25f, 1.0f, 0.0f},
      {BlendMode::PaintNetColorBurn, 0.5f, -0.25f, 1.0f, 0.0f},
      {BlendMode::PaintNetColorDodge, 0.25f, 0.5f, 1.0f, 0.5f},
      {BlendMode::PaintNetColorDodge, 0.75f, 0.5f, 1.0f, 1.0f},
      {BlendMode::PaintNetColorDodge, 0.5f, 2.0f, 1.0f, 1.0f},
  };
  expect_channel_cases(cases);
}

TEST(BlendChannel, PaintNetVariantsMatchOutsideTheirEdges) {
  for (float b : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
    for (float s : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
      EXPECT_EQ(blend::channel(BlendMode::PaintNetColorBurn, b, s, 1.0f),
                blend::channel(BlendMode::ColorBurn, b, s, 1.0f))
          << b << ", " << s;
      EXPECT_EQ(blend::channel(BlendMode::PaintNetColorDodge, b, s, 1.0f),
                blend::channel(BlendMode::ColorDodge, b, s, 1.0f))
          << b << ", " << s;
    }
  }
}

const float kGrid[] = {-0.5f, 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.5f, 4.0f};

TEST(BlendChannel, SourceReturnedAndWholeColourModesGiveTheSource) {
  for (const ModeRow& row : kModes) {
    if (row.kind == FormulaKind::PerChannel) continue;
    for (float b : kGrid) {
      for (float s : kGrid) {
        EXPECT_EQ(blend::channel(row.mode, b, s, 1.0f), s) << row.name;
      }
    }
  }
}

TEST(BlendChannel, OnlyLinearDodgeAndDivideUseTheCeiling) {
  for (const ModeRow& row : kModes) {
    if (row.mode == BlendMode::LinearDodge || row.mode == BlendMode::Divide) continue;
    for (float b : kGrid) {
      for (float s : kGrid) {
        const float with_one = blend::channel(row.mode, b, s, 1.0f);
        const float with_max = blend::channel(row.mode, b, s, kMax);
        EXPECT_TRUE(with_one == with_max || (std::isnan(with_one) && std::isnan(with_max)))
            << row.name << "(" << b << ", " << s << ")";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Whole-colour formulas.

void expect_rgb_near(const Rgb& got, const Rgb& expected, float tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i], expected[i], tolerance) << "channel " << i;
  }
}

TEST(BlendWholeColour, DarkerAndLighterColourKeepTheBackdropOnATie) {
  // Different colours whose luminosities are the same float.
  const Rgb a{0.0f, 0.125f, 0.0625f};
  const Rgb b{0.0625f, 0.0f, 0.5625f};
  ASSERT_EQ(blend::lum(a), blend::lum(b));
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::DarkerColor, a, b, 1.0f), a);
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::DarkerColor, b, a, 1.0f), b);
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::LighterColor, a, b, 1.0f), a);
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::LighterColor, b, a, 1.0f), b);

  const Rgb dark{0.1f, 0.2f, 0.9f};
  const Rgb light{0.9f, 0.8f, 0.1f};
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::DarkerColor, light, dark, 1.0f), dark);
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::DarkerColor, dark, light, 1.0f), dark);
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::LighterColor, dark, light, 1.0f), light);
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::LighterColor, light, dark, 1.0f), light);
  // No clip: values above white pass through.
  const Rgb bright{3.0f, 2.0f, 1.0f};
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::LighterColor, dark, bright, 1.0f), bright);
}

TEST(BlendWholeColour, LuminosityOfWhiteOnBlueClipsToWhite) {
  const Rgb got =
      blend::blend_rgb_within(BlendMode::Luminosity, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f);
  expect_rgb_near(got, {1.0f, 1.0f, 1.0f}, 1e-6f);
  // In float work the same blend is not clipped.
  const Rgb unclipped =
      blend::blend_rgb_within(BlendMode::Luminosity, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, kMax);
  expect_rgb_near(unclipped, {0.89f, 0.89f, 1.89f}, 1e-6f);
}

TEST(BlendWholeColour, HueAndSaturationOfGreys) {
  // A grey backdrop has no saturation to give: the result is its grey.
  const Rgb hue =
      blend::blend_rgb_within(BlendMode::Hue, {0.4f, 0.4f, 0.4f}, {0.9f, 0.1f, 0.3f}, 1.0f);
  EXPECT_EQ(hue[0], hue[1]);
  EXPECT_EQ(hue[1], hue[2]);
  EXPECT_NEAR(hue[0], 0.4f, 1e-6f);
  // A grey source takes the saturation away from the backdrop.
  const Rgb backdrop{0.2f, 0.4f, 0.6f};
  const Rgb saturation =
      blend::blend_rgb_within(BlendMode::Saturation, backdrop, {0.5f, 0.5f, 0.5f}, 1.0f);
  EXPECT_EQ(saturation[0], saturation[1]);
  EXPECT_EQ(saturation[1], saturation[2]);
  EXPECT_NEAR(saturation[0], blend::lum(backdrop), 1e-6f);
}

TEST(BlendWholeColour, ColourAndSaturationWorkedExamples) {
  // Red laid on mid grey: (1.2, 0.2, 0.2) at luminosity 0.5, clipped to white.
  expect_rgb_near(
      blend::blend_rgb_within(BlendMode::Color, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, 1.0f),
      {1.0f, 0.2857143f, 0.2857143f}, 1e-6f);
  // The backdrop's hue ordering with the source's saturation (0.5) at the
  // backdrop's luminosity.
  const Rgb backdrop{0.8f, 0.2f, 0.5f};
  const Rgb got =
      blend::blend_rgb_within(BlendMode::Saturation, backdrop, {0.25f, 0.75f, 0.5f}, 1.0f);
  EXPECT_NEAR(got[0] - got[1], 0.5f, 1e-6f);
  EXPECT_NEAR(got[2] - got[1], 0.25f, 1e-6f);
  EXPECT_NEAR(blend::lum(got), blend::lum(backdrop), 1e-6f);
}

TEST(BlendWholeColour, OtherModesGoChannelByChannelWithCeilingOne) {
  const Rgb backdrop{0.7f, 0.2f, 0.75f};
  const Rgb source{0.6f, 0.5f, 0.25f};
  for (const ModeRow& row : kModes) {
    if (row.kind == FormulaKind::WholeColour) continue;
    // `white` never reaches the per-channel formulas.
    const Rgb got = blend::blend_rgb_within(row.mode, backdrop, source, kMax);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i], blend::channel(row.mode, backdrop[i], source[i], 1.0f))
          << row.name << " channel " << i;
    }
  }
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::LinearDodge, backdrop, source, kMax),
            (Rgb{1.0f, 0.7f, 1.0f}));
  EXPECT_EQ(blend::blend_rgb_within(BlendMode::Divide, backdrop, source, kMax),
            (Rgb{1.0f, 0.4f, 1.0f}));
}

TEST(BlendSetSat, ChannelOrderingAndTies) {
  struct Case {
    Rgb in;
    float sat;
    Rgb expected;
  };
  const Case cases[] = {
      {{0.8f, 0.2f, 0.5f}, 0.6f, {0.6f, 0.0f, 0.3f}},
      {{0.2f, 0.5f, 0.8f}, 0.6f, {0.0f, 0.3f, 0.6f}},
      {{0.5f, 0.8f, 0.2f}, 0.6f, {0.3f, 0.6f, 0.0f}},
      {{0.2f, 0.2f, 0.6f}, 0.5f, {0.0f, 0.0f, 0.5f}},
      {{0.6f, 0.2f, 0.2f}, 0.5f, {0.5f, 0.0f, 0.0f}},
      {{0.2f, 0.6f, 0.2f}, 0.5f, {0.0f, 0.5f, 0.0f}},
      {{0.6f, 0.6f, 0.2f}, 0.5f, {0.5f, 0.5f, 0.0f}},
      {{0.2f, 0.6f, 0.6f}, 0.5f, {0.0f, 0.5f, 0.5f}},
      // All channels equal: black, whatever the saturation asked for.
      {{0.4f, 0.4f, 0.4f}, 0.7f, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    expect_rgb_near(blend::set_sat(c.in, c.sat), c.expected, 1e-6f);
  }
  EXPECT_NEAR(blend::sat({0.8f, 0.2f, 0.5f}), 0.6f, 1e-6f);
}

TEST(BlendSetLum, EqualChannelsMoveToTheLuminosity) {
  for (float l : {0.0f, 0.3f, 0.7f, 1.0f}) {
    const Rgb got = blend::set_lum_within({0.2f, 0.2f, 0.2f}, l, 1.0f);
    expect_rgb_near(got, {l, l, l}, 1e-6f);
  }
  // Beyond white, and below 0, there is nothing to pull towards: all three
  // stay at L.
  EXPECT_EQ(blend::set_lum_within({0.2f, 0.2f, 0.2f}, 1.5f, 1.0f), (Rgb{1.5f, 1.5f, 1.5f}));
  const Rgb below = blend::set_lum_within({0.5f, 0.5f, 0.5f}, -0.25f, 1.0f);
  EXPECT_EQ(below[0], below[1]);
  EXPECT_EQ(below[1], below[2]);
  EXPECT_NEAR(below[0], -0.25f, 1e-6f);
}

TEST(BlendSetLum, ClipsTowardsLuminosity) {
  // Below 0: red moved to luminosity 0.1 is (0.8, -0.2, -0.2) before the clip.
  expect_rgb_near(blend::set_lum_within({1.0f, 0.0f, 0.0f}, 0.1f, 1.0f), {1.0f / 3.0f, 0.0f, 0.0f},
                  1e-6f);
  // Above white: blue moved to 0.5 is (0.39, 0.39, 1.39) before the clip.
  expect_rgb_near(blend::set_lum_within({0.0f, 0.0f, 1.0f}, 0.5f, 1.0f),
                  {0.4382022f, 0.4382022f, 1.0f}, 1e-6f);
  // Both clips use the extremes of the shifted colour, so after the first
  // clip the second pulls by (white - L) / (x - L) with the old x = 2.
  expect_rgb_near(blend::set_lum_within({2.0f, 0.0f, -1.0f}, blend::lum({2.0f, 0.0f, -1.0f}), 1.0f),
                  {0.6577181f, 0.4355749f, 0.3245033f}, 1e-6f);
}

}  // namespace
