// Region transfers of a 4096 x 4096 surface (256 tiles) against a plain
// memcpy of the same bytes. RGBA 8-bit reads and writes convert every sample
// between bytes and floats; RGBA float moves rows as bytes (the surface's
// own format is the region data's). "bytes_per_second" counts the surface's
// stored bytes (64 MiB for 8-bit, 256 MiB for float); compare it with
// BM_Memcpy of the same size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "libs/raster/surface.hpp"

namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr std::int32_t kSide = 4096;
constexpr Rect kRect{0, 0, kSide, kSide};
constexpr std::int64_t kPixels = std::int64_t{kSide} * kSide;

const PixelFormat kFormats[] = {
    {ColorMode::Rgb, SampleType::U8, true},
    {ColorMode::Rgb, SampleType::F32, true},
};

std::vector<float> region_data() {
  std::vector<float> data(static_cast<std::size_t>(kPixels) * 4);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 251) / 250.0f;
  return data;
}

Surface filled_surface(const PixelFormat& format) {
  Surface s = Surface::new_(format);
  s.write_region(kRect, region_data());
  return s;
}

void report(benchmark::State& state, const PixelFormat& format) {
  state.SetBytesProcessed(state.iterations() * kPixels *
                          static_cast<std::int64_t>(format.pixel_bytes()));
}

// The readers' core into one reused buffer.
void BM_RegionReadSamplesInto(benchmark::State& state) {
  const PixelFormat& format = kFormats[state.range(0)];
  const Surface s = filled_surface(format);
  std::vector<float> out(static_cast<std::size_t>(kPixels) * 4);
  for (auto _ : state) {
    s.read_samples_into(kRect, out);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, format);
}
BENCHMARK(BM_RegionReadSamplesInto)->Arg(0)->Arg(1)->ArgName("f32")->Unit(benchmark::kMillisecond);

// As callers use it: the buffer zero-filled again each time (its storage
// reused; the first call, which faults the pages in, is not timed).
void BM_RegionReadInto(benchmark::State& state) {
  const PixelFormat& format = kFormats[state.range(0)];
  const Surface s = filled_surface(format);
  std::vector<float> out;
  s.read_region_into(kRect, out);
  for (auto _ : state) {
    s.read_region_into(kRect, out);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, format);
}
BENCHMARK(BM_RegionReadInto)->Arg(0)->Arg(1)->ArgName("f32")->Unit(benchmark::kMillisecond);

void BM_RegionWrite(benchmark::State& state) {
  const PixelFormat& format = kFormats[state.range(0)];
  Surface s = filled_surface(format);
  const std::vector<float> data = region_data();
  for (auto _ : state) {
    s.write_region(kRect, data);
    benchmark::ClobberMemory();
  }
  report(state, format);
}
BENCHMARK(BM_RegionWrite)->Arg(0)->Arg(1)->ArgName("f32")->Unit(benchmark::kMillisecond);

void BM_RegionWritePar(benchmark::State& state) {
  const PixelFormat& format = kFormats[state.range(0)];
  Surface s = filled_surface(format);
  const std::vector<float> data = region_data();
  for (auto _ : state) {
    s.write_region_par(kRect, data);
    benchmark::ClobberMemory();
  }
  report(state, format);
}
BENCHMARK(BM_RegionWritePar)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("f32")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The baseline: the surface's bytes in one memcpy (64 MiB: RGBA 8-bit; 256
// MiB: RGBA float).
void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(256)->ArgName("MiB")->Unit(benchmark::kMillisecond);

}  // namespace
