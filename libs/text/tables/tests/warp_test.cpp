#include "libs/text/tables/warp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marblewick_text::warp {
namespace {

using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;
using marblewick_geom::Point;

Knot knot(double x, double y) { return Knot{{x, y}, {x, y}, {x, y}, false}; }

// One straight segment with its handles on the anchors.
Subpath line(Point a, Point b) { return Subpath{{knot(a.x, a.y), knot(b.x, b.y)}, false}; }

TEST(PathFrame, StraightPathSamplesHalfItsLengthAndExtrapolates) {
  const auto frame = PathFrame::new_(line({0, 0}, {100, 0}), false, 0.0f);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->points().size(), 51u);
  EXPECT_EQ(frame->lengths().front(), 0.0);
  EXPECT_NEAR(frame->total_length(), 100.0, 1e-9);
  struct Case {
    double s, x, y;
  };
  for (const Case& c : {Case{25, 25, 0}, Case{-10, -10, 0}, Case{130, 130, 0}, Case{0, 0, 0}}) {
    const auto at = frame->at(c.s);
    EXPECT_NEAR(at.position.x, c.x, 1e-9) << c.s;
    EXPECT_NEAR(at.position.y, c.y, 1e-9) << c.s;
    EXPECT_EQ(at.direction, (Point{1, 0})) << c.s;
  }
}

TEST(PathFrame, FlipRunsTheOtherWay) {
  const auto frame = PathFrame::new_(line({0, 0}, {100, 0}), true, 0.0f);
  ASSERT_TRUE(frame);
  const auto at = frame->at(25);
  EXPECT_NEAR(at.position.x, 75.0, 1e-9);
  EXPECT_EQ(at.direction, (Point{-1, 0}));
}

TEST(PathFrame, InnerVertexTakesTheIncomingSegment) {
  // Two straight segments at a right angle: (0,0) → (10,0) → (10,10).
  const Subpath path{{knot(0, 0), knot(10, 0), knot(10, 10)}, false};
  const auto frame = PathFrame::new_(path, false, 0.0f);
  ASSERT_TRUE(frame);
  const auto at = frame->at(10.0);
  EXPECT_NEAR(at.position.x, 10.0, 1e-9);
  EXPECT_NEAR(at.direction.x, 1.0, 1e-12);
  EXPECT_NEAR(frame->at(15.0).position.y, 5.0, 1e-9);
  EXPECT_EQ(frame->at(std::nan("")).direction, (Point{1, 0}));
}

TEST(PathFrame, PathsThatCannotCarryTextGiveNone) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(PathFrame::new_(Subpath{{knot(3, 3)}, false}, false, 0.0f));
  EXPECT_FALSE(PathFrame::new_(line({3, 3}, {3, 3}), false, 0.0f));
  EXPECT_FALSE(PathFrame::new_(line({0, 0}, {100, 0}), false, std::nanf("")));
  EXPECT_FALSE(PathFrame::new_(line({0, 0}, {inf, 0}), false, 0.0f));
  EXPECT_FALSE(PathFrame::new_(line({0, 0}, {1e-7, 0}), false, 0.0f));
  EXPECT_TRUE(PathFrame::new_(line({0, 0}, {1, 0}), false, 5.0f));
  EXPECT_EQ(PathFrame::new_(line({0, 0}, {1, 0}), false, 5.0f)->offset(), 5.0);
}

TEST(PathFrame, SampleCountStaysWithinItsBounds) {
  // Control polygon of 1000 units: capped at 128 samples.
  EXPECT_EQ(PathFrame::new_(line({0, 0}, {1000, 0}), false, 0.0f)->points().size(), 129u);
  // 8 units: 4 samples, the least.
  EXPECT_EQ(PathFrame::new_(line({0, 0}, {8, 0}), false, 0.0f)->points().size(), 5u);
}

TEST(ArcLengthAt, NearestPointOnThePath) {
  const auto path = line({0, 0}, {100, 0});
  EXPECT_NEAR(*arc_length_at(path, false, 40, 7), 40.0, 1e-9);
  EXPECT_EQ(*arc_length_at(path, false, -5, 0), 0.0);
  EXPECT_NEAR(*arc_length_at(path, true, 40, 7), 60.0, 1e-9);
  // A U shape: (0,0) → (0,10) → (10,10) → (10,0); the point (5, 0) is 5
  // from both legs and the earlier one wins.
  const Subpath u{{knot(0, 0), knot(0, 10), knot(10, 10), knot(10, 0)}, false};
  EXPECT_NEAR(*arc_length_at(u, false, 5, 0), 0.0, 1e-9);
  EXPECT_FALSE(arc_length_at(Subpath{}, false, 0, 0));
}

TEST(WarpStyleNames, KeysAndShortNames) {
  EXPECT_EQ(short_style("warpArc"), "arc");
  EXPECT_EQ(short_style("warpTwist"), "twist");
  EXPECT_EQ(short_style("warpNone"), "none");
  EXPECT_EQ(short_style("warparc"), std::nullopt);
  EXPECT_EQ(short_style("arc"), std::nullopt);

  EXPECT_EQ(psd_style("ARCLOWER"), "warpArcLower");
  EXPECT_EQ(psd_style("warpfish"), "warpFish");
  EXPECT_EQ(psd_style("Fisheye"), "warpFisheye");
  EXPECT_EQ(psd_style("NoNe"), "warpNone");
  EXPECT_EQ(psd_style("WARPNONE"), "warpNone");
  EXPECT_EQ(psd_style(""), std::nullopt);
  EXPECT_EQ(psd_style("custom"), std::nullopt);
  // "warpArc" is searched before "warpArch".
  EXPECT_EQ(psd_style("arch"), "warpArch");
}

}  // namespace
}  // namespace marblewick_text::warp
