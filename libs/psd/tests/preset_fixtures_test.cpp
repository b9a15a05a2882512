// The preset fixtures of testdata/presets, written field by field by
// testdata/make_presets.py, read with their known contents, and written
// back and read again unchanged.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/psd/abr.hpp"
#include "libs/psd/aco.hpp"
#include "libs/psd/ase.hpp"
#include "libs/psd/atn.hpp"
#include "libs/psd/grd.hpp"
#include "libs/psd/patterns.hpp"
#include "libs/psd/shc.hpp"

namespace marblewick_psd {
namespace {

using io::Bytes;

Bytes fixture(const std::string& name) {
  std::ifstream in("testdata/presets/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

TEST(PresetFixtures, PatternFile) {
  const auto got = patterns::parse_pat_file(fixture("patterns.pat"));
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0].name, "Gray");
  EXPECT_EQ((*got)[0].planes, (std::vector<Bytes>{{0, 128, 255, 1, 2, 3}}));
  EXPECT_EQ((*got)[1].id, "rgb-2");
  EXPECT_EQ((*got)[1].alpha, (Bytes{255, 255, 128, 0}));
  EXPECT_EQ((*got)[2].color_table->at(767), 767 % 256);
  EXPECT_EQ((*got)[2].planes[0], (Bytes{1, 2}));
  const auto again = patterns::parse_pat_file(*patterns::write_pat_file(*got));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *got);
}

TEST(PresetFixtures, BrushFiles) {
  const auto v6 = abr::parse(fixture("brushes_v6.abr"));
  ASSERT_TRUE(v6) << v6.error().message();
  EXPECT_TRUE(v6->warnings.empty());
  ASSERT_EQ(v6->samples.size(), 2u);
  EXPECT_EQ(v6->samples[0], (abr::AbrSample{"tip-a", {0x00, 0xFF, 0x80, 0x40}, 2, 2, 8}));
  EXPECT_EQ(v6->samples[1], (abr::AbrSample{"tip-b", {0x12, 0x34}, 1, 1, 16}));
  EXPECT_EQ(v6->patterns.size(), 1u);
  ASSERT_EQ(v6->descriptors.size(), 2u);
  EXPECT_EQ(v6->folders, (std::vector<std::vector<std::string>>{{"Inks"}, {}}));
  const auto written = abr::write_v6_folders(2, v6->samples, v6->patterns, v6->descriptors,
                                             v6->folders, 1);
  ASSERT_TRUE(written);
  const auto back = abr::parse(*written);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->samples, v6->samples);
  EXPECT_EQ(back->patterns, v6->patterns);
  EXPECT_EQ(back->descriptors, v6->descriptors);
  EXPECT_EQ(back->folders, v6->folders);

  const auto v1 = abr::parse(fixture("brushes_v1.abr"));
  ASSERT_TRUE(v1) << v1.error().message();
  ASSERT_EQ(v1->brushes.size(), 2u);
  EXPECT_EQ(v1->brushes[0].tip, abr::LegacyTip(abr::ComputedTip{19, 100, 0, 80}));
  EXPECT_EQ(v1->brushes[1].spacing, 50);
  EXPECT_EQ(std::get<abr::AbrSample>(v1->brushes[1].tip).data, (Bytes{0x10, 0x20, 0x30}));
}

TEST(PresetFixtures, GradientFile) {
  const auto got = grd::parse(fixture("copper.grd"));
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 1u);
  const grd::GrdGradient& g = got->front();
  EXPECT_EQ(g.name, "Copper");
  ASSERT_EQ(g.stops.size(), 3u);
  EXPECT_EQ(g.stops[0].color, (grd::GrdColor{grd::GrdColor::Rgb{1, 0.4f, 0}}));
  EXPECT_EQ(g.stops[1].color, (grd::GrdColor{grd::GrdColor::Hsb{330, 0.5f, 1}}));
  EXPECT_EQ(g.stops[1].location, 0.5f);
  EXPECT_EQ(g.stops[1].midpoint, 0.25f);
  EXPECT_EQ(g.stops[2].color, grd::GrdColor{grd::GrdColor::Background{}});
  EXPECT_EQ(g.transparency.size(), 2u);
  EXPECT_EQ(g.transparency[1].opacity, 0.25f);
  const auto back = grd::parse(grd::write(*got));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->front().transparency, g.transparency);
}

TEST(PresetFixtures, SwatchFiles) {
  const auto aco = aco::parse(fixture("swatches.aco"));
  ASSERT_TRUE(aco) << aco.error().message();
  EXPECT_TRUE(aco->second);
  ASSERT_EQ(aco->first.size(), 4u);
  EXPECT_EQ(aco->first[1].name, "Cyan ink");
  EXPECT_EQ(aco->first[1].color, (aco::AcoColor{aco::AcoColor::Cmyk{65535, 0, 0, 0}}));
  EXPECT_EQ(*aco::write(aco->first), fixture("swatches.aco"));

  const auto ase = ase::parse(fixture("exchange.ase"));
  ASSERT_TRUE(ase) << ase.error().message();
  ASSERT_EQ(ase->entries.size(), 2u);
  const auto& group = std::get<ase::AseGroup>(ase->entries[1]);
  EXPECT_EQ(group.name, "Brand");
  EXPECT_EQ(group.swatches[1].kind, ase::AseColorType::Spot);
  EXPECT_EQ(*ase::write(*ase), fixture("exchange.ase"));
}

TEST(PresetFixtures, ContourFile) {
  const auto got = shc::parse(fixture("contours.shc"));
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0], (shc::ShcContour{"Cove", {{0, 0, true}, {128, 200, false}, {255, 255, true}}}));
  EXPECT_EQ((*got)[1].points.size(), 2u);
  EXPECT_EQ(shc::parse(*shc::write(*got)), got);
}

TEST(PresetFixtures, ActionFile) {
  const auto got = atn::parse(fixture("actions.atn"));
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->actions.size(), 2u);
  const auto& steps = got->actions[0].steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].label(), "Gaussian Blur");
  EXPECT_EQ(steps[1].label(), "placedLayerEditContents");
  EXPECT_EQ(got->actions[1].steps[0].label(), "Caf\u00e9");
  EXPECT_EQ(got->actions[1].index, 5);
  EXPECT_EQ(*atn::write(*got), fixture("actions.atn"));
}

}  // namespace
}  // namespace marblewick_psd
