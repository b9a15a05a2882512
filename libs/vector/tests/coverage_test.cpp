#include "libs/vector/coverage.hpp"

#include "libs/vector/flatten.hpp"
#include "libs/vector/tests/reference_coverage.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <mutex>
#include <string>

namespace marblewick_vector {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::vector::FillRule;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::PathOp;
using marblewick_doc::vector::Subpath;
using marblewick_geom::Point;
using marblewick_raster::Surface;
using testing::RefComponent;
using testing::RefShape;

Subpath ring(std::vector<Point> points, PathOp op = PathOp::Combine) {
  Subpath s;
  s.closed = true;
  s.op = op;
  for (const Point& p : points) s.knots.push_back(Knot{p, p, p});
  return s;
}

std::vector<Point> square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A curved ring: a circle of four arcs around (cx, cy).
Subpath circle(double cx, double cy, double r, PathOp op = PathOp::Combine) {
  const double k = 0.5522847498 * r;
  Subpath s;
  s.closed = true;
  s.op = op;
  s.knots = {Knot{{cx + r, cy}, {cx + r, cy - k}, {cx + r, cy + k}},
             Knot{{cx, cy + r}, {cx + k, cy + r}, {cx - k, cy + r}},
             Knot{{cx - r, cy}, {cx - r, cy + k}, {cx - r, cy - k}},
             Knot{{cx, cy - r}, {cx - k, cy - r}, {cx + k, cy - r}}};
  return s;
}

float at(const std::vector<float>& v, const Rect& r, int x, int y) {
  return v[static_cast<std::size_t>((y - r.y0) * r.width() + (x - r.x0))];
}

TEST(FillRasterizer, GroupsJoinedSubpathsIntoComponents) {
  Path path;
  path.fill_rule = FillRule::EvenOdd;
  path.subpaths = {ring(square(0, 0, 10, 10), PathOp::Subtract),
                   ring(square(3, 3, 7, 7), PathOp::Join),
                   ring(square(8, 8, 14, 14), PathOp::Intersect),
                   ring(square(9, 9, 12, 12), PathOp::Join),
                   ring(square(20, 20, 22, 22), PathOp::Join)};
  const Rasterizer r = fill_rasterizer(path, 0.01);
  ASSERT_EQ(r.components().size(), 2u);
  // The first group combines whatever its first subpath says.
  EXPECT_EQ(r.components()[0], (raster::Component{FillRule::EvenOdd, PathOp::Combine}));
  EXPECT_EQ(r.components()[1], (raster::Component{FillRule::EvenOdd, PathOp::Intersect}));
  EXPECT_FALSE(r.union_only());
}

// The five operations on curved, flattened rings, against exact areas of
// the same polygons grouped by hand.
TEST(FillRasterizer, FiveOperationsMatchExactAreas) {
  const Rect rect{-1, -1, 25, 25};
  for (const PathOp op : {PathOp::Combine, PathOp::Subtract, PathOp::Intersect, PathOp::Exclude,
                          PathOp::Join}) {
    for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      for (const bool inverted : {false, true}) {
        Path path;
        path.fill_rule = rule;
        path.inverted = inverted;
        path.subpaths = {circle(9.3, 10.1, 7.6), ring(square(4.5, 5.2, 8.25, 20.5), PathOp::Join),
                         circle(14.2, 13.7, 8.05, op)};
        const auto lines = flatten::flatten_path(path, 0.01);
        RefShape shape;
        shape.inverted = inverted;
        shape.components.push_back({{lines[0].points, lines[1].points}, rule, PathOp::Combine});
        if (op == PathOp::Join) {
          shape.components[0].polygons.push_back(lines[2].points);
        } else {
          shape.components.push_back({{lines[2].points}, rule, op});
        }
        const std::vector<float> got = path_coverage(path, rect);
        const std::vector<float> want = testing::reference_coverage(shape, rect);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
          ASSERT_NEAR(got[i], want[i], 2e-5f)
              << "op " << static_cast<int>(op) << " rule " << static_cast<int>(rule) << " inverted "
              << inverted << " pixel " << i;
        }
      }
    }
  }
}

TEST(FillRasterizer, JoinRingMakesAHoleUnderEvenOdd) {
  Path path;
  path.fill_rule = FillRule::EvenOdd;
  path.subpaths = {ring(square(0, 0, 10, 10)), ring(square(3, 3, 7, 7), PathOp::Join)};
  const Rect rect{0, 0, 10, 10};
  const std::vector<float> v = path_coverage(path, rect);
  EXPECT_EQ(at(v, rect, 5, 5), 0.0f);
  EXPECT_EQ(at(v, rect, 1, 1), 1.0f);
  // As a separate Combine component the ring fills in again.
  path.subpaths[1].op = PathOp::Combine;
  EXPECT_EQ(at(path_coverage(path, rect), rect, 5, 5), 1.0f);
}

TEST(FillRasterizer, EmptyPath) {
  Path path;
  EXPECT_TRUE(fill_rasterizer(path, 0.01).components().empty());
  EXPECT_EQ(path_coverage(path, {0, 0, 3, 2}), std::vector<float>(6, 0.0f));
  path.inverted = true;
  EXPECT_EQ(path_coverage(path, {0, 0, 3, 2}), std::vector<float>(6, 1.0f));
}

TEST(StrokeRasterizer, FlatteningToleranceFollowsTheWidth) {
  EXPECT_DOUBLE_EQ(stroke_flatten_tolerance(40.0, 0.01), 0.04);
  EXPECT_DOUBLE_EQ(stroke_flatten_tolerance(0.2, 0.01), 0.02);
  EXPECT_DOUBLE_EQ(stroke_flatten_tolerance(0.0, 0.01), 0.001);
}

TEST(StrokeRasterizer, OutlineFilledNonZero) {
  Path path;
  Subpath line;
  for (const Point p : {Point{1, 5}, Point{9, 5}, Point{9, 1}}) line.knots.push_back(Knot{p, p, p});
  path.subpaths = {line};
  path.fill_rule = FillRule::EvenOdd;  // not used: the outline is a non-zero union
  path.inverted = true;                // nor this
  stroke::StrokeGeometry geometry;
  geometry.width = 2.0;
  geometry.miter_limit = 4.0;
  const Rasterizer r = stroke_rasterizer(path, geometry, 0.01);
  EXPECT_FALSE(r.inverted());
  ASSERT_EQ(r.components().size(), 1u);
  EXPECT_EQ(r.components()[0], (raster::Component{FillRule::NonZero, PathOp::Combine}));
  const Rect rect{0, 0, 12, 8};
  const std::vector<float> v = r.render(rect);
  // Band and mitred corner overlap without doubling; butt ends.
  EXPECT_EQ(at(v, rect, 0, 4), 0.0f);
  EXPECT_EQ(at(v, rect, 1, 4), 1.0f);
  EXPECT_EQ(at(v, rect, 9, 5), 1.0f);
  EXPECT_EQ(at(v, rect, 9, 6), 0.0f);
  EXPECT_EQ(at(v, rect, 8, 2), 1.0f);
  EXPECT_EQ(at(v, rect, 9, 0), 0.0f);
  EXPECT_EQ(at(v, rect, 5, 3), 0.0f);
  geometry.width = 0.0;
  EXPECT_TRUE(stroke_rasterizer(path, geometry, 0.01).edges().empty());
}

TEST(FillCoverage, PlainAndDense) {
  Path path;
  path.subpaths = {ring(square(1, 1, 3, 3))};
  const Rasterizer r = fill_rasterizer(path, 0.01);
  const Rect rect{0, 0, 4, 4};
  const auto dense = [&](float d) { return FillCoverage{FillCoverage::Dense{r, d}}; };
  const std::vector<float> plain = FillCoverage{FillCoverage::Plain{r}}.render(rect);
  EXPECT_EQ(dense(1.0f).render(rect), plain);
  EXPECT_EQ(dense(0.0f).render(rect), std::vector<float>(16, 1.0f));
  const std::vector<float> quarter = dense(0.25f).render(rect);
  EXPECT_EQ(at(quarter, rect, 0, 0), 0.75f);
  EXPECT_EQ(at(quarter, rect, 1, 1), 1.0f);
  EXPECT_TRUE(dense(0.25f).render({2, 2, 2, 9}).empty());
}

TEST(FillCoverage, FeatheredReadsItsRectangleAndOutsideElsewhere) {
  // 3 x 2 stored values, one short: the last position reads `outside`.
  const FillCoverage feathered{FillCoverage::Feathered{{1, 2, 3, 4, 5}, {10, 20, 13, 22}, 0.5f}};
  const Rect rect{9, 21, 12, 23};
  EXPECT_EQ(feathered.render(rect), (std::vector<float>{0.5f, 4, 5, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(feathered.render({11, 20, 15, 21}), (std::vector<float>{2, 3, 0.5f, 0.5f}));
  EXPECT_TRUE(feathered.render({0, 0, 0, 5}).empty());
}

// The band rectangles render_bands asks for.
std::vector<Rect> bands_of(const Rect& rect) {
  Surface surface = Surface::new_({ColorMode::Grayscale, SampleType::F32, false});
  std::mutex lock;
  std::vector<Rect> seen;
  render_bands(surface, rect, [&](const Rect& band) {
    std::lock_guard hold(lock);
    seen.push_back(band);
    return BandResult{};
  });
  std::sort(seen.begin(), seen.end(), [](const Rect& a, const Rect& b) { return a.y0 < b.y0; });
  return seen;
}

TEST(RenderBands, BandsFollowTileStripes) {
  EXPECT_EQ(bands_of({3, -10, 40, 300}),
            (std::vector<Rect>{{3, -10, 40, 0}, {3, 0, 40, 256}, {3, 256, 40, 300}}));
  EXPECT_EQ(bands_of({0, 512, 5, 513}), (std::vector<Rect>{{0, 512, 5, 513}}));
  EXPECT_EQ(bands_of({0, -300, 1, -200}), (std::vector<Rect>{{0, -300, 1, -256}, {0, -256, 1, -200}}));
  EXPECT_TRUE(bands_of({0, 5, 10, 5}).empty());
  EXPECT_TRUE(bands_of({10, 0, 10, 600}).empty());
}

TEST(RenderBands, BatchesOfTwicePoolThreadsWrittenInOrder) {
  Surface surface = Surface::new_({ColorMode::Grayscale, SampleType::F32, false});
  std::atomic<int> bad{0};
  const Rect rect{0, 0, 1, 20 * 256};
  tbb::task_arena arena(4);
  arena.execute([&] {
    render_bands(surface, rect, [&](const Rect& band) {
      const int k = band.y0 / 256;
      // Every band of the batches before this one is written, no other.
      // (Only the calling thread writes, between batches.)
      if (surface.tiles().size() != static_cast<std::size_t>(k / 8 * 8)) ++bad;
      const float value = static_cast<float>(k);
      BandResult result;
      result.push_back({{0, band.y0, 1, band.y0 + 1}, {value}});
      // Pieces land band by band and in each band's order: the last
      // write to pixel (1, 0) is band 19's second piece.
      result.push_back({{1, 0, 2, 1}, {value * 2}});
      result.push_back({{1, 0, 2, 1}, {value * 2 + 1}});
      return result;
    });
  });
  EXPECT_EQ(bad.load(), 0);
  float pixel = 0;
  surface.read_pixel(1, 0, std::span(&pixel, 1));
  EXPECT_EQ(pixel, 39.0f);
  surface.read_pixel(0, 19 * 256, std::span(&pixel, 1));
  EXPECT_EQ(pixel, 19.0f);
}

}  // namespace
}  // namespace marblewick_vector
