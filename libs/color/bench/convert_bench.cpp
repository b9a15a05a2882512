// Per-colour conversion cost over one 256 x 256 tile of colours: the Lab
// formulas, and CMYK through the built-in transforms (the active-space
// lookup included), as pixel loops call them once per pixel.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/color/convert.hpp"

namespace {

namespace convert = marblewick_color::convert;

constexpr std::size_t kTilePixels = 256 * 256;

template <std::size_t N>
std::vector<std::array<float, N>> colours(std::uint32_t seed) {
  std::vector<std::array<float, N>> out(kTilePixels);
  std::uint32_t state = seed;
  for (auto& c : out) {
    for (float& v : c) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<float>(state >> 8) / 16777216.0f;
    }
  }
  return out;
}

template <std::size_t In, class Convert>
void run(benchmark::State& state, Convert convert) {
  const auto in = colours<In>(7);
  for (auto _ : state) {
    for (const auto& c : in) benchmark::DoNotOptimize(convert(c));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTilePixels));
}

void BM_LabToSrgb(benchmark::State& state) {
  run<3>(state, [](std::array<float, 3> c) {
    return convert::lab_to_srgb({c[0] * 100.0f, c[1] * 255.0f - 128.0f, c[2] * 255.0f - 128.0f});
  });
}
BENCHMARK(BM_LabToSrgb);

void BM_SrgbToLab(benchmark::State& state) { run<3>(state, convert::srgb_to_lab); }
BENCHMARK(BM_SrgbToLab);

void BM_CmykToRgbBuiltin(benchmark::State& state) {
  convert::cmyk_to_rgb({0.0f, 0.0f, 0.0f, 0.0f});  // build outside the timing
  run<4>(state, convert::cmyk_to_rgb);
}
BENCHMARK(BM_CmykToRgbBuiltin);

void BM_RgbToCmykBuiltin(benchmark::State& state) {
  convert::rgb_to_cmyk({0.0f, 0.0f, 0.0f});
  run<3>(state, convert::rgb_to_cmyk);
}
BENCHMARK(BM_RgbToCmykBuiltin);

}  // namespace
