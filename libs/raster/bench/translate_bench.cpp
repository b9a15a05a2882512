// Surface::translated on RGBA 8-bit surfaces:
//   - a move by whole tiles of 1,024 distinct tiles: re-keying only, so the
//     time per tile should match a surface copy (surface_bench.cpp);
//   - a sub-tile move of 64 distinct tiles: every touched cell rebuilt on the
//     pool (bytes/s counts the source bytes moved);
//   - a sub-tile move of a 4096 x 4096 area of one shared solid tile: the
//     interior cells share the representative, only the border is rebuilt.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/raster/surface.hpp"

namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};

Surface distinct_tiles(int side) {
  Surface s = Surface::new_(kRgba8);
  for (int ty = 0; ty < side; ++ty) {
    for (int tx = 0; tx < side; ++tx) {
      auto lease = s.tile_mut({tx, ty}).bytes_mut();
      auto bytes = lease.bytes();
      for (std::size_t i = 0; i < bytes.size(); i += 61) {
        bytes[i] = static_cast<std::byte>(i + 3 * tx + 5 * ty + 1);
      }
    }
  }
  return s;
}

Rect cells(int side) { return {0, 0, side * 256, side * 256}; }

void BM_TranslateWholeTiles(benchmark::State& state) {
  constexpr int kSide = 32;
  const Surface source = distinct_tiles(kSide);
  for (auto _ : state) {
    Surface moved = source.translated(512, -256, cells(kSide));
    benchmark::DoNotOptimize(moved);
  }
  state.counters["ns_per_tile"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSide * kSide),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TranslateWholeTiles)->Unit(benchmark::kMicrosecond);

void BM_TranslateSubTile(benchmark::State& state) {
  constexpr int kSide = 8;
  const Surface source = distinct_tiles(kSide);
  for (auto _ : state) {
    Surface moved = source.translated(10, -7, cells(kSide));
    benchmark::DoNotOptimize(moved);
  }
  state.SetBytesProcessed(state.iterations() * kSide * kSide * 65536 * 4);
}
BENCHMARK(BM_TranslateSubTile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TranslateUniformArea(benchmark::State& state) {
  constexpr int kSide = 16;
  Surface source = Surface::new_(kRgba8);
  const auto solid = source.solid_tile(std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f});
  for (int ty = 0; ty < kSide; ++ty) {
    for (int tx = 0; tx < kSide; ++tx) source.put_tile({tx, ty}, solid);
  }
  for (auto _ : state) {
    Surface moved = source.translated(10, 10, cells(kSide));
    benchmark::DoNotOptimize(moved);
  }
}
BENCHMARK(BM_TranslateUniformArea)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
