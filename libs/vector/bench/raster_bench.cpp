// Coverage of a complex path over 4096 x 4096, side by side with cairo
// filling the same flattened polygons into an A8 surface. The path has
// 1,000 curved segments: a wavy ring of 600 and 100 round holes of 4, filled
// even-odd. Flattening happens once, outside the timing; each iteration
// times building our rasterizer from the polygons and rendering the whole
// square (the benchmark's time), then cairo building its path and filling
// (timed beside it). Counters give both in megapixels per second and
// `ratio`, cairo's time over ours (above 1: we are faster). Cairo always
// runs on one thread.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "libs/base/parallel.hpp"
#include "libs/vector/coverage.hpp"
#include "libs/vector/flatten.hpp"
#include "libs/vector/raster.hpp"

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace marblewick_vector;
using marblewick_doc::vector::FillRule;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::PathOp;
using marblewick_doc::vector::Subpath;
using marblewick_geom::Point;
using Clock = std::chrono::steady_clock;

constexpr int SIDE = 4096;

// A closed curve through points on a circle of radius r(θ) around (cx, cy),
// each knot with tangent handles a third of the way to its neighbours.
Subpath wavy_ring(double cx, double cy, double radius, double wobble, int knots) {
  Subpath s;
  s.closed = true;
  const double step = 2.0 * std::numbers::pi / knots;
  for (int k = 0; k < knots; ++k) {
    const double a = k * step;
    const double r = radius + wobble * std::sin(7.0 * a) + 0.5 * wobble * std::cos(31.0 * a);
    const Point p{cx + r * std::cos(a), cy + r * std::sin(a)};
    const double h = r * step / 3.0;
    const Point t{-std::sin(a) * h, std::cos(a) * h};
    s.knots.push_back(Knot{p, {p.x - t.x, p.y - t.y}, {p.x + t.x, p.y + t.y}});
  }
  return s;
}

Path complex_path() {
  Path path;
  path.fill_rule = FillRule::EvenOdd;
  path.subpaths.push_back(wavy_ring(2048.0, 2048.0, 1850.0, 140.0, 600));
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      Subpath hole = wavy_ring(948.0 + 244.0 * i + 0.37 * j, 948.0 + 244.0 * j, 70.0 + 3.0 * ((i + j) % 5),
                               0.0, 4);
      hole.op = PathOp::Join;
      path.subpaths.push_back(std::move(hole));
    }
  }
  return path;
}

std::vector<raster::Polygon> flattened_polygons() {
  std::vector<raster::Polygon> polygons;
  for (auto& line : flatten::flatten_path(complex_path(), FILL_TOLERANCE)) {
    polygons.push_back(std::move(line.points));
  }
  return polygons;
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

raster::Rasterizer build(const std::vector<raster::Polygon>& polygons) {
  raster::Rasterizer r;
  r.push_component(polygons, PathOp::Combine, FillRule::EvenOdd);
  r.sort_edges();
  return r;
}

void cairo_fill_polygons(cairo_t* cr, const std::vector<raster::Polygon>& polygons) {
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const auto& polygon : polygons) {
    if (polygon.empty()) continue;
    cairo_move_to(cr, polygon[0].x, polygon[0].y);
    for (std::size_t i = 1; i < polygon.size(); ++i) cairo_line_to(cr, polygon[i].x, polygon[i].y);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
}

// How our side runs: on the calling thread into a kept buffer, on the pool
// in the 32-row chunks of Rasterizer::render into a kept buffer, or through
// Rasterizer::render itself (a fresh, zeroed 64 MiB buffer every time; cairo
// then gets a fresh surface too).
enum Mode : std::int64_t { kSerial = 0, kPool = 1, kFresh = 2 };

void BM_ComplexPathAgainstCairo(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  const std::vector<raster::Polygon> polygons = flattened_polygons();
  const Rect square{0, 0, SIDE, SIDE};
  std::vector<float> kept(square.area());
  cairo_surface_t* kept_surface = cairo_image_surface_create(CAIRO_FORMAT_A8, SIDE, SIDE);
  double ours_s = 0.0;
  double cairo_s = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const raster::Rasterizer r = build(polygons);
    if (mode == kSerial) {
      r.render_into(square, kept);
    } else if (mode == kPool) {
      marblewick_base::parallel_rows(0, SIDE, 32, [&](std::int64_t lo, std::int64_t hi) {
        const Rect chunk{0, static_cast<std::int32_t>(lo), SIDE, static_cast<std::int32_t>(hi)};
        r.render_into(chunk, std::span<float>(kept).subspan(static_cast<std::size_t>(lo) * SIDE,
                                                             chunk.area()));
      });
    } else {
      std::vector<float> fresh = r.render(square);
      benchmark::DoNotOptimize(fresh.data());
    }
    benchmark::DoNotOptimize(kept.data());
    const auto t1 = Clock::now();
    cairo_surface_t* surface =
        mode == kFresh ? cairo_image_surface_create(CAIRO_FORMAT_A8, SIDE, SIDE) : kept_surface;
    cairo_t* cr = cairo_create(surface);
    if (mode != kFresh) {
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_fill_polygons(cr, polygons);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_destroy(cr);
    if (mode == kFresh) cairo_surface_destroy(surface);
    const auto t2 = Clock::now();
    ours_s += seconds(t0, t1);
    cairo_s += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  cairo_surface_destroy(kept_surface);
  const double mpix = static_cast<double>(state.iterations()) * SIDE * SIDE / 1e6;
  state.counters["ours_Mpix_per_s"] = mpix / ours_s;
  state.counters["cairo_Mpix_per_s"] = mpix / cairo_s;
  state.counters["ratio"] = cairo_s / ours_s;
  std::size_t points = 0;
  for (const auto& p : polygons) points += p.size();
  state.counters["points"] = static_cast<double>(points);
}

BENCHMARK(BM_ComplexPathAgainstCairo)
    ->ArgName("mode")
    ->Arg(kSerial)
    ->Arg(kPool)
    ->Arg(kFresh)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
