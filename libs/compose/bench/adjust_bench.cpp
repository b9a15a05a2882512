// Adjustments per 256 x 256 tile: the table kinds with tables built per call
// (Curves at 8 bits), prepared tables only (apply_tone), the per-pixel
// formula kinds, a 33-node lookup, and the CMYK and Lab routes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/compose/adjust/apply.hpp"
#include "libs/compose/adjust/modes.hpp"

namespace {

namespace adjust = marblewick_compose::adjust;
namespace doc = marblewick_doc::adjust;
using adjust::Pixel;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;

constexpr std::int32_t kTile = 256;

std::vector<Pixel> tile() {
  std::vector<Pixel> out(static_cast<std::size_t>(kTile) * kTile);
  std::uint32_t state = 7;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 16) / 65535.0f;
  };
  for (Pixel& p : out) p = Pixel{next(), next(), next(), 1.0f};
  return out;
}

doc::Curves s_curve() {
  doc::Curves cv;
  cv.master = {{0.0f, 0.0f}, {0.25f, 0.2f}, {0.75f, 0.8f}, {1.0f, 1.0f}};
  cv.per_channel[0] = {{0.0f, 0.05f}, {1.0f, 0.95f}};
  return cv;
}

doc::ColorLookup lookup_33() {
  constexpr std::uint32_t n = 33;
  std::vector<float> t;
  for (std::uint32_t b = 0; b < n; ++b)
    for (std::uint32_t g = 0; g < n; ++g)
      for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c : {r, g, b}) t.push_back(static_cast<float>(c) / (n - 1));
  doc::ColorLookup cl;
  cl.lut = doc::LutTable(std::move(t));
  cl.size = n;
  cl.tetrahedral = true;
  return cl;
}

void run(benchmark::State& state, const adjust::Adjustment& a, ColorMode mode, SampleType depth) {
  const std::vector<Pixel> source = tile();
  std::vector<Pixel> px = source;
  const marblewick_geom::Rect rect{0, 0, kTile, kTile};
  for (auto _ : state) {
    px = source;
    adjust::apply_in(a, px, rect, std::nullopt, depth, mode);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

void BM_AdjustCurvesBuiltPerCall(benchmark::State& state) {
  run(state, s_curve(), ColorMode::Rgb, SampleType::U8);
}
void BM_AdjustPreparedTones(benchmark::State& state) {
  const adjust::ToneTables tables = adjust::tone_luts_depth(s_curve(), SampleType::U8);
  const std::vector<Pixel> source = tile();
  std::vector<Pixel> px = source;
  for (auto _ : state) {
    px = source;
    adjust::apply_tone(px, doc::ToneSpace::Rgb, tables, {});
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}
void BM_AdjustHueSaturation(benchmark::State& state) {
  doc::HueSaturation hs;
  hs.hue = 20.0f;
  hs.saturation = 30.0f;
  hs.ranges[2].saturation = -40.0f;
  run(state, hs, ColorMode::Rgb, SampleType::U8);
}
void BM_AdjustVibrance(benchmark::State& state) {
  run(state, doc::Vibrance{40.0f, 10.0f}, ColorMode::Rgb, SampleType::U8);
}
void BM_AdjustColorLookup33(benchmark::State& state) {
  run(state, lookup_33(), ColorMode::Rgb, SampleType::U8);
}
void BM_AdjustLabBrightness(benchmark::State& state) {
  run(state, doc::BrightnessContrast{30.0f, 20.0f, false}, ColorMode::Lab, SampleType::U8);
}
void BM_AdjustCmykColorBalance(benchmark::State& state) {
  doc::ColorBalance cb;
  cb.midtones = {20.0f, -10.0f, 5.0f};
  run(state, cb, ColorMode::Cmyk, SampleType::U8);
}

BENCHMARK(BM_AdjustCurvesBuiltPerCall);
BENCHMARK(BM_AdjustPreparedTones);
BENCHMARK(BM_AdjustHueSaturation);
BENCHMARK(BM_AdjustVibrance);
BENCHMARK(BM_AdjustColorLookup33);
BENCHMARK(BM_AdjustLabBrightness);
BENCHMARK(BM_AdjustCmykColorBalance);

}  // namespace
