#include "libs/compose/ctx.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/fx_region_bytes.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/pattern.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_compose::Ctx;
using marblewick_compose::FX_CACHE_BUDGET;
using marblewick_compose::LayerKeys;
using marblewick_compose::pattern::PreparedPatterns;

doc::Document document(std::uint32_t width, std::uint32_t height, ColorMode mode, SampleType depth) {
  doc::Document d;
  d.width = width;
  d.height = height;
  d.mode = mode;
  d.depth = depth;
  return d;
}

// Restores the effect budget a test changes.
struct BudgetGuard {
  std::size_t saved = FX_CACHE_BUDGET.load();
  ~BudgetGuard() { FX_CACHE_BUDGET.store(saved); }
};

TEST(RenderContext, CanvasIsClampedToThe32BitRange) {
  const doc::Document d = document(3000000000u, 10, ColorMode::Rgb, SampleType::U8);
  PreparedPatterns patterns({}, ColorMode::Rgb);
  const Ctx ctx = Ctx::for_doc(d, patterns);
  EXPECT_EQ(ctx.canvas, (marblewick_geom::Rect{0, 0, 2147483647, 10}));
}

TEST(RenderContext, ToneGammaByModeAndDepth) {
  struct Case {
    ColorMode mode;
    SampleType depth;
    std::optional<float> gamma;
  };
  const Case cases[] = {
      {ColorMode::Rgb, SampleType::U8, std::nullopt},
      {ColorMode::Cmyk, SampleType::U16, std::nullopt},
      {ColorMode::Grayscale, SampleType::U16, 1.732f},
      {ColorMode::Duotone, SampleType::U8, 1.732f},
      {ColorMode::Bitmap, SampleType::U8, 1.732f},
      {ColorMode::Rgb, SampleType::F32, 1.0f},
      {ColorMode::Grayscale, SampleType::F32, 1.0f},
  };
  PreparedPatterns patterns({}, ColorMode::Rgb);
  for (const Case& c : cases) {
    const doc::Document d = document(4, 4, c.mode, c.depth);
    EXPECT_EQ(Ctx::for_doc(d, patterns).tone_gamma, c.gamma);
  }
}

TEST(RenderContext, OverBudgetOnlyAboveTheBudget) {
  BudgetGuard guard;
  doc::Document d = document(64, 64, ColorMode::Rgb, SampleType::U8);
  // A fill covers the canvas, so its effects have something to read.
  doc::Layer layer = doc::Layer::new_(
      "fill", doc::Fill{.value = doc::Fill::Solid{{.mode = ColorMode::Rgb, .c = {}, .alpha = 1}}});
  doc::effects::StrokeEffect stroke;
  stroke.value.common.enabled = true;
  stroke.value.size = 4.0f;
  layer.effects.items.push_back(stroke);
  d.layers.push_back(layer);
  const std::uint64_t estimate = marblewick_compose::fx_region_bytes::bytes(
      d.layers, marblewick_compose::canvas_of(d), 0, marblewick_compose::effect_source_bounds);
  ASSERT_GT(estimate, 0u);
  PreparedPatterns patterns({}, ColorMode::Rgb);
  FX_CACHE_BUDGET.store(estimate);
  EXPECT_FALSE(Ctx::for_doc(d, patterns).fx_over_budget);
  FX_CACHE_BUDGET.store(estimate - 1);
  EXPECT_TRUE(Ctx::for_doc(d, patterns).fx_over_budget);
}

TEST(RenderContext, EffectBudgetFromThePreference) {
  BudgetGuard guard;
  EXPECT_EQ(guard.saved, 805306368u);
  for (auto [mb, bytes] : {std::pair<std::uint64_t, std::size_t>{0, 1048576}, {1, 1048576},
                           {2, 2097152}, {512, 536870912}}) {
    marblewick_compose::set_fx_cache_budget_mb(mb);
    EXPECT_EQ(FX_CACHE_BUDGET.load(), bytes) << mb;
  }
  marblewick_compose::set_fx_cache_budget_mb(~std::uint64_t{0});  // saturates
  EXPECT_EQ(FX_CACHE_BUDGET.load(), ~std::size_t{0});
}

TEST(LayerKeys, MemoisedForTheDocumentsLayersOnly) {
  doc::Document d = document(8, 8, ColorMode::Rgb, SampleType::U8);
  d.layers.push_back(doc::Layer::raster("a", {ColorMode::Rgb, SampleType::U8, true}));
  d.layers.push_back(doc::Layer::raster("b", {ColorMode::Rgb, SampleType::U8, true}));
  PreparedPatterns patterns({}, ColorMode::Rgb);
  const Ctx ctx = Ctx::for_doc(d, patterns);
  const std::uint64_t a = LayerKeys::identity(ctx, d.layers[0]);
  EXPECT_EQ(a, LayerKeys::compute(d.layers[0]));
  EXPECT_EQ(LayerKeys::identity(ctx, d.layers[0]), a);
  // Same pixels and parameters, another id: another key.
  EXPECT_NE(LayerKeys::identity(ctx, d.layers[1]), a);
  // A copy outside the document (another address) is hashed afresh: same key.
  const doc::Layer copy = d.layers[0];
  EXPECT_EQ(LayerKeys::identity(ctx, copy), a);

  const doc::Document empty = document(8, 8, ColorMode::Rgb, SampleType::U8);
  const Ctx bare = Ctx::for_doc(empty, patterns);
  EXPECT_EQ(LayerKeys::identity(bare, copy), a);
}

TEST(RenderVectorMasks, EqualMasksShareOneCompiledForm) {
  doc::vector::VectorMask mask;
  mask.enabled = true;
  doc::vector::VectorMask same = mask;
  doc::vector::VectorMask feathered = mask;
  feathered.feather = 2.0f;
  marblewick_compose::RenderVectorMasks masks;
  const auto* first = &masks.compiled(mask);
  EXPECT_EQ(&masks.compiled(same), first);
  EXPECT_NE(&masks.compiled(feathered), first);

  doc::Layer layer = doc::Layer::raster("r", {ColorMode::Rgb, SampleType::U8, true});
  EXPECT_EQ(masks.values(layer, {0, 0, 2, 2}), (std::vector<float>(4, 1.0f)));
  mask.path.inverted = true;  // an empty inverted path hides everything
  layer.vector_mask = mask;
  EXPECT_EQ(masks.values(layer, {0, 0, 2, 2}), (std::vector<float>(4, 0.0f)));
}

}  // namespace
