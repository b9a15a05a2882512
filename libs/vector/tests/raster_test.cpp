#include "libs/vector/raster.hpp"

#include "libs/testing/panic/panic.hpp"
#include "libs/vector/tests/reference_coverage.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace marblewick_vector::raster {
namespace {

using testing::RefComponent;
using testing::RefShape;
using testing::reference_coverage;

Rasterizer build(const RefShape& shape) {
  Rasterizer r(shape.inverted);
  for (const RefComponent& c : shape.components) r.push_component(c.polygons, c.op, c.fill_rule);
  r.sort_edges();
  return r;
}

Polygon square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Polygon reversed(Polygon p) { return {p.rbegin(), p.rend()}; }

// Largest difference from the exact areas, with its pixel for the message.
void expect_near_reference(const RefShape& shape, const Rect& rect, float tolerance,
                           const std::string& what) {
  const std::vector<float> got = build(shape).render(rect);
  const std::vector<float> want = reference_coverage(shape, rect);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], tolerance)
        << what << " at pixel (" << rect.x0 + static_cast<std::int64_t>(i) % rect.width() << ", "
        << rect.y0 + static_cast<std::int64_t>(i) / rect.width() << ")";
    ASSERT_GE(got[i], 0.0f);
    ASSERT_LE(got[i], 1.0f);
  }
}

TEST(Rasterizer, UnitSquareCoversExactlyItsPixel) {
  const Rect rect{0, 0, 6, 6};
  Rasterizer r;
  const Polygon unit = square(2, 3, 3, 4);
  r.push_component(std::span(&unit, 1), PathOp::Combine, FillRule::NonZero);
  r.sort_edges();
  const std::vector<float> values = r.render(rect);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(values[y * 6 + x], x == 2 && y == 3 ? 1.0f : 0.0f);
  }

  Rasterizer half;
  const Polygon shifted = square(2.5, 3, 3.5, 4);
  half.push_component(std::span(&shifted, 1), PathOp::Combine, FillRule::NonZero);
  half.sort_edges();
  const std::vector<float> split = half.render(rect);
  EXPECT_EQ(split[3 * 6 + 2], 0.5f);
  EXPECT_EQ(split[3 * 6 + 3], 0.5f);
  EXPECT_EQ(split[3 * 6 + 4], 0.0f);
}

TEST(Rasterizer, FixedShapesMatchExactAreas) {
  const auto one = [](Polygon p, FillRule rule = FillRule::NonZero) {
    return RefShape{{RefComponent{{std::move(p)}, rule, PathOp::Combine}}, false};
  };
  const Polygon bow_tie{{1, 1}, {9, 7}, {9, 1}, {1, 7}};
  const Polygon outer = square(1, 1, 9, 9);
  const Polygon inner = square(3, 3, 7, 7);
  struct Case {
    std::string name;
    RefShape shape;
  };
  const std::vector<Case> cases{
      {"triangle", one({{0.3, 0.2}, {8.7, 2.9}, {2.1, 9.6}})},
      {"bow tie non-zero", one(bow_tie)},
      {"bow tie even-odd", one(bow_tie, FillRule::EvenOdd)},
      {"same-direction hole non-zero",
       {{RefComponent{{outer, inner}, FillRule::NonZero, PathOp::Combine}}, false}},
      {"same-direction hole even-odd",
       {{RefComponent{{outer, inner}, FillRule::EvenOdd, PathOp::Combine}}, false}},
      {"reversed hole", {{RefComponent{{outer, reversed(inner)}, FillRule::NonZero, PathOp::Combine}}, false}},
      {"inverted square", {{RefComponent{{square(2.5, 2.25, 6.75, 7.5)}, FillRule::NonZero, PathOp::Combine}}, true}},
      {"thin sliver", one({{1.2, 0.5}, {1.2000001, 9.5}, {1.2, 9.5}})},
      {"needle", one({{0.5, 4.0}, {9.5, 4.00003}, {9.5, 4.0}})},
  };
  for (const Case& c : cases) expect_near_reference(c.shape, {-1, -1, 11, 11}, 2e-6f, c.name);
}

TEST(Rasterizer, SubpathOperationsCombineRegionsNotCounts) {
  const Polygon a = square(1, 1, 6.5, 6.5);
  const Polygon b = square(3.5, 3.5, 9, 9);
  const Rect rect{0, 0, 10, 10};
  // In the overlap, outside it in a only, in b only.
  struct Case {
    PathOp op;
    float overlap, a_only, b_only;
  };
  for (const Case c : {Case{PathOp::Combine, 1, 1, 1}, Case{PathOp::Join, 1, 1, 1},
                       Case{PathOp::Subtract, 0, 1, 0}, Case{PathOp::Intersect, 1, 0, 0},
                       Case{PathOp::Exclude, 0, 1, 1}}) {
    const RefShape shape{{RefComponent{{a}}, RefComponent{{b}, FillRule::NonZero, c.op}}, false};
    const Rasterizer r = build(shape);
    EXPECT_EQ(r.union_only(), c.op == PathOp::Combine);
    const std::vector<float> v = r.render(rect);
    EXPECT_EQ(v[5 * 10 + 5], c.overlap) << static_cast<int>(c.op);
    EXPECT_EQ(v[2 * 10 + 2], c.a_only) << static_cast<int>(c.op);
    EXPECT_EQ(v[8 * 10 + 8], c.b_only) << static_cast<int>(c.op);
    expect_near_reference(shape, rect, 2e-6f, "op " + std::to_string(static_cast<int>(c.op)));
  }
}

// Random polygons, self-intersecting as they come, in random groupings,
// rules, operations and inversion.
TEST(Rasterizer, RandomPolygonsMatchExactAreas) {
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> coord(-3.0, 19.0);
  std::uniform_int_distribution<int> points(3, 9);
  std::uniform_int_distribution<int> components(1, 3);
  std::uniform_int_distribution<int> polygons(1, 2);
  std::uniform_int_distribution<int> op(0, 4);
  const Rect rect{-2, -1, 18, 17};
  for (int round = 0; round < 60; ++round) {
    RefShape shape;
    shape.inverted = round % 5 == 4;
    const int n = components(rng);
    for (int c = 0; c < n; ++c) {
      RefComponent component;
      component.fill_rule = rng() % 2 ? FillRule::EvenOdd : FillRule::NonZero;
      component.op = static_cast<PathOp>(op(rng));
      for (int p = polygons(rng); p > 0; --p) {
        Polygon poly;
        for (int k = points(rng); k > 0; --k) poly.push_back({coord(rng), coord(rng)});
        component.polygons.push_back(std::move(poly));
      }
      shape.components.push_back(std::move(component));
    }
    expect_near_reference(shape, rect, 2e-5f, "round " + std::to_string(round));
  }
}

TEST(Rasterizer, EmptyAndInvertedEmpty) {
  const Rect rect{-3, 5, 4, 9};
  EXPECT_EQ(Rasterizer(false).render(rect), std::vector<float>(28, 0.0f));
  Rasterizer inverted(true);
  inverted.sort_edges();
  EXPECT_EQ(inverted.render(rect), std::vector<float>(28, 1.0f));
  EXPECT_TRUE(inverted.render({4, 4, 4, 9}).empty());
  EXPECT_FALSE(inverted.bounds().has_value());
}

TEST(Rasterizer, NonFiniteSidesAreDroppedAndHugeOnesClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Rect rect{-1, -1, 7, 7};
  // Every slanted or vertical side here touches a non-finite point.
  const Polygon broken{{0, 0}, {4, 0}, {nan, nan}, {4, 4}, {0, 4}, {inf, 2}};
  Rasterizer r;
  r.push_component(std::span(&broken, 1), PathOp::Combine, FillRule::NonZero);
  r.sort_edges();
  EXPECT_EQ(r.edges().size(), 0u);
  // Only the square's left side survives: everything right of it in its
  // rows is covered.
  const Polygon left_only{{0, 0}, {4, 0}, {nan, 1}, {4, 4}, {0, 4}};
  expect_near_reference({{RefComponent{{left_only}}}, false}, rect, 1e-6f, "NaN point");
  Rasterizer left;
  left.push_component(std::span(&left_only, 1), PathOp::Combine, FillRule::NonZero);
  left.sort_edges();
  ASSERT_EQ(left.edges().size(), 1u);
  EXPECT_EQ(left.render(rect)[1 * 8 + 7], 1.0f);

  // A point at 1e20 is treated as 1e15, in the edges and the bounds.
  const Polygon far{{2, 2}, {1e20, 2}, {2, 6}};
  const Polygon clamped{{2, 2}, {1e15, 2}, {2, 6}};
  Rasterizer a;
  a.push_component(std::span(&far, 1), PathOp::Combine, FillRule::NonZero);
  a.sort_edges();
  Rasterizer b;
  b.push_component(std::span(&clamped, 1), PathOp::Combine, FillRule::NonZero);
  b.sort_edges();
  EXPECT_EQ(a.edges(), b.edges());
  EXPECT_EQ(a.bounds(), (Bounds{2, 2, 1e15, 6}));
  const std::vector<float> values = a.render(rect);
  EXPECT_EQ(values, b.render(rect));
  // The far side is almost horizontal: rows 2..5 are covered right of x = 2.
  for (int y = -1; y < 7; ++y) {
    for (int x = -1; x < 7; ++x) {
      EXPECT_EQ(values[(y + 1) * 8 + (x + 1)], y >= 2 && y < 6 && x >= 2 ? 1.0f : 0.0f) << x << ", " << y;
    }
  }
}

TEST(Rasterizer, DegenerateSidesAddNothing) {
  const Polygon flat{{1, 2}, {5, 2}, {8, 2}};
  const Polygon back_and_forth{{1, 1}, {5, 6}};
  Rasterizer r;
  r.push_component(std::span(&flat, 1), PathOp::Combine, FillRule::NonZero);
  r.push_component(std::span(&back_and_forth, 1), PathOp::Combine, FillRule::NonZero);
  r.sort_edges();
  EXPECT_EQ(r.edges().size(), 2u);
  EXPECT_EQ(r.bounds(), (Bounds{1, 1, 8, 6}));  // the horizontal sides count
  EXPECT_EQ(r.render({0, 0, 9, 9}), std::vector<float>(81, 0.0f));
}

TEST(Rasterizer, TinyCoverageIsWrittenAsZero) {
  // Area 5e-7 inside pixel (0, 0).
  const Polygon speck{{0, 0}, {1, 0}, {0, 1e-6}};
  Rasterizer r;
  r.push_component(std::span(&speck, 1), PathOp::Combine, FillRule::NonZero);
  r.sort_edges();
  EXPECT_EQ(r.render({0, 0, 2, 2}), std::vector<float>(4, 0.0f));
  // Twice the area passes.
  const Polygon grain{{0, 0}, {1, 0}, {0, 4e-6}};
  Rasterizer g;
  g.push_component(std::span(&grain, 1), PathOp::Combine, FillRule::NonZero);
  g.sort_edges();
  EXPECT_NEAR(g.render({0, 0, 1, 1})[0], 2e-6f, 1e-9f);
}

TEST(Rasterizer, PooledChunksEqualOneCall) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> x(-10.0, 110.0);
  std::uniform_real_distribution<double> y(-10.0, 1010.0);
  Polygon poly;
  for (int i = 0; i < 40; ++i) poly.push_back({x(rng), y(rng)});
  Rasterizer r;
  r.push_component(std::span(&poly, 1), PathOp::Combine, FillRule::EvenOdd);
  r.sort_edges();
  const Rect rect{0, 0, 100, 1000};
  std::vector<float> one(rect.area());
  r.render_into(rect, one);
  tbb::task_arena arena(4);
  const std::vector<float> pooled = arena.execute([&] { return r.render(rect); });
  EXPECT_EQ(pooled, one);
}

TEST(Rasterizer, ManyEdgeEndsInOneRowAreThinned) {
  // 300 slivers whose ends fall at distinct heights inside row 0.
  std::vector<Polygon> slivers;
  for (int i = 0; i < 300; ++i) {
    const double top = 0.001 + i * 0.003;
    slivers.push_back({{i * 0.02, top}, {i * 0.02 + 0.01, top}, {i * 0.02 + 0.01, 3.0}});
  }
  Rasterizer r;
  r.push_component(slivers, PathOp::Combine, FillRule::NonZero);
  r.sort_edges();
  const std::vector<float> values = r.render({0, 0, 8, 4});
  for (float v : values) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  // Rows below the crowded one are exact again.
  const RefShape shape{{RefComponent{slivers}}, false};
  const std::vector<float> want = reference_coverage(shape, {0, 1, 8, 4});
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(values[8 + i], want[i], 1e-5f);
}

TEST(Rasterizer, CrowdedCrossingsStopSplittingAndStayInRange) {
  // 700 thin triangles fanned through one point cross each other inside
  // row 5 far more often than the splitting limits allow.
  std::vector<Polygon> fan;
  for (int i = 0; i < 700; ++i) {
    const double a = 0.0045 * i;
    const double dx = std::cos(a) * 4.0;
    const double dy = std::sin(a) * 0.5;
    fan.push_back({{5.5 - dx, 5.5 - dy}, {5.5 + dx, 5.5 + dy}, {5.5 + dx, 5.5 + dy + 0.001}});
  }
  Rasterizer r;
  r.push_component(fan, PathOp::Combine, FillRule::EvenOdd);
  r.sort_edges();
  const Rect rect{0, 0, 11, 11};
  const std::vector<float> values = r.render(rect);
  for (float v : values) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  // Rows the fan does not reach are untouched.
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_EQ(values[10 * 11 + 10], 0.0f);
}

TEST(Rasterizer, ShortOutputPanics) {
  Rasterizer r;
  std::vector<float> out(11);
  EXPECT_EQ(marblewick_testing::panic_message([&] { r.render_into({0, 0, 3, 4}, out); }),
            "coverage output is shorter than the rectangle it renders");
}

}  // namespace
}  // namespace marblewick_vector::raster
