// Blend throughput per mode: one channel of a 256 x 256 tile through
// `channel`, and one tile of RGB pixels through `blend_rgb_within`.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/color/blend.hpp"

namespace {

namespace blend = marblewick_color::blend;
using blend::BlendMode;

constexpr std::size_t kTileSamples = 256 * 256;

// Samples spread over 0..1 with exact 0, 0.5 and 1 mixed in, so the edge
// branches of the formulas are taken as often as in real artwork.
std::vector<float> samples(std::size_t count, std::uint32_t seed) {
  std::vector<float> out(count);
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t r = state >> 8;
    switch (r % 16) {
      case 0:
        out[i] = 0.0f;
        break;
      case 1:
        out[i] = 1.0f;
        break;
      case 2:
        out[i] = 0.5f;
        break;
      default:
        out[i] = static_cast<float>(r & 0xffff) / 65535.0f;
        break;
    }
  }
  return out;
}

void BM_BlendChannel(benchmark::State& state) {
  const auto mode = static_cast<BlendMode>(state.range(0));
  const auto backdrop = samples(kTileSamples, 1);
  const auto source = samples(kTileSamples, 2);
  std::vector<float> out(kTileSamples);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kTileSamples; ++i) {
      out[i] = blend::channel(mode, backdrop[i], source[i], blend::integer_ceiling);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTileSamples));
  state.SetLabel(std::string(blend::to_name(mode)));
}
BENCHMARK(BM_BlendChannel)->DenseRange(0, blend::blend_mode_count - 1);

void BM_BlendRgbWithin(benchmark::State& state) {
  const auto mode = static_cast<BlendMode>(state.range(0));
  const auto backdrop = samples(kTileSamples * 3, 3);
  const auto source = samples(kTileSamples * 3, 4);
  std::vector<float> out(kTileSamples * 3);
  for (auto _ : state) {
    for (std::size_t p = 0; p < kTileSamples; ++p) {
      const std::size_t i = p * 3;
      const blend::Rgb b{backdrop[i], backdrop[i + 1], backdrop[i + 2]};
      const blend::Rgb s{source[i], source[i + 1], source[i + 2]};
      const blend::Rgb r = blend::blend_rgb_within(mode, b, s, blend::integer_ceiling);
      out[i] = r[0];
      out[i + 1] = r[1];
      out[i + 2] = r[2];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTileSamples));
  state.SetLabel(std::string(blend::to_name(mode)));
}
// The whole-colour modes, and Multiply as the per-channel reference.
BENCHMARK(BM_BlendRgbWithin)
    ->Arg(static_cast<int>(BlendMode::Multiply))
    ->Arg(static_cast<int>(BlendMode::DarkerColor))
    ->Arg(static_cast<int>(BlendMode::LighterColor))
    ->Arg(static_cast<int>(BlendMode::Hue))
    ->Arg(static_cast<int>(BlendMode::Saturation))
    ->Arg(static_cast<int>(BlendMode::Color))
    ->Arg(static_cast<int>(BlendMode::Luminosity));

}  // namespace

BENCHMARK_MAIN();
