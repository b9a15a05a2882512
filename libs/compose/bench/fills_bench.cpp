// Fill layers: a dithered 8-bit gradient over a 2048 x 2048 target, and a
// rotated, scaled pattern over one 256 x 256 tile, per pixel.
#include <benchmark/benchmark.h>

#include <vector>

#include "libs/compose/buffer.hpp"
#include "libs/compose/gradient_fill.hpp"
#include "libs/compose/pattern.hpp"

namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_doc::Fill;

void BM_GradientFillU8Dithered(benchmark::State& state) {
  Fill::Gradient g;
  g.stops = {{0.0f, Color{ColorMode::Rgb, {0.1f, 0.2f, 0.9f, 0}, 1.0f}},
             {0.4f, Color{ColorMode::Rgb, {0.9f, 0.8f, 0.1f, 0}, 1.0f}},
             {1.0f, Color{ColorMode::Rgb, {0.2f, 0.9f, 0.3f, 0}, 0.5f}}};
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.3f}};
  g.midpoints = {0.3f, 0.6f};
  g.style = static_cast<marblewick_doc::effects::GradientStyle>(state.range(0) == 0
      ? marblewick_doc::effects::GradientStyle{marblewick_doc::effects::LinearStyle{}}
      : marblewick_doc::effects::GradientStyle{marblewick_doc::effects::RadialStyle{}});
  g.angle = 33.0f;
  g.scale = 1.0f;
  g.dither = true;
  const Fill fill{g};
  const marblewick_geom::Rect rect{0, 0, 2048, 2048};
  for (auto _ : state) {
    marblewick_compose::Buffer out =
        marblewick_compose::gradient_fill::render_quantized(fill, rect, rect, 255.0f);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rect.area()));
}
BENCHMARK(BM_GradientFillU8Dithered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PatternRender(benchmark::State& state) {
  namespace pattern = marblewick_compose::pattern;
  pattern::Tile tile;
  tile.width = 61;
  tile.height = 47;
  tile.pixels.resize(61 * 47);
  for (std::size_t i = 0; i < tile.pixels.size(); ++i) {
    const float v = static_cast<float>(i % 251) / 250.0f;
    tile.pixels[i] = {v * 0.5f, v * 0.25f, 0.5f - v * 0.5f, 0.5f + v * 0.5f};
  }
  const auto placement = pattern::Placement::new_({0, 0, 256, 256}, true, 3.0f, 7.0f, 1.7f, 25.0f);
  const marblewick_geom::Rect target{256, 512, 512, 768};
  for (auto _ : state) {
    auto out = pattern::render(tile, placement, target);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(target.area()));
}
BENCHMARK(BM_PatternRender)->Unit(benchmark::kMicrosecond);

}  // namespace
