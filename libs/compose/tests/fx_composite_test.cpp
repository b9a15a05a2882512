// Layer effect compositing: the ten effects on a 32 × 32 square and a disc
// (footprint, shadow offsets, the Precise glow beside the edge, stroke
// bands, overlays), the painting order, knockout, fill opacity, the final
// mix and the premerge test.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "libs/compose/effects/composite.hpp"
#include "libs/compose/effects/reach.hpp"
#include "libs/compose/span.hpp"
#include "libs/doc/layer.hpp"
#include "libs/doc/pattern.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;
using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::blend::BlendMode;
using marblewick_doc::Layer;
using marblewick_geom::Rect;
using P = fx::StrokePosition;

const Rect CANVAS{0, 0, 64, 64};
const Rect SQUARE{16, 16, 48, 48};
const Rect DISC_BOUNDS{20, 20, 44, 44};
const Pixel RED{1, 0, 0, 1};

Color rgb(float r, float g, float b) { return Color{ColorMode::Rgb, {r, g, b, 0.0f}, 1.0f}; }
fx::FxCommon on(BlendMode mode = BlendMode::Normal) { return {true, mode, 1.0f}; }

// Coverage of document pixel (x, y).
using Shape = std::function<float(std::int32_t, std::int32_t)>;

float square_at(std::int32_t x, std::int32_t y) {
  return x >= SQUARE.x0 && x < SQUARE.x1 && y >= SQUARE.y0 && y < SQUARE.y1 ? 1.0f : 0.0f;
}
// A disc of radius 12 about (32, 32), 4 × 4 samples per pixel.
float disc_at(std::int32_t x, std::int32_t y) {
  int in = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4.0 - 32.0;
      const double py = y + (sy + 0.5) / 4.0 - 32.0;
      in += px * px + py * py <= 144.0;
    }
  }
  return static_cast<float>(in) / 16.0f;
}

Layer layer_with(std::vector<fx::Effect> items) {
  Layer layer = Layer::raster("layer", {ColorMode::Rgb, marblewick_color::SampleType::U8, true});
  layer.effects.items = std::move(items);
  return layer;
}

// The 2 × 1 pattern "two": red, blue.
const std::vector<marblewick_doc::pattern::Pattern>& patterns() {
  static const auto list = [] {
    marblewick_raster::Surface surface =
        marblewick_raster::Surface::new_({ColorMode::Rgb, marblewick_color::SampleType::F32, true});
    surface.write_region({0, 0, 2, 1}, std::vector<float>{1, 0, 0, 1, 0, 0, 1, 1});
    return std::vector{marblewick_doc::pattern::Pattern::new_("two", std::move(surface), 2, 1)};
  }();
  return list;
}

// The layer (red, alpha = its shape) with its effects over `backdrop`, on
// the canvas; maps over the layer's bounds grown by its margin.
Buffer render(const Layer& layer, const Shape& shape, const Rect& bounds,
              Pixel backdrop = {0, 0, 0, 0}) {
  const Rect frame = bounds.grow(margin(layer));
  std::vector<float> coverage;
  for (std::int32_t y = frame.y0; y < frame.y1; ++y) {
    for (std::int32_t x = frame.x0; x < frame.x1; ++x) coverage.push_back(shape(x, y));
  }
  const PaintContext paint{patterns(), ColorMode::Rgb, frame, double(bounds.x0), double(bounds.y0)};
  const FxMaps maps = build_maps(layer, std::move(coverage), frame, {120.0f, 30.0f}, paint);
  Buffer content = Buffer::transparent(CANVAS);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      const float a = shape(x, y);
      if (a > 0.0f) content.pixels[static_cast<std::size_t>(y * 64 + x)] = {1, 0, 0, a};
    }
  }
  Buffer dst = Buffer::transparent(CANVAS);
  std::fill(dst.pixels.begin(), dst.pixels.end(), backdrop);
  composite_with_effects(layer, content, dst, maps, bounds, patterns(), ColorMode::Rgb, nullptr);
  return dst;
}

const Pixel& at(const Buffer& b, std::int32_t x, std::int32_t y) {
  return b.pixels[static_cast<std::size_t>((y - b.rect.y0) * b.rect.width() + (x - b.rect.x0))];
}

void expect_px(const Pixel& got, const Pixel& want, const std::string& what, float tol = 1e-5f) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " [" << k << "]";
}

fx::Shadow shadow(float angle, float distance, float size) {
  fx::Shadow s;
  s.common = on();
  s.color = rgb(0, 0, 0);
  s.angle = angle;
  s.distance = distance;
  s.size = size;
  s.contour = fx::LinearContour{};
  return s;
}

fx::Glow glow(float size, fx::GlowTechnique technique = fx::GlowTechnique::Softer) {
  fx::Glow g;
  g.common = on();
  g.paint = fx::ColorPaint{rgb(1, 1, 1)};
  g.technique = technique;
  g.size = size;
  g.range = 1.0f;
  g.contour = fx::LinearContour{};
  return g;
}

fx::Effect stroke(float size, P position, Color color = rgb(0, 0, 1)) {
  fx::StrokeFx s;
  s.common = on();
  s.size = size;
  s.position = position;
  s.paint = fx::ColorPaint{color};
  return fx::StrokeEffect{s};
}

fx::Gradient black_to_white() {
  fx::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.style = fx::LinearStyle{};
  g.scale = 1.0f;
  return g;
}

std::vector<std::pair<const char*, fx::Effect>> ten_effects() {
  fx::Satin satin;
  satin.common = on();
  satin.color = rgb(0, 1, 0);
  satin.distance = 4.0f;
  satin.size = 3.0f;
  satin.contour = fx::LinearContour{};
  fx::Bevel bevel;
  bevel.enabled = true;
  bevel.style = fx::BevelStyle::Emboss;
  bevel.size = 5.0f;
  bevel.depth = 1.0f;
  bevel.angle = 120.0f;
  bevel.altitude = 30.0f;
  bevel.gloss_contour = fx::LinearContour{};
  bevel.highlight = on();
  bevel.highlight_color = rgb(1, 1, 1);
  bevel.shadow = on();
  bevel.shadow_color = rgb(0, 0, 0);
  return {
      {"drop shadow", fx::DropShadowEffect{shadow(45, 5, 4)}},
      {"inner shadow", fx::InnerShadowEffect{shadow(45, 5, 4)}},
      {"outer glow", fx::OuterGlowEffect{glow(8)}},
      {"inner glow", fx::InnerGlowEffect{glow(8)}},
      {"bevel", fx::BevelEmbossEffect{bevel}},
      {"satin", fx::SatinEffect{satin}},
      {"colour overlay", fx::ColorOverlayEffect{on(), rgb(0, 1, 0)}},
      {"gradient overlay", fx::GradientOverlayEffect{on(), black_to_white(), false}},
      {"pattern overlay", fx::PatternOverlayEffect{on(), "two", "", 1.0f, 0.0f, true, {0, 0}}},
      {"stroke", stroke(6, P::Outside)},
  };
}

TEST(FxComposite, TenEffectsStayWithinTheMargin) {
  const std::vector<std::pair<Shape, Rect>> shapes = {{square_at, SQUARE},
                                                      {disc_at, DISC_BOUNDS}};
  for (const auto& [name, effect] : ten_effects()) {
    for (const auto& [shape, bounds] : shapes) {
      const Layer layer = layer_with({effect});
      const Rect reach = bounds.grow(margin(layer));
      const Buffer out = render(layer, shape, bounds);
      const Buffer plain = render(layer_with({}), shape, bounds);
      std::size_t changed = 0;
      for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
          const Pixel& p = at(out, x, y);
          const bool inside = x >= reach.x0 && x < reach.x1 && y >= reach.y0 && y < reach.y1;
          if (!inside) {
            EXPECT_EQ(p[3], 0.0f) << name << " at " << x << "," << y;
          }
          changed += p != at(plain, x, y);
        }
      }
      EXPECT_GT(changed, 0u) << name;
    }
  }
}

TEST(FxComposite, DropShadowOffsetsFollowTheAngle) {
  // 90 degrees throws the shadow down, 0 degrees to the left.
  const Buffer down = render(layer_with({fx::DropShadowEffect{shadow(90, 5, 0)}}), square_at, SQUARE);
  expect_px(at(down, 32, 50), {0, 0, 0, 1}, "below");
  expect_px(at(down, 32, 52), {0, 0, 0, 1}, "5 below");
  expect_px(at(down, 32, 53), {0, 0, 0, 0}, "6 below");
  expect_px(at(down, 32, 14), {0, 0, 0, 0}, "above");
  expect_px(at(down, 32, 32), RED, "the layer on top");

  const Buffer left = render(layer_with({fx::DropShadowEffect{shadow(0, 5, 0)}}), square_at, SQUARE);
  expect_px(at(left, 11, 32), {0, 0, 0, 1}, "left");
  expect_px(at(left, 10, 32), {0, 0, 0, 0}, "6 to the left");
  expect_px(at(left, 50, 32), {0, 0, 0, 0}, "right");
}

TEST(FxComposite, PreciseGlowBesideTheEdge) {
  const Buffer out =
      render(layer_with({fx::OuterGlowEffect{glow(10, fx::GlowTechnique::Precise)}}), square_at,
             SQUARE);
  const float beside = 0.5f * 10.0f / 11.0f;
  expect_px(at(out, 48, 32), {1, 1, 1, beside}, "right of the edge");
  expect_px(at(out, 32, 15), {1, 1, 1, beside}, "above the edge");
  expect_px(at(out, 32, 32), RED, "the layer covers its glow");
}

TEST(FxComposite, StrokeBandsByPosition) {
  struct Case {
    const char* what;
    float size;
    P position;
    std::vector<std::int32_t> blue;  // columns of row 32 fully blue
    std::vector<std::int32_t> red;
    std::vector<std::int32_t> clear;
  };
  const std::vector<Case> cases = {
      {"outside 3", 3, P::Outside, {48, 49, 50}, {45, 46, 47}, {51, 52}},
      {"inside 3", 3, P::Inside, {45, 46, 47}, {43, 44}, {48, 49}},
      {"center 4", 4, P::Center, {46, 47, 48, 49}, {44, 45}, {50, 51}},
  };
  for (const Case& c : cases) {
    const Buffer out = render(layer_with({stroke(c.size, c.position)}), square_at, SQUARE);
    for (auto x : c.blue) expect_px(at(out, x, 32), {0, 0, 1, 1}, std::string(c.what) + " blue " + std::to_string(x));
    for (auto x : c.red) expect_px(at(out, x, 32), RED, std::string(c.what) + " red " + std::to_string(x));
    for (auto x : c.clear) expect_px(at(out, x, 32), {0, 0, 0, 0}, std::string(c.what) + " clear " + std::to_string(x));
  }
}

TEST(FxComposite, FirstOfTwoOutsideStrokesWins) {
  const Buffer same = render(layer_with({stroke(3, P::Outside, rgb(0, 0, 1)),
                                         stroke(3, P::Outside, rgb(0, 1, 0))}),
                             square_at, SQUARE);
  for (std::int32_t x = 48; x < 51; ++x) expect_px(at(same, x, 32), {0, 0, 1, 1}, "first on top");
  const Buffer wider = render(layer_with({stroke(3, P::Outside, rgb(0, 0, 1)),
                                          stroke(5, P::Outside, rgb(0, 1, 0))}),
                              square_at, SQUARE);
  expect_px(at(wider, 50, 32), {0, 0, 1, 1}, "first where both reach");
  expect_px(at(wider, 52, 32), {0, 1, 0, 1}, "second beyond the first");
}

TEST(FxComposite, OverlaysPaintTheInterior) {
  const Buffer green =
      render(layer_with({fx::ColorOverlayEffect{on(), rgb(0, 1, 0)}}), square_at, SQUARE);
  expect_px(at(green, 16, 16), {0, 1, 0, 1}, "corner");
  expect_px(at(green, 47, 47), {0, 1, 0, 1}, "corner");
  expect_px(at(green, 15, 16), {0, 0, 0, 0}, "outside");

  // Laid out over the layer's frame: dark at its left, light at its right.
  const Buffer ramp = render(layer_with({fx::GradientOverlayEffect{on(), black_to_white(), false}}),
                             square_at, SQUARE);
  EXPECT_NEAR(at(ramp, 16, 32)[0], 0.0f, 1e-5f);
  EXPECT_NEAR(at(ramp, 47, 32)[0], 31.0f / 32.0f, 1e-5f);
  for (std::int32_t x = 17; x < 48; ++x) EXPECT_GT(at(ramp, x, 32)[0], at(ramp, x - 1, 32)[0]);

  // Linked to the layer: the pattern's red pixel starts at the frame's left.
  const Buffer tiles = render(
      layer_with({fx::PatternOverlayEffect{on(), "two", "", 1.0f, 0.0f, true, {0, 0}}}), square_at,
      SQUARE);
  expect_px(at(tiles, 16, 20), {1, 0, 0, 1}, "even column");
  expect_px(at(tiles, 17, 20), {0, 0, 1, 1}, "odd column");
}

TEST(FxComposite, KnockoutAndFillOpacityReachTheShadowsAndGlows) {
  fx::Shadow under = shadow(0, 0, 0);
  Layer fill0 = layer_with({fx::DropShadowEffect{under}});
  fill0.fill_opacity = 0.0f;
  expect_px(at(render(fill0, square_at, SQUARE), 32, 32), {0, 0, 0, 1}, "fill 0 shows the shadow");
  under.knocks_out = true;
  fill0.effects.items = {fx::DropShadowEffect{under}};
  expect_px(at(render(fill0, square_at, SQUARE), 32, 32), {0, 0, 0, 0}, "knocked out");

  // A Multiply layer loses its knocked-out shadow at any fill.
  Layer multiply = layer_with({fx::DropShadowEffect{under}});
  multiply.blend = BlendMode::Multiply;
  expect_px(at(render(multiply, square_at, SQUARE), 32, 32), RED, "multiply, knocked out");
  under.knocks_out = false;
  multiply.effects.items = {fx::DropShadowEffect{under}};
  expect_px(at(render(multiply, square_at, SQUARE), 32, 32), {0, 0, 0, 1}, "multiply onto black");

  // An outer glow under a fully covered pixel of a fill-0 layer is removed.
  Layer glowing = layer_with({fx::OuterGlowEffect{glow(4)}});
  glowing.fill_opacity = 0.0f;
  expect_px(at(render(glowing, square_at, SQUARE), 32, 32), {0, 0, 0, 0}, "glow removed");
}

TEST(FxComposite, BlendInteriorAppliesFillToOverlaysNotInnerShadows) {
  Layer layer = layer_with({fx::ColorOverlayEffect{on(), rgb(0, 1, 0)},
                            fx::InnerShadowEffect{shadow(0, 5, 0)}});
  layer.fill_opacity = 0.5f;
  layer.advanced.blend_interior = true;
  const Buffer out = render(layer, square_at, SQUARE);
  expect_px(at(out, 20, 32), {0, 1, 0, 0.5f}, "overlay at half strength");
  expect_px(at(out, 46, 32), {0, 0, 0, 1}, "inner shadow at full strength");

  layer.advanced.blend_interior = false;
  expect_px(at(render(layer, square_at, SQUARE), 20, 32), {0, 1, 0, 1}, "overlay over fill");
}

TEST(FxComposite, NoEnabledEffectsBlendsTheLayerWithItsOpacities) {
  fx::Shadow off = shadow(0, 5, 0);
  off.common.enabled = false;
  Layer layer = layer_with({fx::DropShadowEffect{off}});
  layer.opacity = 0.5f;
  layer.fill_opacity = 0.5f;
  const Buffer out = render(layer, square_at, SQUARE);
  expect_px(at(out, 32, 32), {1, 0, 0, 0.25f}, "opacity times fill");
  expect_px(at(out, 11, 32), {0, 0, 0, 0}, "disabled shadow");
}

TEST(FxComposite, OutsideTheContentTheBackdropStays) {
  const Layer layer = layer_with({fx::OuterGlowEffect{glow(4)}});
  FxMaps maps;
  Buffer content = Buffer::transparent({0, 0, 2, 1});
  content.pixels[0] = RED;
  Buffer dst = Buffer::transparent({0, 0, 4, 1});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  dst.pixels[2] = {nan, 0.5f, 0.25f, 0.0f};
  dst.pixels[3] = {0.3f, 0.7f, 0.1f, 0.6f};
  const Pixel kept = dst.pixels[3];
  composite_with_effects(layer, content, dst, maps, {0, 0, 2, 1}, {}, ColorMode::Rgb, nullptr);
  EXPECT_EQ(dst.pixels[2], (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(dst.pixels[3], kept);
}

TEST(FxComposite, DissolveLayerShowsAllOrNothingPerPixel) {
  Layer layer = layer_with({fx::ColorOverlayEffect{on(), rgb(0, 1, 0)}});
  layer.blend = BlendMode::Dissolve;
  layer.opacity = 0.5f;
  const Buffer out = render(layer, square_at, SQUARE, {1, 1, 1, 1});
  for (std::int32_t y = 16; y < 48; ++y) {
    for (std::int32_t x = 16; x < 48; ++x) {
      const Pixel want = 0.5f > dissolve_noise(x, y) ? Pixel{0, 1, 0, 1} : Pixel{1, 1, 1, 1};
      EXPECT_EQ(at(out, x, y), want) << x << "," << y;
    }
  }
}

fx::Bevel bevel_of(fx::BevelStyle style, float angle) {
  fx::Bevel b;
  b.enabled = true;
  b.style = style;
  b.size = 5.0f;
  b.depth = 1.0f;
  b.angle = angle;
  b.altitude = 30.0f;
  b.gloss_contour = fx::LinearContour{};
  b.highlight = on();
  b.highlight_color = rgb(1, 1, 1);
  b.shadow = on();
  b.shadow_color = rgb(0, 0, 0);
  return b;
}

TEST(FxComposite, BevelStylesPaintTheirSidesLitFromTheAngle) {
  // Light from 90 degrees comes from above: the top rim is lit, the bottom
  // one shaded. A lit pixel gains blue and green over the red layer; a
  // shaded one loses red.
  const auto lit = [](const Pixel& p) { return p[1] > 0.05f && p[2] > 0.05f; };
  const auto shaded = [](const Pixel& p) { return p[0] < 0.95f && p[1] < 0.05f; };
  const Buffer inner =
      render(layer_with({fx::BevelEmbossEffect{bevel_of(fx::BevelStyle::InnerBevel, 90)}}),
             square_at, SQUARE);
  EXPECT_TRUE(lit(at(inner, 32, 17)));
  EXPECT_TRUE(shaded(at(inner, 32, 46)));
  expect_px(at(inner, 32, 32), RED, "flat middle");
  for (std::int32_t y : {13, 14, 15, 48, 49, 50}) {
    expect_px(at(inner, 32, y), {0, 0, 0, 0}, "inner bevel outside " + std::to_string(y));
  }

  const Buffer turned =
      render(layer_with({fx::BevelEmbossEffect{bevel_of(fx::BevelStyle::InnerBevel, 270)}}),
             square_at, SQUARE);
  EXPECT_TRUE(shaded(at(turned, 32, 17)));
  EXPECT_TRUE(lit(at(turned, 32, 46)));

  const Buffer outer =
      render(layer_with({fx::BevelEmbossEffect{bevel_of(fx::BevelStyle::OuterBevel, 90)}}),
             square_at, SQUARE);
  EXPECT_GT(at(outer, 32, 14)[3], 0.0f);
  EXPECT_GT(at(outer, 32, 49)[3], 0.0f);
  for (std::int32_t y : {16, 17, 32, 46, 47}) {
    expect_px(at(outer, 32, y), RED, "outer bevel inside " + std::to_string(y));
  }

  // An emboss paints after the merge, over the layer and outside it.
  const Buffer emboss =
      render(layer_with({fx::BevelEmbossEffect{bevel_of(fx::BevelStyle::Emboss, 90)}}),
             square_at, SQUARE);
  EXPECT_TRUE(lit(at(emboss, 32, 16)) || lit(at(emboss, 32, 17)));
  EXPECT_GT(at(emboss, 32, 14)[3], 0.0f);
}

TEST(FxComposite, StrokePartLiesOverTheOverlaysScaledByTheMask) {
  // A split shape layer: the fill part is the red square, the stroke part a
  // blue band of two columns to its right.
  Layer layer = layer_with({fx::ColorOverlayEffect{on(), rgb(0, 1, 0)}});
  const Rect frame = SQUARE.grow(margin(layer));
  std::vector<float> coverage;
  for (std::int32_t y = frame.y0; y < frame.y1; ++y) {
    for (std::int32_t x = frame.x0; x < frame.x1; ++x) coverage.push_back(square_at(x, y));
  }
  const FxMaps maps = build_maps(layer, std::move(coverage), frame, {120.0f, 30.0f},
                                 {{}, ColorMode::Rgb, frame, 16.0, 16.0});
  Buffer content = Buffer::transparent(CANVAS);
  Buffer part = Buffer::transparent(CANVAS);
  std::vector<float> mask(64 * 64, 1.0f);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      const auto i = static_cast<std::size_t>(y * 64 + x);
      if (square_at(x, y) > 0.0f) content.pixels[i] = RED;
      if (y >= 16 && y < 48 && (x == 46 || x == 47 || x == 48)) part.pixels[i] = {0, 0, 1, 1};
      if (x == 48) mask[i] = 0.5f;
    }
  }
  Buffer dst = Buffer::transparent(CANVAS);
  const StrokePart stroke{&part, &mask};
  composite_with_effects(layer, content, dst, maps, SQUARE, {}, ColorMode::Rgb, &stroke);
  expect_px(at(dst, 32, 32), {0, 1, 0, 1}, "overlay on the fill part");
  expect_px(at(dst, 47, 32), {0, 0, 1, 1}, "stroke part over the overlay");
  expect_px(at(dst, 48, 32), {0, 0, 1, 0.5f}, "stroke part beyond the fill, halved by the mask");
  expect_px(at(dst, 49, 32), {0, 0, 0, 0}, "nothing beyond the stroke part");
}

TEST(FxComposite, OutsideStrokeUnderAShapeLayersRim) {
  // A shape layer whose right column is half covered: drawn from its
  // outline, the stroke shows through the uncovered half; a feathered shape
  // (not drawn from its outline) keeps the stroke off its pixels.
  const auto rim = [](std::int32_t x, std::int32_t y) {
    return x == 47 && y >= 16 && y < 48 ? 0.5f : square_at(x, y);
  };
  marblewick_doc::vector::ShapeLayer shape;
  marblewick_doc::vector::Subpath sub;
  for (auto [x, y] : {std::pair{16.0, 16.0}, {47.5, 16.0}, {47.5, 48.0}, {16.0, 48.0}}) {
    sub.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  }
  sub.closed = true;
  shape.path.subpaths.push_back(sub);
  shape.fill = marblewick_doc::Fill{marblewick_doc::Fill::Solid{}};
  Layer plain(marblewick_doc::LayerId{7}, "shape", shape);
  plain.effects.items = {stroke(3, P::Outside)};
  const Buffer outlined = render(plain, rim, SQUARE);
  expect_px(at(outlined, 47, 32), {0.5f, 0, 0.5f, 1}, "half layer over the stroke");
  expect_px(at(outlined, 49, 32), {0, 0, 1, 1}, "stroke");

  Layer feathered = plain;
  std::get<marblewick_doc::vector::ShapeLayer>(feathered.content).feather = 2.0f;
  const Buffer kept = render(feathered, rim, SQUARE);
  expect_px(at(kept, 47, 32), {1, 0, 0, 0.5f}, "no stroke under the shape's pixels");
  expect_px(at(kept, 49, 32), {0, 0, 1, 1}, "stroke");
}

TEST(FxComposite, PremergesLayer) {
  struct Case {
    const char* what;
    BlendMode blend;
    bool blend_interior;
    std::vector<fx::Effect> items;
    bool want;
  };
  fx::Shadow multiply_shadow = shadow(0, 5, 0);
  multiply_shadow.common.blend = BlendMode::Multiply;
  fx::StrokeFx outside_multiply = std::get<fx::StrokeEffect>(stroke(3, P::Outside)).value;
  outside_multiply.common.blend = BlendMode::Multiply;
  fx::StrokeFx inside_multiply = outside_multiply;
  inside_multiply.position = P::Inside;
  const std::vector<Case> cases = {
      {"normal overlay", BlendMode::Normal, false, {fx::ColorOverlayEffect{on(), {}}}, false},
      {"multiply overlay", BlendMode::Normal, false,
       {fx::ColorOverlayEffect{on(BlendMode::Multiply), {}}}, true},
      {"multiply drop shadow", BlendMode::Normal, false, {fx::DropShadowEffect{multiply_shadow}},
       false},
      {"multiply outside stroke", BlendMode::Normal, false, {fx::StrokeEffect{outside_multiply}},
       false},
      {"multiply inside stroke", BlendMode::Normal, false, {fx::StrokeEffect{inside_multiply}},
       true},
      {"multiply layer", BlendMode::Multiply, false, {}, true},
      {"multiply layer, blend interior", BlendMode::Multiply, true, {}, false},
      {"pass through", BlendMode::PassThrough, false,
       {fx::ColorOverlayEffect{on(BlendMode::Multiply), {}}}, false},
      {"dissolve", BlendMode::Dissolve, false, {}, false},
  };
  for (const Case& c : cases) {
    Layer layer = layer_with(c.items);
    layer.blend = c.blend;
    layer.advanced.blend_interior = c.blend_interior;
    EXPECT_EQ(premerges_layer(layer), c.want) << c.what;
  }
}

}  // namespace
}  // namespace marblewick_compose::effects
