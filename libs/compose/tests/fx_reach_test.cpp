// Effect reach and map planning: margin, map counts, local maps, frame
// dependence and the effect-region estimate.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "libs/compose/effects/reach.hpp"
#include "libs/compose/fx_region_bytes.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;
using marblewick_color::blend::BlendMode;
using marblewick_doc::Group;
using marblewick_doc::LayerId;
using marblewick_doc::vector::ShapeLayer;
using marblewick_geom::Rect;

fx::FxCommon on() { return {true, BlendMode::Normal, 1.0f}; }

fx::Shadow shadow(float distance, float size) {
  fx::Shadow s;
  s.common = on();
  s.distance = distance;
  s.size = size;
  s.contour = fx::LinearContour{};
  return s;
}

fx::Glow glow(float size) {
  fx::Glow g;
  g.common = on();
  g.size = size;
  g.paint = fx::ColorPaint{};
  g.contour = fx::LinearContour{};
  return g;
}

Effect stroke(float size, fx::StrokePosition position, fx::FxPaint paint = fx::ColorPaint{}) {
  fx::StrokeFx s;
  s.common = on();
  s.size = size;
  s.position = position;
  s.paint = std::move(paint);
  return fx::StrokeEffect{s};
}

Effect satin(float distance, float size) {
  fx::Satin s;
  s.common = on();
  s.distance = distance;
  s.size = size;
  s.contour = fx::LinearContour{};
  return fx::SatinEffect{s};
}

Effect bevel(float size, float soften, fx::BevelTechnique technique = fx::BevelTechnique::Smooth) {
  fx::Bevel b;
  b.enabled = true;
  b.size = size;
  b.soften = soften;
  b.technique = technique;
  b.gloss_contour = fx::LinearContour{};
  return fx::BevelEmbossEffect{b};
}

Effect disabled(Effect e) {
  std::visit(
      [](auto& kind) {
        if constexpr (requires { kind.value.enabled; }) {
          kind.value.enabled = false;
        } else if constexpr (requires { kind.common; }) {
          kind.common.enabled = false;
        } else {
          kind.value.common.enabled = false;
        }
      },
      e);
  return e;
}

Layer raster_with(std::vector<Effect> items) {
  Layer layer = Layer::raster(
      "layer", {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true});
  layer.effects.items = std::move(items);
  return layer;
}

// A filled square shape layer with the given effects.
Layer shape_with(std::vector<Effect> items) {
  ShapeLayer shape;
  marblewick_doc::vector::Subpath sub;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}}) {
    sub.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  }
  sub.closed = true;
  shape.path.subpaths.push_back(sub);
  shape.fill = marblewick_doc::Fill{marblewick_doc::Fill::Solid{}};
  Layer layer(LayerId{2}, "shape", shape);
  layer.effects.items = std::move(items);
  return layer;
}

ShapeLayer& shape_of(Layer& layer) { return std::get<ShapeLayer>(layer.content); }

TEST(FxMargin, ReachOfEachKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<Effect> items;
    std::int32_t margin;
  };
  const std::vector<Case> cases = {
      {"no effects", {}, 2},
      {"drop shadow 10 + 5", {fx::DropShadowEffect{shadow(10, 5)}}, 17},
      {"inner shadow 1.2 + 0", {fx::InnerShadowEffect{shadow(1.2f, 0)}}, 4},
      {"outer glow 7", {fx::OuterGlowEffect{glow(7)}}, 9},
      {"satin distance 0 size 3", {satin(0, 3)}, 6},
      {"satin distance 4 size 3", {satin(4, 3)}, 9},
      {"stroke 1000 capped", {stroke(1000, fx::StrokePosition::Inside)}, 514},
      {"bevel 5 + soften 2.5", {bevel(5, 2.5f)}, 10},
      {"overlay reaches 0", {fx::ColorOverlayEffect{on(), {}}}, 2},
      {"NaN distance ignored", {fx::DropShadowEffect{shadow(nan, 5)}}, 2},
      {"infinite size ignored",
       {fx::OuterGlowEffect{glow(std::numeric_limits<float>::infinity())},
        fx::OuterGlowEffect{glow(3)}},
       5},
      {"negative reach", {fx::DropShadowEffect{shadow(-30, 5)}}, 2},
      {"disabled ignored", {disabled(fx::OuterGlowEffect{glow(50)}), fx::OuterGlowEffect{glow(1)}}, 3},
      {"largest wins", {fx::OuterGlowEffect{glow(3)}, bevel(20, 0)}, 22},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(margin(raster_with(c.items)), c.margin) << c.what;
  }
}

TEST(FxMargin, MasterSwitchIsNotConsulted) {
  Layer layer = raster_with({fx::OuterGlowEffect{glow(7)}});
  layer.effects.enabled = false;
  EXPECT_EQ(margin(layer), 9);
  EXPECT_FALSE(has_effects(layer));
  layer.effects.enabled = true;
  EXPECT_TRUE(has_effects(layer));
  EXPECT_FALSE(has_effects(raster_with({disabled(fx::OuterGlowEffect{glow(7)})})));
}

TEST(FxMapCount, CountsMapsAndStrokeFields) {
  using P = fx::StrokePosition;
  struct Case {
    const char* what;
    std::vector<Effect> items;
    std::uint64_t raster;
    std::uint64_t shape;
  };
  const std::vector<Case> cases = {
      {"nothing enabled", {disabled(bevel(3, 0))}, 1, 1},
      {"shadow, glow, satin, bevel",
       {fx::DropShadowEffect{shadow(1, 1)}, fx::InnerGlowEffect{glow(1)}, satin(1, 1), bevel(1, 0)},
       6, 6},
      {"overlays count nothing", {fx::ColorOverlayEffect{on(), {}}}, 1, 1},
      {"inside stroke", {stroke(10, P::Inside)}, 2, 2},
      {"outside stroke 10", {stroke(10, P::Outside)}, 3, 3},
      {"outside 10 and center 50", {stroke(10, P::Outside), stroke(50, P::Center)}, 4, 4},
      {"center 39.9 is narrow", {stroke(39.9f, P::Center), stroke(5, P::Outside)}, 3, 3},
      {"center 40 is wide", {stroke(40, P::Center), stroke(5, P::Outside)}, 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_count(raster_with(c.items)), c.raster) << c.what;
    EXPECT_EQ(map_count(shape_with(c.items)), c.shape) << c.what;
  }
}

TEST(FxMapCount, ShapesNotPlainlyFilledCountLocalFields) {
  const std::vector<Effect> items = {stroke(10, fx::StrokePosition::Outside)};
  using Change = void (*)(ShapeLayer&);
  const std::vector<std::pair<const char*, Change>> changes = {
      {"density 0.5", [](ShapeLayer& s) { s.density = 0.5f; }},
      {"feather 2", [](ShapeLayer& s) { s.feather = 2.0f; }},
      {"inverted", [](ShapeLayer& s) { s.path.inverted = true; }},
      {"no fill", [](ShapeLayer& s) { s.fill.reset(); }},
      {"no knots", [](ShapeLayer& s) { s.path.subpaths[0].knots.clear(); }},
      {"outward stroke", [](ShapeLayer& s) { s.stroke.emplace(); }},
  };
  for (const auto& [what, change] : changes) {
    Layer layer = shape_with(items);
    change(shape_of(layer));
    EXPECT_EQ(map_count(layer), 4u) << what;
  }
  const std::vector<std::pair<const char*, Change>> plain = {
      {"as made", [](ShapeLayer&) {}},
      {"NaN density", [](ShapeLayer& s) { s.density = std::nanf(""); }},
      {"infinite feather", [](ShapeLayer& s) { s.feather = INFINITY; }},
      {"inside stroke", [](ShapeLayer& s) {
         s.stroke.emplace();
         s.stroke->align = marblewick_doc::vector::StrokeAlign::Inside;
       }},
      {"zero-width stroke", [](ShapeLayer& s) {
         s.stroke.emplace();
         s.stroke->width = 0.0f;
       }},
  };
  for (const auto& [what, change] : plain) {
    Layer layer = shape_with(items);
    change(shape_of(layer));
    EXPECT_EQ(map_count(layer), 3u) << what;
  }
}

TEST(FxMapsAreLocal, NonLocalEffects) {
  fx::Shadow noisy = shadow(1, 1);
  noisy.noise = 0.1f;
  fx::Shadow nan_noise = shadow(1, 1);
  nan_noise.noise = std::nanf("");
  fx::Glow precise = glow(3);
  precise.technique = fx::GlowTechnique::Precise;
  fx::Glow noisy_glow = glow(3);
  noisy_glow.noise = 0.5f;
  fx::Shadow dissolving = shadow(1, 1);
  dissolving.common.blend = BlendMode::Dissolve;
  Effect dissolving_bevel = bevel(3, 0);
  std::get<fx::BevelEmbossEffect>(dissolving_bevel).value.shadow.blend = BlendMode::Dissolve;

  struct Case {
    const char* what;
    std::vector<Effect> items;
    bool local;
  };
  const std::vector<Case> cases = {
      {"empty", {}, true},
      {"plain shadow, glow, colour stroke, smooth bevel, satin",
       {fx::DropShadowEffect{shadow(1, 1)}, fx::OuterGlowEffect{glow(1)},
        stroke(3, fx::StrokePosition::Outside), bevel(3, 0), satin(1, 1)},
       true},
      {"shadow noise", {fx::InnerShadowEffect{noisy}}, false},
      {"shadow NaN noise", {fx::DropShadowEffect{nan_noise}}, false},
      {"precise glow", {fx::InnerGlowEffect{precise}}, false},
      {"glow noise", {fx::OuterGlowEffect{noisy_glow}}, false},
      {"gradient stroke", {stroke(3, fx::StrokePosition::Outside, fx::GradientPaint{})}, false},
      {"pattern stroke", {stroke(3, fx::StrokePosition::Outside, fx::PatternPaint{})}, true},
      {"chisel bevel", {bevel(3, 0, fx::BevelTechnique::ChiselSoft)}, false},
      {"dissolve", {fx::DropShadowEffect{dissolving}}, false},
      {"dissolving bevel tone", {dissolving_bevel}, false},
      {"disabled precise glow", {disabled(fx::OuterGlowEffect{precise})}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(maps_are_local(c.items), c.local) << c.what;
}

TEST(FxSpansFrame, ByReferencePoint) {
  fx::PatternOverlayEffect linked{on(), "p", "p", 1.0f, 0.0f, true, {0, 0}};
  fx::PatternOverlayEffect unlinked = linked;
  unlinked.link = false;
  Effect textured = bevel(3, 0);
  std::get<fx::BevelEmbossEffect>(textured).value.texture.emplace();
  fx::Glow pattern_glow = glow(3);
  pattern_glow.paint = fx::PatternPaint{};

  struct Case {
    const char* what;
    std::vector<Effect> items;
    bool without_reference;
    bool with_reference;
  };
  const std::vector<Case> cases = {
      {"empty", {}, false, false},
      {"gradient overlay", {fx::GradientOverlayEffect{on(), {}, false}}, true, true},
      {"gradient stroke", {stroke(3, fx::StrokePosition::Inside, fx::GradientPaint{})}, true, true},
      {"pattern stroke", {stroke(3, fx::StrokePosition::Inside, fx::PatternPaint{})}, true, false},
      {"pattern glow", {fx::OuterGlowEffect{pattern_glow}}, true, false},
      {"linked pattern overlay", {linked}, true, false},
      {"unlinked pattern overlay", {unlinked}, false, false},
      {"linked bevel texture", {textured}, true, false},
      {"disabled gradient overlay", {disabled(fx::GradientOverlayEffect{on(), {}, false})}, false,
       false},
      {"colour stroke and shadow",
       {stroke(3, fx::StrokePosition::Inside), fx::DropShadowEffect{shadow(1, 1)}}, false, false},
  };
  for (const Case& c : cases) {
    marblewick_doc::Effects effects;
    effects.items = c.items;
    EXPECT_EQ(spans_frame(effects), c.without_reference) << c.what;
    effects.reference = std::pair{3.0, 4.0};
    EXPECT_EQ(spans_frame(effects), c.with_reference) << c.what;
    effects.enabled = false;
    EXPECT_FALSE(spans_frame(effects)) << c.what;
  }
}

// Effect source bounds stand-in: a 10 x 10 square at the origin.
Rect square_source(const Layer&, const Rect&) { return {0, 0, 10, 10}; }

TEST(FxRegionBytes, GrowsClipsAndCounts) {
  const Rect canvas{0, 0, 100, 100};
  // Glow of 8: margin 10, region (-10, -10, 20, 20) within the grown canvas;
  // 30 x 30 pixels x 2 maps x 4 bytes.
  Layer glowing = raster_with({fx::OuterGlowEffect{glow(8)}});
  EXPECT_EQ(fx_region_bytes::bytes({&glowing, 1}, canvas, 0, square_source), 30u * 30u * 2u * 4u);

  // Clipped by the canvas grown by the margin.
  const Rect small{5, 5, 8, 8};  // grown by 10: (-5, -5, 18, 18)
  EXPECT_EQ(fx_region_bytes::bytes({&glowing, 1}, small, 0, square_source), 23u * 23u * 2u * 4u);

  // Hidden layers and layers without effects add nothing.
  Layer hidden = glowing;
  hidden.visible = false;
  Layer plain = raster_with({});
  std::vector<Layer> layers = {hidden, plain, glowing};
  EXPECT_EQ(fx_region_bytes::bytes(layers, canvas, 0, square_source), 30u * 30u * 2u * 4u);

  // An empty source gives nothing.
  const auto none = [](const Layer&, const Rect&) { return Rect{}; };
  EXPECT_EQ(fx_region_bytes::bytes({&glowing, 1}, canvas, 0, none), 0u);
}

TEST(FxRegionBytes, GroupsAndDepth) {
  const Rect canvas{0, 0, 100, 100};
  const std::uint64_t one = 30u * 30u * 2u * 4u;
  Layer glowing = raster_with({fx::OuterGlowEffect{glow(8)}});
  Layer group(LayerId{3}, "group", Group{{glowing}, std::nullopt, false});
  group.effects.items = {fx::OuterGlowEffect{glow(8)}};
  EXPECT_EQ(fx_region_bytes::bytes({&group, 1}, canvas, 0, square_source), 2 * one);

  Layer hidden_group = group;
  hidden_group.visible = false;
  EXPECT_EQ(fx_region_bytes::bytes({&hidden_group, 1}, canvas, 0, square_source), 0u);

  // A group at depth 63 is looked into, one at depth 64 is not.
  Layer plain_group(LayerId{4}, "group", Group{{glowing}, std::nullopt, false});
  EXPECT_EQ(fx_region_bytes::bytes({&plain_group, 1}, canvas, 63, square_source), one);
  EXPECT_EQ(fx_region_bytes::bytes({&plain_group, 1}, canvas, 64, square_source), 0u);
}

TEST(FxRegionBytes, Saturates) {
  const Rect huge{-2147483647, -2147483647, 2147483647, 2147483647};
  const auto everything = [](const Layer&, const Rect& canvas) { return canvas; };
  std::vector<Effect> items(40, bevel(3, 0));
  std::vector<Layer> layers(8, raster_with(items));
  EXPECT_EQ(fx_region_bytes::bytes(layers, huge, 0, everything),
            std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace marblewick_compose::effects
