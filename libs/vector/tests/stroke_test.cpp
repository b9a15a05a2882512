#include "libs/vector/stroke.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace marblewick_vector::stroke {
namespace {

using flatten::Polyline;

Polyline line_of(std::vector<Point> points, bool closed = false) {
  Polyline p;
  p.anchor_flags.assign(points.size(), true);
  p.points = std::move(points);
  p.closed = closed;
  return p;
}

StrokeGeometry geometry(double width, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter,
                        double miter_limit = 4.0) {
  StrokeGeometry g;
  g.width = width;
  g.cap = cap;
  g.join = join;
  g.miter_limit = miter_limit;
  return g;
}

void expect_near(const Polygon& got, const Polygon& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
  }
}

// The x range a polygon spans.
std::pair<double, double> x_span(const Polygon& p) {
  double lo = p[0].x, hi = p[0].x;
  for (Point q : p) lo = std::min(lo, q.x), hi = std::max(hi, q.x);
  return {lo, hi};
}

double signed_area(const Polygon& p) {
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i];
    const Point b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2.0;
}

std::vector<Polygon> outline(const std::vector<Polyline>& lines, const StrokeGeometry& g,
                             double tolerance = 0.01) {
  return stroke_polygons(lines, g, tolerance);
}

// ---- Reference: cairo strokes the same polyline; both outlines are filled by
// cairo (non-zero) into A8 surfaces, so only the geometry differs.

struct Canvas {
  int width;
  int height;
};

std::vector<float> a8_values(cairo_surface_t* surface, const Canvas& c) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<float> out;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) out.push_back(data[y * stride + x] / 255.0f);
  }
  return out;
}

template <class Draw>
std::vector<float> cairo_render(const Canvas& c, Draw draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, c.width, c.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_tolerance(cr, 0.01);
  draw(cr);
  std::vector<float> out = a8_values(surface, c);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

std::vector<float> cairo_fill(const std::vector<Polygon>& polygons, const Canvas& c) {
  return cairo_render(c, [&](cairo_t* cr) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (const Polygon& p : polygons) {
      cairo_move_to(cr, p[0].x, p[0].y);
      for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
  });
}

std::vector<float> cairo_stroke(const Polyline& line, const StrokeGeometry& g, const Canvas& c) {
  return cairo_render(c, [&](cairo_t* cr) {
    cairo_set_line_width(cr, g.width);
    cairo_set_miter_limit(cr, g.miter_limit);
    cairo_set_line_cap(cr, g.cap == LineCap::Butt    ? CAIRO_LINE_CAP_BUTT
                           : g.cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND
                                                     : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, g.join == LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                            : g.join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                        : CAIRO_LINE_JOIN_BEVEL);
    if (!g.dashes.empty()) {
      cairo_set_dash(cr, g.dashes.data(), static_cast<int>(g.dashes.size()), g.dash_offset);
    }
    cairo_move_to(cr, line.points[0].x, line.points[0].y);
    for (std::size_t i = 1; i < line.points.size(); ++i) {
      cairo_line_to(cr, line.points[i].x, line.points[i].y);
    }
    if (line.closed) cairo_close_path(cr);
    cairo_stroke(cr);
  });
}

struct Difference {
  double max = 0.0;
  double mean = 0.0;
};

Difference compare(const std::vector<float>& a, const std::vector<float>& b) {
  Difference d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double e = std::abs(double{a[i]} - double{b[i]});
    d.max = std::max(d.max, e);
    d.mean += e;
  }
  d.mean /= static_cast<double>(a.size());
  return d;
}

// ---- Refusals -------------------------------------------------------------

TEST(StrokePolygons, RefusesUnusableWidthsAndMiterLimits) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {10, 0}})};
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width;
    double miter_limit;
  };
  for (const Case c : {Case{0, 4}, Case{-1, 4}, Case{inf, 4}, Case{nan, 4}, Case{2, 0.99},
                       Case{2, nan}, Case{2, inf}}) {
    EXPECT_TRUE(
        outline(lines, geometry(c.width, LineCap::Round, LineJoin::Miter, c.miter_limit)).empty())
        << c.width << " " << c.miter_limit;
  }
  EXPECT_FALSE(outline(lines, geometry(2, LineCap::Butt, LineJoin::Miter, 1.0)).empty());
}

TEST(StrokePolygons, LeavesOutPolylinesWithNonFinitePoints) {
  const std::vector<Polyline> lines{
      line_of({{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {10, 0}}),
      line_of({{0, 5}, {10, 5}})};
  const auto polygons = outline(lines, geometry(2));
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_DOUBLE_EQ(polygons[0][0].y, 4.0);
}

// ---- Pieces ----------------------------------------------------------------

TEST(StrokePolygons, EveryPieceHasPositiveArea) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {10, 0}, {10, 10}, {0, 12}, {5, 3}}),
                                    line_of({{20, 20}, {30, 20}, {30, 30}}, true)};
  for (LineJoin join : {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel}) {
    for (LineCap cap : {LineCap::Butt, LineCap::Round, LineCap::Square}) {
      for (const Polygon& p : outline(lines, geometry(3, cap, join))) {
        EXPECT_GE(signed_area(p), 1e-12);
      }
    }
  }
}

TEST(StrokePolygons, DotsFollowTheCap) {
  // Points within 1e-9 of each other are one point.
  const std::vector<Polyline> lines{line_of({{5, 5}, {5 + 1e-10, 5}, {5, 5 - 1e-10}})};
  EXPECT_TRUE(outline(lines, geometry(4, LineCap::Butt)).empty());

  const auto square = outline(lines, geometry(4, LineCap::Square));
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0], (Polygon{{3, 3}, {7, 3}, {7, 7}, {3, 7}}));

  const auto round = outline(lines, geometry(4, LineCap::Round));
  ASSERT_EQ(round.size(), 1u);
  EXPECT_NEAR(signed_area(round[0]), std::numbers::pi * 4.0, 1e-9);
}

TEST(StrokePolygons, TwoPointsGiveABandAndTwoCaps) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {10, 0}})};
  const auto butt = outline(lines, geometry(2));
  ASSERT_EQ(butt.size(), 1u);
  EXPECT_DOUBLE_EQ(signed_area(butt[0]), 20.0);

  const auto square = outline(lines, geometry(2, LineCap::Square));
  ASSERT_EQ(square.size(), 3u);
  EXPECT_DOUBLE_EQ(signed_area(square[1]), 2.0);  // start cap: 1 deep, 2 wide
  EXPECT_DOUBLE_EQ(signed_area(square[2]), 2.0);
  EXPECT_DOUBLE_EQ(std::min({square[1][0].x, square[1][1].x, square[1][2].x}), -1.0);
  EXPECT_DOUBLE_EQ(std::max({square[2][0].x, square[2][1].x, square[2][2].x}), 11.0);
}

TEST(StrokePolygons, RightAngleIsMiteredAt1_5AndBevelledAt1_4) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {10, 0}, {10, 10}})};
  const auto mitred = outline(lines, geometry(2, LineCap::Butt, LineJoin::Miter, 1.5));
  ASSERT_EQ(mitred.size(), 3u);  // band, join, band
  expect_near(mitred[1], {{10, 0}, {10, -1}, {11, -1}, {11, 0}});

  const auto bevelled = outline(lines, geometry(2, LineCap::Butt, LineJoin::Miter, 1.4));
  ASSERT_EQ(bevelled.size(), 3u);
  expect_near(bevelled[1], {{10, 0}, {10, -1}, {11, 0}});

  // Limits above 500 act as 500; inside a flattened curve a miter has no limit.
  Polyline curve = line_of({{0, 0}, {10, 0}, {10.001, 10}});
  EXPECT_EQ(outline({curve}, geometry(2, LineCap::Butt, LineJoin::Miter, 1e9))[1].size(), 4u);
  curve.anchor_flags[1] = false;
  const auto sharp = outline({curve}, geometry(2, LineCap::Butt, LineJoin::Bevel, 1.0));
  ASSERT_EQ(sharp.size(), 3u);
  EXPECT_EQ(sharp[1].size(), 4u);
}

TEST(StrokePolygons, StraightRunsAndReversals) {
  // Straight on through an anchor: one band, no join.
  EXPECT_EQ(outline({line_of({{0, 0}, {5, 0}, {10, 0}})}, geometry(2)).size(), 1u);

  // Turning back: a half circle with a round join, nothing with the others.
  const std::vector<Polyline> back{line_of({{0, 0}, {10, 0}, {0, 0}})};
  EXPECT_EQ(outline(back, geometry(2, LineCap::Butt, LineJoin::Miter)).size(), 2u);
  EXPECT_EQ(outline(back, geometry(2, LineCap::Butt, LineJoin::Bevel)).size(), 2u);
  const auto round = outline(back, geometry(2, LineCap::Butt, LineJoin::Round));
  ASSERT_EQ(round.size(), 3u);
  EXPECT_NEAR(signed_area(round[1]), std::numbers::pi / 2.0, 0.01);
}

TEST(StrokePolygons, ClosedRectangleHasFourJoinsAndNoCaps) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)};
  const auto polygons = outline(lines, geometry(2, LineCap::Square, LineJoin::Miter));
  ASSERT_EQ(polygons.size(), 8u);
  int joins = 0;
  for (const Polygon& p : polygons) joins += std::abs(signed_area(p) - 1.0) < 1e-12;
  EXPECT_EQ(joins, 4);
  // The closing segment's join sits at point 0 (the last piece).
  EXPECT_EQ(polygons.back()[0], (Point{0, 0}));
}

TEST(StrokePolygons, CurvePointsContinueTheBand) {
  // A quarter circle flattened into 32 samples, anchors only at its ends.
  Polyline arc;
  for (int i = 0; i <= 32; ++i) {
    const double a = std::numbers::pi / 2.0 * i / 32.0;
    arc.points.push_back({50.0 * std::cos(a), 50.0 * std::sin(a)});
    arc.anchor_flags.push_back(i == 0 || i == 32);
  }
  EXPECT_EQ(outline({arc}, geometry(4)).size(), 1u);
  // Too wide for its short segments: the band breaks and mitres fill the gaps.
  EXPECT_GT(outline({arc}, geometry(120)).size(), 1u);
}

// ---- Dashes ----------------------------------------------------------------

TEST(StrokeDashes, ZeroLengthDashesWithRoundCapsAreDots) {
  StrokeGeometry g = geometry(2, LineCap::Round);
  g.dashes = {0.0, 10.0};
  const auto dots = outline({line_of({{0, 0}, {95, 0}})}, g);
  ASSERT_EQ(dots.size(), 10u);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    EXPECT_NEAR(signed_area(dots[i]), std::numbers::pi, 1e-9);
    double cx = 0.0;
    for (Point p : dots[i]) cx += p.x;
    EXPECT_NEAR(cx / static_cast<double>(dots[i].size()), 10.0 * static_cast<double>(i), 1e-9);
  }
  g.cap = LineCap::Butt;
  EXPECT_TRUE(outline({line_of({{0, 0}, {95, 0}})}, g).empty());
}

TEST(StrokeDashes, UnusablePatternsDrawNothing) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {100, 0}})};
  StrokeGeometry g = geometry(2);
  g.dashes.assign(33, 1.0);
  EXPECT_TRUE(outline(lines, g).empty());
  g.dashes = {2.0, 2.0};
  g.dash_offset = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(outline(lines, g).empty());
  g.dash_offset = 0.0;
  g.dashes = {-1.0, 2.0};
  EXPECT_TRUE(outline(lines, g).empty());
  g.dashes = {1e-10, 0.0};
  EXPECT_TRUE(outline(lines, g).empty());
  g.dashes = {-0.0, 2.0};
  EXPECT_TRUE(outline(lines, g).empty());  // drawn lengths of zero with butt caps
}

TEST(StrokeDashes, OffsetAndOddPatterns) {
  // [3] is used as [3, 3]; an offset of -1 starts one unit before the pattern.
  StrokeGeometry g = geometry(2);
  g.dashes = {3.0};
  g.dash_offset = -1.0;
  const auto polygons = outline({line_of({{0, 0}, {20, 0}})}, g);
  const std::vector<std::pair<double, double>> want{{1, 4}, {7, 10}, {13, 16}, {19, 20}};
  ASSERT_EQ(polygons.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(x_span(polygons[i]).first, want[i].first, 1e-12);
    EXPECT_NEAR(x_span(polygons[i]).second, want[i].second, 1e-12);
  }
}

TEST(StrokeDashes, ClosedPathCoveredByOneDashStaysClosed) {
  const std::vector<Polyline> lines{line_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)};
  StrokeGeometry solid = geometry(2, LineCap::Round, LineJoin::Miter);
  StrokeGeometry dashed = solid;
  dashed.dashes = {100.0, 1.0};
  EXPECT_EQ(outline(lines, dashed), outline(lines, solid));
}

TEST(StrokeDashes, SpentBudgetDrawsTheRestSolid) {
  StrokeGeometry g = geometry(0.5);
  g.dashes = {1.0, 1.0};
  const auto polygons = outline({line_of({{0, 0}, {1e6, 0}}), line_of({{0, 10}, {50, 10}})}, g);
  // 100000 steps cut 50000 dashes; the rest of the first line is one band,
  // and the second line, reached with the budget spent, is drawn whole.
  ASSERT_EQ(polygons.size(), 50002u);
  EXPECT_DOUBLE_EQ(x_span(polygons[50000]).first, 100000.0);
  EXPECT_DOUBLE_EQ(x_span(polygons[50000]).second, 1e6);
  EXPECT_DOUBLE_EQ(signed_area(polygons[50001]), 25.0);
}

// ---- Circles and the round-piece budget ------------------------------------

TEST(StrokeCircle, AreaOfTheCircleAndPointCounts) {
  for (double r : {0.001, 0.5, 3.0, 100.0}) {
    const Polygon c = circle(UNLIMITED, 1.0, 2.0, r, 0.01);
    EXPECT_GE(c.size(), 8u);
    EXPECT_NEAR(signed_area(c), std::numbers::pi * r * r, 1e-9 * r * r) << r;
  }
  EXPECT_EQ(circle(UNLIMITED, 0, 0, 1.0, 0.01).size(), 23u);  // step 2 acos(0.99)
  EXPECT_EQ(circle(6, 0, 0, 100.0, 0.01).size(), 6u);
  EXPECT_EQ(circle(2, 0, 0, 100.0, 0.01).size(), 4u);
}

TEST(StrokeCircle, RoundPiecesAreCoarsenedToTheBudget) {
  // 20000 two-point lines with round caps would need 40000 circles of 158
  // points; they get 16 each.
  std::vector<Polyline> lines;
  for (int i = 0; i < 20000; ++i) lines.push_back(line_of({{0.0, 3.0 * i}, {1.0, 3.0 * i}}));
  const auto polygons = outline(lines, geometry(100, LineCap::Round));
  std::size_t points = 0;
  for (const Polygon& p : polygons) points += p.size();
  EXPECT_LE(points, ROUND_POINT_BUDGET);
  EXPECT_EQ(polygons[1].size(), 16u);
}

// ---- Against cairo ---------------------------------------------------------

TEST(StrokeAgainstCairo, JoinsCapsAndDashes) {
  const Canvas canvas{64, 64};
  struct Case {
    Polyline line;
    StrokeGeometry g;
  };
  std::vector<Case> cases;
  const Polyline zigzag = line_of({{8.3, 10.1}, {30.7, 40.2}, {40.1, 12.6}, {56.4, 50.9}});
  const Polyline square = line_of({{12.5, 12.5}, {50.2, 12.5}, {50.2, 49.7}, {12.5, 49.7}}, true);
  const Polyline corner = line_of({{10, 20}, {40, 20}, {40, 50}});
  for (LineJoin join : {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel}) {
    for (LineCap cap : {LineCap::Butt, LineCap::Round, LineCap::Square}) {
      cases.push_back({zigzag, geometry(5.5, cap, join, 10.0)});
      cases.push_back({square, geometry(3.0, cap, join, 10.0)});
    }
  }
  cases.push_back({corner, geometry(6.0, LineCap::Butt, LineJoin::Miter, 1.5)});
  cases.push_back({corner, geometry(6.0, LineCap::Butt, LineJoin::Miter, 1.4)});
  StrokeGeometry dashed = geometry(3.0, LineCap::Round, LineJoin::Round);
  dashed.dashes = {6.0, 4.0, 1.0, 4.0};
  dashed.dash_offset = 2.5;
  cases.push_back({zigzag, dashed});
  StrokeGeometry dots = geometry(4.0, LineCap::Round, LineJoin::Miter);
  dots.dashes = {0.0, 7.0};
  cases.push_back({line_of({{5, 32}, {60, 32}}), dots});

  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    const auto ours = cairo_fill(outline({c.line}, c.g), canvas);
    const auto theirs = cairo_stroke(c.line, c.g, canvas);
    const Difference d = compare(ours, theirs);
    EXPECT_LE(d.max, 0.1) << "join " << int(c.g.join) << " cap " << int(c.g.cap);
    EXPECT_LE(d.mean, 0.003) << "join " << int(c.g.join) << " cap " << int(c.g.cap);
  }
}

}  // namespace
}  // namespace marblewick_vector::stroke
