#include "libs/paint/presets.hpp"
#include "libs/paint/procedural/tips.hpp"
#include "libs/paint/zv_ornament.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace marblewick_paint::presets {
namespace {

using brush::BrushSettings;

TEST(Builtin, NamesGroupsAndFlags) {
  const auto list = builtin();
  ASSERT_EQ(list.size(), 39u);
  const char* names[] = {"Hard Round", "Soft Round", "Hard Round Fine", "Soft Round Large",
                         "Hard Round Pressure Size", "Soft Round Pressure Size", "Hard Round Pressure Opacity",
                         "Soft Round Pressure Opacity", "Hard Round Pressure Opacity and Flow", "Airbrush Soft",
                         "Airbrush Pressure Flow", "Calligraphy Flat", "Hard Pencil", "Soft Pencil", "Chalk",
                         "Charcoal", "Pastel", "Wax Crayon", "Dry Bristle", "Rake", "Watercolor Wet Edges",
                         "Watercolor Wash", "Ink Pen", "Oil Bristle", "Gouache Flat", "Ink Wash Sponge", "Spatter",
                         "Stipple", "Confetti", "Foliage", "Grass", "Sparkle", "Sponge Texture", "Canvas Texture",
                         "Halftone Dots", "Dual Grain", "Geometric dots", "Geometric leaves", "Eight-point stars"};
  std::set<std::string> folded;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& p = list[i];
    EXPECT_EQ(p.name, names[i]);
    const char* group = i < 12 ? "General" : i < 20 ? "Dry Media" : i < 26 ? "Wet Media" : "Special Effects";
    EXPECT_EQ(p.group, group) << p.name;
    EXPECT_TRUE(p.builtin);
    EXPECT_TRUE(p.folder.empty());
    EXPECT_EQ(p.captures, brush::PresetCaptures{});
    std::string lower = p.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(folded.insert(lower).second) << p.name;
    EXPECT_EQ(p.brush.opacity, 1.0f);
    EXPECT_EQ(p.brush.color, (brush::Rgba{0, 0, 0, 1}));
    EXPECT_EQ(p.brush.background, (brush::Rgba{1, 1, 1, 1}));
    EXPECT_FALSE(p.brush.pressureSize);
    EXPECT_FALSE(p.brush.pressureOpacity);
    EXPECT_EQ(p.brush.aliased, p.name == "Hard Pencil");
    EXPECT_EQ(p.brush.dualBrush.enabled, p.name == "Dual Grain");
    EXPECT_EQ(p.brush.noise, p.name == "Dual Grain");
    EXPECT_EQ(p.brush.smoothing.amount != 0, p.name == "Ink Pen");
  }
}

TEST(Builtin, Rows) {
  const auto list = builtin();
  const auto& halftone = find(list, "Halftone Dots")->brush.texture;
  EXPECT_TRUE(halftone.enabled);
  EXPECT_EQ(halftone.depth, 1.0f);
  EXPECT_EQ(halftone.scale, 1.0f);
  EXPECT_EQ(halftone.mode, brush::MaskMode::HardMix);
  const auto& grass = find(list, "Grass")->brush;
  EXPECT_EQ(grass.shapeDynamics.size.control, brush::Control::PenPressure);
  EXPECT_EQ(grass.shapeDynamics.size.jitter, 0.4f);
  EXPECT_EQ(grass.shapeDynamics.size.minimum, 0.4f);
  EXPECT_TRUE(grass.colorDynamics.enabled && grass.scattering.enabled && grass.shapeDynamics.enabled);
  EXPECT_FALSE(grass.transfer.enabled);
  const auto& soft = find(list, "Soft Round")->brush;
  EXPECT_EQ(soft.tip, brush::TipShape{});
  EXPECT_EQ(soft.spacing, 0.25f);
  const auto& dual = find(list, "Dual Grain")->brush.dualBrush;
  EXPECT_EQ(std::get<brush::SampledTip>(dual.tip.value).value.width, 48u);
  const auto& foliage = find(list, "Foliage")->brush;
  EXPECT_EQ(std::get<brush::SampledTip>(foliage.tip.value).value, procedural::leaf_tip(64));
}

TEST(Builtin, Deterministic) { EXPECT_EQ(builtin(), builtin()); }

TEST(Builtin, PickingSoftRoundKeepsLockedShape) {
  const auto list = builtin();
  BrushSettings current;
  current.locks.shapeDynamics = true;
  current.shapeDynamics.enabled = true;
  current.shapeDynamics.tiltScale = 1.5f;
  const auto picked = brush::picked_over(find(list, "Soft Round")->brush, current);
  EXPECT_EQ(picked.shapeDynamics, current.shapeDynamics);
  EXPECT_EQ(picked.size, 45.0f);
  EXPECT_EQ(picked.hardness, 0.0f);
  EXPECT_EQ(picked.spacing, 0.25f);
}

TEST(OrnamentPresets, FirstFrameTips) {
  const auto list = zv_ornament::presets();
  ASSERT_EQ(list.size(), 3u);
  for (const auto& p : list) {
    EXPECT_EQ(p.group, "Special Effects");
    ASSERT_TRUE(p.brush.ornament);
    const auto& tip = std::get<brush::SampledTip>(p.brush.tip.value).value;
    EXPECT_EQ(tip, zv_ornament::frame_tile(p.brush.ornament->frames.front()));
    EXPECT_EQ(tip.width, 32u);
    EXPECT_EQ(p.brush.spacing, 0.8f);
    EXPECT_EQ(p.brush.size, 32.0f);
    EXPECT_FALSE(p.brush.pressureSize);
  }
  const auto tile = zv_ornament::frame_tile({2, 1, {255, 1}});
  EXPECT_EQ(tile.samples()[0], 65535);
  EXPECT_EQ(tile.samples()[1], 257);
  // A built-in preset with an ornament survives the JSON round trip.
  namespace json = marblewick_base::json;
  EXPECT_EQ(json::read_text<brush::BrushPreset>(json::to_text(list[1])), list[1]);
}

}  // namespace
}  // namespace marblewick_paint::presets
