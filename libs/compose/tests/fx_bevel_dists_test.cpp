// Bevel height fields: inside and outside distances to the sub-pixel edge,
// and the field dispatcher.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libs/compose/effects/bevel_dists.hpp"
#include "libs/compose/effects/distance.hpp"
#include "libs/compose/effects/sharp_edges.hpp"
#include "libs/compose/tests/fx_fixtures.hpp"

namespace marblewick_compose::effects {
namespace {

using testing::disc;
using testing::square;

TEST(FxBevelDists, HardEdgesReadPixelCentres) {
  const Map sq = square(64, 64, 16, 16, 32);
  ASSERT_TRUE(sharp_edges(sq).edges.empty());
  const auto [inside, outside] = bevel_dists(sq, 5.0f);
  EXPECT_EQ(inside, dist_inside_by(sq, false));
  EXPECT_EQ(outside, dist_outside_by(sq, false));
  EXPECT_EQ(inside[30 * 64 + 16], 0.5f);
  EXPECT_EQ(inside[30 * 64 + 20], 4.5f);
  EXPECT_EQ(inside[30 * 64 + 10], -0.5f);
  EXPECT_EQ(outside[30 * 64 + 10], 5.5f);
  EXPECT_EQ(outside[30 * 64 + 20], -0.5f);
}

TEST(FxBevelDists, NoEmptyPixelIsFarInside) {
  Map full = Map::new_(9, 7);
  std::fill(full.data.begin(), full.data.end(), 1.0f);
  const auto [inside, outside] = bevel_dists(full, 3.0f);
  for (float v : inside) EXPECT_NEAR(v, 1e10f, 1e4f);
  for (float v : outside) EXPECT_EQ(v, -0.5f);
}

// Columns 0-4 empty, column 5 a quarter covered, columns 6-15 full: the edge
// line runs at x = 5.25.
Map vertical_edge() {
  Map map = Map::new_(16, 12);
  for (std::size_t y = 0; y < 12; ++y) {
    map.data[y * 16 + 5] = 0.25f;
    for (std::size_t x = 6; x < 16; ++x) map.data[y * 16 + x] = 1.0f;
  }
  return map;
}

TEST(FxBevelDists, FollowTheSubPixelEdge) {
  const Map map = vertical_edge();
  const auto [inside, outside] = bevel_dists(map, 5.0f);
  for (std::size_t y = 0; y < 12; ++y) {
    const std::size_t row = y * 16;
    EXPECT_FLOAT_EQ(inside[row + 5], -0.25f) << y;  // the edge pixel's offset
    EXPECT_FLOAT_EQ(outside[row + 5], 0.25f) << y;
    EXPECT_FLOAT_EQ(inside[row + 7], 1.75f) << y;  // shorter than 2.5 to the empty centre
    EXPECT_FLOAT_EQ(inside[row + 11], 5.75f) << y;
    EXPECT_FLOAT_EQ(inside[row + 14], 9.5f) << y;  // beyond limit + 2: to the empty centre at 4
    EXPECT_FLOAT_EQ(outside[row + 2], 3.25f) << y;
    EXPECT_FLOAT_EQ(outside[row + 0], 5.25f) << y;
    EXPECT_EQ(inside[row + 3], -0.5f) << y;
    EXPECT_EQ(outside[row + 9], -0.5f) << y;
  }
  // Far beyond limit + 2 the outside keeps to the nearest edge pixel's line.
  const std::vector<float> narrow = bevel_dist_outside(map, sharp_edges(map), 1.0f);
  EXPECT_FLOAT_EQ(narrow[4 * 16 + 0], 5.25f);
  EXPECT_FLOAT_EQ(narrow[4 * 16 + 1], 4.25f);
}

TEST(FxBevelDists, DiscEdgeWithinATenthOfAPixel) {
  const double cx = 31.6, cy = 32.3, r = 20.0;
  const Map d = disc(64, 64, cx, cy, r);
  const auto [inside, outside] = bevel_dists(d, 4.0f);
  double worst_in = 0.0, worst_out = 0.0;
  for (std::size_t y = 0; y < 64; ++y) {
    for (std::size_t x = 0; x < 64; ++x) {
      const double dist = std::hypot(static_cast<double>(x) - cx, static_cast<double>(y) - cy);
      const double depth = r - dist;
      if (depth > 0.6 && depth < 5.0) {
        worst_in = std::max(worst_in, std::abs(inside[y * 64 + x] - depth));
      }
      if (-depth > 0.6 && -depth < 5.0) {
        worst_out = std::max(worst_out, std::abs(outside[y * 64 + x] + depth));
      }
    }
  }
  EXPECT_LT(worst_in, 0.1);
  EXPECT_LT(worst_out, 0.1);
}

TEST(FxDistanceField, DispatchesByKind) {
  const Map d = disc(40, 36, 19.4, 17.7, 12.0);
  Map inverted = d;
  for (float& v : inverted.data) v = 1.0f - v;
  const SharpEdges edges = sharp_edges(d);
  struct Case {
    FieldKind kind;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {FieldKind::Outside, dist_outside_by(d, false)},
      {FieldKind::Inside, dist_inside_by(d, false)},
      {FieldKind::BevelOutside, bevel_dist_outside(d, edges, 3.0f)},
      {FieldKind::BevelInside, bevel_dist_inside(d, edges, 3.0f)},
      {FieldKind::OutsideChamfer, dist_outside_by(d, true)},
      {FieldKind::InvertedOutsideChamfer, dist_outside_by(inverted, true)},
      {FieldKind::InsideChamfer, dist_inside_by(d, true)},
      {FieldKind::OutsideAlias, dist_outside_by(d, false)},
      {FieldKind::LocalOutside, dist_outside_by(local_coverage(d), false)},
      {FieldKind::LocalOutsideChamfer, dist_outside_by(local_coverage(d), true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(distance_field(c.kind, d.data, d.width, d.height, 3.0f), c.expected)
        << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace marblewick_compose::effects
