#include "libs/text/render/sinks.hpp"

#include "libs/doc/text/shape.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace marblewick_text::render {
namespace {

using marblewick_doc::text::PathText;
using marblewick_doc::text::TextWarp;
using marblewick_doc::vector::Knot;

struct Recorder {
  std::vector<std::array<double, 4>> segments;
  void line(double x0, double y0, double x1, double y1) { segments.push_back({x0, y0, x1, y1}); }
};

Knot knot(double x, double y) { return Knot{{x, y}, {x, y}, {x, y}, false}; }

warp::Warp straight_path(float start, bool reversed = false) {
  PathText p;
  p.path.knots = reversed ? std::vector<Knot>{knot(100, 0), knot(0, 0)}
                          : std::vector<Knot>{knot(0, 0), knot(100, 0)};
  p.start = start;
  return *warp::Warp::on_path(p);
}

TEST(WarpSink, PathPiecesAreTwoPixelsLong) {
  const auto w = straight_path(0);
  struct Case {
    double length;
    std::size_t pieces;
  };
  for (const Case& c : {Case{10, 5}, Case{0, 1}, Case{600, 256}, Case{3, 2}}) {
    Recorder r;
    WarpSink sink(r, w, raster::Xform::identity());
    sink.line(1, 2, 1 + c.length, 2);
    EXPECT_EQ(r.segments.size(), c.pieces) << c.length;
  }
}

TEST(WarpSink, StyleStepFollowsTheBox) {
  TextWarp settings{"warpArc", 50, 0, 0, true};
  EXPECT_EQ(warp_step(*warp::Warp::new_(settings, 0, 0, 320, 640)), 10.0);
  EXPECT_EQ(warp_step(*warp::Warp::new_(settings, 0, 0, 8, 8)), 0.5);
  EXPECT_EQ(warp_pieces(std::numeric_limits<double>::quiet_NaN(), 2.0), 1u);
}

TEST(WarpSink, PathCarriesYAlongTheNormal) {
  const auto w = straight_path(0);
  Recorder r;
  WarpSink sink(r, w, raster::Xform::identity());
  sink.line(5, 3, 5, -3);
  ASSERT_EQ(r.segments.size(), 3u);
  EXPECT_NEAR(r.segments.front()[0], 5.0, 1e-9);
  EXPECT_NEAR(r.segments.front()[1], 3.0, 1e-9);
  EXPECT_NEAR(r.segments.back()[3], -3.0, 1e-9);

  const auto offset = straight_path(10);
  EXPECT_NEAR(offset.apply(5, 3).x, 15.0, 1e-9);
  EXPECT_NEAR(offset.apply(5, 3).y, 3.0, 1e-9);
  const auto reversed = straight_path(10, true);
  EXPECT_NEAR(reversed.apply(5, 3).x, 85.0, 1e-9);
  EXPECT_NEAR(reversed.apply(5, 3).y, -3.0, 1e-9);
  // Beyond the end the last segment continues.
  EXPECT_NEAR(offset.apply(150, 0).x, 160.0, 1e-9);

  Recorder moved;
  WarpSink shifted(moved, w, raster::Xform::translate(100, 50));
  shifted.line(0, 0, 1, 0);
  EXPECT_NEAR(moved.segments[0][0], 100.0, 1e-9);
  EXPECT_NEAR(moved.segments[0][1], 50.0, 1e-9);
}

TEST(Warp, OnlyExactPresetKeysThatDeform) {
  EXPECT_TRUE(warp::Warp::new_({"warpArc", 50, 0, 0, true}, 0, 0, 100, 20));
  EXPECT_FALSE(warp::Warp::new_({"warparc", 50, 0, 0, true}, 0, 0, 100, 20));
  EXPECT_FALSE(warp::Warp::new_({"arc", 50, 0, 0, true}, 0, 0, 100, 20));
  EXPECT_FALSE(warp::Warp::new_({"warpNone", 50, 0, 0, true}, 0, 0, 100, 20));
  EXPECT_FALSE(warp::Warp::new_({"warpFlag", 0, 0, 0, true}, 0, 0, 100, 20));
  EXPECT_FALSE(warp::Warp::new_({"warpArc", 50, 0, 0, true}, 5, 0, 5, 20));
  PathText degenerate;
  degenerate.path.knots = {knot(3, 3)};
  EXPECT_FALSE(warp::Warp::on_path(degenerate));
}

TEST(ZvTextCoverage, BandCellsOnly) {
  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  std::vector<float> cells(8, 0.0f);
  ZvTextCoverage down(cells, never, 8, 4, 0);
  down.line(2.5, 0, 2.5, 1);
  EXPECT_EQ(cells[2], 0.5f);
  EXPECT_EQ(cells[3], 0.5f);
  std::vector<float> up_cells(8, 0.0f);
  ZvTextCoverage up(up_cells, never, 8, 4, 0);
  up.line(2.5, 1, 2.5, 0);
  EXPECT_EQ(up_cells[2], -0.5f);
  // Left of the surface: the signed height lands in column 0 of each row.
  std::vector<float> rows(16, 0.0f);
  ZvTextCoverage left(rows, never, 4, 4, 0);
  left.line(-3, 0, -1, 4);
  EXPECT_EQ(rows, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(ZvTextCoverage, WindowsAndStops) {
  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  // Band of row 2 of a 4-wide surface: a segment in rows 0 and 1 writes nothing.
  std::vector<float> band(4, 0.0f);
  ZvTextCoverage sink(band, never, 4, 8, 8);
  sink.line(1.5, 0, 1.5, 2);
  EXPECT_EQ(band, (std::vector<float>(4, 0.0f)));
  sink.line(1.5, 0, 1.5, 3);
  EXPECT_EQ(band, (std::vector<float>{0, 0.5f, 0.5f, 0}));
  sink.line(0, 1, 1, 1);
  EXPECT_FALSE(sink.stopped());
  sink.line(std::nan(""), 0, 1, 3);
  EXPECT_TRUE(sink.stopped());
  sink.line(1.5, 0, 1.5, 3);
  EXPECT_EQ(band, (std::vector<float>{0, 0.5f, 0.5f, 0}));

  std::vector<float> far(2, 0.0f);
  ZvTextCoverage deep(far, never, 1, std::uint64_t{1} << 25, (std::uint64_t{1} << 24) - 1);
  deep.line(0.5, 16777200.0, 0.5, 16777230.0);
  EXPECT_TRUE(deep.stopped());
}

}  // namespace
}  // namespace marblewick_text::render
