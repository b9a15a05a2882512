#include "libs/compose/advanced.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/psblend.hpp"
#include "libs/doc/document.hpp"
#include "libs/doc/effects/effect.hpp"
#include "libs/doc/mask.hpp"

namespace marblewick_compose::advanced {
namespace {

using marblewick_color::ColorMode;
using marblewick_doc::Layer;
using marblewick_doc::advanced::Knockout;
using marblewick_geom::Rect;

Layer raster(std::uint64_t id = 1) {
  return Layer(marblewick_doc::LayerId{id}, "layer",
               marblewick_doc::Raster{marblewick_raster::Surface::new_(
                   {ColorMode::Rgb, marblewick_color::SampleType::U8, true})});
}

void add_enabled_effect(Layer& layer) {
  marblewick_doc::effects::DropShadowEffect shadow;
  shadow.value.common.enabled = true;
  layer.effects.items.push_back(shadow);
}

TEST(Advanced, ActiveOnlyWhenAnOptionChangesTheResult) {
  struct Row {
    const char* name;
    void (*setup)(Layer& layer, std::vector<Layer>& clipped);
    bool want;
  };
  const Row rows[] = {
      {"defaults with effects and clipped layers",
       [](Layer& l, std::vector<Layer>& c) { add_enabled_effect(l); c.push_back(raster(2)); },
       false},
      {"shallow knockout", [](Layer& l, std::vector<Layer>&) { l.advanced.knockout = Knockout::Shallow; },
       true},
      {"deep knockout", [](Layer& l, std::vector<Layer>&) { l.advanced.knockout = Knockout::Deep; },
       true},
      {"blendClipped off, visible clipped layer",
       [](Layer& l, std::vector<Layer>& c) {
         l.advanced.blend_clipped = false;
         c.push_back(raster(2));
       },
       true},
      {"blendClipped off, only hidden clipped layers",
       [](Layer& l, std::vector<Layer>& c) {
         l.advanced.blend_clipped = false;
         c.push_back(raster(2));
         c.back().visible = false;
       },
       false},
      {"blendClipped off on an adjustment layer",
       [](Layer& l, std::vector<Layer>& c) {
         l.content = marblewick_doc::adjust::Adjustment{};
         l.advanced.blend_clipped = false;
         c.push_back(raster(2));
       },
       false},
      {"blendInterior without effects",
       [](Layer& l, std::vector<Layer>&) { l.advanced.blend_interior = true; }, false},
      {"blendInterior with an effect",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.blend_interior = true;
         add_enabled_effect(l);
       },
       true},
      {"blendInterior with effects switched off",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.blend_interior = true;
         add_enabled_effect(l);
         l.effects.enabled = false;
       },
       false},
      {"transparencyShapes off with an effect",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.transparency_shapes = false;
         add_enabled_effect(l);
       },
       true},
      {"layer mask hides effects, no effects",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.layer_mask_hides_effects = true;
         l.mask = marblewick_doc::LayerMask::reveal_all();
       },
       false},
      {"layer mask hides effects, effect and mask",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.layer_mask_hides_effects = true;
         l.mask = marblewick_doc::LayerMask::reveal_all();
         add_enabled_effect(l);
       },
       true},
      {"layer mask hides effects, mask disabled",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.layer_mask_hides_effects = true;
         l.mask = marblewick_doc::LayerMask::reveal_all();
         l.mask->enabled = false;
         add_enabled_effect(l);
       },
       false},
      {"vector mask hides effects, effect and mask",
       [](Layer& l, std::vector<Layer>&) {
         l.advanced.vector_mask_hides_effects = true;
         l.vector_mask = marblewick_doc::vector::VectorMask{};
         add_enabled_effect(l);
       },
       true},
  };
  for (const Row& row : rows) {
    Layer layer = raster();
    std::vector<Layer> clipped;
    row.setup(layer, clipped);
    EXPECT_EQ(advanced_active(layer, clipped), row.want) << row.name;
  }
}

TEST(Advanced, EffectsSourceDropsOnlyTheHidingMasks) {
  Layer layer = raster();
  layer.mask = marblewick_doc::LayerMask::hide_all();
  layer.vector_mask = marblewick_doc::vector::VectorMask{};
  layer.advanced.layer_mask_hides_effects = true;
  EXPECT_FALSE(effects_source(layer).is_copy());  // no enabled effect
  EXPECT_EQ(&effects_source(layer).layer(), &layer);

  add_enabled_effect(layer);
  const EffectsSource source = effects_source(layer);
  ASSERT_TRUE(source.is_copy());
  EXPECT_FALSE(source.layer().mask.has_value());
  EXPECT_TRUE(source.layer().vector_mask.has_value());
  EXPECT_EQ(source.layer().id, layer.id);
  EXPECT_TRUE(layer.mask.has_value());  // the original is untouched
}

TEST(Advanced, HidingMaskReadsACarrierOfTheHidingMasksAlone) {
  Layer layer = raster(42);
  layer.mask = marblewick_doc::LayerMask::hide_all();
  layer.vector_mask = marblewick_doc::vector::VectorMask{};
  layer.advanced.vector_mask_hides_effects = true;
  int calls = 0;
  auto mask_vals = [&](const Layer& carrier, const Rect& rect) -> std::optional<std::vector<float>> {
    ++calls;
    EXPECT_EQ(carrier.id, layer.id);
    EXPECT_FALSE(carrier.mask.has_value());
    EXPECT_TRUE(carrier.vector_mask.has_value());
    EXPECT_EQ(carrier.surface()->tiles().size(), 0u);
    return std::vector<float>(rect.area(), 0.25f);
  };
  EXPECT_FALSE(hiding_mask(layer, Rect{0, 0, 2, 2}, mask_vals).has_value());  // no effects
  add_enabled_effect(layer);
  const auto values = hiding_mask(layer, Rect{0, 0, 2, 2}, mask_vals);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(*values, std::vector<float>(4, 0.25f));
  EXPECT_EQ(calls, 1);
}

TEST(Advanced, KnockoutShapeSources) {
  const Rect rect{0, 0, 2, 1};
  auto content = [](const Layer&, const Rect& r) -> std::optional<Buffer> {
    return Buffer{r, {Pixel{1, 0, 0, 0.25f}, Pixel{1, 0, 0, 0.75f}}};
  };
  auto nothing = [](const Layer&, const Rect&) -> std::optional<Buffer> { return std::nullopt; };
  auto mask = [](const Layer&, const Rect&) -> std::optional<std::vector<float>> {
    return std::vector<float>{0.5f, 0.0f};
  };
  auto no_mask = [](const Layer&, const Rect&) -> std::optional<std::vector<float>> {
    return std::nullopt;
  };
  Layer layer = raster();
  EXPECT_EQ(knockout_shape(layer, rect, content, mask), (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(knockout_shape(layer, rect, nothing, mask), (std::vector<float>{0.5f, 0.0f}));
  EXPECT_EQ(knockout_shape(layer, rect, nothing, no_mask), (std::vector<float>{1.0f, 1.0f}));
  layer.advanced.transparency_shapes = false;
  EXPECT_EQ(knockout_shape(layer, rect, content, mask), (std::vector<float>{0.5f, 0.0f}));
  EXPECT_EQ(knockout_shape(layer, rect, content, no_mask), (std::vector<float>{1.0f, 1.0f}));
}

TEST(Advanced, DeepTargetRevealsOnlyAVisibleBackgroundLayer) {
  const Rect rect{0, 0, 2, 1};
  int composited = 0;
  auto composite_layer = [&](const Layer&, Buffer& b) {
    ++composited;
    for (Pixel& p : b.pixels) p = Pixel{1, 1, 1, 1};
  };
  auto inks = [](const marblewick_doc::Document&, const Rect& r) {
    return Buffer{r, std::vector<Pixel>(r.area(), Pixel{0.5f, 0.5f, 0.5f, 1})};
  };
  EXPECT_EQ(deep_target(nullptr, rect, inks, composite_layer).pixels,
            std::vector<Pixel>(2, Pixel{0, 0, 0, 0}));

  marblewick_doc::Document doc = marblewick_doc::Document::new_(
      "doc", 2, 1, ColorMode::Rgb, marblewick_color::SampleType::U8);
  doc.layers.push_back(raster());
  doc.layers.front().locks.transparency = true;
  doc.layers.front().locks.position = true;
  EXPECT_EQ(deep_target(&doc, rect, inks, composite_layer).pixels,
            std::vector<Pixel>(2, Pixel{1, 1, 1, 1}));
  EXPECT_EQ(composited, 1);

  doc.layers.front().visible = false;  // a hidden background reveals transparency
  EXPECT_EQ(deep_target(&doc, rect, inks, composite_layer).pixels,
            std::vector<Pixel>(2, Pixel{0, 0, 0, 0}));
  doc.layers.front().visible = true;
  doc.layers.front().locks.position = false;
  EXPECT_EQ(deep_target(&doc, rect, inks, composite_layer).pixels,
            std::vector<Pixel>(2, Pixel{0, 0, 0, 0}));
  doc.mode = ColorMode::Multichannel;
  EXPECT_EQ(deep_target(&doc, rect, inks, composite_layer).pixels,
            std::vector<Pixel>(2, Pixel{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(composited, 1);
}

// Normal over the whole buffer at the layer's opacity: the caller's blend.
auto normal_blend(const Pixel& colour, float opacity) {
  return [=](Buffer& b) {
    for (Pixel& p : b.pixels) p = psblend::composite(psblend::BlendMode::Normal, p, colour, opacity);
  };
}

TEST(Advanced, KnockoutRevealsTheTargetThenBlends) {
  const Rect rect{0, 0, 3, 1};
  const Buffer target{rect, std::vector<Pixel>(3, Pixel{0, 0, 1, 1})};
  Buffer buffer{rect, std::vector<Pixel>(3, Pixel{1, 0, 0, 1})};
  const std::vector<float> shape = {1.0f, 0.5f, 0.0f};
  // A layer that draws nothing shows what the knockout did alone.
  knockout(buffer, target, shape, 1.0f, normal_blend(Pixel{0, 1, 0, 0}, 1.0f));
  EXPECT_EQ(buffer.pixels[0], (Pixel{0, 0, 1, 1}));
  EXPECT_EQ(buffer.pixels[1], (Pixel{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(buffer.pixels[2], (Pixel{1, 0, 0, 1}));

  // A shape of all zeros changes nothing before the blend.
  Buffer untouched{rect, std::vector<Pixel>(3, Pixel{1, 0, 0, 1})};
  knockout(untouched, target, std::vector<float>(3, 0.0f), 1.0f,
           normal_blend(Pixel{0, 1, 0, 0}, 1.0f));
  EXPECT_EQ(untouched.pixels, std::vector<Pixel>(3, Pixel{1, 0, 0, 1}));

  // A shape of the wrong size blends without knockout.
  Buffer plain{rect, std::vector<Pixel>(3, Pixel{1, 0, 0, 1})};
  knockout(plain, target, std::vector<float>(2, 1.0f), 1.0f, normal_blend(Pixel{0, 1, 0, 0.5f}, 1.0f));
  EXPECT_EQ(plain.pixels[0], psblend::composite(psblend::BlendMode::Normal, Pixel{1, 0, 0, 1},
                                                Pixel{0, 1, 0, 0.5f}, 1.0f));
}

TEST(Advanced, KnockoutAtOpacityZeroRestoresTheBuffer) {
  const Rect rect{0, 0, 3, 1};
  const Buffer target{rect, std::vector<Pixel>(3, Pixel{0, 0, 0, 0})};
  const std::vector<Pixel> start = {Pixel{1, 0, 0, 1}, Pixel{0.2f, 0.6f, 0.4f, 0.5f},
                                    Pixel{0.3f, 0.3f, 0.9f, 0.8f}};
  Buffer buffer{rect, start};
  knockout(buffer, target, std::vector<float>{1.0f, 0.7f, 2.0f}, 0.0f,
           normal_blend(Pixel{0, 1, 0, 1}, 0.0f));
  for (std::size_t i = 0; i < 3; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(buffer.pixels[i][c], start[i][c], 1e-6f) << i;
  }
  // At half opacity the knockout is half given back.
  Buffer half{rect, start};
  knockout(half, target, std::vector<float>(3, 1.0f), 0.5f, normal_blend(Pixel{0, 1, 0, 0}, 0.5f));
  EXPECT_NEAR(half.pixels[0][3], 0.5f, 1e-6f);
  EXPECT_NEAR(half.pixels[0][0], 1.0f, 1e-6f);
}

TEST(Advanced, ClippedKnockoutRevealsTheBaseAndNeverGrowsTheGroup) {
  const Rect rect{0, 0, 2, 1};
  const std::vector<Pixel> base = {Pixel{0, 0, 1, 1}, Pixel{0, 0, 1, 0.5f}};
  // Each clipped layer paints opaque red atop the base: colour only where the
  // base has alpha, the base's alpha kept.
  auto atop = [](const Layer& l, Buffer& b) {
    for (Pixel& p : b.pixels) {
      if (p[3] > 0.0f) {
        const Pixel c = psblend::composite(psblend::BlendMode::Normal, Pixel{p[0], p[1], p[2], 1},
                                           Pixel{l.opacity, 0, 0, 1}, 1.0f);
        p = Pixel{c[0], c[1], c[2], p[3]};
      }
    }
  };
  auto no_content = [](const Layer&, const Rect&) -> std::optional<Buffer> { return std::nullopt; };
  auto no_mask = [](const Layer&, const Rect&) -> std::optional<std::vector<float>> {
    return std::nullopt;
  };
  std::vector<Layer> clipped = {raster(2), raster(3)};
  clipped[0].opacity = 0.9f;  // tints red 0.9 (the test's atop reads opacity as red)
  clipped[1].opacity = 1.0f;
  clipped[1].advanced.knockout = Knockout::Shallow;

  Buffer buffer{rect, base};
  composite_clipped(clipped, buffer, atop, no_content, no_mask);
  // The knockout layer took the group back to the base, then drew itself.
  EXPECT_EQ(buffer.pixels[0], (Pixel{1, 0, 0, 1}));
  EXPECT_EQ(buffer.pixels[1][3], 0.5f);

  // Without a knocking-out layer each visible clipped layer is drawn in order.
  clipped[1].advanced.knockout = Knockout::None;
  clipped[1].visible = false;
  Buffer plain{rect, base};
  composite_clipped(clipped, plain, atop, no_content, no_mask);
  EXPECT_EQ(plain.pixels[0], (Pixel{0.9f, 0, 0, 1}));
}

}  // namespace
}  // namespace marblewick_compose::advanced
