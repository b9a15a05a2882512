// Copying a surface of 1,024 distinct tiles (32 x 32 cells): one map copy
// and a reference-count increment per tile, so the time per copy is the same
// whether the tiles hold 64 KiB (grey 8-bit) or 256 KiB (RGBA 8-bit). The
// second benchmark adds the first write to one tile of the copy, which
// un-shares exactly that tile.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/raster/surface.hpp"

namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::Surface;

constexpr int kSide = 32;  // 32 x 32 = 1,024 tiles

const PixelFormat kFormats[] = {
    {ColorMode::Grayscale, SampleType::U8, false},
    {ColorMode::Rgb, SampleType::U8, true},
};

Surface tiled_surface(const PixelFormat& format) {
  Surface s = Surface::new_(format);
  for (int ty = 0; ty < kSide; ++ty) {
    for (int tx = 0; tx < kSide; ++tx) {
      auto lease = s.tile_mut({tx, ty}).bytes_mut();
      auto bytes = lease.bytes();
      for (std::size_t i = 0; i < bytes.size(); i += 61) {
        bytes[i] = static_cast<std::byte>(i + 3 * tx + 5 * ty);
      }
    }
  }
  return s;
}

void BM_SurfaceCopy1024Tiles(benchmark::State& state) {
  const PixelFormat& format = kFormats[state.range(0)];
  const Surface source = tiled_surface(format);
  for (auto _ : state) {
    Surface copy = source;
    benchmark::DoNotOptimize(copy);
  }  // each copy is dropped inside the loop: the release is part of the cost
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.counters["tile_bytes"] = static_cast<double>(format.pixel_bytes() * 65536);
  state.counters["ns_per_tile"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSide * kSide),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SurfaceCopy1024Tiles)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("format")
    ->Unit(benchmark::kMicrosecond);

void BM_SurfaceCopyThenWriteOneTile(benchmark::State& state) {
  const PixelFormat& format = kFormats[state.range(0)];
  const Surface source = tiled_surface(format);
  for (auto _ : state) {
    Surface copy = source;
    auto lease = copy.tile_mut({kSide / 2, kSide / 2}).bytes_mut();
    lease.bytes()[0] = std::byte{1};
    benchmark::DoNotOptimize(copy);
  }
  state.counters["tile_bytes"] = static_cast<double>(format.pixel_bytes() * 65536);
}
BENCHMARK(BM_SurfaceCopyThenWriteOneTile)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("format")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
