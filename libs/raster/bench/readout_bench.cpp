// Raw interleaved transfer of a 4096 x 4096 RGBA 8-bit surface (256 tiles,
// 64 MiB) in its own format, against a plain memcpy of the same bytes. The
// goal is at least half of memcpy's bandwidth.
//
// to_interleaved returns a new zero-filled vector each time, so it pays for
// the allocation and its page faults; BM_ReadoutMemcpyFresh pays the same
// for a memcpy into a new vector, BM_ReadoutMemcpy copies into a buffer
// already faulted in. read_rgba8_into of this format is a row copy into a
// reused buffer, the like-for-like read against BM_ReadoutMemcpy. The
// interleaved transfers copy tiles on the shared pool, so every case is
// timed in real time.
#include <benchmark/benchmark.h>

#include <array>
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
constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr std::size_t kBytes = std::size_t{kSide} * kSide * 4;

std::vector<std::uint8_t> pixel_bytes() {
  std::vector<std::uint8_t> bytes(kBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

void BM_InterleavedRead(benchmark::State& state) {
  const Surface s = Surface::from_interleaved(kRgba8, kRect, pixel_bytes());
  for (auto _ : state) {
    std::vector<std::uint8_t> out = s.to_interleaved(kRect);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_InterleavedRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterleavedWrite(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = pixel_bytes();
  Surface s = Surface::from_interleaved(kRgba8, kRect, bytes);
  for (auto _ : state) {
    s.write_interleaved(kRect, bytes);
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_InterleavedWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRgba8Into(benchmark::State& state) {
  const Surface s = Surface::from_interleaved(kRgba8, kRect, pixel_bytes());
  std::vector<std::array<std::uint8_t, 4>> out(kBytes / 4);
  for (auto _ : state) {
    s.read_rgba8_into(kRect, out);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_ReadRgba8Into)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadoutMemcpy(benchmark::State& state) {
  const std::vector<std::uint8_t> from = pixel_bytes();
  std::vector<std::uint8_t> to(kBytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  report(state);
}
BENCHMARK(BM_ReadoutMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// A memcpy into a new zero-filled vector: what to_interleaved's result costs.
void BM_ReadoutMemcpyFresh(benchmark::State& state) {
  const std::vector<std::uint8_t> from = pixel_bytes();
  for (auto _ : state) {
    std::vector<std::uint8_t> to(kBytes);
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
  }
  report(state);
}
BENCHMARK(BM_ReadoutMemcpyFresh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
