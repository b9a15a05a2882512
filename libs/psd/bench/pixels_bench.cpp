// Plane sample conversion over a megapixel: 16- and 32-bit planes to 8
// bits, and RGB planes with alpha interleaved into RGBA (items are pixels).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "libs/psd/pixels.hpp"

namespace {

constexpr std::size_t kPixels = std::size_t{1} << 20;

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (std::uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

// state.range(0): depth, 16 or 32.
void BM_PlaneToU8(benchmark::State& state) {
  const auto depth = static_cast<std::uint16_t>(state.range(0));
  auto plane = noise(kPixels * depth / 8, 1);
  if (depth == 32) {
    // Floats spread over -0.5 to 1.5, so clamping and rounding both run.
    for (std::size_t i = 0; i < kPixels; ++i) {
      const float f = static_cast<float>(i % 2000) / 1000.0f - 0.5f;
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      for (int k = 0; k < 4; ++k)
        plane[4 * i + k] = static_cast<std::uint8_t>(bits >> (24 - 8 * k));
    }
  }
  for (auto _ : state) {
    auto out = marblewick_psd::pixels::plane_to_u8(plane, depth, 1024, 1024);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_PlaneToU8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_InterleaveRgbAlpha(benchmark::State& state) {
  const auto r = noise(kPixels, 1), g = noise(kPixels, 2), b = noise(kPixels, 3),
             a = noise(kPixels, 4);
  const std::span<const std::uint8_t> planes[] = {r, g, b};
  for (auto _ : state) {
    auto out = marblewick_psd::pixels::interleave({marblewick_psd::header::ColorMode::Rgb, 0},
                                                  planes, std::span<const std::uint8_t>(a), {},
                                                  kPixels);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_InterleaveRgbAlpha)->Unit(benchmark::kMicrosecond);

}  // namespace
