#include "libs/text/raster/pen.hpp"

#include "libs/text/raster/bounds.hpp"
#include "libs/text/render/sinks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace marblewick_text::raster {
namespace {

struct Recorder {
  std::vector<std::array<double, 4>> segments;
  void line(double x0, double y0, double x1, double y1) { segments.push_back({x0, y0, x1, y1}); }
};

TEST(Pen, MoveClosesOnlyAnOpenContour) {
  Recorder r;
  Pen pen(r, Xform::identity(), kPenTolerance);
  pen.move_to(1, 1);
  EXPECT_TRUE(r.segments.empty());
  pen.line_to(4, 1);
  pen.move_to(9, 9);
  ASSERT_EQ(r.segments.size(), 2u);
  EXPECT_EQ(r.segments[1], (std::array<double, 4>{4, 1, 1, 1}));
  pen.close();
  EXPECT_EQ(r.segments.size(), 2u);
  pen.line_to(10, 9);
  pen.close();
  EXPECT_EQ(r.segments.back(), (std::array<double, 4>{10, 9, 9, 9}));
  EXPECT_EQ(pen.current().x, 9.0);
}

TEST(Pen, TransformsEveryPoint) {
  Recorder r;
  Pen pen(r, Xform{2, 0, 0, -1, 10, 20}, kPenTolerance);
  pen.move_to(1, 1);
  pen.line_to(2, 3);
  EXPECT_EQ(r.segments[0], (std::array<double, 4>{12, 19, 14, 17}));
}

TEST(Pen, CurvePieceCounts) {
  struct Case {
    double second_difference;
    std::size_t pieces;
  };
  // ceil(sqrt(0.75·len / 0.03)): 1 → 5, 4 → 10, 100 → 50, 400 → 100 (the cap).
  for (const Case& c : {Case{0, 1}, Case{1, 5}, Case{4, 10}, Case{100, 50}, Case{400, 100},
                        Case{1e9, 100}}) {
    Recorder r;
    Pen pen(r, Xform::identity(), kPenTolerance);
    pen.move_to(0, 0);
    // P0 − 2·P1 + P2 = (0, −len) with P1 = (1, len/2), P2 = (2, 0).
    pen.quad_to(1, static_cast<float>(c.second_difference / 2), 2, 0);
    EXPECT_EQ(r.segments.size(), c.pieces) << c.second_difference;
    EXPECT_EQ(r.segments.back()[2], 2.0);
    EXPECT_EQ(r.segments.back()[3], 0.0);
  }
  // A cubic takes the larger count: d1 of length 0, d2 of length 4.
  Recorder r;
  Pen pen(r, Xform::identity(), kPenTolerance);
  pen.move_to(0, 0);
  pen.curve_to(1, 0, 2, 0, 3, 4);
  EXPECT_EQ(r.segments.size(), 10u);
  EXPECT_EQ(curve_pieces(std::nan(""), kPenTolerance), 1u);
}

TEST(Pen, NonFinitePointsReachTheSink) {
  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  render::ZvTextBounds bounds(never);
  Pen pen(bounds, Xform::identity(), kPenTolerance);
  pen.move_to(0, 0);
  pen.line_to(1, 1);
  pen.line_to(std::nanf(""), 2);
  EXPECT_TRUE(bounds.non_finite());
  EXPECT_EQ(bounds.box(), (Box{0, 0, 1, 1}));

  const marblewick_raster::interrupt::CancelCheck always = [] { return true; };
  render::ZvTextBounds cancelled(always);
  Pen pen2(cancelled, Xform::identity(), kPenTolerance);
  pen2.move_to(0, 0);
  pen2.line_to(5, 5);
  EXPECT_FALSE(cancelled.box());
}

}  // namespace
}  // namespace marblewick_text::raster
