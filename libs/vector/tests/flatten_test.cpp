#include "libs/vector/flatten.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace marblewick_vector::flatten {
namespace {

using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}}; }

Subpath polygon(std::vector<Point> points, bool closed = true) {
  Subpath s;
  s.closed = closed;
  for (const Point& p : points) s.knots.push_back(corner(p.x, p.y));
  return s;
}

Path path_of(std::vector<Subpath> subpaths) { return Path{std::move(subpaths)}; }

// An open subpath of `segments` arches, each needing 1000 steps at 0.01 px.
Subpath arches(int segments) {
  Subpath s;
  for (int k = 0; k <= segments; ++k) {
    const double x = 10.0 * k;
    s.knots.push_back({{x, 0}, {x, 13330}, {x, 13330}});
  }
  return s;
}

std::string message(const Path& path, const std::optional<ShapeStroke>& stroke = std::nullopt) {
  const auto result = validate_shape(path, stroke);
  return result ? "ok" : std::string(result.error());
}

TEST(StraightSegment, HandlesOnTheChordAreStraight) {
  EXPECT_TRUE(is_straight({Point{0, 0}, {3, 0}, {7, 0}, {10, 0}}));
  EXPECT_TRUE(is_straight({Point{0, 0}, {0, 0}, {10, 10}, {10, 10}}));
  EXPECT_FALSE(is_straight({Point{0, 0}, {3, 1e-8}, {7, 0}, {10, 0}}));
  // A handle beyond the end projects outside the chord.
  EXPECT_FALSE(is_straight({Point{0, 0}, {3, 0}, {10.1, 0}, {10, 0}}));
  EXPECT_TRUE(is_straight({Point{0, 0}, {-1e-10, 0}, {10.000000001, 0}, {10, 0}}));
  // A chord below 1e-12 px: straight only with both handles on the start.
  EXPECT_TRUE(is_straight({Point{5, 5}, {5 + 5e-10, 5}, {5, 5}, {5, 5}}));
  EXPECT_FALSE(is_straight({Point{5, 5}, {5 + 2e-9, 5}, {5, 5}, {5, 5}}));
  EXPECT_FALSE(is_straight({Point{0, 0}, {NaN, 0}, {7, 0}, {10, 0}}));
}

TEST(CurveSteps, FormulaAndLimits) {
  EXPECT_EQ(curve_steps({Point{0, 0}, {0, 13330}, {10, 13330}, {10, 0}}, 0.01), 1000u);
  // Short curves tighten the tolerance to 0.1% of the control polygon.
  EXPECT_EQ(curve_steps({Point{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0.01),
            static_cast<std::uint32_t>(std::ceil(std::sqrt(0.75 * std::hypot(1, 1) / 0.003))));
  EXPECT_EQ(curve_steps({Point{0, 0}, {0, 1e12}, {1, 1e12}, {1, 0}}, 0.0), 65536u);
  EXPECT_EQ(curve_steps({Point{0, 0}, {NaN, 1}, {1, 1}, {1, 0}}, 0.01), 1u);
  EXPECT_EQ(curve_steps({Point{0, 0}, {INF, 1}, {1, 1}, {1, 0}}, 0.01), 1u);
}

TEST(ValidateShape, KnotAndSubpathLimits) {
  Subpath full = polygon({});
  for (int i = 0; i < 4096; ++i) full.knots.push_back(corner(i % 64, i / 64));
  EXPECT_EQ(message(path_of({full})), "ok");
  Path over = path_of({full, polygon({{1, 1}})});
  EXPECT_EQ(message(over), "shape path exceeds 4096 knots/subpaths");
  EXPECT_EQ(message(path_of(std::vector<Subpath>(4096))), "ok");
  EXPECT_EQ(message(path_of(std::vector<Subpath>(4097))), "shape path exceeds 4096 knots/subpaths");
}

TEST(ValidateShape, CoordinateLimits) {
  const std::string bad = "shape coordinates must be finite and within ±1000000 px";
  EXPECT_EQ(message(path_of({polygon({{1000000, -1000000}, {0, 0}, {5, 5}})})), "ok");
  for (const double v : {1000000.5, -1000000.5, INF, NaN}) {
    EXPECT_EQ(message(path_of({polygon({{v, 0}, {0, 0}, {5, 5}})})), bad) << v;
    // Handles count too, also those no segment uses (the first in_ctrl of
    // an open subpath).
    Subpath s = polygon({{0, 0}, {5, 5}}, false);
    s.knots[0].in_ctrl.y = v;
    EXPECT_EQ(message(path_of({s})), bad) << v;
    s.knots[0].in_ctrl.y = 0;
    s.knots[1].out_ctrl.x = v;
    EXPECT_EQ(message(path_of({s})), bad) << v;
  }
}

TEST(ValidateShape, PointEstimate) {
  // 99 arches of 1000 steps, plus the subpath: 99,001 points.
  EXPECT_EQ(message(path_of({arches(99)})), "ok");
  EXPECT_EQ(message(path_of({arches(100)})), "shape tessellation exceeds 100000 points");
}

TEST(ValidateShape, MessageOrder) {
  // Counts before coordinates; coordinates (of any subpath) before the
  // point estimate; the path before the stroke.
  Subpath many = arches(4096);
  many.knots[5].anchor.x = NaN;
  EXPECT_EQ(message(path_of({many})), "shape path exceeds 4096 knots/subpaths");
  Subpath bad = polygon({{NaN, 0}, {1, 1}});
  EXPECT_EQ(message(path_of({arches(200), bad})),
            "shape coordinates must be finite and within ±1000000 px");
  ShapeStroke stroke;
  stroke.width = -1;
  EXPECT_EQ(message(path_of({arches(200)}), stroke), "shape tessellation exceeds 100000 points");
  EXPECT_EQ(message(path_of({arches(2)}), stroke),
            "stroke width must be finite and between 0 and 1000000 px");
}

TEST(ValidateShape, StrokeRulesInOrder) {
  const Path path = path_of({polygon({{0, 0}, {100, 0}, {100, 100}})});
  struct Case {
    std::string name;
    void (*edit)(ShapeStroke&);
    std::string want;
  };
  const std::string dashes = "dash pattern must contain at most 32 finite lengths between 0 and 10000 widths";
  const std::vector<Case> cases{
      {"default", [](ShapeStroke&) {}, "ok"},
      {"width 0", [](ShapeStroke& s) { s.width = 0; }, "ok"},
      {"width -0.1", [](ShapeStroke& s) { s.width = -0.1f; },
       "stroke width must be finite and between 0 and 1000000 px"},
      {"width before opacity", [](ShapeStroke& s) { s.width = NAN; s.opacity = 2; },
       "stroke width must be finite and between 0 and 1000000 px"},
      {"opacity 1", [](ShapeStroke& s) { s.opacity = 1; }, "ok"},
      {"opacity 1.01", [](ShapeStroke& s) { s.opacity = 1.01f; },
       "stroke opacity must be between 0 and 100%"},
      {"miter 0.5", [](ShapeStroke& s) { s.miter_limit = 0.5f; s.dash_offset = INFINITY; },
       "miter limit must be between 1 and 500"},
      {"offset", [](ShapeStroke& s) { s.dash_offset = 1000001; s.dashes = std::vector<float>(40, 1); },
       "dash offset must be finite and within ±1000000 widths"},
      {"33 entries", [](ShapeStroke& s) { s.dashes = std::vector<float>(33, 1); }, dashes},
      {"negative entry", [](ShapeStroke& s) { s.dashes = {1, -0.5f}; }, dashes},
      {"negative zero", [](ShapeStroke& s) { s.dashes = {1, -0.0f}; }, "ok"},
      {"total", [](ShapeStroke& s) { s.dashes = {0.004f, 0.005f}; },
       "dash pattern total must be at least 0.01 widths"},
  };
  for (const Case& c : cases) {
    ShapeStroke stroke;
    c.edit(stroke);
    EXPECT_EQ(message(path, stroke), c.want) << c.name;
  }
}

TEST(ValidateShape, DashBudget) {
  // A 4,000 px outline (control polygon) with 1 px dashes of a 1 px
  // stroke: about 2 x 200,000 pieces.
  const Path path = path_of({polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})});
  ShapeStroke stroke;
  stroke.width = 1;
  EXPECT_EQ(message(path, stroke), "ok");
  stroke.dashes = {0.01f, 0.01f};
  EXPECT_EQ(message(path, stroke), "dash pattern is too dense for this path (100000 step budget)");
  stroke.dashes = {10, 10};
  EXPECT_EQ(message(path, stroke), "ok");
  // Width 0 skips the budget.
  stroke.width = 0;
  stroke.dashes = {0.01f, 0.01f};
  EXPECT_EQ(message(path, stroke), "ok");
}

TEST(FlattenPath, OnePolylinePerSubpath) {
  const auto lines = flatten_path(
      path_of({polygon({}), polygon({{3, 4}}), polygon({{0, 0}, {4, 0}, {4, 3}})}), 0.01);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (Polyline{{}, {}, true}));
  EXPECT_EQ(lines[1], (Polyline{{{3, 4}}, {true}, true}));
  // The closing point is not repeated.
  EXPECT_EQ(lines[2], (Polyline{{{0, 0}, {4, 0}, {4, 3}}, {true, true, true}, true}));
}

TEST(FlattenPath, RepeatedKnotsMerge) {
  const auto lines = flatten_path(path_of({polygon({{0, 0}, {2, 2}, {2, 2}, {5, 0}}, false)}), 0.01);
  EXPECT_EQ(lines[0], (Polyline{{{0, 0}, {2, 2}, {5, 0}}, {true, true, true}, false}));
}

TEST(FlattenPath, CurveSamplesInBernsteinForm) {
  Subpath s;
  s.knots.push_back({{0, 0}, {0, 0}, {0, 10}});
  s.knots.push_back({{10, 0}, {10, 10}, {10, 0}});
  const Segment seg = s.segments()[0];
  const std::uint32_t n = curve_steps(seg, 0.01);
  const auto lines = flatten_path(path_of({s}), 0.01);
  const Polyline& line = lines[0];
  ASSERT_EQ(line.points.size(), n + 1);
  for (std::uint32_t i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = 1 - t;
    const double y = ((u * u * u * 0 + 3 * u * u * t * 10) + 3 * u * t * t * 10) + t * t * t * 0;
    EXPECT_EQ(line.points[i].y, y) << i;
    EXPECT_EQ(line.anchor_flags[i], i == n) << i;
  }
  EXPECT_EQ(line.points.back(), (Point{10, 0}));
}

TEST(FlattenPath, BudgetScalesEveryCurve) {
  // 2,000 arches of 1,000 steps: 2,000,001 points over the 2^20 budget, so
  // each arch takes floor(1000 x 1048576 / 2000001) = 524 steps.
  const auto lines = flatten_path(path_of({arches(2000)}), 0.01);
  const Polyline& line = lines[0];
  ASSERT_EQ(line.points.size(), 1u + 2000u * 524u);
  std::size_t knots = 0;
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    if (line.anchor_flags[i]) {
      EXPECT_EQ(i, knots * 524) << knots;
      ++knots;
    }
  }
  EXPECT_EQ(knots, 2001u);
  // Under the budget nothing is scaled.
  EXPECT_EQ(flatten_path(path_of({arches(3)}), 0.01)[0].points.size(), 3001u);
}

TEST(FlattenPath, NonFiniteCoordinatesAreCarried) {
  const auto lines = flatten_path(path_of({polygon({{0, 0}, {NaN, 1}, {4, 4}})}), 0.01);
  ASSERT_EQ(lines[0].points.size(), 3u);
  EXPECT_TRUE(std::isnan(lines[0].points[1].x));
}

}  // namespace
}  // namespace marblewick_vector::flatten
