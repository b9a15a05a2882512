// Shape compiling and rendering: the stroke outline of a long dashed curve
// with round joins and caps, the feather blur at small and large radii, a
// feathered, stroked shape compiled and rendered into a surface, and the
// same shape through the tiled renderer. Counters give megapixels (or
// thousands of outline points) per second.

#include <benchmark/benchmark.h>

#include "libs/vector/compiled_shape.hpp"
#include "libs/vector/feather.hpp"
#include "libs/vector/flatten.hpp"
#include "libs/vector/stroke.hpp"
#include "zelvo/zelvo-tiled/integrations/zv_vector.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace marblewick_vector;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_doc::Fill;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::LineCap;
using marblewick_doc::vector::LineJoin;
using marblewick_doc::vector::ShapeStroke;
using marblewick_doc::vector::StrokeAlign;
using marblewick_doc::vector::Subpath;
using marblewick_geom::Point;

constexpr int SIDE = 2048;

// A closed wavy ring of `knots` curved segments around the square's centre.
Subpath ring(int knots) {
  Subpath s;
  s.closed = true;
  const double step = 2.0 * std::numbers::pi / knots;
  for (int k = 0; k < knots; ++k) {
    const double a = k * step;
    const double r = 800.0 + 60.0 * std::sin(9.0 * a);
    const Point p{1024.0 + r * std::cos(a), 1024.0 + r * std::sin(a)};
    const double h = r * step / 3.0;
    const Point t{-std::sin(a) * h, std::cos(a) * h};
    s.knots.push_back(Knot{p, {p.x - t.x, p.y - t.y}, {p.x + t.x, p.y + t.y}});
  }
  return s;
}

ShapeLayer soft_shape() {
  ShapeLayer s;
  s.path.subpaths = {ring(200)};
  s.fill = Fill{Fill::Solid{{ColorMode::Rgb, {0.8f, 0.3f, 0.1f, 0.0f}, 1.0f}}};
  s.feather = 12.0f;
  ShapeStroke stroke;
  stroke.width = 9.0f;
  stroke.align = StrokeAlign::Outside;
  stroke.join = LineJoin::Round;
  stroke.paint = Fill{Fill::Solid{{ColorMode::Rgb, {0.1f, 0.2f, 0.9f, 0.0f}, 1.0f}}};
  s.stroke = stroke;
  return s;
}

void BM_StrokeDashedRing(benchmark::State& state) {
  marblewick_doc::vector::Path path;
  path.subpaths = {ring(400)};
  const auto lines = flatten::flatten_path(path, 0.04);
  stroke::StrokeGeometry g;
  g.width = 6.0;
  g.miter_limit = 4.0;
  g.cap = LineCap::Round;
  g.join = LineJoin::Round;
  g.dashes = {12.0, 6.0, 0.0, 6.0};
  std::size_t points = 0;
  for (auto _ : state) {
    const auto polygons = stroke::stroke_polygons(lines, g, 0.01);
    points = 0;
    for (const auto& p : polygons) points += p.size();
    benchmark::DoNotOptimize(polygons.data());
  }
  state.counters["kpoints/s"] = benchmark::Counter(static_cast<double>(points) / 1000.0,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StrokeDashedRing)->Unit(benchmark::kMillisecond);

void BM_FeatherGaussian(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  std::vector<float> values(std::size_t{SIDE} * SIDE);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = (i / 97 + i % 89) % 2 ? 1.0f : 0.0f;
  for (auto _ : state) {
    feather::gaussian(values, SIDE, SIDE, radius);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["MP/s"] =
      benchmark::Counter(SIDE * double{SIDE} / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FeatherGaussian)->Arg(3)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CompiledShapeRender(benchmark::State& state) {
  const ShapeLayer shape = soft_shape();
  const Rect rect{0, 0, SIDE, SIDE};
  for (auto _ : state) {
    const auto surface = render_shape(shape, {ColorMode::Rgb, SampleType::U8, true}, rect);
    benchmark::DoNotOptimize(surface.tiles().size());
  }
  state.counters["MP/s"] =
      benchmark::Counter(SIDE * double{SIDE} / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompiledShapeRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiledShapeRender(benchmark::State& state) {
  const ShapeLayer shape = soft_shape();
  const Rect rect{0, 0, SIDE, SIDE};
  for (auto _ : state) {
    const auto surface = zv_tiled::try_render_shape_tiled(
        shape, {ColorMode::Rgb, SampleType::U8, true}, rect, marblewick_raster::interrupt::never);
    benchmark::DoNotOptimize(surface->tiles().size());
  }
  state.counters["MP/s"] =
      benchmark::Counter(SIDE * double{SIDE} / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TiledShapeRender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
