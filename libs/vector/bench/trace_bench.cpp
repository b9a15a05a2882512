// Tracing and fitting: a 1024 x 1024 mask of a soft-edged disc with holes
// traced into a path, and a long wavy freehand stroke fitted into a
// subpath. Counters give megapixels (or thousands of input points) per
// second.

#include <benchmark/benchmark.h>

#include "libs/vector/trace.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace marblewick_vector;
using marblewick_geom::Point;
using marblewick_geom::Rect;

constexpr int SIDE = 1024;

// A disc of radius 450 with a ring of 12 round holes, edges 2 px soft.
std::vector<float> disc_mask() {
  std::vector<float> values(static_cast<std::size_t>(SIDE) * SIDE);
  const auto edge = [](double d) {
    return static_cast<float>(std::clamp(0.5 - d / 2.0, 0.0, 1.0));
  };
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const double px = x + 0.5 - SIDE / 2.0, py = y + 0.5 - SIDE / 2.0;
      float v = edge(std::hypot(px, py) - 450.0);
      for (int h = 0; h < 12; ++h) {
        const double a = h * std::numbers::pi / 6.0;
        const double d = std::hypot(px - 300.0 * std::cos(a), py - 300.0 * std::sin(a)) - 40.0;
        v = std::min(v, 1.0f - edge(d));
      }
      values[static_cast<std::size_t>(y) * SIDE + x] = v;
    }
  }
  return values;
}

void BM_TraceMask(benchmark::State& state) {
  const std::vector<float> values = disc_mask();
  for (auto _ : state) {
    benchmark::DoNotOptimize(trace::trace_mask(values, Rect{0, 0, SIDE, SIDE}, 0.0f, 1.0));
  }
  state.counters["MP/s"] = benchmark::Counter(double(SIDE) * SIDE / 1e6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TraceMask)->Unit(benchmark::kMillisecond);

void BM_FitTrace(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Point> stroke;
  for (int i = 0; i < n; ++i) {
    const double s = i * 0.25;
    stroke.push_back({s, 40.0 * std::sin(s / 30.0) + 5.0 * std::sin(s / 3.0)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(trace::fit_trace(stroke, false, 1.0));
  state.counters["kpoints/s"] =
      benchmark::Counter(n / 1e3 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitTrace)->Arg(4096)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
