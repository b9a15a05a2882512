#include "zelvo/zelvo-ornament/src/radial.hpp"
#include "zelvo/zelvo-ornament/src/samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zelvo_ornament {
namespace {

using radial::Matrix;

TEST(Radial, Transforms) {
  EXPECT_EQ(radial::transforms(4, false, 0),
            (std::vector<Matrix>{{0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}}));
  EXPECT_EQ(radial::transforms(2, true, 0),
            (std::vector<Matrix>{{-1, 0, 0, -1}, {1, 0, 0, -1}, {-1, 0, 0, 1}}));
  const auto six = radial::transforms(6, true, 30);
  ASSERT_TRUE(six);
  ASSERT_EQ(six->size(), 11u);
  // The first reflection mirrors across the axis at 30°: (cos 60°, sin 60°; sin 60°, −cos 60°).
  EXPECT_NEAR((*six)[5][0], 0.5, 1e-15);
  EXPECT_NEAR((*six)[5][1], std::sqrt(3.0) / 2, 1e-15);
  for (std::uint8_t folds : {0, 1, 33}) EXPECT_EQ(radial::transforms(folds, false, 0), std::nullopt);
  EXPECT_EQ(radial::transforms(4, false, NAN), std::nullopt);
  EXPECT_EQ(radial::transforms(32, true, 0)->size(), 63u);
  EXPECT_EQ(radial::transforms(3, false, 90), radial::transforms(3, false, 0));
}

TEST(Radial, Directions) {
  EXPECT_EQ(radial::directions(4, false, 0),
            (std::vector<radial::Direction>{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
  const auto dihedral = radial::directions(4, true, 0);
  ASSERT_EQ(dihedral.size(), 4u);
  EXPECT_EQ(dihedral[2], (radial::Direction{0, 1}));
  EXPECT_NEAR(dihedral[3][0], -std::sqrt(0.5), 1e-15);
  EXPECT_EQ(radial::directions(3, false, 90)[0], (radial::Direction{0, 1}));
  EXPECT_TRUE(radial::directions(1, false, 0).empty());
  EXPECT_TRUE(radial::directions(4, false, INFINITY).empty());
}

TEST(SampleBrushes, Frames) {
  const auto samples = tips::sample_brushes();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0].name, "Geometric dots");
  EXPECT_EQ(samples[1].name, "Geometric leaves");
  EXPECT_EQ(samples[2].name, "Eight-point stars");
  const std::set<int> levels{0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207, 223, 239, 255};
  auto at = [](const tips::Frame& f, int x, int y) { return f.alpha[static_cast<std::size_t>(y) * 32 + x]; };
  for (const auto& o : samples) {
    EXPECT_EQ(o.validate(), std::nullopt) << o.name;
    EXPECT_EQ(o.seed, 0x5A454C564Fu);
    EXPECT_EQ(o.rotateToDirection, o.name == "Geometric leaves");
    for (const auto& f : o.frames) {
      EXPECT_EQ(at(f, 0, 0), 0);
      for (auto a : f.alpha) EXPECT_TRUE(levels.contains(a));
    }
  }
  EXPECT_EQ(at(samples[0].frames[0], 16, 16), 255);
  EXPECT_EQ(at(samples[0].frames[2], 16, 16), 255);
  EXPECT_EQ(at(samples[0].frames[1], 16, 16), 0);
  EXPECT_EQ(at(samples[2].frames[1], 16, 16), 0);
  const auto& leaf = samples[1].frames[1];
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) EXPECT_EQ(at(leaf, x, y), at(leaf, x, 31 - y));
  }
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      EXPECT_EQ(at(samples[1].frames[0], x, y), at(samples[1].frames[2], x, 31 - y));
      EXPECT_EQ(at(samples[2].frames[0], x, y), at(samples[2].frames[0], 31 - y, x));  // quarter turn
    }
  }
}

}  // namespace
}  // namespace zelvo_ornament
