// The warp calls that run on the interface thread while the pointer moves
// (hit-testing, dragging, the preview) and per vertex of warped text.
#include <benchmark/benchmark.h>

#include <vector>

#include "libs/geom/bezier_mesh.hpp"
#include "libs/geom/warp.hpp"

namespace {

namespace warp = marblewick_geom::warp;
using marblewick_geom::Point;

// An 8 x 8 patch mesh of a preset, as the transform tool shows it.
warp::BezierMesh tool_mesh() {
  const warp::Warp w{warp::WarpStyle::Bulge, 40, 10, -20, false, {0, 0, 2000, 1500}, std::nullopt};
  return w.to_mesh(8, 8);
}

void BM_StyleWarpApply(benchmark::State& state) {
  const auto w =
      warp::StyleWarp::new_(warp::WarpStyle::Fisheye, false, {0, 0, 2000, 1500}, 50, 10, 0);
  Point p{0, 0};
  for (auto _ : state) {
    p.x = p.x > 2000 ? 0 : p.x + 7.5;
    benchmark::DoNotOptimize(w->apply(p));
  }
}
BENCHMARK(BM_StyleWarpApply);

void BM_MeshEval(benchmark::State& state) {
  const warp::BezierMesh mesh = tool_mesh();
  double u = 0;
  for (auto _ : state) {
    u = u > 1 ? 0 : u + 0.013;
    benchmark::DoNotOptimize(mesh.eval(u, 1 - u));
  }
}
BENCHMARK(BM_MeshEval);

void BM_MeshParamAt(benchmark::State& state) {
  const warp::BezierMesh mesh = tool_mesh();
  const Point target = mesh.eval(0.37, 0.61);
  for (auto _ : state) benchmark::DoNotOptimize(mesh.param_at(target));
}
BENCHMARK(BM_MeshParamAt);

void BM_MeshPull(benchmark::State& state) {
  warp::BezierMesh mesh = tool_mesh();
  const std::vector<warp::MeshPoint> start = mesh.points;
  double dx = 0;
  for (auto _ : state) {
    dx = dx > 50 ? 0 : dx + 1;
    mesh.pull(start, {dx, -dx / 2}, 0.43, 0.58);
    benchmark::DoNotOptimize(mesh.points.data());
  }
}
BENCHMARK(BM_MeshPull);

}  // namespace
BENCHMARK_MAIN();
