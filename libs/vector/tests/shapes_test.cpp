#include "libs/vector/shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace marblewick_vector::shapes {
namespace {

using marblewick_doc::vector::FillRule;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::PathOp;
using marblewick_doc::vector::Subpath;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double K = HANDLE_FACTOR;

Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

std::vector<Knot> knots_of(const Path& path) {
  EXPECT_EQ(path.subpaths.size(), 1u);
  return path.subpaths.at(0).knots;
}

// Every shape is one closed Combine subpath in a NonZero, plain path.
void expect_shape_form(const Path& path) {
  ASSERT_EQ(path.subpaths.size(), 1u);
  EXPECT_TRUE(path.subpaths[0].closed);
  EXPECT_EQ(path.subpaths[0].op, PathOp::Combine);
  EXPECT_EQ(path.fill_rule, FillRule::NonZero);
  EXPECT_FALSE(path.inverted);
}

TEST(Rect, FourCornersClockwiseFromTopLeft) {
  const Path path = rect(10, 20, 30, 40);
  expect_shape_form(path);
  EXPECT_EQ(knots_of(path),
            (std::vector<Knot>{corner(10, 20), corner(40, 20), corner(40, 60), corner(10, 60)}));
  // Negative sizes are kept as given.
  EXPECT_EQ(knots_of(rect(10, 20, -30, 40))[1], corner(-20, 20));
}

TEST(RoundedRect, OverflowingRadiiScaleIntoAStadium) {
  // 50 / 80: every radius becomes 25 and the left and right edges vanish.
  const Path path = rounded_rect({40, 40, 40, 40}, 0, 0, 100, 50);
  expect_shape_form(path);
  const double r = 25;
  EXPECT_EQ(knots_of(path), (std::vector<Knot>{
                                {{r, 0}, {r - K * r, 0}, {r, 0}},
                                {{75, 0}, {75, 0}, {75 + K * r, 0}},
                                {{100, r}, {100, r - K * r}, {100, 50 - r + K * r}},
                                {{75, 50}, {100 - r + K * r, 50}, {75, 50}},
                                {{r, 50}, {r, 50}, {r - K * r, 50}},
                                {{0, r}, {0, 50 - r + K * r}, {0, r - K * r}},
                            }));
}

TEST(RoundedRect, CircleInASquareHasFourKnots) {
  const auto knots = knots_of(rounded_rect({5, 5, 5, 5}, 0, 0, 10, 10));
  ASSERT_EQ(knots.size(), 4u);
  EXPECT_EQ(knots[0].anchor, (Point{5, 0}));
  EXPECT_EQ(knots[0].in_ctrl, (Point{5 - K * 5, 0}));
  EXPECT_EQ(knots[0].out_ctrl, (Point{5 + K * 5, 0}));
  EXPECT_EQ(knots[3].anchor, (Point{0, 5}));
  EXPECT_EQ(knots[3].out_ctrl, (Point{0, 5 - K * 5}));
}

TEST(RoundedRect, ZeroRadiiNegativeSizesAndSharpCorners) {
  EXPECT_EQ(rounded_rect({0, 0, 0, 0}, 1, 2, 30, 40), rect(1, 2, 30, 40));
  // Negative and NaN radii count as 0.
  EXPECT_EQ(rounded_rect({-3, NaN, 0, -0.0}, 1, 2, 30, 40), rect(1, 2, 30, 40));
  // A negative width is the positive width shifted left.
  EXPECT_EQ(rounded_rect({4, 4, 4, 4}, 50, 0, -30, -20),
            rounded_rect({4, 4, 4, 4}, 20, -20, 30, 20));
  EXPECT_EQ(rounded_rect({0, 0, 0, 0}, 50, 0, -30, 20), rect(20, 0, 30, 20));
  // One rounded corner: the others stay single corner knots, starting at the
  // top-left corner.
  EXPECT_EQ(knots_of(rounded_rect({0, 10, 0, 0}, 0, 0, 100, 50)),
            (std::vector<Knot>{corner(0, 0),
                               {{90, 0}, {90, 0}, {90 + K * 10, 0}},
                               {{100, 10}, {100, 10 - K * 10}, {100, 10}},
                               corner(100, 50),
                               corner(0, 50)}));
}

TEST(Ellipse, FourSmoothKnotsFromTheTop) {
  const Path path = ellipse(0, 0, 20, 10);
  expect_shape_form(path);
  EXPECT_EQ(knots_of(path), (std::vector<Knot>{
                                {{10, 0}, {10 - K * 10, 0}, {10 + K * 10, 0}, true},
                                {{20, 5}, {20, 5 - K * 5}, {20, 5 + K * 5}, true},
                                {{10, 10}, {10 + K * 10, 10}, {10 - K * 10, 10}, true},
                                {{0, 5}, {0, 5 + K * 5}, {0, 5 - K * 5}, true},
                            }));
}

TEST(Polygon, SideCountsAreClampedAndStarsDoubleThem) {
  struct Case {
    std::uint32_t sides;
    double star_ratio;
    std::size_t knots;
  };
  for (const Case& c : {Case{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}, {6, 0, 6},
                        {1000, 0, 100}, {5, 1, 5}, {5, 0.5, 10}, {5, NaN, 5}, {5, -0.5, 5},
                        {100, 0.3, 200}}) {
    const Path path = polygon(c.sides, 0, 0, 100, 80, c.star_ratio);
    expect_shape_form(path);
    EXPECT_EQ(knots_of(path).size(), c.knots) << c.sides << " sides, ratio " << c.star_ratio;
  }
}

TEST(Polygon, StarPointsAlternateBetweenTheRadii) {
  const auto knots = knots_of(polygon(5, 0, 0, 100, 80, 0.5));
  ASSERT_EQ(knots.size(), 10u);
  // Point 0 at the top centre, every odd point on the inner radii.
  EXPECT_EQ(knots[0], corner(50 + 50 * std::cos(-std::numbers::pi / 2), 0));
  EXPECT_NEAR(knots[0].anchor.x, 50, 1e-12);
  const double a = 2 * std::numbers::pi * 1 / 10 - std::numbers::pi / 2;
  EXPECT_EQ(knots[1], corner(50 + 0.5 * 50 * std::cos(a), 40 + 0.5 * 40 * std::sin(a)));
  // Clockwise on screen: the second point lies right of the first.
  EXPECT_GT(knots[1].anchor.x, knots[0].anchor.x);
  for (const Knot& k : knots) EXPECT_FALSE(k.smooth);
}

TEST(Line, BarAroundTheSegment) {
  EXPECT_EQ(knots_of(line(0, 0, 10, 0, 4)),
            (std::vector<Knot>{corner(0, 2), corner(10, 2), corner(10, -2), corner(0, -2)}));
  // Coinciding ends: a vertical stretch of the weight's length.
  EXPECT_EQ(knots_of(line(3, 3, 3, 3, 4)),
            (std::vector<Knot>{corner(3, 5), corner(3, 5), corner(3, 1), corner(3, 1)}));
  // A negative (or NaN) weight gives zero width.
  for (double weight : {-2.0, NaN}) {
    EXPECT_EQ(knots_of(line(0, 0, 10, 0, weight)),
              (std::vector<Knot>{corner(0, 0), corner(10, 0), corner(10, 0), corner(0, 0)}));
  }
}

TEST(Fillet, RightAngleLimitedByTheShorterEdge) {
  // Edges of 10 and 20: at most half the shorter edge times tan 45 degrees.
  const auto f = fillet({0, 10}, {0, 0}, {20, 0}, 100);
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->radius, 5, 1e-12);
  EXPECT_NEAR(f->half_angle, std::numbers::pi / 4, 1e-15);
  EXPECT_NEAR(f->start.x, 0, 1e-12);
  EXPECT_NEAR(f->start.y, 5, 1e-12);
  EXPECT_NEAR(f->end.x, 5, 1e-12);
  EXPECT_NEAR(f->end.y, 0, 1e-12);
  EXPECT_NEAR(f->center.x, 5, 1e-12);
  EXPECT_NEAR(f->center.y, 5, 1e-12);
  EXPECT_NEAR(f->bisector.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(f->bisector.y, std::sqrt(0.5), 1e-15);
  // A radius that fits is used as asked; 1e12 asks for the largest.
  EXPECT_NEAR(fillet({0, 10}, {0, 0}, {20, 0}, 2)->radius, 2, 1e-15);
  EXPECT_NEAR(fillet({0, 10}, {0, 0}, {20, 0}, 1e12)->radius, 5, 1e-12);
}

TEST(Fillet, NothingToRound) {
  EXPECT_FALSE(fillet({-10, 0}, {0, 0}, {10, 0}, 5));  // straight
  EXPECT_FALSE(fillet({10, 0}, {0, 0}, {10, 0}, 5));   // reversal
  EXPECT_FALSE(fillet({0, 10}, {0, 0}, {20, 0}, 0));
  EXPECT_FALSE(fillet({0, 10}, {0, 0}, {20, 0}, -1));
  EXPECT_FALSE(fillet({0, 10}, {0, 0}, {20, 0}, NaN));
  EXPECT_FALSE(fillet({0, 1e-9}, {0, 0}, {20, 0}, 5));  // an edge of 1e-9 has no direction
  EXPECT_TRUE(fillet({0, 2e-9}, {0, 0}, {20, 0}, 5));
}

TEST(RoundCorners, SquareCornersBecomeArcs) {
  const Path path = round_corners(rect(0, 0, 10, 10), 2);
  const auto knots = knots_of(path);
  ASSERT_EQ(knots.size(), 8u);
  // The top-left corner: from the left edge (toward the previous corner)
  // to the top edge, handles aimed at the corner.
  const double h = 2 * (4.0 / 3.0) * std::tan(std::numbers::pi / 8);
  EXPECT_NEAR(h, 2 * K, 1e-9);
  EXPECT_NEAR(knots[0].anchor.y, 2, 1e-12);
  EXPECT_NEAR(knots[0].anchor.x, 0, 1e-12);
  EXPECT_EQ(knots[0].in_ctrl, knots[0].anchor);
  EXPECT_NEAR(knots[0].out_ctrl.y, 2 - h, 1e-12);
  EXPECT_NEAR(knots[1].anchor.x, 2, 1e-12);
  EXPECT_NEAR(knots[1].in_ctrl.x, 2 - h, 1e-12);
  EXPECT_EQ(knots[1].out_ctrl, knots[1].anchor);
  for (const Knot& k : knots) EXPECT_FALSE(k.smooth);
}

TEST(RoundCorners, HandlesDroppedAndUnroundableSubpathsKept) {
  Path path = rect(0, 0, 10, 10);
  // A knot in the middle of an edge cannot be rounded: it stays one corner
  // knot, its handles dropped.
  path.subpaths[0].knots.insert(path.subpaths[0].knots.begin() + 1,
                                Knot{{5, 0}, {4, 0}, {6, 0}, true});
  Subpath open{{corner(0, 0), corner(10, 0), corner(10, 10)}, false, PathOp::Subtract};
  Subpath two{{corner(0, 0), corner(10, 0)}, true};
  path.subpaths.push_back(open);
  path.subpaths.push_back(two);
  const Path rounded = round_corners(path, 1);
  ASSERT_EQ(rounded.subpaths.size(), 3u);
  EXPECT_EQ(rounded.subpaths[0].knots.size(), 9u);
  EXPECT_EQ(rounded.subpaths[0].knots[2], corner(5, 0));
  EXPECT_EQ(rounded.subpaths[1], open);
  EXPECT_EQ(rounded.subpaths[2], two);
  EXPECT_EQ(round_corners(path, 0), path);
  EXPECT_EQ(round_corners(path, NaN), path);
}

TEST(LivePath, EachKindThroughItsBuilder) {
  EXPECT_EQ(live_path({LiveShape::Rect{{1, 2, 30, 40}, {1, 2, 3, 4}}}),
            rounded_rect({1, 2, 3, 4}, 1, 2, 30, 40));
  EXPECT_EQ(live_path({LiveShape::Ellipse{{1, 2, 30, 40}}}), ellipse(1, 2, 30, 40));
  EXPECT_EQ(live_path({LiveShape::Polygon{{0, 0, 50, 50}, 5, 0.5, 3}}),
            round_corners(polygon(5, 0, 0, 50, 50, 0.5), 3));
  EXPECT_EQ(knots_of(live_path({LiveShape::Polygon{{0, 0, 50, 50}, 6, 0, 3}})).size(), 12u);
  EXPECT_EQ(live_path({LiveShape::Line{{1, 2}, {3, 4}, 5}}), line(1, 2, 3, 4, 5));
}

}  // namespace
}  // namespace marblewick_vector::shapes
