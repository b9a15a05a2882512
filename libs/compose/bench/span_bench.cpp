// Span blending per 256 x 256 tile: the plain Normal case (vectorised) beside
// the same pixels through the general per-pixel formula, and a few modes,
// Dissolve and the text gamma through blend_span_g.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/compose/psblend.hpp"
#include "libs/compose/span.hpp"

namespace {

using marblewick_color::blend::BlendMode;
using marblewick_compose::Pixel;

constexpr std::size_t kTile = 256;

// Layer-like pixels: mostly opaque, some transparent and some partial.
std::vector<Pixel> pixels(std::uint32_t seed) {
  std::vector<Pixel> out(kTile * kTile);
  std::uint32_t state = seed;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 16) / 65535.0f;
  };
  for (Pixel& p : out) {
    const float a = next();
    p = Pixel{next(), next(), next(), a < 0.2f ? 0.0f : (a < 0.6f ? 1.0f : a)};
  }
  return out;
}

void BM_SpanPlainNormal(benchmark::State& state) {
  const auto src = pixels(1);
  const auto back = pixels(2);
  auto dst = back;
  for (auto _ : state) {
    dst = back;
    for (std::size_t y = 0; y < kTile; ++y) {
      marblewick_compose::blend_span_g(std::span(dst).subspan(y * kTile, kTile),
                                       std::span(src).subspan(y * kTile, kTile), 0,
                                       static_cast<std::int32_t>(y), 0.8f, 1.0f,
                                       BlendMode::Normal);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTile * kTile));
}
BENCHMARK(BM_SpanPlainNormal);

// The same blend through psblend::composite one pixel at a time: the cost the
// plain path saves.
void BM_SpanNormalPerPixel(benchmark::State& state) {
  const auto src = pixels(1);
  const auto back = pixels(2);
  auto dst = back;
  const marblewick_compose::psblend::Flags flags{};
  for (auto _ : state) {
    dst = back;
    for (std::size_t i = 0; i < dst.size(); ++i) {
      if (src[i][3] <= 0.0f) continue;
      dst[i] = marblewick_compose::psblend::composite(BlendMode::Normal, dst[i], src[i], 0.8f,
                                                      flags);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTile * kTile));
}
BENCHMARK(BM_SpanNormalPerPixel);

// Modes by index; gamma as the second argument in thousandths.
void BM_SpanMode(benchmark::State& state) {
  const auto mode = static_cast<BlendMode>(state.range(0));
  const float gamma = static_cast<float>(state.range(1)) / 1000.0f;
  const auto src = pixels(3);
  const auto back = pixels(4);
  auto dst = back;
  for (auto _ : state) {
    dst = back;
    for (std::size_t y = 0; y < kTile; ++y) {
      marblewick_compose::blend_span_g(std::span(dst).subspan(y * kTile, kTile),
                                       std::span(src).subspan(y * kTile, kTile), 0,
                                       static_cast<std::int32_t>(y), 0.8f, gamma, mode);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTile * kTile));
}
BENCHMARK(BM_SpanMode)
    ->Args({static_cast<int>(BlendMode::Normal), 1450})
    ->Args({static_cast<int>(BlendMode::Dissolve), 1000})
    ->Args({static_cast<int>(BlendMode::Multiply), 1000})
    ->Args({static_cast<int>(BlendMode::SoftLight), 1000})
    ->Args({static_cast<int>(BlendMode::Hue), 1000});

}  // namespace
