#include "libs/text/raster/bounds.hpp"
#include "libs/text/raster/coverage.hpp"
#include "libs/text/raster/xform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace marblewick_text::raster {
namespace {

struct Pt {
  double x, y;
};

template <class Sink>
void polygon(Sink& sink, const std::vector<Pt>& pts) {
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Pt& a = pts[i];
    const Pt& b = pts[(i + 1) % pts.size()];
    sink.line(a.x, a.y, b.x, b.y);
  }
}

std::vector<Pt> rect(double x0, double y0, double x1, double y1, bool clockwise = true) {
  if (clockwise) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

std::vector<float> render(std::size_t w, std::size_t h,
                          const std::vector<std::vector<Pt>>& shapes) {
  auto cov = Coverage::zeroed(w, h);
  for (const auto& s : shapes) polygon(*cov, s);
  return *std::move(*cov).finish();
}

TEST(Coverage, WholePixelSquareIsOneInsideZeroOutside) {
  const auto c = render(6, 5, {rect(1, 1, 4, 3)});
  for (std::size_t y = 0; y < 5; ++y) {
    for (std::size_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(c[y * 6 + x], inside ? 1.0f : 0.0f) << x << "," << y;
    }
  }
}

TEST(Coverage, HalfPixelShiftGivesHalvesAndQuarters) {
  const auto c = render(5, 5, {rect(1.5, 1.5, 3.5, 3.5)});
  EXPECT_FLOAT_EQ(c[1 * 5 + 1], 0.25f);
  EXPECT_FLOAT_EQ(c[1 * 5 + 2], 0.5f);
  EXPECT_FLOAT_EQ(c[2 * 5 + 1], 0.5f);
  EXPECT_FLOAT_EQ(c[2 * 5 + 2], 1.0f);
  EXPECT_FLOAT_EQ(c[3 * 5 + 3], 0.25f);
  EXPECT_FLOAT_EQ(c[0], 0.0f);
}

TEST(Coverage, SegmentsThatAddNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto cov = Coverage::zeroed(4, 4);
  cov->line(0, 1, 3, 1);         // horizontal
  cov->line(nan, 0, 1, 2);       // not a number
  cov->line(1, 0, inf, 2);       // infinite
  cov->line(0, 1, 1, 1e300);     // infinite once narrowed
  cov->line(1, 1.0, 2, 1.0 + 1e-12);  // equal once narrowed
  polygon(*cov, rect(0, -3, 2, 0));   // above
  polygon(*cov, rect(0, 4, 2, 9));    // below
  for (const float v : cov->cells()) EXPECT_EQ(v, 0.0f);
}

TEST(Coverage, ShapesPastTheSidesFillToTheEdge) {
  const auto right = render(4, 3, {rect(2, 0, 9, 1)});
  EXPECT_EQ(right, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  const auto left = render(4, 3, {rect(-5, 1, 1.5, 2)});
  EXPECT_EQ(left, (std::vector<float>{0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 0, 0, 0}));
  const auto last_row = render(3, 2, {rect(1, 1, 7, 2)});
  EXPECT_EQ(last_row, (std::vector<float>{0, 0, 0, 0, 1, 1}));
}

TEST(Coverage, WindingSaturatesAndCancels) {
  const auto same = render(6, 6, {rect(0, 0, 4, 4), rect(2, 2, 6, 6)});
  EXPECT_EQ(same[3 * 6 + 3], 1.0f);
  const auto hole = render(6, 6, {rect(0, 0, 6, 6), rect(2, 2, 4, 4, false)});
  EXPECT_EQ(hole[3 * 6 + 3], 0.0f);
  EXPECT_EQ(hole[1 * 6 + 1], 1.0f);
}

TEST(Coverage, EmptyRasterFinishesEmpty) {
  auto cov = Coverage::zeroed(0, 7);
  ASSERT_TRUE(cov);
  cov->line(0, 0, 0, 5);
  EXPECT_TRUE(std::move(*cov).finish()->empty());
}

// Star-shaped polygons are simple: the summed coverage is their area.
TEST(Coverage, RandomPolygonsSumToTheirExactArea) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> radius(2.0, 20.0), centre(21.0, 43.0);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 3 + trial % 12;
    const double cx = centre(rng), cy = centre(rng);
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * (i + 0.5 * std::uniform_real_distribution<>(0, 1)(rng)) / n;
      const double r = radius(rng);
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    double area = 0;
    for (int i = 0; i < n; ++i) {
      const Pt& p = pts[i];
      const Pt& q = pts[(i + 1) % n];
      area += p.x * q.y - q.x * p.y;
    }
    area = std::fabs(area) / 2;
    const auto c = render(64, 64, {pts});
    double sum = 0;
    for (const float v : c) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      sum += v;
    }
    EXPECT_NEAR(sum, area, 1e-3 * area) << trial;
  }
}

// The row walk of a window far down: past 2^24 rows it stops advancing.
TEST(CellWalk, RowsPast2To24CannotBeWalked) {
  std::vector<float> cells(4, 0.0f);
  const std::uint64_t height = std::uint64_t{1} << 26;
  const CellWindow window{cells, (std::uint64_t{1} << 24) - 2, 1, height};
  EXPECT_EQ(add_segment_area(window, 0.5, 16777214.0, 0.5, 16777220.0), CellWalk::Unwalkable);
  EXPECT_EQ(add_segment_area(window, 0.5, 0.0, 0.5, 1e300), CellWalk::NonFinite);
  EXPECT_EQ(add_segment_area(window, 0.5, 5.0, 0.5, 5.0), CellWalk::Done);
  bool asked = false;
  const auto ask = [&] { return asked = true; };
  const marblewick_base::FunctionRef<bool()> stop = ask;
  EXPECT_EQ(add_segment_area(window, 0.5, 0.0, 0.5, 3.0, &stop), CellWalk::Cancelled);
  EXPECT_TRUE(asked);
}

TEST(Coverage, SkipsSegmentsPast2To24RowsWhole) {
  // A one-column raster just over 2^24 rows tall.
  auto cov = Coverage::zeroed(1, (std::size_t{1} << 24) + 8);
  ASSERT_TRUE(cov);
  cov->line(0.5, 16777200.0, 0.5, 16777220.0);
  for (std::size_t i = 16777190; i < 16777226; ++i) EXPECT_EQ(cov->cells()[i], 0.0f) << i;
}

TEST(Bounds, FiniteEndsOnly) {
  Bounds b;
  EXPECT_FALSE(b.box());
  b.line(std::nan(""), 0, 3, 4);
  EXPECT_EQ(b.box(), (Box{3, 4, 3, 4}));
  b.line(-1, 9, std::numeric_limits<double>::infinity(), 0);
  EXPECT_EQ(b.box(), (Box{-1, 4, 3, 9}));
}

TEST(Xform, MulAppliesTheOtherFirst) {
  const Xform a{2, 0.5, -1, 3, 10, -4};
  const Xform b{0.25, 1, 2, -1, 3, 7};
  const Xform ab = a.mul(b);
  const double x = 1.5, y = -2.25;
  const double bx = b.map_x(x, y), by = b.map_y(x, y);
  EXPECT_DOUBLE_EQ(ab.map_x(x, y), a.map_x(bx, by));
  EXPECT_DOUBLE_EQ(ab.map_y(x, y), a.map_y(bx, by));
  EXPECT_EQ(Xform::identity().mul(a), a);
}

}  // namespace
}  // namespace marblewick_text::raster
