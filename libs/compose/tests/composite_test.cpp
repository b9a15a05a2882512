// Compositing order on small documents, against pixels computed by hand.

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "libs/compose/render.hpp"
#include "libs/compose/single_layer.hpp"
#include "libs/doc/document.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_color::blend::BlendMode;
using marblewick_compose::Buffer;
using marblewick_compose::Pixel;
using marblewick_geom::Rect;

constexpr Rect CANVAS{0, 0, 8, 8};
constexpr Rect LEFT{0, 0, 4, 8};
constexpr Pixel CLEAR{0, 0, 0, 0};

doc::Document document(SampleType depth = SampleType::U8) {
  doc::Document d;
  d.width = d.height = 8;
  d.mode = ColorMode::Rgb;
  d.depth = depth;
  return d;
}

// A float raster layer holding `colour` over `where`, transparent elsewhere.
doc::Layer painted(const Pixel& colour, const Rect& where = CANVAS) {
  doc::Layer layer = doc::Layer::raster("painted", {ColorMode::Rgb, SampleType::F32, true});
  auto& surface = std::get<doc::Raster>(layer.content).surface;
  surface.fill_rect(where, colour);
  return layer;
}

doc::Layer adjustment(doc::adjust::Adjustment a) {
  return doc::Layer::new_("adjustment", std::move(a));
}

doc::Layer group(std::vector<doc::Layer> children, BlendMode blend = BlendMode::Normal) {
  doc::Layer g = doc::Layer::new_("group", doc::Group{.children = std::move(children), .artboard = std::nullopt});
  g.blend = blend;
  return g;
}

doc::Layer solid_fill(const Pixel& colour) {
  return doc::Layer::new_(
      "fill", doc::Fill{.value = doc::Fill::Solid{
                            {.mode = ColorMode::Rgb, .c = {colour[0], colour[1], colour[2], 0}, .alpha = colour[3]}}});
}

Buffer render(const doc::Document& d, std::int32_t band = 256) {
  return marblewick_compose::render_tiled(d, CANVAS, band);
}

Pixel at(const Buffer& b, int x, int y) { return b.pixels[static_cast<std::size_t>(y * b.width() + x)]; }

void expect_pixel(const Pixel& actual, const Pixel& expected, float tolerance = 1e-6f) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

TEST(Composite, NormalLayersStackAsTheOverOperation) {
  doc::Document d = document();
  d.layers = {painted({1, 0, 0, 1}), painted({0, 0, 1, 0.5f})};
  const Buffer out = render(d);
  ASSERT_EQ(out.rect, CANVAS);
  expect_pixel(at(out, 3, 3), marblewick_compose::over({1, 0, 0, 1}, {0, 0, 1, 0.5f}));
}

TEST(Composite, EmptyAndOversizedRequests) {
  const doc::Document d = document();
  const Buffer empty = marblewick_compose::render_tiled(d, {5, 5, 5, 9}, 256);
  EXPECT_EQ(empty.rect, (Rect{5, 5, 5, 9}));
  EXPECT_TRUE(empty.pixels.empty());
  const Buffer refused = marblewick_compose::render_tiled(d, {0, 0, 32768, 32769}, 256);
  EXPECT_EQ(refused.rect, Rect{});
  EXPECT_TRUE(refused.pixels.empty());
}

TEST(Composite, BandHeightsGiveTheSameImage) {
  doc::Document d = document();
  d.layers = {painted({0.2f, 0.4f, 0.6f, 1}), painted({0.9f, 0.1f, 0.3f, 0.7f}, {1, 2, 7, 5}),
              adjustment(doc::adjust::Invert{})};
  d.layers.back().opacity = 0.4f;
  d.layers[1].blend = BlendMode::Multiply;
  const Buffer whole = render(d);
  for (std::int32_t band : {-3, 0, 1, 3, 7}) {
    const Buffer banded = render(d, band);
    EXPECT_EQ(banded.pixels, whole.pixels) << "band " << band;
  }
}

TEST(Composite, ClippedLayerShowsOnlyInsideItsBase) {
  doc::Document d = document();
  doc::Layer clipped = painted({1, 0, 0, 1});
  clipped.clipped = true;
  d.layers = {painted({0, 1, 0, 1}, LEFT), clipped};
  const Buffer out = render(d);
  expect_pixel(at(out, 1, 1), {1, 0, 0, 1});
  expect_pixel(at(out, 6, 1), CLEAR);
}

TEST(Composite, HiddenBaseHidesItsClippedLayers) {
  doc::Document d = document();
  doc::Layer base = painted({0, 1, 0, 1}, LEFT);
  base.visible = false;
  doc::Layer clipped = painted({1, 0, 0, 1});
  clipped.clipped = true;
  d.layers = {base, clipped};
  expect_pixel(at(render(d), 1, 1), CLEAR);
}

TEST(Composite, ClippedLayersBlendedIndividuallyReachTheBackdropUnderTheBase) {
  doc::Document d = document();
  doc::Layer base = painted({0, 1, 0, 1}, LEFT);
  base.advanced.blend_clipped = false;
  doc::Layer multiply = painted({0.5f, 0.5f, 0.5f, 1});
  multiply.clipped = true;
  multiply.blend = BlendMode::Multiply;
  d.layers = {painted({1, 1, 1, 1}), base, multiply};
  const Buffer out = render(d);
  expect_pixel(at(out, 1, 1), {0, 0.5f, 0, 1});
  expect_pixel(at(out, 6, 1), {1, 1, 1, 1});
}

TEST(Composite, DeepKnockoutRevealsTransparencyAndOpacityZeroRestoresIt) {
  doc::Document d = document();
  doc::Layer punch = painted({0, 1, 0, 1}, LEFT);
  punch.advanced.knockout = doc::advanced::Knockout::Deep;
  punch.fill_opacity = 0.0f;
  d.layers = {painted({1, 0, 0, 1}), painted({0, 0, 1, 1}), punch};
  Buffer out = render(d);
  expect_pixel(at(out, 1, 1), CLEAR);
  expect_pixel(at(out, 6, 1), {0, 0, 1, 1});

  d.layers[2].opacity = 0.0f;
  out = render(d);
  expect_pixel(at(out, 1, 1), {0, 0, 1, 1});
}

TEST(Composite, AdjustmentWithAnAllZeroMaskChangesNothing) {
  doc::Document d = document();
  d.layers = {painted({0.2f, 0.4f, 0.6f, 1})};
  const Buffer plain = render(d);
  doc::Layer invert = adjustment(doc::adjust::Invert{});
  invert.mask = doc::LayerMask::hide_all();
  d.layers.push_back(invert);
  EXPECT_EQ(render(d).pixels, plain.pixels);
}

TEST(Composite, AdjustmentsRoundToTheDocumentsLevels) {
  struct Case {
    SampleType depth;
    float expected;
  };
  for (const Case c : {Case{SampleType::U8, 128.0f / 255.0f}, Case{SampleType::U16, 0.5f},
                       Case{SampleType::F32, 0.5f}}) {
    doc::Document d = document(c.depth);
    doc::Layer levels = adjustment(doc::adjust::Levels{});
    d.layers = {solid_fill({0.5f, 0.5f, 0.5f, 1}), levels};
    expect_pixel(at(render(d), 2, 2), {c.expected, c.expected, c.expected, 1});
  }
}

TEST(Composite, ExcludedChannelKeepsTheBackdrop) {
  doc::Document d = document();
  doc::Layer top = painted({0.8f, 0.8f, 0.8f, 1});
  top.excluded_channels = 1;  // red
  d.layers = {painted({0.2f, 0.2f, 0.2f, 1}), top};
  expect_pixel(at(render(d), 0, 0), {0.2f, 0.8f, 0.8f, 1});
}

TEST(Composite, PassThroughGroupLetsItsAdjustmentReachBelow) {
  doc::Document d = document();
  d.layers = {painted({1, 0, 0, 1}), group({adjustment(doc::adjust::Invert{})}, BlendMode::PassThrough)};
  expect_pixel(at(render(d), 4, 4), {0, 1, 1, 1});
  // Isolated, the adjustment has nothing below it inside the group.
  d.layers[1].blend = BlendMode::Normal;
  expect_pixel(at(render(d), 4, 4), {1, 0, 0, 1});
}

TEST(Composite, ArtboardDrawsItsBackgroundInsideItsRectangleOnly) {
  doc::Document d = document();
  doc::Layer board = group({});
  std::get<doc::Group>(board.content).artboard =
      doc::comps::Artboard{.rect = {2, 2, 6, 6}, .background = doc::comps::BackgroundWhite{}, .preset = ""};
  d.layers = {board};
  const Buffer out = render(d);
  expect_pixel(at(out, 3, 3), {1, 1, 1, 1});
  expect_pixel(at(out, 1, 1), CLEAR);
  expect_pixel(at(out, 6, 6), CLEAR);
}

TEST(Composite, CopyShortcutEqualsTheRowPath) {
  // Alone over nothing the layer's pixels are copied; over a transparent
  // layer below, the same pixels come through the blend.
  doc::Document d = document();
  doc::Layer layer = painted({0.3f, 0.6f, 0.9f, 0.25f}, {0, 0, 5, 8});
  d.layers = {layer};
  const Buffer copied = render(d);
  d.layers = {painted({0.5f, 0.5f, 0.5f, 0.0f}), layer};
  const Buffer blended = render(d);
  for (std::size_t i = 0; i < copied.pixels.size(); ++i) expect_pixel(blended.pixels[i], copied.pixels[i]);
  expect_pixel(at(copied, 7, 0), CLEAR);
}

TEST(Composite, OneThreadAndThePoolGiveTheSameImage) {
  // 300 rows in bands of 64: five bands, one task each on one thread, every
  // tile a task on the pool.
  doc::Document d = document();
  d.width = d.height = 300;
  doc::Layer masked = painted({0.1f, 0.7f, 0.3f, 0.9f}, {20, 30, 250, 280});
  masked.mask = doc::LayerMask::reveal_all();
  masked.mask->surface.fill_rect({50, 50, 120, 200}, std::vector<float>{0.25f});
  masked.blend = BlendMode::Overlay;
  doc::Layer stroked = painted({0.9f, 0.2f, 0.2f, 1}, {100, 100, 200, 150});
  doc::effects::StrokeEffect stroke;
  stroke.value.common.enabled = true;
  stroke.value.common.opacity = 1.0f;
  stroke.value.size = 5.0f;
  stroked.effects.items.push_back(stroke);
  d.layers = {painted({0.5f, 0.5f, 0.5f, 1}, {0, 0, 300, 300}), masked, stroked,
              adjustment(doc::adjust::Invert{})};
  d.layers.back().opacity = 0.3f;
  const Rect all{0, 0, 300, 300};
  Buffer one;
  {
    tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
    one = marblewick_compose::render_tiled(d, all, 64);
  }
  const Buffer pooled = marblewick_compose::render_tiled(d, all, 64);
  EXPECT_EQ(one.pixels, pooled.pixels);
  EXPECT_EQ(marblewick_compose::render_tiled(d, all, 7).pixels, pooled.pixels);
}

TEST(RenderLayer, HiddenAndAdjustmentLayersRenderTransparent) {
  doc::Layer hidden = painted({1, 0, 0, 1});
  hidden.visible = false;
  for (const Pixel& p : marblewick_compose::render_layer(hidden, CANVAS).pixels) expect_pixel(p, CLEAR);
  const Buffer adjusted = marblewick_compose::render_layer(adjustment(doc::adjust::Invert{}), CANVAS);
  ASSERT_EQ(adjusted.pixels.size(), 64u);
  for (const Pixel& p : adjusted.pixels) EXPECT_EQ(p[3], 0.0f);
}

}  // namespace
