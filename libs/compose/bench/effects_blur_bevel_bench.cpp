// The tent blur and the bevel maps per megapixel on a 2048 x 2048 map of
// anti-aliased discs, on the pool. The blur's cost should not grow with its
// size (2, 32, 512 px); the bevel runs height and shading for the smooth and
// the hard chisel technique. "s/MP" is seconds per megapixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "libs/compose/effects/bevel.hpp"
#include "libs/compose/effects/blur.hpp"
#include "libs/compose/pattern.hpp"

namespace {

namespace fx = marblewick_doc::effects;
using marblewick_compose::effects::Map;

constexpr std::size_t kSide = 2048;

// Discs of radius 40 every 128 pixels, coverage from the centre distance.
const Map& coverage() {
  static const Map map = [] {
    Map m = Map::new_(kSide, kSide);
    for (std::size_t y = 0; y < kSide; ++y) {
      for (std::size_t x = 0; x < kSide; ++x) {
        const float dx = static_cast<float>(x % 128) - 64.0f;
        const float dy = static_cast<float>(y % 128) - 64.0f;
        const float c = 40.5f - std::sqrt(dx * dx + dy * dy);
        m.data[y * kSide + x] = c <= 0.0f ? 0.0f : c >= 1.0f ? 1.0f : c;
      }
    }
    return m;
  }();
  return map;
}

void per_megapixel(benchmark::State& state) {
  const double mp = static_cast<double>(kSide * kSide) / 1e6;
  state.counters["s/MP"] = benchmark::Counter(
      mp, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Tent(benchmark::State& state) {
  const auto size = static_cast<float>(state.range(0));
  for (auto _ : state) {
    Map m = coverage();
    marblewick_compose::effects::tent(m, size);
    benchmark::DoNotOptimize(m.data.data());
  }
  per_megapixel(state);
}
BENCHMARK(BM_Tent)->Arg(2)->Arg(32)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BevelMaps(benchmark::State& state) {
  fx::Bevel bevel;
  bevel.enabled = true;
  bevel.style = fx::BevelStyle::InnerBevel;
  bevel.technique = static_cast<fx::BevelTechnique>(state.range(0));
  bevel.size = 10.0f;
  bevel.angle = 120.0f;
  bevel.altitude = 30.0f;
  bevel.gloss_contour = fx::LinearContour{};
  const std::vector<marblewick_doc::pattern::Pattern> none;
  marblewick_compose::pattern::PreparedPatterns patterns(none, marblewick_color::ColorMode::Rgb);
  const marblewick_compose::effects::PaintContext paint{
      {}, marblewick_color::ColorMode::Rgb, {0, 0, kSide, kSide}, 0.0, 0.0};
  const auto mode = marblewick_compose::effects::bevel_mode(bevel.style);
  for (auto _ : state) {
    const Map h = marblewick_compose::effects::bevel_height(
        coverage(), bevel, mode, marblewick_compose::effects::bevel_size(bevel), paint, patterns);
    auto maps = marblewick_compose::effects::bevel_maps(coverage(), h, bevel, mode, {120.0f, 30.0f});
    benchmark::DoNotOptimize(maps.first.data.data());
  }
  per_megapixel(state);
}
// 0 Smooth, 1 ChiselHard.
BENCHMARK(BM_BevelMaps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
