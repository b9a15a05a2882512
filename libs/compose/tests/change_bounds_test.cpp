#include "libs/compose/change_bounds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace marblewick_compose::change_bounds {
namespace {

using marblewick_color::blend::BlendMode;
using marblewick_doc::Layer;

Layer raster(bool clipped = false) {
  Layer l = Layer::raster("r", {marblewick_color::ColorMode::Rgb,
                                 marblewick_color::SampleType::U8, true});
  l.clipped = clipped;
  return l;
}

Layer levels(bool clipped) {
  Layer l = Layer::new_("levels", marblewick_doc::adjust::Levels{});
  l.clipped = clipped;
  return l;
}

Layer curves(bool clipped) {
  Layer l = Layer::new_("curves", marblewick_doc::adjust::Curves{});
  l.clipped = clipped;
  return l;
}

Layer group(std::vector<Layer> children, BlendMode blend = BlendMode::PassThrough) {
  Layer g = Layer::new_("g", marblewick_doc::Group{std::move(children), std::nullopt, false});
  g.blend = blend;
  return g;
}

TEST(ReachesBelow, AdjustmentsAndPassThroughGroups) {
  struct Case {
    const char* what;
    Layer layer;
    bool reaches;
  };
  const Case cases[] = {
      {"unclipped levels", levels(false), true},
      {"clipped levels", levels(true), false},
      {"raster", raster(), false},
      {"empty pass-through group", group({}), false},
      {"[raster, clipped curves]", group({raster(), curves(true)}), false},
      {"[clipped curves]", group({curves(true)}), true},
      {"[clipped raster, clipped curves]", group({raster(true), curves(true)}), true},
      {"[raster, clipped raster, clipped curves]",
       group({raster(), raster(true), curves(true)}), false},
      {"[clipped curves] in Normal", group({curves(true)}, BlendMode::Normal), false},
      {"[clipped raster, clipped curves] in Normal",
       group({raster(true), curves(true)}, BlendMode::Normal), false},
      {"[unclipped levels] in Normal", group({levels(false)}, BlendMode::Normal), false},
      {"pass-through in pass-through with levels", group({group({levels(false)})}), true},
      {"pass-through in Normal with levels",
       group({group({levels(false)})}, BlendMode::Normal), false},
      {"Normal in pass-through with levels", group({group({levels(false)}, BlendMode::Normal)}),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(reaches_below(c.layer), c.reaches) << c.what;
}

}  // namespace
}  // namespace marblewick_compose::change_bounds
