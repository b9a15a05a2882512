// The effect stage of one layer: preparing its maps (drop shadow, outer
// glow, satin, a smooth bevel, an outside stroke) over a 1024 x 1024 frame,
// and painting the layer with those effects into 256 x 256 tiles, as the
// band workers do. "s/MP" is seconds per megapixel of frame or tile.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "libs/compose/effects/composite.hpp"
#include "libs/compose/effects/fx_maps.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/doc/layer.hpp"

namespace {

namespace fx = marblewick_doc::effects;
using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::blend::BlendMode;
using marblewick_compose::Buffer;
using marblewick_compose::effects::FxMaps;
using marblewick_geom::Rect;

constexpr std::int32_t SIDE = 1024;
const Rect FRAME{0, 0, SIDE, SIDE};

Color rgb(float r, float g, float b) { return Color{ColorMode::Rgb, {r, g, b, 0.0f}, 1.0f}; }
fx::FxCommon on() { return {true, BlendMode::Normal, 0.75f}; }

// A disc of radius 400 about the centre, one pixel of ramp.
float coverage_at(std::int32_t x, std::int32_t y) {
  const float dx = static_cast<float>(x) - 512.0f;
  const float dy = static_cast<float>(y) - 512.0f;
  const float c = 400.5f - std::sqrt(dx * dx + dy * dy);
  return c <= 0.0f ? 0.0f : c >= 1.0f ? 1.0f : c;
}

std::vector<float> coverage() {
  std::vector<float> c;
  c.reserve(static_cast<std::size_t>(SIDE) * SIDE);
  for (std::int32_t y = 0; y < SIDE; ++y) {
    for (std::int32_t x = 0; x < SIDE; ++x) c.push_back(coverage_at(x, y));
  }
  return c;
}

marblewick_doc::Layer layer() {
  marblewick_doc::Layer l =
      marblewick_doc::Layer::raster("fx", {ColorMode::Rgb, marblewick_color::SampleType::U8, true});
  fx::Shadow shadow;
  shadow.common = on();
  shadow.angle = 120.0f;
  shadow.distance = 12.0f;
  shadow.size = 16.0f;
  shadow.contour = fx::LinearContour{};
  fx::Glow glow;
  glow.common = on();
  glow.paint = fx::ColorPaint{rgb(1, 1, 0.5f)};
  glow.size = 20.0f;
  glow.range = 0.5f;
  glow.contour = fx::LinearContour{};
  fx::Satin satin;
  satin.common = on();
  satin.distance = 10.0f;
  satin.size = 14.0f;
  satin.contour = fx::LinearContour{};
  fx::Bevel bevel;
  bevel.enabled = true;
  bevel.style = fx::BevelStyle::InnerBevel;
  bevel.size = 10.0f;
  bevel.angle = 120.0f;
  bevel.altitude = 30.0f;
  bevel.gloss_contour = fx::LinearContour{};
  bevel.highlight = on();
  bevel.highlight_color = rgb(1, 1, 1);
  bevel.shadow = on();
  fx::StrokeFx stroke;
  stroke.common = on();
  stroke.size = 6.0f;
  stroke.position = fx::StrokePosition::Outside;
  stroke.paint = fx::ColorPaint{rgb(0, 0, 1)};
  l.effects.items = {fx::DropShadowEffect{shadow}, fx::OuterGlowEffect{glow},
                     fx::SatinEffect{satin}, fx::BevelEmbossEffect{bevel},
                     fx::StrokeEffect{stroke}};
  return l;
}

const marblewick_compose::effects::PaintContext PAINT{{}, ColorMode::Rgb, FRAME, 0.0, 0.0};

void BM_BuildMaps(benchmark::State& state) {
  const marblewick_doc::Layer l = layer();
  const std::vector<float> c = coverage();
  for (auto _ : state) {
    FxMaps maps =
        marblewick_compose::effects::build_maps(l, c, FRAME, {120.0f, 30.0f}, PAINT);
    benchmark::DoNotOptimize(maps.shape.data.data());
  }
  state.counters["s/MP"] =
      benchmark::Counter(static_cast<double>(FRAME.area()) / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildMaps)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every 256 x 256 tile of the frame, one after another on one thread.
void BM_CompositeTiles(benchmark::State& state) {
  const marblewick_doc::Layer l = layer();
  const FxMaps maps =
      marblewick_compose::effects::build_maps(l, coverage(), FRAME, {120.0f, 30.0f}, PAINT);
  marblewick_compose::pattern::PreparedPatterns patterns({}, ColorMode::Rgb);
  std::vector<std::pair<Buffer, Buffer>> tiles;  // (content, backdrop)
  for (std::int32_t ty = 0; ty < SIDE; ty += 256) {
    for (std::int32_t tx = 0; tx < SIDE; tx += 256) {
      const Rect r{tx, ty, tx + 256, ty + 256};
      Buffer content = Buffer::transparent(r);
      Buffer backdrop = Buffer::transparent(r);
      for (std::int32_t y = r.y0; y < r.y1; ++y) {
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
          const auto i = static_cast<std::size_t>((y - r.y0) * 256 + (x - r.x0));
          content.pixels[i] = {0.8f, 0.2f, 0.1f, coverage_at(x, y)};
          backdrop.pixels[i] = {0.9f, 0.9f, 0.9f, 1.0f};
        }
      }
      tiles.emplace_back(std::move(content), std::move(backdrop));
    }
  }
  for (auto _ : state) {
    for (const auto& [content, backdrop] : tiles) {
      Buffer dst = backdrop;
      marblewick_compose::effects::composite_with_effects_prepared(l, content, dst, maps, FRAME,
                                                                   patterns, nullptr);
      benchmark::DoNotOptimize(dst.pixels.data());
    }
  }
  state.counters["s/MP"] =
      benchmark::Counter(static_cast<double>(FRAME.area()) / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompositeTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
