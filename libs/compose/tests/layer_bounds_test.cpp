#include "libs/compose/change_bounds.hpp"
#include "libs/compose/layer_bounds.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libs/doc/document.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_compose::UNBOUNDED_RECT;
using marblewick_geom::Rect;
using namespace marblewick_compose;

const marblewick_color::PixelFormat RGBA{marblewick_color::ColorMode::Rgb,
                                         marblewick_color::SampleType::U8, true};
constexpr Rect CANVAS{0, 0, 100, 100};

doc::vector::Path box_path(double x0, double y0, double x1, double y1) {
  auto knot = [](double x, double y) {
    return doc::vector::Knot{.anchor = {x, y}, .in_ctrl = {x, y}, .out_ctrl = {x, y}};
  };
  doc::vector::Subpath sub;
  sub.knots = {knot(x0, y0), knot(x1, y0), knot(x1, y1), knot(x0, y1)};
  sub.closed = true;
  doc::vector::Path path;
  path.subpaths.push_back(sub);
  return path;
}

marblewick_color::Color opaque_red() {
  return {.mode = marblewick_color::ColorMode::Rgb, .c = {1, 0, 0, 0}, .alpha = 1.0f};
}

doc::vector::ShapeLayer filled_box(double x0, double y0, double x1, double y1) {
  doc::vector::ShapeLayer shape;
  shape.path = box_path(x0, y0, x1, y1);
  shape.fill = doc::Fill{.value = doc::Fill::Solid{opaque_red()}};
  return shape;
}

doc::vector::ShapeStroke stroke(float width, float opacity, doc::vector::StrokeAlign align) {
  doc::vector::ShapeStroke s;
  s.width = width;
  s.opacity = opacity;
  s.align = align;
  return s;
}

doc::effects::Effect live_stroke_effect(float size) {
  doc::effects::StrokeEffect e;
  e.value.common.enabled = true;
  e.value.common.opacity = 1.0f;
  e.value.size = size;
  return e;
}

doc::Layer shape_layer(doc::vector::ShapeLayer shape) {
  return doc::Layer::new_("shape", std::move(shape));
}

TEST(ShapeBounds, DensityFeatherAndStrokeGrowth) {
  auto thin = filled_box(10, 10, 20, 20);
  thin.density = 0.5f;
  EXPECT_EQ(shape_bounds(thin), UNBOUNDED_RECT);
  EXPECT_EQ(layer_bounds(shape_layer(thin), CANVAS), CANVAS);

  // An inverted path covers everything outside it.
  auto inverted = filled_box(10, 10, 20, 20);
  inverted.path.inverted = true;
  EXPECT_EQ(shape_bounds(inverted), UNBOUNDED_RECT);

  auto feathered = filled_box(10, 10, 20, 20);
  feathered.feather = 2000.0f;  // the pad stops at 3000
  EXPECT_EQ(shape_bounds(feathered), (Rect{10 - 3004, 10 - 3004, 20 + 3004, 20 + 3004}));

  auto stroked = filled_box(10, 10, 20, 20);
  stroked.stroke = stroke(2.3f, 0.0f, doc::vector::StrokeAlign::Inside);
  EXPECT_EQ(shape_bounds(stroked), (Rect{10, 10, 20, 20}));  // opacity 0: no growth
  for (auto align : {doc::vector::StrokeAlign::Inside, doc::vector::StrokeAlign::Outside}) {
    stroked.stroke = stroke(2.3f, 0.5f, align);
    EXPECT_EQ(shape_bounds(stroked), (Rect{7, 7, 23, 23}));
  }

  auto bare = filled_box(10, 10, 20, 20);
  bare.fill.reset();
  bare.stroke = stroke(2.0f, 0.0f, doc::vector::StrokeAlign::Center);
  EXPECT_EQ(shape_bounds(bare), std::nullopt);
}

TEST(LayerBounds, ShapeWithLiveEffectsReachesOffCanvas) {
  doc::Layer layer = shape_layer(filled_box(-50, 10, 30, 40.7));
  EXPECT_EQ(layer_bounds(layer, CANVAS), (Rect{0, 10, 30, 41}));
  layer.effects.items.push_back(live_stroke_effect(3.0f));
  EXPECT_EQ(layer_bounds(layer, CANVAS), (Rect{-50, 10, 30, 41}));
}

TEST(LayerBounds, GroupsAdjustmentsAndOpaqueDefaults) {
  doc::Layer group = doc::Layer::new_("g", doc::Group{.children = {}, .artboard = std::nullopt});
  EXPECT_TRUE(layer_bounds(group, CANVAS).is_empty());
  ASSERT_TRUE(composite_bounds(group, CANVAS).has_value());
  EXPECT_TRUE(composite_bounds(group, CANVAS)->is_empty());

  const doc::Layer adjustment = doc::Layer::new_("a", doc::adjust::Adjustment(doc::adjust::Invert{}));
  EXPECT_TRUE(layer_bounds(adjustment, CANVAS).is_empty());
  ASSERT_TRUE(composite_bounds(adjustment, CANVAS).has_value());
  EXPECT_TRUE(composite_bounds(adjustment, CANVAS)->is_empty());
  EXPECT_EQ(change_bounds::change_bounds(adjustment, CANVAS), std::nullopt);

  // A raster layer whose default pixel is opaque white reaches everywhere.
  const std::vector<float> white_pixel = {1, 1, 1, 1};
  doc::Layer white = doc::Layer::new_(
      "white", doc::Raster{marblewick_raster::Surface::with_default(RGBA, white_pixel)});
  EXPECT_FALSE(transparent_outside(white));
  EXPECT_EQ(composite_bounds(white, CANVAS), std::nullopt);
  EXPECT_EQ(change_bounds::change_bounds(white, CANVAS), std::nullopt);
}

TEST(EmptyIn, LiveEffectsGrowAnEmptySourceByTheMargin) {
  doc::Layer layer = doc::Layer::raster("r", RGBA);
  EXPECT_TRUE(empty_in(layer, {0, 0, 10, 10}));
  layer.effects.items.push_back(live_stroke_effect(8.0f));
  // Margin 10: the empty source (0, 0, 0, 0) grows to (-10, -10, 10, 10).
  EXPECT_FALSE(empty_in(layer, {-5, -5, 5, 5}));
  EXPECT_TRUE(empty_in(layer, {20, 20, 30, 30}));
}

TEST(ChangeBoundsIn, ClippedAdjustmentNeedsAnUnclippedBase) {
  doc::Layer adjustment = doc::Layer::new_("a", doc::adjust::Adjustment(doc::adjust::Invert{}));
  adjustment.clipped = true;
  doc::Layer clipped_raster = doc::Layer::raster("c", RGBA);
  clipped_raster.clipped = true;
  const std::vector<doc::Layer> at_bottom = {adjustment};
  EXPECT_EQ(change_bounds::change_bounds_in(at_bottom, 0, std::nullopt, CANVAS), std::nullopt);
  const std::vector<doc::Layer> over_clipped = {clipped_raster, adjustment};
  EXPECT_EQ(change_bounds::change_bounds_in(over_clipped, 1, std::nullopt, CANVAS), std::nullopt);
  const std::vector<doc::Layer> over_base = {doc::Layer::raster("b", RGBA), adjustment};
  EXPECT_EQ(change_bounds::change_bounds_in(over_base, 1, std::nullopt, CANVAS), (Rect{}));
  EXPECT_EQ(change_bounds::change_bounds_in(over_base, 2, std::nullopt, CANVAS), std::nullopt);
}

TEST(OccludesBelow, BlendIfCountsOnlyInGreyRgbAndDuotone) {
  doc::Layer fill = doc::Layer::new_("f", doc::Fill{.value = doc::Fill::Solid{opaque_red()}});
  EXPECT_TRUE(occludes_below(fill, marblewick_color::ColorMode::Rgb));
  doc::blend_if::BlendIfEntry entry;
  entry[0].black = {10, 10};
  fill.blend_if.set(0, entry);
  EXPECT_TRUE(occludes_below(fill, marblewick_color::ColorMode::Lab));
  EXPECT_FALSE(occludes_below(fill, marblewick_color::ColorMode::Rgb));
}

TEST(RelayoutDamage, NothingWhenNoEffectSpansTheFrame) {
  doc::Document before;
  before.width = before.height = 100;
  before.layers.push_back(doc::Layer::raster("r", RGBA));
  EXPECT_TRUE(relayout_damage(before, before).is_empty());
}

}  // namespace
