// Effect preparation: which maps and fields a layer's effects get, stroke
// frames, the outline flag, the satin map, cropping and the byte count.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/compose/effects/fx_maps.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose::effects {
namespace {

namespace fx = marblewick_doc::effects;
using marblewick_color::blend::BlendMode;
using marblewick_doc::Layer;
using marblewick_doc::LayerId;
using marblewick_doc::vector::ShapeLayer;
using marblewick_geom::Rect;
using Effect = fx::Effect;

fx::FxCommon on() { return {true, BlendMode::Normal, 1.0f}; }

Effect stroke(float size, fx::StrokePosition position, fx::FxPaint paint = fx::ColorPaint{}) {
  fx::StrokeFx s;
  s.common = on();
  s.size = size;
  s.position = position;
  s.paint = std::move(paint);
  return fx::StrokeEffect{s};
}

fx::FxPaint gradient_paint() {
  fx::Gradient g;
  g.style = fx::LinearStyle{};
  return fx::GradientPaint{g};
}

Layer raster_with(std::vector<Effect> items) {
  Layer layer = Layer::raster(
      "layer", {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true});
  layer.effects.items = std::move(items);
  return layer;
}

Layer shape_with(std::vector<Effect> items) {
  ShapeLayer shape;
  marblewick_doc::vector::Subpath sub;
  for (auto [x, y] : {std::pair{4.0, 4.0}, {12.0, 4.0}, {12.0, 12.0}, {4.0, 12.0}}) {
    sub.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  }
  sub.closed = true;
  shape.path.subpaths.push_back(sub);
  shape.fill = marblewick_doc::Fill{marblewick_doc::Fill::Solid{}};
  Layer layer(LayerId{2}, "shape", shape);
  layer.effects.items = std::move(items);
  return layer;
}

// A 16 × 16 frame at (100, 200) with the square (4, 4)..(12, 12) covered.
const Rect FRAME{100, 200, 116, 216};
std::vector<float> square() {
  std::vector<float> c(16 * 16, 0.0f);
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x) c[static_cast<std::size_t>(y * 16 + x)] = 1.0f;
  }
  return c;
}

FxMaps maps_of(const Layer& layer, std::vector<float> coverage = square()) {
  return build_maps(layer, std::move(coverage), FRAME, fx::GlobalLight{120.0f, 30.0f},
                    PaintContext{{}, marblewick_color::ColorMode::Rgb, FRAME, 100.0, 200.0});
}

TEST(FxMapsFields, StrokeFieldsFollowTheOuterWidths) {
  using P = fx::StrokePosition;
  struct Case {
    const char* what;
    std::vector<Effect> items;
    bool inside, chamfer, exact;
  };
  const std::vector<Case> cases = {
      {"no stroke", {}, false, false, false},
      {"inside stroke", {stroke(5, P::Inside)}, true, false, false},
      {"outside 10 and center 50", {stroke(10, P::Outside), stroke(50, P::Center)}, true, true,
       true},
      {"center 30 is 15 outside", {stroke(30, P::Center)}, true, true, false},
      {"outside 20 is exact", {stroke(20, P::Outside)}, true, false, true},
      {"outside 0 needs no outside field", {stroke(0, P::Outside)}, true, false, false},
  };
  for (const Case& c : cases) {
    const FxMaps m = maps_of(raster_with(c.items));
    EXPECT_EQ(m.inside.has_value(), c.inside) << c.what;
    EXPECT_EQ(m.outside_chamfer.has_value(), c.chamfer) << c.what;
    EXPECT_EQ(m.outside.has_value(), c.exact) << c.what;
    EXPECT_FALSE(m.local_outside_chamfer || m.local_outside) << c.what;
  }
}

TEST(FxMapsFields, OutlineFlagOrLocalFieldsOnShapeLayers) {
  const std::vector<Effect> items = {stroke(10, fx::StrokePosition::Outside),
                                     stroke(30, fx::StrokePosition::Outside)};
  const FxMaps plain = maps_of(shape_with(items));
  EXPECT_TRUE(plain.outline);
  EXPECT_TRUE(plain.outside_chamfer && plain.outside);
  EXPECT_FALSE(plain.local_outside_chamfer || plain.local_outside);

  Layer feathered = shape_with(items);
  std::get<ShapeLayer>(feathered.content).feather = 2.0f;
  const FxMaps local = maps_of(feathered);
  EXPECT_FALSE(local.outline);
  EXPECT_TRUE(local.local_outside_chamfer && local.local_outside);
  EXPECT_EQ(local.map_bytes(), 4u * 256u * (1 + 5));

  // The flag is set with or without effects; raster layers never have it.
  EXPECT_TRUE(maps_of(shape_with({})).outline);
  EXPECT_FALSE(maps_of(raster_with({})).outline);
}

TEST(FxMapsFields, MapsAndBevelModesPerEnabledEffect) {
  fx::Shadow shadow;
  shadow.common = on();
  shadow.contour = fx::LinearContour{};
  fx::Bevel outer;
  outer.enabled = true;
  outer.style = fx::BevelStyle::OuterBevel;
  fx::Bevel pillow = outer;
  pillow.style = fx::BevelStyle::PillowEmboss;
  fx::Shadow off = shadow;
  off.common.enabled = false;
  const FxMaps m = maps_of(raster_with({fx::DropShadowEffect{shadow}, fx::InnerShadowEffect{off},
                                        stroke(3, fx::StrokePosition::Inside),
                                        fx::BevelEmbossEffect{outer},
                                        fx::ColorOverlayEffect{on(), {}},
                                        fx::BevelEmbossEffect{pillow}}));
  ASSERT_EQ(m.maps.size(), 5u);
  const std::vector<std::size_t> counts = {1, 0, 2, 0, 2};
  const std::vector<BevelMode> modes = {BevelMode::Inside, BevelMode::Inside, BevelMode::Outside,
                                        BevelMode::Inside, BevelMode::Both};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(m.maps[k].size(), counts[k]) << k;
  EXPECT_EQ(m.bevel_modes, modes);
  for (const auto& entry : m.maps) {
    for (const Map& map : entry) EXPECT_EQ(map.data.size(), 256u);
  }
  // coverage + 5 maps + the inside field
  EXPECT_EQ(m.map_bytes(), 4u * 256u * 7u);

  const FxMaps none = maps_of(raster_with({fx::DropShadowEffect{off}}));
  EXPECT_TRUE(none.maps.empty() && none.bevel_modes.empty() && !none.inside);
  EXPECT_EQ(none.shape.data, square());
  EXPECT_EQ(none.frame, FRAME);
}

TEST(FxMapsStrokeFrames, OnePerOuterWidthAroundTheCoveredPixels) {
  using P = fx::StrokePosition;
  const FxMaps m = maps_of(raster_with({stroke(6, P::Outside, gradient_paint()),
                                        stroke(12, P::Center, gradient_paint()),
                                        stroke(4.5f, P::Outside, gradient_paint()),
                                        stroke(9, P::Outside),
                                        stroke(3, P::Inside, gradient_paint())}));
  ASSERT_EQ(m.stroke_frames.size(), 3u);
  // The covered square is (104, 204)..(112, 212).
  EXPECT_EQ(m.stroke_frames[0].distance, 6.0f);
  EXPECT_EQ(m.stroke_frames[0].rect, (Rect{99, 199, 117, 217}));  // grown by ⌈6⌉ − 1
  EXPECT_EQ(m.stroke_frames[1].distance, 4.5f);
  EXPECT_EQ(m.stroke_frames[1].rect, (Rect{100, 200, 116, 216}));  // grown by ⌈4.5⌉ − 1
  EXPECT_EQ(m.stroke_frames[2].distance, 0.0f);
  EXPECT_EQ(m.stroke_frames[2].rect, (Rect{104, 204, 112, 212}));

  const FxMaps empty = maps_of(raster_with({stroke(6, P::Outside, gradient_paint())}),
                               std::vector<float>(256, 0.001f));
  ASSERT_EQ(empty.stroke_frames.size(), 1u);
  EXPECT_EQ(empty.stroke_frames[0].rect, FRAME);
}

TEST(FxMapsSatin, DistanceZeroStillShiftsByOnePixel) {
  fx::Satin satin;
  satin.common = on();
  satin.contour = fx::LinearContour{};
  satin.angle = 0.0f;
  satin.distance = 0.0f;
  satin.size = 0.0f;
  for (const bool invert : {false, true}) {
    satin.invert = invert;
    const FxMaps m = maps_of(raster_with({fx::SatinEffect{satin}}));
    ASSERT_EQ(m.maps.size(), 1u);
    const Map& map = m.maps[0][0];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool in = x >= 4 && x < 12 && y >= 4 && y < 12;
        const bool rim = in && (x == 4 || x == 11);  // the copies disagree here
        const float want = !in ? 0.0f : (rim != invert ? 1.0f : 0.0f);
        EXPECT_EQ(map.data[static_cast<std::size_t>(y * 16 + x)], want)
            << x << "," << y << " invert " << invert;
      }
    }
  }
}

TEST(FxMapsCrop, RowsOfTheFrameElseOutside) {
  FxMaps m;
  m.frame = {10, 10, 13, 12};
  const std::vector<float> src = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(m.crop_vec(src, {9, 11, 12, 13}, -1.0f),
            (std::vector<float>{-1, 4, 5, -1, -1, -1}));
  EXPECT_EQ(m.crop_vec(src, {11, 10, 13, 12}, 0.0f), (std::vector<float>{2, 3, 5, 6}));
  EXPECT_TRUE(m.crop_vec(src, {5, 5, 5, 9}, 0.0f).empty());
  EXPECT_EQ(m.crop_vec(src, {0, 0, 2, 1}, 7.0f), (std::vector<float>{7, 7}));
  // A source shorter than its frame reads `outside` where it has no data.
  EXPECT_EQ(m.crop_vec(std::vector<float>{1, 2, 3, 4}, {10, 10, 13, 12}, 0.0f),
            (std::vector<float>{1, 2, 3, 4, 0, 0}));
}

}  // namespace
}  // namespace marblewick_compose::effects
