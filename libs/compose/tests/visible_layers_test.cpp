#include "libs/compose/visible_layers.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/ctx.hpp"
#include "libs/compose/single_layer.hpp"
#include "libs/doc/document.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_compose::prepare_tones;
using marblewick_compose::visible_layers::visible_layers;

doc::Layer raster(std::string name, bool visible = true) {
  doc::Layer l = doc::Layer::raster(
      std::move(name), {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true});
  l.visible = visible;
  return l;
}

doc::Layer group(std::string name, std::vector<doc::Layer> children, bool visible = true) {
  doc::Layer l = doc::Layer::new_(std::move(name), doc::Group{.children = std::move(children), .artboard = std::nullopt});
  l.visible = visible;
  return l;
}

doc::Layer adjustment(doc::adjust::Adjustment a, bool visible = true) {
  doc::Layer l = doc::Layer::new_("adjustment", std::move(a));
  l.visible = visible;
  return l;
}

std::vector<std::string> names(const std::vector<const doc::Layer*>& layers) {
  std::vector<std::string> out;
  for (const doc::Layer* l : layers) out.push_back(l->name);
  return out;
}

TEST(VisibleLayers, PreOrderSkippingHiddenSubtrees) {
  const std::vector<doc::Layer> hidden_group = {group("G", {raster("inside")}, false),
                                                raster("R")};
  EXPECT_EQ(names(visible_layers(hidden_group)), (std::vector<std::string>{"R"}));

  const std::vector<doc::Layer> open_group = {
      group("G", {raster("A", false), raster("B"), group("H", {raster("C")})})};
  EXPECT_EQ(names(visible_layers(open_group)), (std::vector<std::string>{"G", "B", "H", "C"}));
}

TEST(PrepareTones, VisibleLevelsAndCurvesBottomFirstAtMostSixteen) {
  std::vector<doc::Layer> layers;
  layers.push_back(adjustment(doc::adjust::Levels{}, false));  // hidden: skipped
  layers.push_back(adjustment(doc::adjust::Invert{}));         // other kinds: skipped
  for (int i = 0; i < 20; ++i) layers.push_back(adjustment(doc::adjust::Curves{}));
  const auto tones = prepare_tones(layers, 0);
  ASSERT_EQ(tones.size(), marblewick_compose::MAX_PREPARED_TONES);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(tones[i], &std::get<doc::adjust::Adjustment>(layers[i + 2].content));
  }
}

// A Curves layer wrapped in `groups` nested groups.
std::vector<doc::Layer> nested_curves(int groups) {
  std::vector<doc::Layer> inner = {adjustment(doc::adjust::Curves{})};
  for (int i = 0; i < groups; ++i) inner = {group("g", std::move(inner))};
  return inner;
}

TEST(PrepareTones, DescendsSixtyFourGroupsDeepButNoFurther) {
  EXPECT_EQ(prepare_tones(nested_curves(64), 0).size(), 1u);
  EXPECT_EQ(prepare_tones(nested_curves(65), 0).size(), 0u);
  EXPECT_EQ(prepare_tones(nested_curves(1), 63).size(), 1u);
  EXPECT_EQ(prepare_tones(nested_curves(1), 64).size(), 0u);
}

}  // namespace
