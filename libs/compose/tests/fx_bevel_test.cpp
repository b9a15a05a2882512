// Bevel and emboss: height profiles, edge contour, texture and softening,
// lighting and the styles' regions, on a 32 x 32 square and a disc.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/compose/effects/bevel.hpp"
#include "libs/compose/effects/blur.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/tests/fx_fixtures.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;
using fx::BevelStyle;
using fx::BevelTechnique;
using testing::at;
using testing::disc;
using testing::square;

fx::Bevel bevel(BevelStyle style, BevelTechnique technique, float size) {
  fx::Bevel b;
  b.enabled = true;
  b.style = style;
  b.technique = technique;
  b.depth = 1.0f;
  b.up = true;
  b.size = size;
  b.angle = 0.0f;  // light from the right
  b.altitude = 30.0f;
  b.gloss_contour = fx::LinearContour{};
  return b;
}

// The square occupies [16, 48) on both axes of a 64 x 64 map.
const Map kSquare = square(64, 64, 16, 16, 32);
const fx::GlobalLight kLight{120.0f, 30.0f};

struct Fixture {
  std::vector<marblewick_doc::pattern::Pattern> patterns;
  pattern::PreparedPatterns prepared{patterns, marblewick_color::ColorMode::Rgb};
  PaintContext paint{{}, marblewick_color::ColorMode::Rgb, {0, 0, 64, 64}, 0.0, 0.0};

  Map height(const Map& coverage, const fx::Bevel& b) {
    return bevel_height(coverage, b, bevel_mode(b.style), bevel_size(b), paint, prepared);
  }
};

TEST(FxBevel, ModesAndSize) {
  EXPECT_EQ(bevel_mode(BevelStyle::InnerBevel), BevelMode::Inside);
  EXPECT_EQ(bevel_mode(BevelStyle::StrokeEmboss), BevelMode::Inside);
  EXPECT_EQ(bevel_mode(BevelStyle::OuterBevel), BevelMode::Outside);
  EXPECT_EQ(bevel_mode(BevelStyle::Emboss), BevelMode::Both);
  EXPECT_EQ(bevel_mode(BevelStyle::PillowEmboss), BevelMode::Both);
  fx::Bevel b = bevel(BevelStyle::InnerBevel, BevelTechnique::Smooth, 0.0f);
  EXPECT_EQ(bevel_size(b), 1.0f);
  b.size = std::nanf("");
  EXPECT_EQ(bevel_size(b), 1.0f);
  b.size = 7.5f;
  EXPECT_EQ(bevel_size(b), 7.5f);
}

TEST(FxBevelHeight, ChiselProfilesOnASquare) {
  Fixture f;
  // Row 30 crosses the left edge at column 16: inside distances 0.5, 1.5, ...
  // from column 16, outside distances 0.5, 1.5, ... from column 15.
  struct Case {
    const char* what;
    BevelStyle style;
    BevelTechnique technique;
    float size;
    std::vector<std::pair<std::size_t, float>> heights;  // column, height
  };
  const std::vector<Case> cases = {
      {"inner hard", BevelStyle::InnerBevel, BevelTechnique::ChiselHard, 5.0f,
       {{10, 0.0f}, {15, 0.0f}, {16, 1.0f / 6.0f}, {17, 1.0f / 3.0f}, {21, 1.0f}, {30, 1.0f}}},
      {"inner soft", BevelStyle::InnerBevel, BevelTechnique::ChiselSoft, 5.0f,
       {{15, 0.0f}, {16, 2.0f / 6.0f}, {20, 1.0f}, {21, 7.0f / 6.0f}, {30, 7.0f / 6.0f}}},
      {"outer hard", BevelStyle::OuterBevel, BevelTechnique::ChiselHard, 5.0f,
       {{30, 7.0f / 6.0f}, {16, 7.0f / 6.0f}, {15, 1.0f}, {10, 1.0f / 6.0f}, {9, 0.0f}, {2, 0.0f}}},
      {"outer soft", BevelStyle::OuterBevel, BevelTechnique::ChiselSoft, 5.0f,
       {{16, 7.0f / 6.0f}, {15, 5.0f / 6.0f}, {11, 1.0f / 6.0f}, {10, 0.0f}}},
      {"emboss hard", BevelStyle::Emboss, BevelTechnique::ChiselHard, 4.0f,
       {{16, 0.6f}, {17, 0.8f}, {18, 1.0f}, {30, 1.0f}, {15, 0.4f}, {14, 0.2f}, {13, 0.0f}}},
  };
  for (const Case& c : cases) {
    const Map h = f.height(kSquare, bevel(c.style, c.technique, c.size));
    for (const auto& [col, expected] : c.heights) {
      EXPECT_NEAR(at(h, col, 30), expected, 1e-6f) << c.what << " column " << col;
    }
  }
}

TEST(FxBevelHeight, SmoothBlursTheCoverage) {
  Fixture f;
  for (auto [style, radius] : {std::pair{BevelStyle::InnerBevel, 6.0f}, {BevelStyle::Emboss, 3.0f}}) {
    Map expected = kSquare;
    tent(expected, radius);
    EXPECT_EQ(f.height(kSquare, bevel(style, BevelTechnique::Smooth, 6.0f)).data, expected.data);
  }
  // Emboss soft chisel heights are blurred by max(S / 4, 1) afterwards.
  const Map soft = f.height(kSquare, bevel(BevelStyle::Emboss, BevelTechnique::ChiselSoft, 8.0f));
  Map hard = f.height(kSquare, bevel(BevelStyle::Emboss, BevelTechnique::ChiselHard, 8.0f));
  tent(hard, 2.0f);
  EXPECT_EQ(soft.data, hard.data);
}

TEST(FxBevelHeight, ContourTextureAndSoften) {
  Fixture f;
  fx::Bevel b = bevel(BevelStyle::OuterBevel, BevelTechnique::ChiselHard, 5.0f);
  // A linear edge contour clamps the plateau of 7/6 to 1.
  b.contour = fx::BevelContour{fx::LinearContour{}, 1.0f, false};
  EXPECT_NEAR(at(f.height(kSquare, b), 30, 30), 1.0f, 1e-6f);
  // A custom one shapes: this one inverts.
  fx::CustomContour inverse;
  inverse.points = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  b.contour = fx::BevelContour{inverse, 1.0f, false};
  EXPECT_NEAR(at(f.height(kSquare, b), 30, 30), 0.0f, 1e-6f);
  EXPECT_NEAR(at(f.height(kSquare, b), 2, 30), 1.0f, 1e-6f);

  // Soften blurs the finished heights.
  fx::Bevel plain = bevel(BevelStyle::InnerBevel, BevelTechnique::ChiselHard, 5.0f);
  fx::Bevel softened = plain;
  softened.soften = 3.0f;
  Map expected = f.height(kSquare, plain);
  tent(expected, 3.0f);
  EXPECT_EQ(f.height(kSquare, softened).data, expected.data);
  softened.soften = 0.9f;  // below 1: no softening
  EXPECT_EQ(f.height(kSquare, softened).data, f.height(kSquare, plain).data);
}

TEST(FxBevelHeight, TextureAddsLuminance) {
  // White and black columns, one pixel each, repeating.
  marblewick_raster::Surface surface = marblewick_raster::Surface::new_(
      {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::F32, true});
  surface.write_region({0, 0, 2, 1}, std::vector<float>{1, 1, 1, 1, 0, 0, 0, 1});
  Fixture f;
  f.patterns.push_back(marblewick_doc::pattern::Pattern::new_("stripes", surface, 2, 1));
  pattern::PreparedPatterns prepared(f.patterns, marblewick_color::ColorMode::Rgb);
  f.paint.frame = {3, 0, 67, 64};  // map column 0 is document column 3
  f.paint.origin_x = 1.0;

  const fx::Bevel plain = bevel(BevelStyle::InnerBevel, BevelTechnique::Smooth, 4.0f);
  fx::Bevel textured = plain;
  textured.texture = fx::BevelTexture{"stripes", f.patterns[0].id, 1.0f, 2.0f, false, false, {0, 0}};
  const Map base = f.height(kSquare, plain);
  const auto height = [&](const fx::Bevel& b) {
    return bevel_height(kSquare, b, bevel_mode(b.style), bevel_size(b), f.paint, prepared);
  };
  // Depth factor: texture depth 2 over the relief per bevel depth (r = 4).
  const Map unlinked = height(textured);
  for (std::size_t x = 0; x < 8; ++x) {
    const float expected = (x + 3) % 2 == 0 ? 0.5f : 0.0f;
    EXPECT_NEAR(at(unlinked, x, 20) - at(base, x, 20), expected, 1e-6f) << x;
  }
  // Linked: laid from the effect origin, one column later.
  textured.texture->link = true;
  const Map linked = height(textured);
  for (std::size_t x = 0; x < 8; ++x) {
    const float expected = (x + 3) % 2 == 1 ? 0.5f : 0.0f;
    EXPECT_NEAR(at(linked, x, 20) - at(base, x, 20), expected, 1e-6f) << x;
  }
  // Inverted: dark counts.
  textured.texture->invert = true;
  const Map inverted = height(textured);
  for (std::size_t x = 0; x < 8; ++x) {
    const float expected = (x + 3) % 2 == 0 ? 0.5f : 0.0f;
    EXPECT_NEAR(at(inverted, x, 20) - at(base, x, 20), expected, 1e-6f) << x;
  }
  // A pattern the document lacks leaves the heights alone.
  textured.texture->id = "missing";
  textured.texture->name = "missing";
  EXPECT_EQ(height(textured).data, base.data);
}

TEST(FxBevelMaps, FlatHeightsShadeNothing) {
  Map flat = Map::new_(64, 64);
  std::fill(flat.data.begin(), flat.data.end(), 0.7f);
  const auto [hi, sh] =
      bevel_maps(kSquare, flat, bevel(BevelStyle::InnerBevel, BevelTechnique::Smooth, 5.0f), BevelMode::Inside, kLight);
  // Interior pixels (the map's own border reads 0 beyond it).
  for (std::size_t y = 1; y < 63; ++y) {
    for (std::size_t x = 1; x < 63; ++x) {
      ASSERT_EQ(at(hi, x, y), 0.0f);
      ASSERT_EQ(at(sh, x, y), 0.0f);
    }
  }
}

TEST(FxBevelMaps, LightSidesAndDirection) {
  Fixture f;
  const fx::Bevel b = bevel(BevelStyle::InnerBevel, BevelTechnique::Smooth, 5.0f);
  const Map h = f.height(kSquare, b);
  // Light from the right: the right slope is lit, the left one shaded.
  const auto [hi, sh] = bevel_maps(kSquare, h, b, BevelMode::Inside, kLight);
  EXPECT_GT(at(hi, 46, 32), 0.1f);
  EXPECT_EQ(at(sh, 46, 32), 0.0f);
  EXPECT_GT(at(sh, 17, 32), 0.1f);
  EXPECT_EQ(at(hi, 17, 32), 0.0f);
  EXPECT_EQ(at(hi, 32, 32), 0.0f);  // flat middle
  EXPECT_EQ(at(sh, 32, 32), 0.0f);

  // `up` false turns the relief down: the sides swap.
  fx::Bevel down = b;
  down.up = false;
  const auto [dhi, dsh] = bevel_maps(kSquare, h, down, BevelMode::Inside, kLight);
  EXPECT_GT(at(dhi, 17, 32), 0.1f);
  EXPECT_EQ(at(dsh, 17, 32), 0.0f);
  EXPECT_GT(at(dsh, 46, 32), 0.1f);
  EXPECT_EQ(at(dhi, 46, 32), 0.0f);

  // The global light (120°: from the upper left) replaces the bevel's own.
  fx::Bevel global = b;
  global.use_global_light = true;
  const auto [ghi, gsh] = bevel_maps(kSquare, h, global, BevelMode::Inside, kLight);
  EXPECT_GT(at(ghi, 17, 17), 0.1f);
  EXPECT_GT(at(gsh, 46, 46), 0.1f);

  // A flat gloss contour maps every shading to one value: nothing is lit or
  // shaded.
  fx::Bevel matte = b;
  fx::CustomContour flat;
  flat.points = {{0.0f, 0.5f}, {1.0f, 0.5f}};
  matte.gloss_contour = flat;
  const auto [mhi, msh] = bevel_maps(kSquare, h, matte, BevelMode::Inside, kLight);
  for (std::size_t i = 0; i < mhi.data.size(); ++i) {
    ASSERT_EQ(mhi.data[i], 0.0f);
    ASSERT_EQ(msh.data[i], 0.0f);
  }

  // Straight above: no highlight anywhere, shadow on every slope.
  fx::Bevel above = b;
  above.altitude = 90.0f;
  const auto [ahi, ash] = bevel_maps(kSquare, h, above, BevelMode::Inside, kLight);
  for (float v : ahi.data) ASSERT_EQ(v, 0.0f);
  EXPECT_GT(at(ash, 17, 32), 0.0f);
  EXPECT_GT(at(ash, 46, 32), 0.0f);
  EXPECT_GT(at(ash, 32, 17), 0.0f);
}

TEST(FxBevelMaps, StylesPaintTheirRegions) {
  Fixture f;
  for (BevelTechnique technique :
       {BevelTechnique::Smooth, BevelTechnique::ChiselHard, BevelTechnique::ChiselSoft}) {
    // Inner: never outside the shape.
    const fx::Bevel inner = bevel(BevelStyle::InnerBevel, technique, 5.0f);
    const auto [ihi, ish] = bevel_maps(kSquare, f.height(kSquare, inner), inner, BevelMode::Inside, kLight);
    // Outer: only off the fully covered area, where the bevel has height.
    const fx::Bevel outer = bevel(BevelStyle::OuterBevel, technique, 5.0f);
    const Map oh = f.height(kSquare, outer);
    const auto [ohi, osh] = bevel_maps(kSquare, oh, outer, BevelMode::Outside, kLight);
    double inner_sum = 0.0, outer_sum = 0.0;
    for (std::size_t y = 0; y < 64; ++y) {
      for (std::size_t x = 0; x < 64; ++x) {
        const bool inside = at(kSquare, x, y) > 0.0f;
        if (!inside) {
          ASSERT_EQ(at(ihi, x, y) + at(ish, x, y), 0.0f) << x << ", " << y;
        }
        if (inside) {
          ASSERT_EQ(at(ohi, x, y) + at(osh, x, y), 0.0f) << x << ", " << y;
        }
        inner_sum += at(ihi, x, y) + at(ish, x, y);
        outer_sum += at(ohi, x, y) + at(osh, x, y);
      }
    }
    EXPECT_GT(inner_sum, 10.0) << static_cast<int>(technique);
    EXPECT_GT(outer_sum, 10.0) << static_cast<int>(technique);
  }
}

TEST(FxBevelMaps, PillowLightsItsHalvesOppositely) {
  Fixture f;
  const fx::Bevel emboss = bevel(BevelStyle::Emboss, BevelTechnique::Smooth, 6.0f);
  fx::Bevel pillow = emboss;
  pillow.style = BevelStyle::PillowEmboss;
  const Map h = f.height(kSquare, emboss);
  const auto [ehi, esh] = bevel_maps(kSquare, h, emboss, BevelMode::Both, kLight);
  const auto [phi, psh] = bevel_maps(kSquare, h, pillow, BevelMode::Both, kLight);
  // Outside the right edge, the emboss's slope faces the light like the
  // inside; the pillow's outer half is shaded there instead.
  EXPECT_GT(at(ehi, 49, 32), 0.05f);
  EXPECT_EQ(at(esh, 49, 32), 0.0f);
  EXPECT_GT(at(psh, 49, 32), 0.05f);
  EXPECT_EQ(at(phi, 49, 32), 0.0f);
  // Inside they agree.
  EXPECT_EQ(at(ehi, 46, 32), at(phi, 46, 32));
  EXPECT_GT(at(ehi, 46, 32), 0.05f);
}

TEST(FxBevelMaps, DiscIsLitSymmetrically) {
  // Light from the right: the maps mirror across the disc's horizontal axis,
  // the highlight on the right, the shadow on the left.
  const Map d = disc(65, 65, 32.0, 32.0, 20.0);
  Fixture f;
  for (BevelStyle style : {BevelStyle::InnerBevel, BevelStyle::OuterBevel, BevelStyle::Emboss}) {
    for (BevelTechnique technique : {BevelTechnique::Smooth, BevelTechnique::ChiselHard}) {
      const fx::Bevel b = bevel(style, technique, 5.0f);
      const auto mode = bevel_mode(style);
      const auto [hi, sh] = bevel_maps(d, f.height(d, b), b, mode, kLight);
      double right = 0.0, left = 0.0;
      for (std::size_t y = 0; y < 65; ++y) {
        for (std::size_t x = 0; x < 65; ++x) {
          ASSERT_NEAR(at(hi, x, y), at(hi, x, 64 - y), 1e-4f) << x << ", " << y;
          ASSERT_NEAR(at(sh, x, y), at(sh, x, 64 - y), 1e-4f) << x << ", " << y;
          (x > 32 ? right : left) += at(hi, x, y) - at(sh, x, y);
        }
      }
      EXPECT_GT(right, 1.0) << static_cast<int>(style) << " " << static_cast<int>(technique);
      EXPECT_LT(left, -1.0) << static_cast<int>(style) << " " << static_cast<int>(technique);
    }
  }
}

}  // namespace
}  // namespace marblewick_compose::effects

namespace marblewick_compose::effects {
namespace {

// Smooth bevels plan local maps: over a window around a visible area (grown
// by twice the margin) they equal the whole maps there.
TEST(FxBevelMaps, LocalWindowsMatchWholeMaps) {
  const Map whole = disc(96, 96, 47.3, 46.8, 30.0);
  for (BevelStyle style : {BevelStyle::InnerBevel, BevelStyle::OuterBevel, BevelStyle::PillowEmboss}) {
    fx::Bevel b = bevel(style, BevelTechnique::Smooth, 7.0f);
    b.soften = 2.5f;
    b.angle = 70.0f;
    const std::size_t m = 7 + 3 + 2;  // ceil(size + soften) + 2
    const std::size_t vx0 = 60, vy0 = 10, vx1 = 80, vy1 = 30;
    const std::size_t wx0 = vx0 - 2 * m, wy0 = 0, wx1 = 96, wy1 = vy1 + 2 * m;
    Map window = Map::new_(wx1 - wx0, wy1 - wy0);
    for (std::size_t y = wy0; y < wy1; ++y) {
      for (std::size_t x = wx0; x < wx1; ++x) {
        window.data[(y - wy0) * window.width + (x - wx0)] = at(whole, x, y);
      }
    }
    Fixture f;
    const auto mode = bevel_mode(style);
    const auto [hi, sh] = bevel_maps(whole, f.height(whole, b), b, mode, kLight);
    f.paint.frame = {static_cast<std::int32_t>(wx0), 0, 96, static_cast<std::int32_t>(wy1)};
    const auto [whi, wsh] = bevel_maps(window, f.height(window, b), b, mode, kLight);
    for (std::size_t y = vy0; y < vy1; ++y) {
      for (std::size_t x = vx0; x < vx1; ++x) {
        ASSERT_NEAR(at(whi, x - wx0, y - wy0), at(hi, x, y), 1e-5f) << x << ", " << y;
        ASSERT_NEAR(at(wsh, x - wx0, y - wy0), at(sh, x, y), 1e-5f) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace marblewick_compose::effects
