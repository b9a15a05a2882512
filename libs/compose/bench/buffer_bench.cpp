// Render buffer services: a 2048 x 2048 buffer to 8-bit RGBA on the pool.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "libs/compose/buffer.hpp"

namespace {

void BM_ToRgba8(benchmark::State& state) {
  marblewick_compose::Buffer b =
      marblewick_compose::Buffer::transparent(marblewick_geom::Rect{0, 0, 2048, 2048});
  std::uint32_t s = 1;
  for (auto& p : b.pixels) {
    for (float& v : p) {
      s = s * 1664525u + 1013904223u;
      v = static_cast<float>(s >> 16) / 60000.0f - 0.05f;  // a little outside 0..1 too
    }
  }
  for (auto _ : state) {
    const auto image = b.to_rgba8();
    benchmark::DoNotOptimize(image.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
BENCHMARK(BM_ToRgba8)->UseRealTime();

}  // namespace
