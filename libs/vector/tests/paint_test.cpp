#include "libs/vector/paint.hpp"

#include "libs/color/dither.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marblewick_vector {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_doc::Fill;
namespace fx = marblewick_doc::effects;

Color rgb(float r, float g, float b, float a = 1.0f) {
  return {ColorMode::Rgb, {r, g, b, 0.0f}, a};
}

// Black at 0 to white at 1, linear at 0 degrees, over the compile area.
Fill::Gradient ramp() {
  Fill::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.style = fx::LinearStyle{};
  g.scale = 1.0f;
  g.align = false;
  return g;
}

constexpr Box kArea{0, 0, 10, 10};

Paint paint_of(const Fill::Gradient& g, const Box& area = kArea) {
  return Paint::from_fill(Fill{g}, {0, 0, 0, 0}, area);
}

// The red channel at the centre of pixel (x, y).
float red_at(const Paint& p, int x, int y) { return p.at(x + 0.5, y + 0.5)[0]; }

TEST(Paint, SolidNoneAndUnpaintedFills) {
  const Paint solid = Paint::from_fill(Fill{Fill::Solid{rgb(0.2f, 0.4f, 0.6f, 0.5f)}}, {}, kArea);
  EXPECT_EQ(solid.at(3, 4), (Rgba{0.2f, 0.4f, 0.6f, 0.5f}));
  const Paint grey =
      Paint::from_fill(Fill{Fill::Solid{{ColorMode::Grayscale, {0.3f}, 1.0f}}}, {}, kArea);
  EXPECT_EQ(grey.at(0, 0), (Rgba{0.3f, 0.3f, 0.3f, 1.0f}));
  Fill::Pattern tiles;
  tiles.name = "p";
  const Paint pattern = Paint::from_fill(Fill{tiles}, {}, kArea);
  EXPECT_TRUE(std::holds_alternative<Paint::None>(pattern.value));
  EXPECT_EQ(pattern.at(1, 1), (Rgba{0, 0, 0, 0}));
  EXPECT_TRUE(std::holds_alternative<Paint::None>(
      Paint::from_fill(Fill{Fill::Generator{}}, {}, kArea).value));
}

TEST(PaintGradient, LinearRunsFromTheFirstToTheLastWholePixel) {
  const Paint p = paint_of(ramp());
  for (int x = 0; x < 10; ++x) EXPECT_NEAR(red_at(p, x, 3), x / 10.0f, 1e-6f) << x;
  EXPECT_EQ(red_at(p, -5, 3), 0.0f);  // clamped beyond the ends
  EXPECT_EQ(red_at(p, 40, 3), 1.0f);

  Fill::Gradient reversed = ramp();
  reversed.reverse = true;
  EXPECT_EQ(red_at(paint_of(reversed), -5, 0), 1.0f);
  EXPECT_EQ(red_at(paint_of(reversed), 40, 0), 0.0f);

  Fill::Gradient noise = ramp();
  noise.style = fx::NoiseStyle{};
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(red_at(paint_of(noise), x, 1), red_at(paint_of(ramp()), x, 1));
}

TEST(PaintGradient, AlignedGradientsMeasureTheBounds) {
  Fill::Gradient g = ramp();
  g.align = true;
  const Paint p = Paint::from_fill(Fill{g}, {100, 0, 110, 10}, kArea);
  EXPECT_NEAR(red_at(p, 105, 0), 0.5f, 1e-6f);
}

TEST(PaintGradient, PixelAlignmentKeepsPlacementsTooShortToSnap) {
  // Centre at x 5.25: both ends snap to pixel 5, less than half a pixel apart.
  const GradientPlacement tiny{0.0f, 0.001f, {0.0f, 0.0f}};
  EXPECT_EQ(pixel_aligned(fx::LinearStyle{}, {0, 0, 10.5, 10}, tiny), tiny);
  // Other styles and non-finite fields are never moved.
  const GradientPlacement odd{12.0f, 0.7f, {0.013f, 0.0f}};
  EXPECT_EQ(pixel_aligned(fx::RadialStyle{}, {0, 0, 10, 10}, odd), odd);
  const GradientPlacement nan{std::numeric_limits<float>::quiet_NaN(), 1.0f, {0.0f, 0.0f}};
  EXPECT_TRUE(std::isnan(pixel_aligned(fx::LinearStyle{}, {0, 0, 10, 10}, nan).angle));
  // A 45 degree gradient over 10 x 10 ends on whole pixels.
  const GradientPlacement moved =
      pixel_aligned(fx::LinearStyle{}, {0, 0, 10, 10}, {45.0f, 1.0f, {0.0f, 0.0f}});
  EXPECT_NEAR(moved.angle, 45.0f, 1e-4f);
  EXPECT_NEAR(moved.scale, 1.0f, 1e-6f);
  EXPECT_EQ(moved.offset, (std::pair{0.0f, 0.0f}));
}

TEST(PaintGradient, DegenerateFramesAndScales) {
  // A frame of zero width acts as one pixel wide; scale 0 as 0.001.
  Fill::Gradient g = ramp();
  const Paint narrow = paint_of(g, {4, 0, 4, 10});
  EXPECT_EQ(red_at(narrow, 3, 0), 0.0f);
  EXPECT_EQ(red_at(narrow, 4, 0), 0.0f);
  EXPECT_EQ(red_at(narrow, 5, 0), 1.0f);
  g.style = fx::RadialStyle{};
  for (float scale : {0.0f, -3.0f}) {
    g.scale = scale;
    const Paint p = paint_of(g);
    EXPECT_DOUBLE_EQ(std::get<Paint::Gradient>(p.value).geometry.radial, 10.0 * 0.001);
  }
}

TEST(PaintGradient, StopOrderingHardEdgesAndMidpoints) {
  Fill::Gradient g = ramp();
  // Out of order, and two stops at 0.5: the first in stored order applies
  // exactly there, the second just after.
  g.stops = {
      {1.0f, rgb(1, 1, 1)}, {0.5f, rgb(0.2f, 0, 0)}, {0.5f, rgb(0.8f, 0, 0)}, {0.0f, rgb(0, 0, 0)}};
  const Paint p = paint_of(g);
  const auto& stops = std::get<Paint::Gradient>(p.value).stops;
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops[1].color[0], 0.2f);
  EXPECT_EQ(stops[2].color[0], 0.8f);
  EXPECT_EQ(red_at(p, 5, 0), 0.2f);
  EXPECT_NEAR(red_at(p, 6, 0), 0.8f + 0.2f * 0.2f, 1e-6f);

  struct Case {
    float midpoint;
    float want;  // colour a quarter of the way into the segment
  };
  for (const Case& c : {Case{0.5f + 1e-7f, 0.25f}, Case{0.25f, 0.5f},
                        Case{0.0f, 0.5f + 0.2f * 0.5f / 0.95f}, Case{1.0f, 0.25f * 0.5f / 0.95f}}) {
    Fill::Gradient m = ramp();
    m.stops = {{0.0f, rgb(0, 0, 0)}, {0.8f, rgb(1, 1, 1)}};
    m.midpoints = {c.midpoint};
    EXPECT_NEAR(red_at(paint_of(m), 2, 0), c.want, 1e-6f) << c.midpoint;
  }
}

TEST(PaintGradient, StopCountsAndOpacityStops) {
  Fill::Gradient none = ramp();
  none.stops.clear();
  none.opacity_stops = {{0.0f, 1.0f}};
  EXPECT_EQ(paint_of(none).at(5.5, 0.5), (Rgba{0, 0, 0, 0}));

  Fill::Gradient one = ramp();
  one.stops = {{0.3f, rgb(0.1f, 0.2f, 0.3f, 0.8f)}};
  one.opacity_stops = {{1.0f, 0.0f}, {0.0f, 1.0f}};  // sorted: 1 at 0 to 0 at 1
  const Paint p = paint_of(one);
  EXPECT_EQ(p.at(0.5, 0.5), (Rgba{0.1f, 0.2f, 0.3f, 0.8f}));
  const Rgba mid = p.at(5.5, 0.5);
  EXPECT_EQ(mid[0], 0.1f);
  EXPECT_NEAR(mid[3], 0.8f * 0.5f, 1e-6f);
  EXPECT_EQ(p.at(40.5, 0.5)[3], 0.0f);

  // NaN positions sort first or last and never break the search.
  Fill::Gradient odd = ramp();
  odd.stops.push_back({std::numeric_limits<float>::quiet_NaN(), rgb(0.5f, 0.5f, 0.5f)});
  for (int x = -2; x < 12; ++x) EXPECT_FALSE(std::isnan(red_at(paint_of(odd), x, 0)));
}

TEST(PaintGradient, RadialAngleDiamondEllipticalSpiral) {
  Fill::Gradient g = ramp();
  g.style = fx::RadialStyle{};
  // The radial size of a 10 x 10 frame at 0 degrees is 10: t = r / 5.
  EXPECT_NEAR(paint_of(g).at(8.0, 5.0)[0], 0.6f, 1e-6f);
  g.style = fx::DiamondStyle{};
  EXPECT_NEAR(paint_of(g).at(6.0, 6.0)[0], 0.4f, 1e-6f);
  g.style = fx::EllipticalStyle{2000};
  EXPECT_NEAR(paint_of(g).at(5.0, 6.0)[0], 0.4f, 1e-6f);
  g.style = fx::EllipticalStyle{0};  // below 100 counts as 100: aspect 0.1
  EXPECT_NEAR(paint_of(g).at(5.0, 7.0)[0], 0.04f, 1e-6f);

  g.style = fx::AngleStyle{};
  EXPECT_EQ(paint_of(g).at(5.0, 5.0)[0], 0.0f);            // the centre
  EXPECT_NEAR(paint_of(g).at(5.0, 2.0)[0], 0.75f, 1e-6f);  // straight up: a quarter turn back
  g.style = fx::SpiralStyle{1000};
  EXPECT_EQ(paint_of(g).at(5.0 + 1e-8, 5.0)[0], 0.0f);
  EXPECT_NEAR(paint_of(g).at(6.0, 5.0)[0], 0.2f, 1e-6f);
}

TEST(PaintGradient, DitherIsAFixedSmallNoiseOnColourOnly) {
  Fill::Gradient g = ramp();
  g.stops = {{0.0f, rgb(0.5f, 0.5f, 0.5f, 0.7f)}};
  g.dither = true;
  const Paint p = paint_of(g);
  for (int y = -20; y < 20; ++y) {
    for (int x = -20; x < 20; ++x) {
      const Rgba c = p.at(x + 0.5, y + 0.5);
      EXPECT_EQ(c[0], 0.5f + marblewick_color::dither_noise(x, y));
      EXPECT_LE(std::abs(c[0] - 0.5f), 0.5f / 255.0f + 1e-7f);
      EXPECT_EQ(c[0], c[1]);
      EXPECT_EQ(c[3], 0.7f);
      EXPECT_EQ(c, p.at(x + 0.25, y + 0.75));
    }
  }
}

}  // namespace
}  // namespace marblewick_vector
