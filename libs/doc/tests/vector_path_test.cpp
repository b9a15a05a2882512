// Path geometry: control bounds, affine transforms, cubic segments and
// field-by-field equality.

#include "libs/doc/tests/vector_samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace marblewick_doc::vector::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Path path_of(std::vector<Subpath> subpaths) { return {std::move(subpaths), FillRule::NonZero, false}; }

TEST(VectorControlBounds, NoneWithoutAnyKnot) {
  EXPECT_EQ(Path{}.control_bounds(), std::nullopt);
  EXPECT_EQ(path_of({Subpath{}, Subpath{{}, true, PathOp::Join}}).control_bounds(), std::nullopt);
}

TEST(VectorControlBounds, Cases) {
  struct Case {
    const char* name;
    Path path;
    ControlBounds expected;
  };
  const Case cases[] = {
      {"one knot: the box of its three points",
       path_of({Subpath{{knot({5, 5}, {2, 9}, {7, 1})}, false, PathOp::Combine}}),
       {2, 1, 7, 9}},
      {"one corner knot: a point box", path_of({Subpath{{corner(-3, 4)}, true, PathOp::Combine}}),
       {-3, 4, -3, 4}},
      {"handles far outside the curve widen the box",
       path_of({Subpath{{knot({0, 0}, {0, 0}, {500, -300}), knot({10, 10}, {-200, 900}, {10, 10})},
                        false, PathOp::Combine}}),
       {-200, -300, 500, 900}},
      {"empty subpaths before and between are passed over",
       path_of({Subpath{}, Subpath{{corner(1, 2)}, false, PathOp::Combine}, Subpath{},
                Subpath{{corner(-1, 8)}, false, PathOp::Exclude}}),
       {-1, 2, 1, 8}},
      {"a NaN x is skipped when another knot has a number there",
       path_of({Subpath{{knot({kNaN, 3}, {kNaN, 3}, {kNaN, 3}), corner(4, 1), corner(6, 2)}, false,
                        PathOp::Combine}}),
       {4, 1, 6, 3}},
      {"a NaN anchor of the first knot is skipped against its own handles",
       path_of({Subpath{{knot({kNaN, kNaN}, {2, 3}, {8, -1})}, false, PathOp::Combine}}),
       {2, -1, 8, 3}},
      {"the sample path", sample_path(), {0, 0, 100, 80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path.control_bounds(), std::optional(c.expected)) << c.name;
  }
}

TEST(VectorControlBounds, AnAxisWithoutNumbersStaysNaN) {
  const Path path = path_of({Subpath{{corner(kNaN, 1), corner(kNaN, 5)}, false, PathOp::Combine}});
  const auto box = path.control_bounds();
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(std::isnan((*box)[0]));
  EXPECT_TRUE(std::isnan((*box)[2]));
  EXPECT_EQ((*box)[1], 1.0);
  EXPECT_EQ((*box)[3], 5.0);
}

TEST(VectorTransform, IdentityGivesAnEqualPath) {
  EXPECT_EQ(sample_path().transform(Affine{{1, 0, 0, 1, 0, 0}}), sample_path());
}

TEST(VectorTransform, TranslationMovesEveryPointAndKeepsTheFlags) {
  const Path moved = sample_path().transform(Affine{{1, 0, 0, 1, 10, 5}});
  Path expected = sample_path();
  for (Subpath& subpath : expected.subpaths) {
    for (Knot& k : subpath.knots) {
      for (Point* p : {&k.anchor, &k.in_ctrl, &k.out_ctrl}) {
        p->x += 10;
        p->y += 5;
      }
    }
  }
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(moved.fill_rule, FillRule::EvenOdd);
  EXPECT_TRUE(moved.inverted);
  EXPECT_TRUE(moved.subpaths[0].closed);
  EXPECT_EQ(moved.subpaths[1].op, PathOp::Subtract);
  EXPECT_TRUE(moved.subpaths[1].knots[0].smooth);
}

TEST(VectorTransform, MapsAnchorAndBothHandlesThroughTheColumns) {
  // (x, y) -> (2x - y + 10, x + 3y + 5)
  const Affine affine{{2, 1, -1, 3, 10, 5}};
  const Path path = path_of({Subpath{{knot({1, 2}, {0, 0}, {-4, 0.5}, true)}, true, PathOp::Join}});
  const Knot mapped = path.transform(affine).subpaths[0].knots[0];
  EXPECT_EQ(mapped, knot({10, 12}, {10, 5}, {1.5, 2.5}, true));
}

TEST(VectorTransform, NonFiniteResultsAreKept) {
  const Path path =
      path_of({Subpath{{knot({1e300, 2}, {1, 2}, {kNaN, 3})}, false, PathOp::Combine}});
  const Knot mapped = path.transform(Affine{{1e10, 0, 0, 1, 0, 0}}).subpaths[0].knots[0];
  EXPECT_EQ(mapped.anchor, (Point{std::numeric_limits<double>::infinity(), 2}));
  EXPECT_EQ(mapped.in_ctrl, (Point{1e10, 2}));
  EXPECT_TRUE(std::isnan(mapped.out_ctrl.x));
}

TEST(VectorSegments, CountsForOpenAndClosedSubpaths) {
  struct Case {
    std::size_t knots;
    bool closed;
    std::size_t segments;
  };
  const Case cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 0}, {1, true, 0},
                        {2, false, 1}, {2, true, 2}, {3, false, 2}, {3, true, 3}};
  for (const Case& c : cases) {
    Subpath subpath{{}, c.closed, PathOp::Combine};
    for (std::size_t i = 0; i < c.knots; ++i) subpath.knots.push_back(corner(double(i), 0));
    const auto segments = subpath.segments();
    EXPECT_EQ(segments.size(), c.segments) << c.knots << (c.closed ? " closed" : " open");
    EXPECT_EQ(segments.capacity(), segments.size()) << "one allocation of the exact size";
  }
}

TEST(VectorSegments, PointsRunFromAnchorThroughOutAndInHandles) {
  const Knot a = knot({0, 0}, {-1, -1}, {1, 0});
  const Knot b = knot({10, 0}, {9, 1}, {11, 1});
  const Knot c = knot({10, 10}, {10, 9}, {9, 10});
  const Subpath open{{a, b, c}, false, PathOp::Combine};
  const std::vector<Segment> expected_open{
      {Point{0, 0}, Point{1, 0}, Point{9, 1}, Point{10, 0}},
      {Point{10, 0}, Point{11, 1}, Point{10, 9}, Point{10, 10}},
  };
  EXPECT_EQ(open.segments(), expected_open);

  const Subpath closed_pair{{a, b}, true, PathOp::Combine};
  const std::vector<Segment> expected_closed{
      {Point{0, 0}, Point{1, 0}, Point{9, 1}, Point{10, 0}},
      {Point{10, 0}, Point{11, 1}, Point{-1, -1}, Point{0, 0}},  // back to knot 0
  };
  EXPECT_EQ(closed_pair.segments(), expected_closed);
}

TEST(VectorPathEquality, EveryFieldCountsAndNaNIsNeverEqual) {
  const Path base = sample_path();
  EXPECT_EQ(Path(base), base);

  Path changed = base;
  changed.subpaths[1].op = PathOp::Join;
  EXPECT_NE(changed, base);
  changed = base;
  changed.subpaths[0].knots[2].smooth = true;
  EXPECT_NE(changed, base);
  changed = base;
  changed.inverted = false;
  EXPECT_NE(changed, base);
  changed = base;
  changed.subpaths[0].knots[1].in_ctrl.y = 1e-300;
  EXPECT_NE(changed, base);

  Path with_nan = base;
  with_nan.subpaths[0].knots[0].out_ctrl.x = kNaN;
  EXPECT_NE(with_nan, with_nan);
}

TEST(VectorPathRecords, StoredInOneByteWithTheirIndices) {
  static_assert(sizeof(PathOp) == 1 && sizeof(FillRule) == 1);
  EXPECT_EQ(static_cast<int>(PathOp::Combine), 0);
  EXPECT_EQ(static_cast<int>(PathOp::Join), 4);
  EXPECT_EQ(static_cast<int>(FillRule::EvenOdd), 1);
}

}  // namespace
}  // namespace marblewick_doc::vector::testing
