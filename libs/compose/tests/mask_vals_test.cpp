#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "libs/compose/ctx.hpp"
#include "libs/compose/masks.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/single_layer.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_doc::Layer;
using marblewick_doc::LayerMask;
using marblewick_geom::Rect;

constexpr Rect kCanvas{0, 0, 64, 64};
constexpr Rect kRow{0, 20, 64, 21};  // one row across the square's middle

// A hide-all mask revealing [16, 48) x [16, 48).
LayerMask revealing(float feather) {
  LayerMask mask = LayerMask::hide_all();
  mask.surface.fill_rect({16, 16, 48, 48}, std::vector<float>{1.0f});
  mask.feather = feather;
  return mask;
}

marblewick_doc::vector::VectorMask left_half() {
  marblewick_doc::vector::VectorMask vm;
  marblewick_doc::vector::Subpath sp;
  const std::array<std::pair<double, double>, 4> corners{{{0, 0}, {32, 0}, {32, 64}, {0, 64}}};
  for (const auto& [x, y] : corners) sp.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  sp.closed = true;
  vm.path.subpaths.push_back(sp);
  return vm;
}

Layer layer_with(std::optional<LayerMask> mask,
                 std::optional<marblewick_doc::vector::VectorMask> vector = std::nullopt) {
  Layer layer = Layer::raster("l", {ColorMode::Rgb, SampleType::U8, true});
  layer.mask = std::move(mask);
  layer.vector_mask = std::move(vector);
  return layer;
}

std::optional<std::vector<float>> vals(const Layer& layer, const Rect& canvas, const Rect& rect) {
  pattern::PreparedPatterns patterns({}, ColorMode::Rgb);
  const Ctx ctx = Ctx::standalone(layer, canvas, patterns);
  return mask_vals(layer, rect, ctx);
}

TEST(MaskVals, PlainMasksAreReadDirectly) {
  EXPECT_FALSE(vals(layer_with(std::nullopt), kCanvas, kRow).has_value());

  LayerMask disabled = revealing(0.0f);
  disabled.enabled = false;
  EXPECT_EQ(vals(layer_with(disabled), kCanvas, kRow), std::vector<float>(64, 1.0f));

  const auto pixel = vals(layer_with(revealing(0.0f)), kCanvas, kRow);
  ASSERT_TRUE(pixel);
  EXPECT_EQ((*pixel)[15], 0.0f);
  EXPECT_EQ((*pixel)[16], 1.0f);
  EXPECT_EQ((*pixel)[47], 1.0f);
  EXPECT_EQ((*pixel)[48], 0.0f);

  // Vector times pixel: only [16, 32) shows.
  const auto both = vals(layer_with(revealing(0.0f), left_half()), kCanvas, kRow);
  ASSERT_TRUE(both);
  EXPECT_EQ((*both)[16], 1.0f);
  EXPECT_EQ((*both)[31], 1.0f);
  EXPECT_EQ((*both)[32], 0.0f);
  EXPECT_EQ((*both)[10], 0.0f);
}

TEST(MaskVals, FeatheredMasksComeFromTheCombinedMaskOfTheCanvas) {
  const Layer layer = layer_with(revealing(2.0f));
  const auto values = vals(layer, kCanvas, kRow);
  ASSERT_TRUE(values);
  const auto combined = masks::combined_mask(layer, kCanvas);
  ASSERT_TRUE(combined);
  for (std::int32_t x = 0; x < 64; ++x) {
    EXPECT_EQ((*values)[x], combined->sample_channel(x, 20)) << x;
  }
  EXPECT_GT((*values)[15], 0.0f);  // softened beyond the painted edge
  EXPECT_LT((*values)[16], 1.0f);
}

TEST(MaskVals, ACombinedMaskTooLargeToComputeFallsBackToTheUnfeatheredMask) {
  // Content at far corners of an 8,000 x 6,000 canvas: the combined mask's
  // area is too large, so the values are the pixel mask's own.
  LayerMask mask = LayerMask::hide_all();
  mask.surface.write_pixel(0, 0, std::vector<float>{1.0f});
  mask.surface.write_pixel(7999, 5999, std::vector<float>{1.0f});
  mask.feather = 3.0f;
  const Layer layer = layer_with(mask);
  const Rect canvas{0, 0, 8000, 6000};
  ASSERT_FALSE(masks::combined_mask(layer, canvas).has_value());
  EXPECT_EQ(vals(layer, canvas, {0, 0, 3, 1}), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace marblewick_compose
