// Effect paints: prepared gradients, the shared compositing rule with
// Dissolve, gradient glows, gradient placement and pattern placement.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "libs/compose/effects/gradient_t.hpp"
#include "libs/compose/effects/paint.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/span.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;
using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_geom::Rect;

Color rgb(float r, float g, float b) { return Color{ColorMode::Rgb, {r, g, b, 0.0f}, 1.0f}; }

fx::Gradient two_stops(float p0, Color c0, float p1, Color c1) {
  fx::Gradient g;
  g.stops = {{p0, c0}, {p1, c1}};
  g.style = fx::LinearStyle{};
  g.scale = 1.0f;
  return g;
}

void expect_px(const Pixel& got, const Pixel& want, const char* what) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << what << " [" << k << "]";
}

TEST(FxPreparedGradient, SamplesStopsInStoredOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PreparedGradient equal =
      PreparedGradient::new_(two_stops(0.3f, rgb(1, 0, 0), 0.3f, rgb(0, 0, 1)));
  struct Case {
    const char* what;
    const PreparedGradient& g;
    float t;
    Pixel want;
  };
  const PreparedGradient ramp =
      PreparedGradient::new_(two_stops(0.2f, rgb(0, 0, 0), 0.6f, rgb(1, 0.5f, 0)));
  fx::Gradient faded = two_stops(0.0f, rgb(1, 1, 1), 1.0f, rgb(1, 1, 1));
  faded.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  const PreparedGradient fade = PreparedGradient::new_(faded);
  const PreparedGradient none = PreparedGradient::new_(fx::Gradient{});
  const std::vector<Case> cases = {
      {"equal stops, at the position", equal, 0.3f, {1, 0, 0, 1}},
      {"equal stops, below", equal, 0.1f, {1, 0, 0, 1}},
      {"equal stops, just above", equal, std::nextafter(0.3f, 1.0f), {0, 0, 1, 1}},
      {"before the first stop", ramp, 0.0f, {0, 0, 0, 1}},
      {"between", ramp, 0.4f, {0.5f, 0.25f, 0, 1}},
      {"beyond the last", ramp, 0.9f, {1, 0.5f, 0, 1}},
      {"NaN takes the last", ramp, nan, {1, 0.5f, 0, 1}},
      {"opacity stops interpolate", fade, 0.25f, {1, 1, 1, 0.75f}},
      {"no stops: grey of t", none, 0.25f, {0.25f, 0.25f, 0.25f, 1}},
  };
  for (const Case& c : cases) expect_px(c.g.sample(c.t), c.want, c.what);
}

TEST(FxPaintColor, CoverageTimesOpacityOverTheBackdrop) {
  Buffer b = Buffer::transparent({0, 0, 4, 1});
  b.pixels[3] = {0.2f, 0.4f, 0.6f, 0.5f};
  const std::vector<float> cov = {0.5f, 0.0f, -1.0f, 0.0f};
  paint_color(b, cov, {1.0f, 0.0f, 0.0f}, BlendMode::Normal, 0.5f);
  expect_px(b.pixels[0], {1, 0, 0, 0.25f}, "painted");
  expect_px(b.pixels[1], {0, 0, 0, 0}, "no coverage");
  expect_px(b.pixels[2], {0, 0, 0, 0}, "negative coverage");
  expect_px(b.pixels[3], {0.2f, 0.4f, 0.6f, 0.5f}, "skipped pixel untouched");
  // A shorter coverage vector paints only what it covers.
  Buffer c = Buffer::transparent({0, 0, 2, 1});
  paint_color(c, std::vector<float>{1.0f}, {0, 1, 0}, BlendMode::Normal, 1.0f);
  expect_px(c.pixels[0], {0, 1, 0, 1}, "covered");
  expect_px(c.pixels[1], {0, 0, 0, 0}, "beyond the coverage");
}

TEST(FxPaintColor, DissolveCoversWholePixelsFixedToTheDocument) {
  const Rect a{0, 0, 64, 64};
  const Rect b{32, 16, 96, 80};
  Buffer ba = Buffer::transparent(a);
  Buffer bb = Buffer::transparent(b);
  const std::vector<float> full(64 * 64, 1.0f);
  paint_color(ba, full, {0, 0, 1}, BlendMode::Dissolve, 0.5f);
  paint_color(bb, full, {0, 0, 1}, BlendMode::Dissolve, 0.5f);
  std::size_t shown = 0;
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      const Pixel& p = ba.pixels[static_cast<std::size_t>(y * 64 + x)];
      ASSERT_TRUE(p[3] == 0.0f || p[3] == 1.0f);
      EXPECT_EQ(p[3] == 1.0f, dissolve_noise(x, y) < 0.5f);
      shown += p[3] == 1.0f;
      if (x >= 32 && y >= 16) {
        EXPECT_EQ(p, bb.pixels[static_cast<std::size_t>((y - 16) * 64 + (x - 32))]);
      }
    }
  }
  EXPECT_GT(shown, 64u * 64u * 2 / 5);
  EXPECT_LT(shown, 64u * 64u * 3 / 5);
}

TEST(FxPaintGlow, GradientGlowFullStrengthAtRangeSquared) {
  fx::Glow glow;
  glow.common = {true, BlendMode::Normal, 1.0f};
  glow.paint = fx::GradientPaint{two_stops(0.0f, rgb(1, 1, 0), 1.0f, rgb(0, 0, 1))};
  glow.range = 0.5f;  // gain 4
  Buffer b = Buffer::transparent({0, 0, 4, 1});
  const std::vector<float> cov = {1.0f, 0.25f, 0.125f, 0.0f};
  const pattern::PreparedPatterns none({}, ColorMode::Rgb);
  paint_glow(b, cov, glow, b.rect, b.rect, 0.0, 0.0, none);
  expect_px(b.pixels[0], {1, 1, 0, 1}, "strongest takes the start");
  expect_px(b.pixels[1], {0.25f, 0.25f, 0.75f, 1}, "full strength at 0.25");
  expect_px(b.pixels[2], {0.125f, 0.125f, 0.875f, 0.5f}, "half strength at 0.125");
  expect_px(b.pixels[3], {0, 0, 0, 0}, "none");

  glow.range = std::numeric_limits<float>::quiet_NaN();  // gain 1
  Buffer c = Buffer::transparent({0, 0, 1, 1});
  paint_glow(c, std::vector<float>{0.25f}, glow, c.rect, c.rect, 0.0, 0.0, none);
  EXPECT_NEAR(c.pixels[0][3], 0.25f, 1e-6f);
}

TEST(FxPaintFx, GradientSamplesAtPixelCentresOfThePaintRectangle) {
  fx::Gradient g = two_stops(0.0f, rgb(0, 0, 0), 1.0f, rgb(1, 1, 1));
  const Rect frame{10, 0, 20, 1};
  const Rect rect{12, 0, 16, 1};
  Buffer b = Buffer::transparent(rect);
  const pattern::PreparedPatterns none({}, ColorMode::Rgb);
  paint_fx(b, std::vector<float>(4, 1.0f), fx::GradientPaint{g}, frame, rect, 0.0, 0.0, 1.0f,
           BlendMode::Normal, none);
  for (int i = 0; i < 4; ++i) {
    const float t =
        gradient_t(g.style, false, frame, 0.0f, 1.0f, 0.0f, 0.0f, 12.5f + static_cast<float>(i), 0.5f);
    EXPECT_NEAR(b.pixels[static_cast<std::size_t>(i)][0], t, 1e-6f) << i;
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(i)][3], 1.0f);
  }
  EXPECT_NEAR(b.pixels[0][0], 0.2f, 1e-6f);  // pixel 12 of the frame 10..20

  // A zero-width paint rectangle paints nothing.
  Buffer c = Buffer::transparent({0, 0, 1, 1});
  paint_fx(c, std::vector<float>{1.0f}, fx::GradientPaint{g}, frame, Rect{0, 0, 0, 1}, 0.0, 0.0,
           1.0f, BlendMode::Normal, none);
  expect_px(c.pixels[0], {0, 0, 0, 0}, "zero-width rectangle");
}

TEST(FxPaintPattern, PlacedFromTheOriginAndMissingPaintsNothing) {
  marblewick_raster::Surface surface =
      marblewick_raster::Surface::new_({ColorMode::Rgb, marblewick_color::SampleType::F32, true});
  surface.write_region({0, 0, 2, 1}, std::vector<float>{1, 0, 0, 1, 0, 0, 1, 1});
  const std::vector<marblewick_doc::pattern::Pattern> list = {
      marblewick_doc::pattern::Pattern::new_("two", std::move(surface), 2, 1)};
  const pattern::PreparedPatterns patterns(list, ColorMode::Rgb);
  const std::vector<float> cov(2, 1.0f);

  Buffer b = Buffer::transparent({0, 0, 2, 1});
  pattern::Placement at_zero;
  EXPECT_NE(paint_pattern(b, cov, patterns, "", "two", 1.0f, at_zero, b.rect, BlendMode::Normal),
            nullptr);
  expect_px(b.pixels[0], {1, 0, 0, 1}, "origin 0, pixel 0");
  expect_px(b.pixels[1], {0, 0, 1, 1}, "origin 0, pixel 1");

  // paint_fx anchors a pattern paint at the origin: moved by one pixel.
  Buffer c = Buffer::transparent({0, 0, 2, 1});
  paint_fx(c, cov, fx::PatternPaint{"two", "", 1.0f}, c.rect, c.rect, 1.0, 0.0, 1.0f,
           BlendMode::Normal, patterns);
  expect_px(c.pixels[0], {0, 0, 1, 1}, "origin 1, pixel 0 wraps");
  expect_px(c.pixels[1], {1, 0, 0, 1}, "origin 1, pixel 1");

  Buffer d = Buffer::transparent({0, 0, 2, 1});
  EXPECT_EQ(paint_pattern(d, cov, patterns, "", "missing", 1.0f, at_zero, d.rect,
                          BlendMode::Normal),
            nullptr);
  expect_px(d.pixels[0], {0, 0, 0, 0}, "missing pattern");
}

}  // namespace
}  // namespace marblewick_compose::effects
