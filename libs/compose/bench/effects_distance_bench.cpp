// Distance fields per megapixel at 1, 4 and 16 MP: the exact transform
// (edt_nearest) over the non-empty pixels of a coverage map, and the exact
// outside field (dist_outside_by: masks, transform and fill), on one thread
// (a parallelism limit of 1) and on the pool. "s/MP" is seconds per
// megapixel; the map is a grid of anti-aliased discs.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "libs/compose/effects/distance.hpp"

namespace {

using marblewick_compose::effects::Cover;
using marblewick_compose::effects::Map;

// A side x side map of discs of radius 40 every 128 pixels, coverage from
// the centre distance (one pixel of ramp).
const Map& coverage(std::size_t side) {
  static std::map<std::size_t, Map> maps;
  auto [it, fresh] = maps.try_emplace(side);
  if (fresh) {
    Map& m = it->second;
    m = Map::new_(side, side);
    for (std::size_t y = 0; y < side; ++y) {
      for (std::size_t x = 0; x < side; ++x) {
        const float dx = static_cast<float>(x % 128) - 64.0f;
        const float dy = static_cast<float>(y % 128) - 64.0f;
        const float c = 40.5f - std::sqrt(dx * dx + dy * dy);
        m.data[y * side + x] = c <= 0.0f ? 0.0f : c >= 1.0f ? 1.0f : c;
      }
    }
  }
  return it->second;
}

// Runs `body` under a limit of one thread when state.range(1) is 0.
template <class Body>
void run(benchmark::State& state, Body body) {
  const auto side = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<tbb::global_control> one;
  if (state.range(1) == 0) {
    one = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
  }
  for (auto _ : state) body(side);
  const double mp = static_cast<double>(side * side) / 1e6;
  state.counters["s/MP"] = benchmark::Counter(mp, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_EdtNearest(benchmark::State& state) {
  const auto side = static_cast<std::size_t>(state.range(0));
  const auto mask = marblewick_compose::effects::covered(coverage(side), Cover::NonEmpty);
  run(state, [&](std::size_t) {
    auto field = marblewick_compose::effects::edt_nearest(mask, side, side);
    benchmark::DoNotOptimize(field.distances.data());
  });
}

void BM_DistOutsideBy(benchmark::State& state) {
  run(state, [](std::size_t side) {
    auto field = marblewick_compose::effects::dist_outside_by(coverage(side), false);
    benchmark::DoNotOptimize(field.data());
  });
}

// Sides of 1, 4 and 16 MP; second argument 0 one thread, 1 the pool.
void sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t side : {1024, 2048, 4096}) {
    for (const std::int64_t pool : {0, 1}) b->Args({side, pool});
  }
  b->ArgNames({"side", "pool"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_EdtNearest)->Apply(sizes);
BENCHMARK(BM_DistOutsideBy)->Apply(sizes);

}  // namespace
