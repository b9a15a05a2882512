// Shadow and glow strength maps and dilation, on a 32 x 32 square and a disc.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "libs/compose/effects/reach.hpp"
#include "libs/compose/effects/strength_map.hpp"
#include "libs/compose/span.hpp"
#include "libs/compose/tests/fx_fixtures.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;
using testing::at;
using testing::disc;
using testing::square;

fx::Shadow shadow(float angle, float distance, float size, float spread = 0.0f) {
  fx::Shadow s;
  s.common = {true, marblewick_color::blend::BlendMode::Multiply, 1.0f};
  s.angle = angle;
  s.distance = distance;
  s.size = size;
  s.spread = spread;
  s.contour = fx::LinearContour{};
  return s;
}

fx::Glow glow(fx::GlowTechnique technique, float size, float spread = 0.0f) {
  fx::Glow g;
  g.common = {true, marblewick_color::blend::BlendMode::Screen, 1.0f};
  g.paint = fx::ColorPaint{};
  g.technique = technique;
  g.size = size;
  g.spread = spread;
  g.range = 1.0f;
  g.contour = fx::LinearContour{};
  g.source = fx::GlowSource::Edge;
  return g;
}

// The square occupies [16, 48) on both axes of a 64 x 64 map.
const Map kSquare = square(64, 64, 16, 16, 32);

TEST(FxDilate, GrowsByWholePixelsWithARim) {
  EXPECT_EQ(dilate(kSquare, 0.0f).data, kSquare.data);
  EXPECT_EQ(dilate(kSquare, -3.0f).data, kSquare.data);
  EXPECT_EQ(dilate(kSquare, std::nanf("")).data, kSquare.data);

  const Map grown = dilate(kSquare, 2.0f);
  // Row 30 crosses the square's left edge at column 16: outside distances
  // 0.5, 1.5, 2.5 at columns 15, 14, 13.
  EXPECT_EQ(at(grown, 16, 30), 1.0f);
  EXPECT_EQ(at(grown, 15, 30), 1.0f);
  EXPECT_EQ(at(grown, 14, 30), 1.0f);
  EXPECT_EQ(at(grown, 13, 30), 0.0f);

  const Map half = dilate(kSquare, 1.5f);
  EXPECT_EQ(at(half, 14, 30), 0.5f);

  // Partial coverage grows too: 0.25 + 0.5 inside, the rim beside it.
  Map soft = Map::new_(5, 1);
  soft.data = {0.0f, 0.0f, 0.25f, 0.0f, 0.0f};
  const Map grown_soft = dilate(soft, 0.5f);
  EXPECT_EQ(grown_soft.data[2], 0.75f);
  EXPECT_EQ(grown_soft.data[0], 0.0f);
}

TEST(FxShadowMap, OffsetsFollowTheAngle) {
  struct Case {
    float angle;
    int dx;
    int dy;
  };
  // 90° falls from above: the shadow moves down; 0° from the right: left.
  for (const Case& c : {Case{90.0f, 0, 5}, Case{0.0f, -5, 0}, Case{180.0f, 5, 0},
                        Case{-90.0f, 0, -5}, Case{45.0f, -4, 4}}) {
    const Map m = shadow_map(kSquare, shadow(c.angle, 5.0f, 0.0f), false, 0, 0, 0.0f);
    ASSERT_EQ(m.data.size(), kSquare.data.size());
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int sx = x - c.dx;
        const int sy = y - c.dy;
        const float expected = sx >= 16 && sx < 48 && sy >= 16 && sy < 48 ? 1.0f : 0.0f;
        ASSERT_EQ(at(m, static_cast<std::size_t>(x), static_cast<std::size_t>(y)), expected)
            << c.angle << " at " << x << ", " << y;
      }
    }
  }
}

TEST(FxShadowMap, GlobalLightReplacesTheAngle) {
  fx::Shadow s = shadow(0.0f, 5.0f, 0.0f);
  s.use_global_light = true;
  const Map m = shadow_map(kSquare, s, false, 0, 0, 90.0f);
  EXPECT_EQ(at(m, 30, 20), 0.0f);  // moved down, not left
  EXPECT_EQ(at(m, 30, 52), 1.0f);
}

TEST(FxShadowMap, InnerShadowStaysInsideTheShape) {
  const Map m = shadow_map(kSquare, shadow(90.0f, 3.0f, 0.0f), true, 0, 0, 0.0f);
  for (std::size_t y = 0; y < 64; ++y) {
    for (std::size_t x = 0; x < 64; ++x) {
      const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
      // The outside above the square moves down three rows into it.
      const float expected = inside && y < 19 ? 1.0f : 0.0f;
      ASSERT_EQ(at(m, x, y), expected) << x << ", " << y;
    }
  }
}

TEST(FxShadowMap, SizeSpreadsAndBlurs) {
  // Size 8, spread 0.5: 4 pixels of hard spread (columns 12 to 15), then a
  // tent of size 4 (radius 4).
  const Map m = shadow_map(kSquare, shadow(90.0f, 0.0f, 8.0f, 0.5f), false, 0, 0, 0.0f);
  EXPECT_EQ(at(m, 30, 30), 1.0f);
  EXPECT_NEAR(at(m, 16, 30), 1.0f, 1e-6f);
  EXPECT_LT(at(m, 15, 30), 1.0f);
  EXPECT_GT(at(m, 8, 30), 0.0f);
  EXPECT_EQ(at(m, 7, 30), 0.0f);
  double sum_left = 0.0;
  double sum_right = 0.0;
  for (std::size_t x = 0; x < 16; ++x) {
    sum_left += at(m, x, 30);
    sum_right += at(m, 63 - x, 30);
  }
  EXPECT_NEAR(sum_left, sum_right, 1e-5);
}

TEST(FxShadowMap, CustomContourShapesTheValues) {
  fx::Shadow s = shadow(90.0f, 0.0f, 0.0f);
  fx::CustomContour inverse;
  inverse.points = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  s.contour = inverse;
  const Map m = shadow_map(kSquare, s, false, 0, 0, 0.0f);
  EXPECT_NEAR(at(m, 30, 30), 0.0f, 1e-6f);
  EXPECT_NEAR(at(m, 2, 2), 1.0f, 1e-6f);
}

TEST(FxShadowMap, NoiseFollowsDocumentPositions) {
  fx::Shadow s = shadow(90.0f, 0.0f, 0.0f);
  EXPECT_EQ(shadow_map(kSquare, s, false, 7, 9, 0.0f).data, kSquare.data);  // noise 0
  s.noise = 0.5f;
  const Map m = shadow_map(kSquare, s, false, 100, 200, 0.0f);
  for (std::size_t y = 0; y < 64; ++y) {
    for (std::size_t x = 0; x < 64; ++x) {
      const float v = at(kSquare, x, y);
      const float noise = dissolve_noise(100 + static_cast<std::int32_t>(x),
                                         200 + static_cast<std::int32_t>(y));
      const float expected = v > 0.0f ? std::clamp(((noise - 0.5f) * 2.0f * 0.5f + 1.0f) * v,
                                                   0.0f, 1.0f)
                                      : 0.0f;
      ASSERT_EQ(at(m, x, y), expected) << x << ", " << y;
    }
  }
}

TEST(FxGlowMap, PreciseOuterGlowFades) {
  const Map m = glow_map(kSquare, glow(fx::GlowTechnique::Precise, 10.0f), false, 0, 0);
  EXPECT_EQ(at(m, 30, 30), 1.0f);
  EXPECT_EQ(at(m, 16, 30), 1.0f);
  EXPECT_NEAR(at(m, 15, 30), 0.5f * 10.0f / 11.0f, 1e-6f);
  EXPECT_NEAR(at(m, 10, 30), 0.5f * 5.0f / 11.0f, 1e-6f);  // D = 6
  EXPECT_EQ(at(m, 5, 30), 0.0f);                            // D = 11
  EXPECT_EQ(at(m, 4, 30), 0.0f);

  // A spread keeps a solid core of spread × size pixels beyond the edge.
  const Map spread = glow_map(kSquare, glow(fx::GlowTechnique::Precise, 10.0f, 0.4f), false, 0, 0);
  EXPECT_EQ(at(spread, 12, 30), 1.0f);  // D = 4 = t
  EXPECT_NEAR(at(spread, 11, 30), 0.5f * (1.0f - 1.0f / 7.0f), 1e-6f);

  // NaN settings give no NaN strengths.
  for (auto [size, spread_share] : {std::pair{std::nanf(""), 0.0f}, {10.0f, std::nanf("")}}) {
    for (bool inner : {false, true}) {
      const Map nan_glow = glow_map(kSquare, glow(fx::GlowTechnique::Precise, size, spread_share),
                                    inner, 0, 0);
      for (float v : nan_glow.data) ASSERT_FALSE(std::isnan(v)) << size << " " << spread_share;
    }
  }
}

TEST(FxGlowMap, InnerGlowSourceAndRange) {
  fx::Glow edge = glow(fx::GlowTechnique::Precise, 4.0f);
  const Map m = glow_map(kSquare, edge, true, 0, 0);
  EXPECT_NEAR(at(m, 16, 30), 0.5f * (1.0f - 1.0f / 5.0f), 1e-6f);  // D = 1 from the edge
  EXPECT_EQ(at(m, 30, 30), 0.0f);
  EXPECT_EQ(at(m, 10, 30), 0.0f);  // clipped to the layer

  fx::Glow centre = edge;
  centre.source = fx::GlowSource::Center;
  const Map c = glow_map(kSquare, centre, true, 0, 0);
  EXPECT_NEAR(at(c, 16, 30), 0.6f, 1e-6f);
  EXPECT_EQ(at(c, 30, 30), 1.0f);
  EXPECT_EQ(at(c, 10, 30), 0.0f);

  // A range of 0.5 doubles the fade's values below the range.
  fx::Glow ranged = edge;
  ranged.range = 0.5f;
  const Map r = glow_map(kSquare, ranged, true, 0, 0);
  EXPECT_NEAR(at(r, 16, 30), 0.8f, 1e-3f);
}

TEST(FxGlowMap, SofterGlowSpreadsThenBlurs) {
  const Map m = glow_map(kSquare, glow(fx::GlowTechnique::Softer, 6.0f, 0.5f), false, 0, 0);
  EXPECT_EQ(at(m, 30, 30), 1.0f);
  // 3 pixels of spread (columns 13 to 15), then a tent of size 3 (radius 2).
  EXPECT_NEAR(at(m, 15, 30), 1.0f, 1e-6f);
  EXPECT_LT(at(m, 14, 30), 1.0f);
  EXPECT_GT(at(m, 11, 30), 0.0f);
  EXPECT_EQ(at(m, 10, 30), 0.0f);
}

// Maps computed over a window around a visible area agree with whole maps
// there, for effects whose maps are local.
TEST(FxStrengthMaps, LocalWindowsMatchWholeMaps) {
  const Map whole_disc = disc(96, 96, 47.3, 46.8, 30.0);
  std::vector<std::pair<const char*, Effect>> effects = {
      {"drop shadow", fx::DropShadowEffect{shadow(120.0f, 7.0f, 9.0f, 0.2f)}},
      {"inner shadow", fx::InnerShadowEffect{shadow(30.0f, 4.0f, 6.5f, 0.1f)}},
      {"softer outer glow", fx::OuterGlowEffect{glow(fx::GlowTechnique::Softer, 11.0f, 0.3f)}},
      {"softer inner glow", fx::InnerGlowEffect{glow(fx::GlowTechnique::Softer, 5.0f)}},
  };
  for (const auto& [what, effect] : effects) {
    ASSERT_TRUE(maps_are_local({&effect, 1})) << what;
    Layer layer = Layer::raster(
        "l", {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true});
    layer.effects.items = {effect};
    const auto m = static_cast<std::size_t>(margin(layer));
    // Visible area (60, 10)..(80, 30); the window is it grown by 2m, clipped.
    const std::size_t vx0 = 60, vy0 = 10, vx1 = 80, vy1 = 30;
    const std::size_t wx0 = vx0 > 2 * m ? vx0 - 2 * m : 0;
    const std::size_t wy0 = vy0 > 2 * m ? vy0 - 2 * m : 0;
    const std::size_t wx1 = std::min<std::size_t>(96, vx1 + 2 * m);
    const std::size_t wy1 = std::min<std::size_t>(96, vy1 + 2 * m);
    Map window = Map::new_(wx1 - wx0, wy1 - wy0);
    for (std::size_t y = wy0; y < wy1; ++y) {
      for (std::size_t x = wx0; x < wx1; ++x) {
        window.data[(y - wy0) * window.width + (x - wx0)] = at(whole_disc, x, y);
      }
    }
    const auto build = [&](const Map& cov, std::size_t x0, std::size_t y0) {
      const auto ix = static_cast<std::int32_t>(x0);
      const auto iy = static_cast<std::int32_t>(y0);
      return std::visit(
          [&](const auto& kind) -> Map {
            using K = std::remove_cvref_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, fx::DropShadowEffect>) {
              return shadow_map(cov, kind.value, false, ix, iy, 0.0f);
            } else if constexpr (std::is_same_v<K, fx::InnerShadowEffect>) {
              return shadow_map(cov, kind.value, true, ix, iy, 0.0f);
            } else if constexpr (std::is_same_v<K, fx::OuterGlowEffect>) {
              return glow_map(cov, kind.value, false, ix, iy);
            } else {
              return glow_map(cov, std::get<fx::InnerGlowEffect>(effect).value, true, ix, iy);
            }
          },
          effect);
    };
    const Map full = build(whole_disc, 0, 0);
    const Map part = build(window, wx0, wy0);
    for (std::size_t y = vy0; y < vy1; ++y) {
      for (std::size_t x = vx0; x < vx1; ++x) {
        ASSERT_NEAR(at(part, x - wx0, y - wy0), at(full, x, y), 1e-5f) << what << " " << x << ", "
                                                                       << y;
      }
    }
  }
}

}  // namespace
}  // namespace marblewick_compose::effects
