#include "libs/vector/trace.hpp"

#include "libs/testing/panic/panic.hpp"
#include "libs/vector/edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace marblewick_vector::trace {
namespace {

using marblewick_doc::vector::Knot;
using marblewick_doc::vector::PathOp;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A mask of `width` x `height` with the listed rows of '#' (1) and '.' (0).
std::vector<float> mask_of(const std::vector<std::string>& rows) {
  std::vector<float> values;
  for (const auto& row : rows) {
    for (char c : row) values.push_back(c == '#' ? 1.0f : 0.0f);
  }
  return values;
}

Rect rect_of(const std::vector<std::string>& rows, int x0 = 0, int y0 = 0) {
  return {x0, y0, x0 + static_cast<int>(rows[0].size()), y0 + static_cast<int>(rows.size())};
}

// The smallest distance from p to the subpath's curves, densely sampled.
double distance_to_curve(const Subpath& sub, Point p) {
  double best = INF;
  for (const Segment& s : sub.segments()) {
    for (int i = 0; i <= 400; ++i) {
      const Point q = edit::eval(s, i / 400.0);
      best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    }
  }
  return best;
}

TEST(Contours, SingleInsidePixelGivesEdgeMidpoints) {
  const std::vector<float> one{1.0f};
  const auto found = contours(one, {0, 0, 1, 1}, 0.0f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (std::vector<Point>{{0.5, 0}, {0, 0.5}, {0.5, 1}, {1, 0.5}}));
  // Offset by the rectangle's origin.
  const auto moved = contours(one, {10, 20, 11, 21}, 0.0f);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0][0], (Point{10.5, 20}));
  // 0.5 counts as inside: the outline reaches that pixel's centre.
  const auto right_end = [](float second) {
    const std::vector<float> pair{1.0f, second};
    const auto found = contours(pair, {0, 0, 2, 1}, 0.0f);
    double x = 0;
    for (const Point& p : found.at(0)) x = std::max(x, p.x);
    return x;
  };
  EXPECT_EQ(right_end(0.5f), 1.5);
  EXPECT_LT(right_end(0.4999f), 1.5);
  // The crossing sits where the values pass 0.5.
  const std::vector<float> ramp{0.25f, 1.0f};
  const auto ramped = contours(ramp, {0, 0, 2, 1}, 0.0f);
  ASSERT_EQ(ramped.size(), 1u);
  EXPECT_EQ(std::ranges::count(ramped[0], Point{0.5 + 0.25 / 0.75, 0.5}), 1);
}

TEST(Contours, EmptyFullAndShortInput) {
  const std::vector<float> zeros(12, 0.0f), ones(12, 1.0f);
  EXPECT_TRUE(contours(zeros, {0, 0, 4, 3}, 0.0f).empty());
  EXPECT_TRUE(trace_mask(zeros, {0, 0, 4, 3}, 0.0f, 1).subpaths.empty());
  EXPECT_TRUE(contours(ones, {0, 0, 4, 4}, 0.0f).empty());  // fewer values than pixels
  EXPECT_TRUE(contours(ones, {4, 0, 0, 3}, 0.0f).empty());
  EXPECT_TRUE(contours(ones, {0, 0, 4, 3}, 1.0f).empty());  // inside everywhere
  EXPECT_TRUE(contours(ones, {0, 0, 4, 3}, NaN).size() == 1);  // NaN outside reads 0
  const auto full = contours(ones, {0, 0, 4, 3}, 0.0f);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].size(), 2u * (4 + 3));
  // Non-finite values read as 0.
  const std::vector<float> nan_mask{std::numeric_limits<float>::quiet_NaN()};
  EXPECT_TRUE(contours(nan_mask, {0, 0, 1, 1}, 0.0f).empty());
}

TEST(Contours, SaddlesJoinWhenTheirMeanIsInside) {
  const std::vector<float> joined{1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(contours(joined, {0, 0, 2, 2}, 0.0f).size(), 1u);
  const std::vector<float> apart{1.0f, 0.0f, 0.0f, 0.9f};
  EXPECT_EQ(contours(apart, {0, 0, 2, 2}, 0.0f).size(), 2u);
}

TEST(TraceMask, RingGivesAnOuterOutlineAndAHole) {
  const std::vector<std::string> rows{
      ".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", ".......",
  };
  const Path path = trace_mask(mask_of(rows), rect_of(rows), 0.0f, 1);
  ASSERT_EQ(path.subpaths.size(), 2u);
  EXPECT_EQ(path.subpaths[0].op, PathOp::Combine);
  EXPECT_EQ(path.subpaths[1].op, PathOp::Exclude);
  for (const Subpath& sub : path.subpaths) EXPECT_TRUE(sub.closed);
}

TEST(TraceMask, SquareMaskTracesToItsCorners) {
  std::vector<std::string> rows(16, std::string(16, '.'));
  for (int y = 3; y < 13; ++y) rows[y].replace(3, 10, std::string(10, '#'));
  const Path path = trace_mask(mask_of(rows), rect_of(rows, 100, 200), 0.0f, 1);
  ASSERT_EQ(path.subpaths.size(), 1u);
  const Subpath& sub = path.subpaths[0];
  EXPECT_TRUE(sub.closed);
  // One corner knot near each corner of the square (103..113, 203..213);
  // the sides between them are straight.
  std::vector<Point> corner_anchors;
  for (const Knot& k : sub.knots) {
    if (!k.smooth) corner_anchors.push_back(k.anchor);
  }
  ASSERT_EQ(corner_anchors.size(), 4u);
  for (const Point& c : {Point{103, 203}, Point{113, 203}, Point{113, 213}, Point{103, 213}}) {
    EXPECT_TRUE(std::ranges::any_of(corner_anchors, [&](Point a) {
      return std::hypot(a.x - c.x, a.y - c.y) <= 0.75;
    })) << c.x << ", " << c.y;
  }
  // The outline stays on the square's edge within the fitting tolerance.
  for (double x = 104; x <= 112; x += 0.5) {
    EXPECT_LE(distance_to_curve(sub, {x, 203}), 0.5);
    EXPECT_LE(distance_to_curve(sub, {x, 213}), 0.5);
  }
}

TEST(Walk, ArcLengthAlongOpenAndClosedLines) {
  const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(walk(square, 0, Direction::Forward, false, 15), (Point{10, 5}));
  EXPECT_EQ(walk(square, 0, Direction::Backward, true, 2.5), (Point{0, 2.5}));
  EXPECT_EQ(walk(square, 0, Direction::Backward, false, 2.5), (Point{0, 0}));  // open: stops
  EXPECT_EQ(walk(square, 1, Direction::Forward, false, 100), (Point{0, 10}));
  EXPECT_EQ(walk(square, 2, Direction::Forward, true, NaN), (Point{10, 10}));
  EXPECT_EQ(walk(square, 2, Direction::Forward, true, INF), (Point{10, 10}));
  // A negative distance is no walk at all (never a step behind the start).
  EXPECT_EQ(walk(square, 1, Direction::Forward, true, -3), (Point{10, 0}));
  // Closed: at most n segments, so the walk ends back at its start.
  EXPECT_EQ(walk(square, 0, Direction::Forward, true, 1000), (Point{0, 0}));
}

TEST(Corners, TurnsOfSixtyDegreesAtTheirSharpestPoint) {
  std::vector<Point> l_shape;
  for (int i = 0; i <= 10; ++i) l_shape.push_back({double(i), 0});
  for (int i = 1; i <= 10; ++i) l_shape.push_back({10, double(i)});
  EXPECT_EQ(corners(l_shape, false, 1.5), (std::vector<std::size_t>{10}));
  std::vector<Point> straight;
  for (int i = 0; i <= 10; ++i) straight.push_back({double(i), 0.1 * i});
  EXPECT_TRUE(corners(straight, false, 1.5).empty());
  EXPECT_TRUE(corners(l_shape, false, NaN).empty());
  l_shape[3].x = NaN;
  EXPECT_TRUE(corners(l_shape, false, 1.5).empty());
  std::vector<Point> square;
  for (int i = 0; i < 10; ++i) square.push_back({double(i), 0});
  for (int i = 0; i < 10; ++i) square.push_back({10, double(i)});
  for (int i = 0; i < 10; ++i) square.push_back({10.0 - i, 10});
  for (int i = 0; i < 10; ++i) square.push_back({0, 10.0 - i});
  EXPECT_EQ(corners(square, true, 1.5), (std::vector<std::size_t>{0, 10, 20, 30}));
}

TEST(Fitting, GenerateMaxErrorAndTheDepthLimit) {
  // Points on a straight line fit exactly with handles on the chord.
  const Point line[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  const double u[] = {0, 1.0 / 3, 2.0 / 3, 1};
  const Segment s = generate(line, u, {1, 0}, {-1, 0});
  EXPECT_EQ(s[0], (Point{0, 0}));
  EXPECT_EQ(s[3], (Point{3, 0}));
  EXPECT_NEAR(s[1].y, 0, 1e-12);
  EXPECT_NEAR(max_error(line, s, u).squared_distance, 0, 1e-20);
  // Ties go to the later point; fewer than three points give n / 2 and 0.
  const Point on_x[] = {{0, 0}, {0.75, 0}, {2.25, 0}, {3, 0}};
  const double exact_u[] = {0, 0.25, 0.75, 1};
  EXPECT_EQ(max_error(on_x, {Point{0, 1}, {1, 1}, {2, 1}, {3, 1}}, exact_u), (FitError{2, 1}));
  EXPECT_EQ(max_error(std::span<const Point>(line, 2), s, u), (FitError{1, 0}));
  // A parameter list shorter than the run is the caller's broken contract.
  EXPECT_EQ(marblewick_testing::panic_message(
                [&] { (void)generate(line, std::span<const double>(u, 3), {1, 0}, {-1, 0}); }),
            "trace::generate needs at least one point and one parameter per point");
  EXPECT_EQ(marblewick_testing::panic_message(
                [&] { (void)max_error(line, s, std::span<const double>(u, 2)); }),
            "trace::max_error needs one parameter per point");
  // At the depth limit a run is one segment with handles a third of the chord.
  const Point bent[] = {{0, 0}, {5, 5}, {6, 0}};
  std::vector<Segment> out;
  fit_cubic(bent, out, MAX_FIT_DEPTH, {1, 0}, {0, 1}, 1e-6);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (Segment{Point{0, 0}, {2, 0}, {6, 2}, {6, 0}}));
  // A zigzag splits into joined pieces, each within the tolerance.
  const Point zigzag[] = {{0, 0}, {2, 3}, {4, -3}, {6, 3}, {8, 0}};
  out.clear();
  fit_cubic(zigzag, out, 0, {1, 0}, {-1, 0}, 1e-6);
  ASSERT_GT(out.size(), 1u);
  EXPECT_EQ(out.front()[0], (Point{0, 0}));
  EXPECT_EQ(out.back()[3], (Point{8, 0}));
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i][0], out[i - 1][3]);
}

TEST(FitClosed, SquareHasFourCornersAndStraightSides) {
  std::vector<Point> square;
  for (int i = 0; i < 10; ++i) square.push_back({double(i), 0});
  for (int i = 0; i < 10; ++i) square.push_back({10, double(i)});
  for (int i = 0; i < 10; ++i) square.push_back({10.0 - i, 10});
  for (int i = 0; i < 10; ++i) square.push_back({0, 10.0 - i});
  const Subpath sub = fit_closed(square, 0.1, 1.5);
  ASSERT_EQ(sub.knots.size(), 4u);
  EXPECT_TRUE(sub.closed);
  const Point expected[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sub.knots[i].anchor, expected[i]);
    EXPECT_FALSE(sub.knots[i].smooth);
  }
  for (const Segment& s : sub.segments()) {
    const double dx = s[3].x - s[0].x, dy = s[3].y - s[0].y;
    EXPECT_NEAR((s[1].x - s[0].x) * dy - (s[1].y - s[0].y) * dx, 0, 1e-9);
    EXPECT_NEAR((s[2].x - s[0].x) * dy - (s[2].y - s[0].y) * dx, 0, 1e-9);
  }
  EXPECT_TRUE(fit_closed(std::span<const Point>(square).first(2), 0.1, 1.5).knots.empty());
  square[5].y = INF;
  EXPECT_EQ(fit_closed(square, 0.1, 1.5), (Subpath{{}, true}));
}

TEST(FitTrace, SampledCircleWithinTolerance) {
  std::vector<Point> circle;
  for (int i = 0; i < 360; ++i) {
    const double a = 2 * std::numbers::pi * i / 360;
    circle.push_back({100 + 50 * std::cos(a), 100 + 50 * std::sin(a)});
  }
  const auto fitted = fit_trace(circle, true, 0.5);
  ASSERT_TRUE(fitted);
  EXPECT_TRUE(fitted->closed);
  EXPECT_LE(fitted->knots.size(), 12u);
  for (const Knot& k : fitted->knots) EXPECT_TRUE(k.smooth);
  for (const Point& p : circle) EXPECT_LE(distance_to_curve(*fitted, p), 0.5);
}

TEST(FitTrace, StraightStrokeIsOneStraightSegment) {
  std::vector<Point> stroke;
  for (int i = 0; i <= 100; ++i) stroke.push_back({i * 0.5, 0.3 * std::sin(i * 0.7)});
  stroke.back() = {50, 0};
  const auto fitted = fit_trace(stroke, false, 1);
  ASSERT_TRUE(fitted);
  ASSERT_EQ(fitted->knots.size(), 2u);
  EXPECT_FALSE(fitted->closed);
  EXPECT_EQ(fitted->knots[0], (Knot{{0, 0}, {0, 0}, {50.0 / 3, 0}, false}));
  EXPECT_EQ(fitted->knots[1], (Knot{{50, 0}, {50 - 50.0 / 3, 0}, {50, 0}, false}));
}

TEST(FitTrace, ToleranceLimitsAndTooFewPoints) {
  std::vector<Point> wave;
  for (int i = 0; i <= 200; ++i) wave.push_back({i * 0.5, 10 * std::sin(i * 0.05)});
  EXPECT_EQ(fit_trace(wave, false, 0), fit_trace(wave, false, 0.1));
  EXPECT_EQ(fit_trace(wave, false, NaN), fit_trace(wave, false, 2));
  EXPECT_EQ(fit_trace(wave, false, 1e6), fit_trace(wave, false, 100));
  const Point one[] = {{1, 1}};
  EXPECT_FALSE(fit_trace(one, false, 1));
  EXPECT_FALSE(fit_trace({}, false, 1));
  // Points within the minimum spacing of each other collapse.
  const Point close[] = {{0, 0}, {0.1, 0}, {0.2, 0}};
  EXPECT_FALSE(fit_trace(close, true, 2));
  const Point triangle[] = {{0, 0}, {10, 0}, {5, 8}};
  const auto loop = fit_trace(triangle, true, 1);
  ASSERT_TRUE(loop);
  EXPECT_TRUE(loop->closed);
  EXPECT_FALSE(loop->knots.empty());
  // Unusable points are skipped.
  const Point with_junk[] = {{0, 0}, {NaN, 1}, {1e9, 0}, {10, 0}};
  const auto cleaned = fit_trace(with_junk, false, 1);
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->knots.size(), 2u);
  // Long strokes are thinned before fitting, ending where the pointer left.
  std::vector<Point> long_stroke;
  for (int i = 0; i < 100001; ++i) long_stroke.push_back({i * 0.01, 0});
  const auto thinned = fit_trace(long_stroke, false, 1);
  ASSERT_TRUE(thinned);
  EXPECT_EQ(thinned->knots.back().anchor, (Point{1000, 0}));
}

}  // namespace
}  // namespace marblewick_vector::trace
