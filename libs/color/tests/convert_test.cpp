#include "libs/color/convert.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "libs/color/color.hpp"
#include "libs/testing/json/json_checks.hpp"

namespace marblewick_color {
namespace {

using convert::lab_to_srgb;
using convert::srgb_to_lab;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expect_near3(const std::array<float, 3>& got, const std::array<float, 3>& want, float tol,
                  const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " channel " << i;
}

TEST(ColorLabToSrgb, WorkedValues) {
  struct Case {
    std::array<float, 3> lab, rgb;
    float tol;
  };
  const Case cases[] = {
      {{100.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 2e-6f},  // single-precision error
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1e-8f},
      {{50.0f, 0.0f, 0.0f}, {0.4663f, 0.4663f, 0.4663f}, 1e-4f},
      {{50.0f, 80.0f, 0.0f}, {0.905f, 0.0f, 0.483f}, 1e-3f},
  };
  for (const Case& c : cases) {
    expect_near3(lab_to_srgb(c.lab), c.rgb, c.tol, "lab_to_srgb");
  }
  // Green of (50, 80, 0) is negative before clamping: exactly 0 after.
  EXPECT_EQ(lab_to_srgb({50.0f, 80.0f, 0.0f})[1], 0.0f);
}

// The same formulas evaluated in double precision, to nine digits: single
// precision stays within a few ulps, so a wrong constant (the D50 white's Z
// as 0.8249, a matrix entry, a threshold) shows. L = 8 and 7 sit either side
// of the 6/29 threshold; 0.01 takes both linear toes of the inverse.
TEST(ColorLabSrgb, PinnedToTheFormulasInDoublePrecision) {
  struct Case {
    std::array<float, 3> lab;
    std::array<double, 3> rgb;
  };
  const Case to_rgb[] = {
      {{50.0f, 0.0f, 0.0f}, {0.466326442, 0.466326804, 0.466326693}},
      {{50.0f, 80.0f, 0.0f}, {0.905398708, 0.0, 0.482592466}},
      {{8.0f, 0.0f, 0.0f}, {0.0922122371, 0.0922123393, 0.0922123079}},
      {{7.0f, 0.0f, 0.0f}, {0.0842453185, 0.0842454151, 0.0842453855}},
  };
  for (const Case& c : to_rgb) {
    const std::array<float, 3> got = lab_to_srgb(c.lab);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.rgb[i], 1e-6) << c.lab[0] << " " << i;
  }
  struct Back {
    std::array<float, 3> rgb;
    std::array<double, 3> lab;
  };
  const Back to_lab[] = {
      {{1.0f, 0.0f, 0.0f}, {54.2916811, 80.8124769, 69.8851951}},
      {{0.5f, 0.5f, 0.5f}, {53.3889647, -0.00020679276, 4.83255553e-05}},
      {{1.0f, 1.0f, 1.0f}, {100.0, -0.00034570281, 8.07875493e-05}},
      {{0.01f, 0.01f, 0.01f}, {0.699145162, -6.25077053e-06, 1.46074768e-06}},
  };
  for (const Back& c : to_lab) {
    const std::array<float, 3> got = srgb_to_lab(c.rgb);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.lab[i], 1e-4) << c.rgb[0] << " " << i;
  }
}

TEST(ColorLabToSrgb, ResultStaysInUnitRangeAndNaNStaysNaN) {
  // Far outside the Lab ranges, every channel is clamped before encoding.
  for (const std::array<float, 3> lab :
       {std::array{200.0f, 0.0f, 0.0f}, std::array{-50.0f, 0.0f, 0.0f},
        std::array{50.0f, 1000.0f, -1000.0f}, std::array{50.0f, -1000.0f, 1000.0f}}) {
    for (const float v : lab_to_srgb(lab)) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
  // Clamped to exactly 1 before encoding; 1.055f - 0.055f is one ulp below 1.
  const float top = 1.055f * 1.0f - 0.055f;
  EXPECT_EQ(top, std::nextafter(1.0f, 0.0f));
  EXPECT_EQ(lab_to_srgb({200.0f, 0.0f, 0.0f}), (std::array{top, top, top}));
  EXPECT_EQ(lab_to_srgb({-50.0f, 0.0f, 0.0f}), (std::array{0.0f, 0.0f, 0.0f}));
  // NaN passes the clamp and stays NaN; every channel mixes X, Y and Z, so
  // one NaN input reaches all three. An infinite L does the same (inf - inf).
  for (const std::array<float, 3> lab :
       {std::array{kNaN, 0.0f, 0.0f}, std::array{50.0f, 0.0f, kNaN},
        std::array{std::numeric_limits<float>::infinity(), 0.0f, 0.0f}}) {
    for (const float v : lab_to_srgb(lab)) EXPECT_TRUE(std::isnan(v));
  }
}

TEST(ColorSrgbToLab, WorkedValues) {
  struct Case {
    std::array<float, 3> rgb, lab;
    float tol;
  };
  const Case cases[] = {
      {{1.0f, 1.0f, 1.0f}, {100.0f, 0.0f, 0.0f}, 2e-3f},
      {{1.0f, 0.0f, 0.0f}, {54.29f, 80.81f, 69.89f}, 1e-2f},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1e-5f},
  };
  for (const Case& c : cases) {
    expect_near3(srgb_to_lab(c.rgb), c.lab, c.tol, "srgb_to_lab");
  }
  EXPECT_NEAR(srgb_to_lab({0.5f, 0.5f, 0.5f})[0], 53.39f, 1e-2f);
}

TEST(ColorSrgbToLab, InputIsNotClamped) {
  // Above white: L above 100; below black: negative L through the linear toe.
  EXPECT_GT(srgb_to_lab({1.2f, 1.2f, 1.2f})[0], 100.5f);
  EXPECT_LT(srgb_to_lab({-0.1f, -0.1f, -0.1f})[0], -5.0f);
  EXPECT_TRUE(std::isnan(srgb_to_lab({kNaN, 0.5f, 0.5f})[0]));
}

TEST(ColorLabSrgbRoundTrip, SrgbThroughLabAndBack) {
  // The two matrices are given to six digits and are inverse to about 1e-6;
  // the gamma curves and cube roots add single-precision error.
  constexpr float kTol = 5e-5f;
  float worst = 0.0f;
  for (int r = 0; r <= 16; ++r) {
    for (int g = 0; g <= 16; ++g) {
      for (int b = 0; b <= 16; ++b) {
        const std::array<float, 3> rgb{r / 16.0f, g / 16.0f, b / 16.0f};
        const std::array<float, 3> back = lab_to_srgb(srgb_to_lab(rgb));
        for (int i = 0; i < 3; ++i) worst = std::fmax(worst, std::fabs(back[i] - rgb[i]));
      }
    }
  }
  EXPECT_LT(worst, kTol);
}

TEST(ColorLabSrgbRoundTrip, LabGreysThroughSrgbAndBack) {
  // Neutral Lab stays neutral within 0.01 of a Lab unit, across the linear
  // toe (L below 8) and the cube branch.
  for (float l = 0.0f; l <= 100.0f; l += 2.5f) {
    const std::array<float, 3> back = srgb_to_lab(lab_to_srgb({l, 0.0f, 0.0f}));
    EXPECT_NEAR(back[0], l, 1e-2f) << l;
    EXPECT_NEAR(back[1], 0.0f, 1e-2f) << l;
    EXPECT_NEAR(back[2], 0.0f, 1e-2f) << l;
  }
}

TEST(ColorToRgb, ByMode) {
  struct Case {
    Color color;
    std::array<float, 3> rgb;
  };
  const Case cases[] = {
      // Rgb-like modes pass through unclamped.
      {{ColorMode::Rgb, {1.5f, -0.25f, 0.5f, 9.0f}, 1.0f}, {1.5f, -0.25f, 0.5f}},
      {{ColorMode::Indexed, {0.1f, 0.2f, 0.3f, 0.0f}, 1.0f}, {0.1f, 0.2f, 0.3f}},
      {{ColorMode::Multichannel, {0.4f, 0.5f, 0.6f, 0.0f}, 0.0f}, {0.4f, 0.5f, 0.6f}},
      // Grey modes repeat c[0].
      {{ColorMode::Bitmap, {1.0f, 0.5f, 0.5f, 0.5f}, 1.0f}, {1.0f, 1.0f, 1.0f}},
      {{ColorMode::Grayscale, {0.25f, 0.0f, 0.0f, 0.0f}, 1.0f}, {0.25f, 0.25f, 0.25f}},
      {{ColorMode::Duotone, {1.25f, 0.0f, 0.0f, 0.0f}, 1.0f}, {1.25f, 1.25f, 1.25f}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.color.to_rgb(), c.rgb) << marblewick_testing::json::compact(c.color);

  // Lab in its 0..1 form: L / 100, (a + 128) / 255, (b + 128) / 255.
  const Color lab{ColorMode::Lab, {0.5f, (80.0f + 128.0f) / 255.0f, 128.0f / 255.0f, 0.0f}, 1.0f};
  expect_near3(lab.to_rgb(), lab_to_srgb({50.0f, 80.0f, 0.0f}), 1e-5f, "Lab colour");
  const Color white{ColorMode::Lab, {1.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.0f}, 1.0f};
  expect_near3(white.to_rgb(), {1.0f, 1.0f, 1.0f}, 2e-6f, "Lab white");
}

TEST(ColorInMode, UnchangedCases) {
  const Color rgb{ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 0.7f}, 0.5f};
  const Color multi{ColorMode::Multichannel, {0.2f, 0.4f, 0.6f, 0.0f}, 0.5f};
  const Color lab{ColorMode::Lab, {0.5f, 0.3f, 0.9f, 0.0f}, 0.25f};
  const Color cmyk{ColorMode::Cmyk, {2.0f, -1.0f, 0.0f, 0.5f}, 1.0f};
  // Among Indexed, Rgb and Multichannel nothing changes, the mode included.
  EXPECT_EQ(rgb.in_mode(ColorMode::Indexed), rgb);
  EXPECT_EQ(rgb.in_mode(ColorMode::Multichannel), rgb);
  EXPECT_EQ(multi.in_mode(ColorMode::Rgb), multi);
  // Same mode: unchanged, out-of-range values and unused channels included.
  EXPECT_EQ(lab.in_mode(ColorMode::Lab), lab);
  EXPECT_EQ(cmyk.in_mode(ColorMode::Cmyk), cmyk);
  EXPECT_EQ(rgb.in_mode(ColorMode::Rgb), rgb);
}

TEST(ColorInMode, ThroughRgb) {
  const Color red{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 0.75f};
  // Grey targets: 0.299 R + 0.587 G + 0.114 B in c[0], the mode kept.
  for (const ColorMode grey : {ColorMode::Bitmap, ColorMode::Grayscale, ColorMode::Duotone}) {
    EXPECT_EQ(red.in_mode(grey), (Color{grey, {0.299f, 0.0f, 0.0f, 0.0f}, 0.75f}));
  }
  const Color mixed{ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 0.0f}, 1.0f};
  EXPECT_EQ(mixed.in_mode(ColorMode::Grayscale).c[0],
            0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.6f);

  // Rgb-like targets from another mode all give mode Rgb.
  const Color grey{ColorMode::Grayscale, {0.25f, 0.5f, 0.5f, 0.5f}, 0.5f};
  for (const ColorMode target : {ColorMode::Indexed, ColorMode::Rgb, ColorMode::Multichannel}) {
    EXPECT_EQ(grey.in_mode(target), (Color{ColorMode::Rgb, {0.25f, 0.25f, 0.25f, 0.0f}, 0.5f}));
  }
  const Color cmyk{ColorMode::Cmyk, {0.0f, 0.0f, 0.0f, 0.0f}, 0.5f};
  const Color from_cmyk = cmyk.in_mode(ColorMode::Indexed);
  EXPECT_EQ(from_cmyk.mode, ColorMode::Rgb);
  EXPECT_EQ(from_cmyk.c[3], 0.0f);
  EXPECT_EQ(from_cmyk.alpha, 0.5f);

  // Lab target: the 0..1 form, c[3] = 0.
  const Color lab = red.in_mode(ColorMode::Lab);
  EXPECT_EQ(lab.mode, ColorMode::Lab);
  EXPECT_NEAR(lab.c[0], 54.29f / 100.0f, 1e-4f);
  EXPECT_NEAR(lab.c[1], (80.81f + 128.0f) / 255.0f, 1e-4f);
  EXPECT_NEAR(lab.c[2], (69.89f + 128.0f) / 255.0f, 1e-4f);
  EXPECT_EQ(lab.c[3], 0.0f);
  EXPECT_EQ(lab.alpha, 0.75f);
  // And back to Rgb within the round-trip tolerance.
  const Color back = lab.in_mode(ColorMode::Rgb);
  EXPECT_EQ(back.mode, ColorMode::Rgb);
  expect_near3({back.c[0], back.c[1], back.c[2]}, {1.0f, 0.0f, 0.0f}, 5e-5f, "red via Lab");

  // Cmyk target: the four inks of rgb_to_cmyk.
  const Color ink = red.in_mode(ColorMode::Cmyk);
  EXPECT_EQ(ink.mode, ColorMode::Cmyk);
  EXPECT_EQ(ink.c, convert::rgb_to_cmyk({1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ink.alpha, 0.75f);
}

TEST(ColorToRgba8, RoundsHalfUpAndClamps) {
  struct Case {
    Color color;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {{ColorMode::Rgb, {0.5f, 0.5f, 0.5f, 0.0f}, 1.0f}, {128, 128, 128, 255}},
      {{ColorMode::Rgb, {1.2f, -0.1f, 0.5f, 0.0f}, 1.0f}, {255, 0, 128, 255}},
      {{ColorMode::Rgb, {kNaN, 1.0f, 0.0f, 0.0f}, kNaN}, {0, 255, 0, 0}},
      // 0.2 * 255 + 0.5 = 51.5 truncates to 51; 1/255 comes back as 1.
      {{ColorMode::Grayscale, {0.2f, 0.0f, 0.0f, 0.0f}, 1.0f / 255.0f}, {51, 51, 51, 1}},
      {{ColorMode::Rgb,
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f,
         0.0f},
        2.0f},
       {255, 0, 0, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.color.to_rgba8(), c.bytes) << marblewick_testing::json::compact(c.color);
  // Lab black and white reach the ends.
  EXPECT_EQ(
      (Color{ColorMode::Lab, {1.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.0f}, 1.0f}.to_rgba8()),
      (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(
      (Color{ColorMode::Lab, {0.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.0f}, 1.0f}.to_rgba8()),
      (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

}  // namespace
}  // namespace marblewick_color
