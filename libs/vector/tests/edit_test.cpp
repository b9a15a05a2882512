#include "libs/vector/edit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace marblewick_vector::edit {
namespace {

using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

// Open: (0,0) - (10,0) straight, then a curve to (20,10).
Path sample_path() {
  Path path;
  path.subpaths.push_back(Subpath{{corner(0, 0), {{10, 0}, {10, 0}, {14, 0}, false},
                                   {{20, 10}, {20, 6}, {20, 10}, false}},
                                  false});
  return path;
}

template <typename T>
std::string error_of(const std::expected<T, EditError>& result) {
  return result ? "ok" : result.error();
}

void expect_near(Point a, Point b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(AddAnchor, StraightSegmentGetsACornerOnTheChord) {
  Path path;
  path.subpaths.push_back(Subpath{{corner(0, 0), corner(10, 0)}, false});
  Path quarter = path;
  ASSERT_EQ(add_anchor(path, {0, 0}, 0.5).value(), (KnotRef{0, 1}));
  EXPECT_EQ(path.subpaths[0].knots[1], corner(5, 0));
  // At the fraction 3t^2 - 2t^3 of the chord.
  ASSERT_TRUE(add_anchor(quarter, {0, 0}, 0.25));
  EXPECT_EQ(quarter.subpaths[0].knots[1], corner(1.5625, 0));
  EXPECT_EQ(quarter.subpaths[0].knots[2], corner(10, 0));
}

TEST(AddAnchor, CurvedSegmentSplitKeepsTheShape) {
  Path path = sample_path();
  const Segment before = path.subpaths[0].segments()[1];
  ASSERT_EQ(add_anchor(path, {0, 1}, 0.25).value(), (KnotRef{0, 2}));
  const auto& knots = path.subpaths[0].knots;
  ASSERT_EQ(knots.size(), 4u);
  EXPECT_TRUE(knots[2].smooth);
  expect_near(knots[2].anchor, eval(before, 0.25), 1e-12);
  const auto halves = path.subpaths[0].segments();
  for (double t : {0.0, 0.3, 0.7, 1.0}) {
    expect_near(eval(halves[1], t), eval(before, 0.25 * t));
    expect_near(eval(halves[2], t), eval(before, 0.25 + 0.75 * t));
  }
}

TEST(AddAnchor, ClosingSegmentAppends) {
  Path path;
  path.subpaths.push_back(Subpath{{corner(0, 0), corner(10, 0), corner(10, 10)}, true});
  ASSERT_EQ(add_anchor(path, {0, 2}, 0.5).value(), (KnotRef{0, 3}));
  EXPECT_EQ(path.subpaths[0].knots[3], corner(5, 5));
}

TEST(AddAnchor, RefusalsLeaveThePathUnchanged) {
  struct Case {
    KnotRef at;
    double t;
    std::string message;
  };
  Path path = sample_path();
  path.subpaths.push_back(Subpath{{corner(0, 0)}, true});
  for (const Case& c : {
           Case{{0, 0}, 0, "`t` must be strictly between 0 and 1"},
           Case{{0, 0}, 1, "`t` must be strictly between 0 and 1"},
           Case{{0, 0}, -0.5, "`t` must be strictly between 0 and 1"},
           Case{{0, 0}, NaN, "`t` must be strictly between 0 and 1"},
           Case{{0, 0}, INF, "`t` must be strictly between 0 and 1"},
           Case{{7, 0}, NaN, "`t` must be strictly between 0 and 1"},  // t is checked first
           Case{{7, 0}, 0.5, "no subpath 7"},
           Case{{0, 2}, 0.5, "no segment leaves knot 2 of subpath 0"},  // open subpath's last knot
           Case{{0, 3}, 0.5, "no segment leaves knot 3 of subpath 0"},
           Case{{1, 0}, 0.5, "no segment leaves knot 0 of subpath 1"},  // a single knot
       }) {
    Path edited = path;
    EXPECT_EQ(error_of(add_anchor(edited, c.at, c.t)), c.message);
    EXPECT_EQ(edited, path);
  }
}

TEST(Selection, AnchorsInABoxAndOfASubpath) {
  Path path = sample_path();
  path.subpaths.push_back(Subpath{{corner(5, 5), corner(30, 30)}, false});
  // Corners in either order, edges included, path order.
  EXPECT_EQ(anchors_in(path, {20, 10}, {5, -1}),
            (std::vector<KnotRef>{{0, 1}, {0, 2}, {1, 0}}));
  EXPECT_EQ(subpath_anchors(path, 1), (std::vector<KnotRef>{{1, 0}, {1, 1}}));
  EXPECT_TRUE(subpath_anchors(path, 2).empty());
}

TEST(MoveHandle, SmoothKnotsKeepTheOtherHandleCollinear) {
  Path path;
  path.subpaths.push_back(Subpath{{{{0, 0}, {-2, 0}, {3, 0}, true}}, false});
  ASSERT_TRUE(move_handle(path, {0, 0}, HandleSide::Out, false, {0, 5}));
  EXPECT_EQ(path.subpaths[0].knots[0].out_ctrl, (Point{0, 5}));
  expect_near(path.subpaths[0].knots[0].in_ctrl, {0, -2}, 1e-15);
  EXPECT_TRUE(path.subpaths[0].knots[0].smooth);
  // Independent: the knot becomes a corner, the other handle stays.
  ASSERT_TRUE(move_handle(path, {0, 0}, HandleSide::In, true, {1, 1}));
  EXPECT_EQ(path.subpaths[0].knots[0], (Knot{{0, 0}, {1, 1}, {0, 5}, false}));
  // A retracted opposite handle is left alone.
  Path retracted;
  retracted.subpaths.push_back(Subpath{{{{0, 0}, {0, 0}, {3, 0}, true}}, false});
  ASSERT_TRUE(move_handle(retracted, {0, 0}, HandleSide::Out, false, {0, 5}));
  EXPECT_EQ(retracted.subpaths[0].knots[0].in_ctrl, (Point{0, 0}));
  EXPECT_EQ(error_of(move_handle(path, {0, 1}, HandleSide::In, false, {})),
            "no knot 1 in subpath 0");
  EXPECT_EQ(error_of(move_handle(path, {4, 0}, HandleSide::In, false, {})),
            "no knot 0 in subpath 4");
}

TEST(BendSegment, ThePointAtTMovesByTheOffset) {
  for (double t : {0.1, 0.5, 0.9}) {
    Path path = sample_path();
    const Point before = eval(path.subpaths[0].segments()[1], t);
    ASSERT_TRUE(bend_segment(path, {0, 1}, {3, -2}, t));
    expect_near(eval(path.subpaths[0].segments()[1], t), {before.x + 3, before.y - 2});
  }
  // t = 0 bends as 0.05 does, NaN as 0.5.
  const auto bent = [](double t) {
    Path path = sample_path();
    EXPECT_TRUE(bend_segment(path, {0, 1}, {3, -2}, t));
    return path;
  };
  EXPECT_EQ(bent(0), bent(0.05));
  EXPECT_EQ(bent(NaN), bent(0.5));
  EXPECT_EQ(bent(INF), bent(0.5));
}

TEST(BendSegment, StraightSegmentsMoveWholeAndSmoothKnotsTurn) {
  Path path = sample_path();
  ASSERT_TRUE(bend_segment(path, {0, 0}, {0, 2}, 0.5));
  EXPECT_EQ(path.subpaths[0].knots[0], corner(0, 2));
  EXPECT_EQ(path.subpaths[0].knots[1], (Knot{{10, 2}, {10, 2}, {14, 2}, false}));
  // A smooth start knot turns its in-handle against the moved out-handle.
  Path smooth = sample_path();
  smooth.subpaths[0].knots[1] = {{10, 0}, {6, 0}, {14, 0}, true};
  ASSERT_TRUE(bend_segment(smooth, {0, 1}, {0, 3}, 0.5));
  const Knot& k = smooth.subpaths[0].knots[1];
  const Point out{k.out_ctrl.x - 10, k.out_ctrl.y};
  const Point in{k.in_ctrl.x - 10, k.in_ctrl.y};
  EXPECT_NEAR(std::hypot(in.x, in.y), 4, 1e-12);
  EXPECT_NEAR(out.x * in.y - out.y * in.x, 0, 1e-12);
  EXPECT_LT(out.x * in.x + out.y * in.y, 0);
  Path same = sample_path();
  EXPECT_EQ(error_of(bend_segment(same, {0, 2}, {1, 1}, 0.5)),
            "no segment leaves knot 2 of subpath 0");
  EXPECT_EQ(error_of(bend_segment(same, {3, 0}, {1, 1}, 0.5)), "no subpath 3");
}

TEST(MoveAnchors, EachKnotOnceAndAllOrNothing) {
  Path path = sample_path();
  const KnotRef twice[] = {{0, 1}, {0, 0}, {0, 1}};
  ASSERT_TRUE(move_anchors(path, twice, {1, 2}));
  EXPECT_EQ(path.subpaths[0].knots[0], corner(1, 2));
  EXPECT_EQ(path.subpaths[0].knots[1], (Knot{{11, 2}, {11, 2}, {15, 2}, false}));
  const Path before = path;
  const KnotRef bad[] = {{0, 0}, {2, 0}, {0, 9}};
  EXPECT_EQ(error_of(move_anchors(path, bad, {1, 1})), "no knot 9 in subpath 0");
  EXPECT_EQ(path, before);
  EXPECT_TRUE(move_anchors(path, {}, {1, 1}));
  EXPECT_EQ(path, before);
}

TEST(ConvertPoint, MirroredSmoothOrBareCorner) {
  Path path = sample_path();
  ASSERT_TRUE(convert_point(path, {0, 1}, Point{12, 3}));
  EXPECT_EQ(path.subpaths[0].knots[1], (Knot{{10, 0}, {8, -3}, {12, 3}, true}));
  ASSERT_TRUE(convert_point(path, {0, 1}, std::nullopt));
  EXPECT_EQ(path.subpaths[0].knots[1], corner(10, 0));
  EXPECT_EQ(error_of(convert_point(path, {0, 3}, std::nullopt)), "no knot 3 in subpath 0");
}

TEST(DeleteAnchor, KnotsSubpathsAndTheLastAnchor) {
  Path path = sample_path();
  path.subpaths.push_back(Subpath{{corner(50, 50)}, false});
  EXPECT_EQ(delete_anchor(path, {0, 1}).value(), false);
  EXPECT_EQ(path.subpaths[0].knots.size(), 2u);
  // The neighbours keep their handles.
  EXPECT_EQ(path.subpaths[0].knots[1], (Knot{{20, 10}, {20, 6}, {20, 10}, false}));
  EXPECT_EQ(delete_anchor(path, {1, 0}).value(), true);
  EXPECT_EQ(path.subpaths.size(), 1u);
  EXPECT_EQ(error_of(delete_anchor(path, {1, 0})), "no knot 0 in subpath 1");
  ASSERT_TRUE(delete_anchor(path, {0, 0}));
  const Path last = path;
  EXPECT_EQ(error_of(delete_anchor(path, {0, 0})),
            "can't delete the path's only anchor point; delete the path instead");
  EXPECT_EQ(path, last);
}

TEST(CurvatureKnots, HandlesAlongTheNeighbours) {
  const Point points[] = {{0, 0}, {10, 0}, {10, 10}};
  const bool no_corners[] = {false, false, false};
  const auto open = curvature_knots(points, no_corners, false);
  ASSERT_EQ(open.size(), 3u);
  // The middle point: tangent along (10,10) - (0,0), thirds of each distance.
  const double d = 10.0 / 3.0 * std::sqrt(0.5);
  expect_near(open[1].in_ctrl, {10 - d, -d});
  expect_near(open[1].out_ctrl, {10 + d, d});
  // The open ends aim at their neighbour's handle.
  const Point to_in{10 - d, -d};
  const double l = std::hypot(to_in.x, to_in.y);
  expect_near(open[0].out_ctrl, {to_in.x / l * 10 / 3, to_in.y / l * 10 / 3});
  EXPECT_EQ(open[0].in_ctrl, (Point{0, 0}));
  EXPECT_EQ(open[2].out_ctrl, (Point{10, 10}));
  // Missing flags count as smooth; corners keep their controls on the point.
  const bool middle_corner[] = {false, true};
  const auto mixed = curvature_knots(points, middle_corner, true);
  EXPECT_EQ(mixed[1], (CurvatureKnot{{10, 0}, {10, 0}, {10, 0}}));
  EXPECT_NE(mixed[2].in_ctrl, (Point{10, 10}));
  const auto two = curvature_knots(std::span<const Point>(points, 2), {}, false);
  EXPECT_EQ(two[1], (CurvatureKnot{{10, 0}, {10, 0}, {10, 0}}));
}

TEST(Curvature, ToggleAndMoveRecomputeSmoothKnots) {
  Path path;
  path.subpaths.push_back(Subpath{{corner(0, 0), corner(10, 0), corner(10, 10)}, false});
  ASSERT_TRUE(toggle_curvature_point(path, {0, 1}));
  const Point points[] = {{0, 0}, {10, 0}, {10, 10}};
  const bool flags[] = {true, false, true};
  const auto expected = curvature_knots(points, flags, false);
  const Knot& k = path.subpaths[0].knots[1];
  EXPECT_TRUE(k.smooth);
  EXPECT_EQ(k.in_ctrl, expected[1].in_ctrl);
  EXPECT_EQ(k.out_ctrl, expected[1].out_ctrl);
  EXPECT_EQ(path.subpaths[0].knots[0], corner(0, 0));
  const KnotRef first[] = {{0, 0}};
  ASSERT_TRUE(move_anchors_curvature(path, first, {-10, 0}));
  const Point moved[] = {{-10, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(path.subpaths[0].knots[1].in_ctrl, curvature_knots(moved, flags, false)[1].in_ctrl);
  ASSERT_TRUE(toggle_curvature_point(path, {0, 1}));
  EXPECT_EQ(path.subpaths[0].knots[1], corner(10, 0));
  EXPECT_EQ(error_of(toggle_curvature_point(path, {0, 5})), "no knot 5 in subpath 0");
}

TEST(Hit, HandlesThenAnchorsThenSegments) {
  Path path = sample_path();
  const HandleRef shown[] = {{{9, 9}, HandleSide::In}, {{0, 1}, HandleSide::Out}};
  // The handle (14, 0) is farther than the anchor (10, 0) but wins.
  EXPECT_EQ(hit(path, shown, {12.5, 0}, 3), (PathHit{HandleHit{{0, 1}, HandleSide::Out, 1.5}}));
  EXPECT_EQ(hit(path, {}, {12.5, 0}, 3), (PathHit{AnchorHit{{0, 1}, 2.5}}));
  // The straight segment passes closer than the anchor, the anchor wins.
  EXPECT_EQ(hit(path, {}, {8, 0.5}, 3), (PathHit{AnchorHit{{0, 1}, std::hypot(2, 0.5)}}));
  const PathHit on_segment = hit(path, {}, {5, 0.5}, 1);
  ASSERT_TRUE(std::holds_alternative<SegmentHit>(on_segment));
  const SegmentHit s = std::get<SegmentHit>(on_segment);
  EXPECT_EQ(s.subpath, 0u);
  EXPECT_EQ(s.knot, 0u);
  EXPECT_NEAR(s.distance, 0.5, 1e-3);
  expect_near(eval(path.subpaths[0].segments()[0], s.t), {5, 0}, 0.05);
  EXPECT_EQ(hit(path, shown, {5, 5}, 1), PathHit{NoHit{}});
  EXPECT_EQ(hit(path, shown, {5, 0}, NaN), PathHit{NoHit{}});
}

}  // namespace
}  // namespace marblewick_vector::edit
