// What the process-wide caches save: content bounds answered from cached
// tile results against a pixel scan, and a surface fingerprint, which costs
// one step per stored tile whatever the pixels, on a 4096 x 4096 RGBA U8
// surface (256 tiles, each with content near its middle).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/compose/bounds.hpp"
#include "libs/compose/layer_identity.hpp"
#include "libs/raster/surface.hpp"

namespace {

using marblewick_raster::Surface;

const Surface& dotted_surface() {
  static const Surface s = [] {
    Surface out =
        Surface::new_({marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true});
    const std::vector<float> white{1, 1, 1, 1};
    for (std::int32_t ty = 0; ty < 16; ++ty) {
      for (std::int32_t tx = 0; tx < 16; ++tx)
        out.write_pixel(tx * 256 + 128, ty * 256 + 128, white);
    }
    return out;
  }();
  return s;
}

void BM_ContentBoundsCached(benchmark::State& state) {
  const Surface& s = dotted_surface();
  marblewick_compose::bounds::content_bounds(s);  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(marblewick_compose::bounds::content_bounds(s));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.tiles().size()));
}
BENCHMARK(BM_ContentBoundsCached);

void BM_ContentBoundsScan(benchmark::State& state) {
  const Surface& s = dotted_surface();
  for (auto _ : state) benchmark::DoNotOptimize(s.content_bounds());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.tiles().size()));
}
BENCHMARK(BM_ContentBoundsScan);

void BM_SurfaceFingerprint(benchmark::State& state) {
  const Surface& s = dotted_surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(marblewick_compose::layer_identity::surface_fp(s));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.tiles().size()));
}
BENCHMARK(BM_SurfaceFingerprint);

}  // namespace
